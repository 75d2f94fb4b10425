// Furniture configurations as the art folders give them, and which furniture
// has pictures at all.
#include "client/components/objects/furniture_art.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

TEST(FurnitureArtTest, ConfigurationFieldsAreReadOrKeepTheirDefaults) {
  // One row per input: the JSON text and the values that must come back from it; name only labels
  // a failure.
  struct Case {
    const char* name;
    const char* json;
    std::vector<std::string> directions;
    double offset_y;
    double scale;
  };
  // A bad field costs only itself, not the whole configuration: of the five facings "S", "../x",
  // "", 7 and "N_2", the first and last survive in order. Scales of -2 and 0 fall back to 1.0,
  // while 1e9 is cut to 16.
  const Case cases[] = {
      {"shipped shape",
       R"({"directions":["S","E","N","W"],"preview_offset_y":6,"scale":1.5})",
       {"S", "E", "N", "W"},
       6.0,
       1.5},
      {"nothing given", "{}", {}, 0.0, 1.0},
      {"facings that cannot be file names are left out",
       R"({"directions":["S","../x","",7,"N_2"]})",
       {"S", "N_2"},
       0.0,
       1.0},
      {"unusable numbers keep the defaults", R"({"preview_offset_y":"up","scale":-2})", {}, 0.0, 1.0},
      {"a zero scale keeps the default", R"({"scale":0})", {}, 0.0, 1.0},
      {"huge values are bounded", R"({"preview_offset_y":1e12,"scale":1e9})", {}, 4096.0, 16.0},
  };
  for (const Case& c : cases) {
    const auto config = parse_furniture_config(c.json);
    // Stops the test here on failure, since the lines below dereference config.
    ASSERT_TRUE(config) << c.name;
    EXPECT_EQ(config->directions, c.directions) << c.name;
    EXPECT_DOUBLE_EQ(config->offset_y, c.offset_y) << c.name;
    EXPECT_DOUBLE_EQ(config->scale, c.scale) << c.name;
  }
  std::string error;
  EXPECT_FALSE(parse_furniture_config("[1,2]", &error));
  EXPECT_EQ(error, "not a JSON object");
  // Cut off after the colon, so parsing itself fails, unlike the well-formed array above. The same
  // string is reused, so the new message must replace the old one.
  EXPECT_FALSE(parse_furniture_config("{\"directions\":", &error));
  EXPECT_EQ(error, "not valid JSON");
}

TEST(FurnitureArtTest, PicturesOfEveryPlaceableFurniture) {
  EXPECT_EQ(furniture_image_asset("furniture_chest"), "scrap_chest");
  // Swapping the prefix is not enough: smelter maps to furnace.
  EXPECT_EQ(furniture_image_asset("furniture_smelter"), "scrap_furnace");
  EXPECT_EQ(furniture_image_asset("furniture_solar_panel"), "scrap_solar_panel");
  EXPECT_EQ(furniture_image_asset("furniture_battery"), "scrap_battery");
  // The workbench has pictures although it does not block movement.
  EXPECT_EQ(furniture_image_asset("furniture_workbench"), "scrap_workbench");
  // An unknown type gives an empty name.
  EXPECT_EQ(furniture_image_asset("furniture_throne"), "");
}

}  // namespace
}  // namespace morevanth
