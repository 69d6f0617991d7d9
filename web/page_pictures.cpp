/*
 * Draws a fixed table of pictures in memory and leaves them as PNG files in a data directory. The
 * lettering mask is loaded first, because every table entry is called with it, though all but
 * noise.png's ignore it. Each picture is then drawn, encoded, written and reported before the next
 * begins. The first failure ends the run with its reason, and files already written stay.
 */
#include "web/page_pictures.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "assets/pictures.h"
#include "files/png_writer.h"

static_assert(sizeof(assets::Rgba8) == 4, "the pixels are handed on as packed RGBA bytes");

extern "C" {
// In web/library_vorlakine.js.
void vk_web_picture_made(const char* name, uint32_t crc);
}

namespace page {
namespace {

constexpr const char* GHOST_FILE = "noise-ghost.grey";

// Captureless lambdas convert to this plain function pointer, so generators with and without a
// mask share one constexpr table.
struct PagePicture {
  const char* file;
  assets::Image (*draw)(const assets::Mask& ghost);
};

// Pictures whose generator needs no fonts, and the static whose lettering comes as a mask.
constexpr PagePicture PAGE_PICTURES[] = {
    {"circle32.png", [](const assets::Mask&) { return assets::draw_circle32(); }},
    {"circle34.png", [](const assets::Mask&) { return assets::draw_circle34(); }},
    {"heart.png", [](const assets::Mask&) { return assets::draw_heart(); }},
    {"noise.png", assets::draw_noise_over},
    {"whitenoise.png", [](const assets::Mask&) { return assets::draw_whitenoise(); }},
};

// The caller sizes `ghost` beforehand: its cover decides how many bytes the file must hold. On
// failure the cover is left unchanged.
std::string read_ghost(const std::string& path, assets::Mask& ghost) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return path + ": not found";
  std::vector<uint8_t> bytes(ghost.cover.size());
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  // fread stops at a full buffer, so one more read is needed to notice a file that is too long.
  const bool longer = std::fgetc(f) != EOF;
  std::fclose(f);
  if (got != bytes.size() || longer)
    return path + ": not " + std::to_string(bytes.size()) + " bytes (a 320 x 240 mask)";
  // Scales 0..255 to 0.0..1.0, so a byte of 51 becomes 0.2.
  for (std::size_t i = 0; i < bytes.size(); ++i) ghost.cover[i] = float(bytes[i]) / 255.0f;
  return "";
}

// Into the page's own memory file system, which nothing else writes or reads meanwhile: no
// temporary and rename as the tools' writer makes (and whose permissions it does not keep).
std::string write_whole(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "cannot be written";
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may fail only when fclose flushes them. It is tested first so that the file is
  // closed even after a short fwrite.
  if (std::fclose(f) != 0 || !whole) return "cannot be written whole";
  return "";
}

}  // namespace

std::string make_page_pictures(const std::string& data_dir) {
  assets::Mask ghost(320, 240);
  if (std::string reason = read_ghost(data_dir + "/" + GHOST_FILE, ghost); !reason.empty()) return reason;
  for (const PagePicture& picture : PAGE_PICTURES) {
    const assets::Image image = picture.draw(ghost);
    // A view, not a copy: `image` must live until the checksum below is taken.
    const std::span<const uint8_t> pixels(reinterpret_cast<const uint8_t*>(image.pixels.data()),
                                          image.pixels.size() * sizeof(assets::Rgba8));
    const std::string path = data_dir + "/" + picture.file;
    std::string error;
    const std::vector<uint8_t> png =
        tools::encode_png(pixels, image.width, image.height, tools::PngColour::rgba, tools::PNG_FASTEST, error);
    if (png.empty()) return path + ": " + error;
    if (std::string reason = write_whole(path, png); !reason.empty()) return path + ": " + reason;
    // Reached only once the file is closed. The checksum covers the raw pixels, so the PNG
    // compression level does not affect it.
    vk_web_picture_made(picture.file, uint32_t(crc32(0L, pixels.data(), uInt(pixels.size()))));
  }
  return "";
}

}  // namespace page
