// FreeType side of the pictures' text (see text.h). Glyphs are rendered with light hinting
// (vertical only), which keeps letter shapes true at the small sizes of a 320 x 240 frame.
#include "assets/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assets {

struct Fonts::Library {
  FT_Library ft = nullptr;
  ~Library() {
    if (ft != nullptr) FT_Done_FreeType(ft);
  }
};

struct Font::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {}
Font::~Font() = default;

Fonts::Fonts() = default;
Fonts::~Fonts() {
  // Faces before the library that owns them.
  title_.reset();
  heading_.reset();
  body_.reset();
  serif_.reset();
}

bool Fonts::open(const std::string& dir, std::string& error) {
  library_ = std::make_unique<Library>();
  if (FT_Init_FreeType(&library_->ft) != 0) {
    error = "cannot start FreeType";
    return false;
  }
  std::unique_ptr<Font>* slots[] = {&title_, &heading_, &body_, &serif_};
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    const std::string path = dir + "/" + FONT_FILES[i];
    auto face = std::make_unique<Font::Face>();
    if (FT_New_Face(library_->ft, path.c_str(), 0, &face->face) != 0) {
      error = "cannot open font " + path;
      return false;
    }
    slots[i]->reset(new Font(std::move(face)));
  }
  return true;
}

namespace {

// Next code point of a UTF-8 string; malformed bytes come out as themselves.
uint32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = uint8_t(s[i++]);
  if (b0 < 0x80 || i >= s.size()) return b0;
  int extra = b0 >= 0xF0 ? 3 : (b0 >= 0xE0 ? 2 : (b0 >= 0xC0 ? 1 : 0));
  uint32_t cp = b0 & (0x3Fu >> extra);
  while (extra-- > 0 && i < s.size()) cp = (cp << 6) | (uint8_t(s[i++]) & 0x3Fu);
  return cp;
}

void set_size(FT_Face face, int size) { FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)); }

constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_TARGET_LIGHT;

}  // namespace

float Font::measure(std::string_view text, int size, float tracking) const {
  FT_Face face = face_->face;
  set_size(face, size);
  float pen = 0.0f;
  FT_UInt previous = 0;
  int letters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const FT_UInt glyph = FT_Get_Char_Index(face, next_code_point(text, i));
    if (previous != 0 && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
      pen += float(k.x) / 64.0f;
    }
    if (FT_Load_Glyph(face, glyph, LOAD_FLAGS) == 0) pen += float(face->glyph->advance.x) / 64.0f;
    previous = glyph;
    ++letters;
  }
  return pen + tracking * float(std::max(letters - 1, 0));
}

int Font::cap_height(int size) const {
  FT_Face face = face_->face;
  set_size(face, size);
  if (FT_Load_Char(face, 'H', LOAD_FLAGS) != 0) return size * 7 / 10;
  return int(std::lround(float(face->glyph->metrics.height) / 64.0f));
}

void Font::draw(Mask& mask, std::string_view text, int size, float x, int baseline_y, float tracking) const {
  FT_Face face = face_->face;
  set_size(face, size);
  float pen = x;
  FT_UInt previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    const FT_UInt glyph = FT_Get_Char_Index(face, next_code_point(text, i));
    if (previous != 0 && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
      pen += float(k.x) / 64.0f;
    }
    previous = glyph;
    if (FT_Load_Glyph(face, glyph, LOAD_FLAGS | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int left = int(std::lround(pen)) + slot->bitmap_left;
    const int top = baseline_y - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        const int mx = left + int(col), my = top + int(row);
        if (mx < 0 || my < 0 || mx >= mask.width || my >= mask.height) continue;
        const float v = float(bm.buffer[std::ptrdiff_t(row) * bm.pitch + col]) / 255.0f;
        float& dst = mask.ref(mx, my);
        dst = std::max(dst, v);
      }
    }
    pen += float(slot->advance.x) / 64.0f + tracking;
  }
}

void Font::draw_centred(Mask& mask, std::string_view text, int size, float cx, int baseline_y, float tracking) const {
  draw(mask, text, size, cx - measure(text, size, tracking) * 0.5f, baseline_y, tracking);
}

}  // namespace assets
