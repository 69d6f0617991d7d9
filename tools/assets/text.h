// Text for the pictures: TrueType faces rendered by FreeType into coverage masks, so titles,
// credits and greetings are real anti-aliased type. The faces come from the system's DejaVu
// package; nothing here prints.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "assets/canvas.h"

namespace assets {

class Font;

// The faces the pictures use, all of one family so the show reads as one hand.
struct Fonts {
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Opens every face from `dir`. False, with a short reason in `error`, when one is missing.
  bool open(const std::string& dir, std::string& error);

  const Font& title() const { return *title_; }        // serif, condensed bold: the show's name
  const Font& heading() const { return *heading_; }    // sans, condensed bold: labels, names
  const Font& body() const { return *body_; }          // sans, condensed: small print
  const Font& serif() const { return *serif_; }        // serif italic: asides

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  std::unique_ptr<Font> title_, heading_, body_, serif_;
};

// The file names inside the font directory, for build checks and error texts.
inline constexpr const char* FONT_FILES[] = {"DejaVuSerifCondensed-Bold.ttf", "DejaVuSansCondensed-Bold.ttf",
                                             "DejaVuSansCondensed.ttf", "DejaVuSerif-Italic.ttf"};

class Font {
 public:
  ~Font();
  // Advance width of `text` in pixels at pixel size `size`, with `tracking` extra pixels
  // after every letter but the last. UTF-8.
  float measure(std::string_view text, int size, float tracking = 0.0f) const;
  // Ascent of capitals (height of "H") at `size`, in pixels.
  int cap_height(int size) const;
  // Adds the coverage of `text` to `mask` (pixelwise max), left edge at x, baseline at y.
  void draw(Mask& mask, std::string_view text, int size, float x, int baseline_y, float tracking = 0.0f) const;
  // As draw, horizontally centred on cx.
  void draw_centred(Mask& mask, std::string_view text, int size, float cx, int baseline_y,
                    float tracking = 0.0f) const;

 private:
  friend struct Fonts;
  struct Face;
  explicit Font(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};

}  // namespace assets
