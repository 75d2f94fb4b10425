/*
 * Loads a font face, rasterises its glyphs into a shared atlas and measures text with them. load()
 * opens and sizes the face before the constructor reads its metrics, renders the fallback and
 * warms the cache. After that glyph() is the way in: it answers from the map and calls render()
 * for a code point it has not met. Measuring goes through glyph() too, so it can add to the atlas.
 */
#include "client/gfx/font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "client/gfx/gfx_counters.h"
#include "client/gfx/utf8.h"
#include "shared/console.h"

namespace morevanth::gfx {

namespace {

// One FreeType library for the process; faces are used on the main thread only.
FT_Library freetype_library() {
  // Initialised once, on first use; a failure is kept as null and not retried. The library is not
  // released here, so faces destroyed late still find it.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      return static_cast<FT_Library>(nullptr);
    }
    return lib;
  }();
  return library;
}

constexpr std::u32string_view kCzechLetters = U"ěščřžýáíéůúťďňĚŠČŘŽÝÁÍÉŮÚŤĎŇ";

}  // namespace

// Owns the FreeType face, so the early returns in load() release it too.
struct FontAtlas::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
  }
};

std::unique_ptr<FontAtlas> FontAtlas::load(const std::string& ttf_path, int pixel_size, TextureAtlas& atlas,
                                           std::string* error) {
  FT_Library library = freetype_library();
  auto face = std::make_unique<Face>();
  if (library == nullptr || FT_New_Face(library, ttf_path.c_str(), 0, &face->face) != 0) {
    console_print("❌ Font could not be opened: {}", ttf_path);
    if (error != nullptr) {
      *error = "cannot open font " + ttf_path;
    }
    return nullptr;
  }
  pixel_size = std::clamp(pixel_size, 4, 256);
  if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    console_print("❌ Font size {} not available: {}", pixel_size, ttf_path);
    if (error != nullptr) {
      *error = "font size not available";
    }
    return nullptr;
  }
  return std::unique_ptr<FontAtlas>(new FontAtlas(std::move(face), pixel_size, atlas));
}

FontAtlas::FontAtlas(std::unique_ptr<Face> face, int pixel_size, TextureAtlas& atlas)
    : face_(std::move(face)), pixel_size_(pixel_size), atlas_(atlas) {
  const FT_Size_Metrics& m = face_->face->size->metrics;
  // FreeType gives these in 1/64 pixel: 832 is 13 px. The descender is negative, hence the
  // subtraction wherever a full height is needed.
  ascender_ = static_cast<float>(m.ascender) / 64.0F;
  descender_ = static_cast<float>(m.descender) / 64.0F;
  line_height_ = static_cast<float>(m.height) / 64.0F;
  if (line_height_ <= 0.0F) {
    line_height_ = ascender_ - descender_;
  }
  // Must come before the first glyph() call, which copies fallback_ for characters the face lacks.
  // If '?' itself fails, the fallback stays an empty glyph.
  render(U'?', fallback_);
  for (char32_t c = 0x20; c <= 0x7E; ++c) {
    glyph(c);
  }
  for (char32_t c = 0xA0; c <= 0xFF; ++c) {
    glyph(c);
  }
  // Letters already covered by the Latin-1 loop are found in the map and not rendered twice.
  for (char32_t c : kCzechLetters) {
    glyph(c);
  }
}

FontAtlas::~FontAtlas() = default;

bool FontAtlas::render(char32_t code_point, Glyph& out) {
  FT_Face face = face_->face;
  counters::glyph_rasterised();
  if (FT_Load_Char(face, code_point, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  out = Glyph{};
  out.advance = static_cast<float>(slot->advance.x) / 64.0F;
  out.bearing_x = slot->bitmap_left;
  out.bearing_y = slot->bitmap_top;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  // A glyph without pixels still succeeds: it keeps its advance, so a space moves the pen, and its
  // region stays invalid.
  if (out.width == 0 || out.height == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
    out.width = 0;
    out.height = 0;
    return true;
  }
  Image image(out.width, out.height, Color{255, 255, 255, 0});
  for (int y = 0; y < out.height; ++y) {
    // Rows lie `pitch` bytes apart, which may be more than the width. With a negative pitch they
    // are read from the last stored row backwards: of 10 rows, y 0 takes row 9.
    const unsigned char* row =
        bitmap.pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch
                          : bitmap.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - y) * -bitmap.pitch;
    for (int x = 0; x < out.width; ++x) {
      // Only alpha is written, the fourth byte of each texel: at width 8, x 2, y 1 that is byte
      // 43.
      image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                  static_cast<std::size_t>(x)) *
                     4 +
                 3] = row[x];
    }
  }
  out.region = atlas_.add(image);
  return true;
}

// The returned reference outlives later insertions, since unordered_map does not move its elements
// when it grows.
const Glyph& FontAtlas::glyph(char32_t code_point) {
  if (auto it = glyphs_.find(code_point); it != glyphs_.end()) {
    return it->second;
  }
  // Checked after the lookup, so cached glyphs keep working at the bound; new ones get '?' and are
  // not stored.
  if (glyphs_.size() >= kMaxGlyphs) {
    return fallback_;
  }
  Glyph g;
  // Index 0 means the face lacks the character. Without this test FreeType would load its
  // missing-glyph shape and report success.
  if (FT_Get_Char_Index(face_->face, code_point) == 0 || !render(code_point, g)) {
    // Not in the face: remembered as the fallback so it is not tried again.
    return glyphs_.emplace(code_point, fallback_).first->second;
  }
  return glyphs_.emplace(code_point, g).first->second;
}

float FontAtlas::kerning(char32_t left, char32_t right) const {
  FT_Face face = face_->face;
  if (!FT_HAS_KERNING(face)) {
    return 0.0F;
  }
  FT_Vector delta{};
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                     &delta) != 0) {
    return 0.0F;
  }
  return static_cast<float>(delta.x) / 64.0F;
}

float FontAtlas::measure_width(std::string_view utf8) {
  float widest = 0.0F;
  float pen = 0.0F;
  char32_t previous = 0;
  for (char32_t c : decode_utf8(utf8)) {
    if (c == U'\n') {
      widest = std::max(widest, pen);
      pen = 0.0F;
      // Prevents kerning between the last character of one line and the first of the next.
      previous = 0;
      continue;
    }
    if (previous != 0) {
      pen += kerning(previous, c);
    }
    pen += glyph(c).advance;
    previous = c;
  }
  return std::max(widest, pen);
}

float FontAtlas::measure_height(std::string_view utf8) {
  if (utf8.empty()) {
    return 0.0F;
  }
  // A trailing newline counts as one more line. With ascender 13, descender -3 and line height 18,
  // two lines measure 16 + 18 = 34.
  const auto lines = 1 + std::count(utf8.begin(), utf8.end(), '\n');
  return ascender_ - descender_ + line_height_ * static_cast<float>(lines - 1);
}

}  // namespace morevanth::gfx
