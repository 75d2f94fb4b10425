/*
 * Turns tileset XML into one record per tile id. read_tileset_file checks the size, loads the
 * bytes and passes them to parse_tileset, which walks the tile elements and fills a record through
 * one helper per field. The helpers treat poor input in two ways: what merely gives no value, such
 * as an ellipse or an image without a size, is left out, while unreadable or out-of-range
 * coordinates throw TilesetError. A throw abandons the whole tileset, so a caller gets a complete
 * result or an exception.
 */
#include "shared/tileset_file.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace morevanth {
namespace {

using tinyxml2::XMLElement;

std::string tile_context(int tile_id) {
  return "tile " + std::to_string(tile_id);
}

// Reads an optional real attribute; a present but unreadable or non-finite value
// is an error.
double real_attribute(const XMLElement& element, const char* name, const std::string& context) {
  const char* text = element.Attribute(name);
  // A missing attribute counts as 0: an object without "x" sits at the left edge, and a rectangle
  // without "width" ends up empty and gives no shape.
  if (text == nullptr) return 0.0;
  double value = 0.0;
  if (element.QueryDoubleAttribute(name, &value) != tinyxml2::XML_SUCCESS || !std::isfinite(value)) {
    throw TilesetError(context + ": attribute '" + name + "' is not a number: '" + text + "'");
  }
  return value;
}

// The whole text must be one finite number, so "12px" fails. std::from_chars ignores the locale,
// which keeps "." as the decimal point on any machine, but it rejects a leading "+", hence the
// skip. It also accepts "inf" and "nan", which the last test turns away.
bool parse_real(std::string_view text, double& out) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && ptr == last && first != last && std::isfinite(out);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "x1,y1 x2,y2 ..." relative to the object's position.
ShapePolygon parse_points(std::string_view text, ShapePoint origin, const std::string& context) {
  // With the object at (10, 20), "0,0 16,0 16,8" becomes (10, 20), (26, 20), (26, 28). Blank text
  // gives an empty outline, not an error.
  ShapePolygon points;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    std::size_t end = pos;
    while (end < text.size() && !is_blank(text[end])) ++end;
    const std::string_view pair = text.substr(pos, end - pos);
    const std::size_t comma = pair.find(',');
    double px = 0.0;
    double py = 0.0;
    // The split is at the first comma, so "1,2,3" leaves "2,3" as the second number and is
    // rejected.
    if (comma == std::string_view::npos || !parse_real(pair.substr(0, comma), px) ||
        !parse_real(pair.substr(comma + 1), py)) {
      throw TilesetError(context + ": malformed polygon point '" + std::string(pair) + "'");
    }
    points.push_back({origin.x + px, origin.y + py});
    pos = end;
  }
  return points;
}

// Outlines are drawn on tile images a few hundred pixels wide. A point far
// beyond any image (an offset added to its object's position can even overflow)
// makes shape areas and insets meaningless, so such an outline is as malformed
// as an unreadable one.
constexpr double MAX_OUTLINE_COORDINATE = 1.0e9;

ShapePolygon bounded_outline(ShapePolygon polygon, const std::string& context) {
  for (const ShapePoint& p : polygon) {
    // Written as a negated <= so that NaN, for which every ordered comparison is false, is refused
    // along with infinities and huge values.
    if (!(std::fabs(p.x) <= MAX_OUTLINE_COORDINATE) || !(std::fabs(p.y) <= MAX_OUTLINE_COORDINATE)) {
      throw TilesetError(context + ": collision outline lies outside the range of a tile image");
    }
  }
  return polygon;
}

// The outline of one collision object, or nothing when this kind of object
// gives no shape (points, ellipses, polylines, text, tile objects, empty
// rectangles, polygons of fewer than three points).
std::optional<ShapePolygon> object_shape(const XMLElement& object, const std::string& context) {
  // In Tiled a "gid" marks a placed tile image. The test comes before the coordinates are read, so
  // such an object cannot raise an error about them.
  if (object.Attribute("gid") != nullptr) return std::nullopt;
  const ShapePoint origin{real_attribute(object, "x", context), real_attribute(object, "y", context)};
  const XMLElement* child = object.FirstChildElement();
  // Tiled writes an empty <properties/> before the shape element on some objects.
  while (child != nullptr && std::string_view(child->Name()) == "properties")
    child = child->NextSiblingElement();
  // Tiled marks the other kinds of object with a child element, so an object with none is a plain
  // rectangle.
  if (child == nullptr) {
    const double w = real_attribute(object, "width", context);
    const double h = real_attribute(object, "height", context);
    if (w <= 0.0 || h <= 0.0) return std::nullopt;
    const double x = origin.x;
    const double y = origin.y;
    // Corners run clockwise on screen from the top left: a 16 by 10 rectangle at (4, 8) gives (4,
    // 8), (20, 8), (20, 18), (4, 18). The sums can exceed the limit even when the attributes are
    // readable, so the check is made on the finished corners.
    return bounded_outline(ShapePolygon{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, context);
  }
  if (std::string_view(child->Name()) != "polygon") return std::nullopt;
  const char* points_text = child->Attribute("points");
  ShapePolygon polygon = parse_points(points_text != nullptr ? points_text : "", origin, context);
  // Counted before the range check, so a two-point polygon is skipped even if its points are far
  // out. A polygon without "points" also ends here, with zero points.
  if (polygon.size() < 3) return std::nullopt;
  return bounded_outline(std::move(polygon), context);
}

// The position of the first object named "horizon" (a point object, or any
// object: its origin is taken).
std::optional<ShapePoint> horizon_point(const XMLElement& tile, const std::string& context) {
  for (const XMLElement* group = tile.FirstChildElement("objectgroup"); group != nullptr;
       group = group->NextSiblingElement("objectgroup")) {
    for (const XMLElement* object = group->FirstChildElement("object"); object != nullptr;
         object = object->NextSiblingElement("object")) {
      const char* name = object->Attribute("name");
      if (name == nullptr || std::string_view(name) != "horizon") continue;
      const ShapePoint p{real_attribute(*object, "x", context), real_attribute(*object, "y", context)};
      if (!(std::fabs(p.x) <= MAX_OUTLINE_COORDINATE) || !(std::fabs(p.y) <= MAX_OUTLINE_COORDINATE)) {
        throw TilesetError(context + ": horizon point lies outside the range of a tile image");
      }
      // The first match in document order settles it. A match with bad coordinates throws; the
      // search does not move on to a later object of the same name.
      return p;
    }
  }
  return std::nullopt;
}

std::optional<ImageSize> image_size(const XMLElement& tile) {
  const XMLElement* image = tile.FirstChildElement("image");
  if (image == nullptr) return std::nullopt;
  int w = 0;
  int h = 0;
  // Both sides must be positive integers. Otherwise the tile has no size of its own and the rest
  // of it is still read, unlike a bad coordinate, which fails the tileset.
  if (image->QueryIntAttribute("width", &w) != tinyxml2::XML_SUCCESS ||
      image->QueryIntAttribute("height", &h) != tinyxml2::XML_SUCCESS || w <= 0 || h <= 0) {
    return std::nullopt;
  }
  return ImageSize{w, h};
}

std::string direction_property(const XMLElement& tile) {
  for (const XMLElement* props = tile.FirstChildElement("properties"); props != nullptr;
       props = props->NextSiblingElement("properties")) {
    for (const XMLElement* prop = props->FirstChildElement("property"); prop != nullptr;
         prop = prop->NextSiblingElement("property")) {
      const char* name = prop->Attribute("name");
      if (name == nullptr || std::string_view(name) != "direction") continue;
      const char* value = prop->Attribute("value");
      if (value == nullptr) value = prop->GetText();  // multi-line string form
      // An empty value does not end the search, so a later "direction" property with text can
      // still supply it. The text is copied into the returned string, which therefore outlives the
      // XML document.
      if (value != nullptr && *value != '\0') return value;
    }
  }
  return {};
}

std::optional<ShapePolygon> first_usable_shape(const XMLElement& tile, const std::string& context) {
  for (const XMLElement* group = tile.FirstChildElement("objectgroup"); group != nullptr;
       group = group->NextSiblingElement("objectgroup")) {
    for (const XMLElement* object = group->FirstChildElement("object"); object != nullptr;
         object = object->NextSiblingElement("object")) {
      // Objects that give no shape are passed over, but a malformed one met on the way throws.
      // Objects after the first usable shape are not examined, so errors in their outlines go
      // unreported.
      if (auto shape = object_shape(*object, context)) return shape;
    }
  }
  return std::nullopt;
}

}  // namespace

TilesetData parse_tileset(std::string_view xml_text) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml_text.data(), xml_text.size()) != tinyxml2::XML_SUCCESS) {
    const char* detail = doc.ErrorStr();
    throw TilesetError(std::string("XML error: ") + (detail != nullptr ? detail : "unknown"));
  }
  const XMLElement* root = doc.RootElement();
  if (root == nullptr || std::string_view(root->Name()) != "tileset") {
    throw TilesetError("not a Tiled tileset (root element is not <tileset>)");
  }
  TilesetData data;
  for (const XMLElement* tile = root->FirstChildElement("tile"); tile != nullptr;
       tile = tile->NextSiblingElement("tile")) {
    int id = -1;
    // The id is the map key and the label in later messages, so a tile without a valid one stops
    // the parse instead of being skipped.
    if (tile->QueryIntAttribute("id", &id) != tinyxml2::XML_SUCCESS || id < 0) {
      const char* raw = tile->Attribute("id");
      throw TilesetError(std::string("tile with missing or invalid id '") + (raw != nullptr ? raw : "") +
                         "'");
    }
    const std::string context = tile_context(id);
    TilesetTile entry;
    entry.image = image_size(*tile);
    entry.collision = first_usable_shape(*tile, context);
    entry.horizon = horizon_point(*tile, context);
    // All four fields are read before the id is looked up in the map, so a repeated tile with a
    // malformed outline still fails the tileset although its record would be dropped.
    entry.direction = direction_property(*tile);
    // A tile id listed twice keeps its first definition.
    data.tiles.emplace(id, std::move(entry));
  }
  return data;
}

TilesetData read_tileset_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw TilesetError("cannot read " + path.string() + ": " + ec.message());
  // Checked before any byte is read, so an oversized file is never loaded. A file of exactly
  // 8388608 bytes passes. parse_tileset has no such limit for text handed to it directly.
  if (size > MAX_TILESET_FILE_BYTES) {
    throw TilesetError(path.string() + " is too large (" + std::to_string(size) + " bytes)");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TilesetError("cannot open " + path.string());
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration. Reaching the end of the file does not set bad(), so the next test catches real
  // read errors only.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw TilesetError("cannot read " + path.string());
  return parse_tileset(text);
}

}  // namespace morevanth
