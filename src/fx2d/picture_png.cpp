// The PNG reader of the pictures: the only file of the show that includes <png.h>.
// The work is on bytes in memory; reading the file is a thin step on top.
#include "fx2d/picture_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/data_file.h"

namespace fx2d {
namespace {

inline constexpr std::size_t PNG_SIGNATURE_BYTES = 8;
// A picture file of the show is well under a megabyte; this only bounds a runaway read.
inline constexpr std::size_t PICTURE_FILE_MAX_BYTES = std::size_t{64} << 20;
// Ancillary chunks (text, profiles) the library may buffer; pictures need none of them.
inline constexpr png_alloc_size_t PNG_CHUNK_MALLOC_MAX = 1u << 20;

void set_error(common::LoadReason& error, const char* reason) { std::snprintf(error.data(), error.size(), "%s", reason); }

uint32_t big_endian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The PNG chunk checksum (CRC-32, ISO 3309), bit by bit: it runs over one header only.
uint32_t chunk_crc(const uint8_t* bytes, std::size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The library refuses a picture of a side above the limit (or of none) with only "Invalid
// IHDR data". Where the header chunk is there, whole and undamaged (its checksum right), its
// size is checked first so that the reason says what is wrong: the size and the limit.
// Returns false with the reason in `error`; true leaves everything else to the library.
bool header_size_is_taken(const uint8_t* bytes, std::size_t size, common::LoadReason& error) {
  constexpr std::size_t HEADER_CHUNK_BYTES = 8 + 13 + 4;  // length and type, the fields, checksum
  if (size - PNG_SIGNATURE_BYTES < HEADER_CHUNK_BYTES) return true;
  const uint8_t* chunk = bytes + PNG_SIGNATURE_BYTES;
  if (big_endian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return true;
  if (chunk_crc(chunk + 4, 4 + 13) != big_endian32(chunk + 8 + 13)) return true;
  const uint32_t width = big_endian32(chunk + 8);
  const uint32_t height = big_endian32(chunk + 12);
  char reason[sizeof error];
  if (width == 0 || height == 0) {
    std::snprintf(reason, sizeof reason, "the picture is %lu x %lu pixels: it has no pixels", (unsigned long)width,
                  (unsigned long)height);
  } else if (width > uint32_t(PICTURE_MAX_SIDE) || height > uint32_t(PICTURE_MAX_SIDE)) {
    std::snprintf(reason, sizeof reason, "the picture is %lu x %lu pixels, larger than the %ld x %ld a picture may be",
                  (unsigned long)width, (unsigned long)height, long(PICTURE_MAX_SIDE), long(PICTURE_MAX_SIDE));
  } else {
    return true;
  }
  set_error(error, reason);
  return false;
}

struct MemoryReader {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t offset;
};

// libpng reports every fault through here. Keep its reason in the load's outcome (the error
// pointer the read struct was made with) and jump back to the setjmp in read_whole_png, so
// nothing prints and nothing ends inside the library.
void on_png_error(png_structp png, png_const_charp message) {
  set_error(*static_cast<common::LoadReason*>(png_get_error_ptr(png)), message != nullptr ? message : "damaged PNG");
  png_longjmp(png, 1);
}

// Warnings (a bad ancillary chunk, which the library then skips) are not failures; loaders
// never print.
void on_png_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep out, std::size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->size - reader->offset) png_error(png, "truncated PNG");
  std::memcpy(out, reader->bytes + reader->offset, count);
  reader->offset += count;
}

// Runs the library's whole-image read. Returns 0, or -1 when the library raised an error.
// png_longjmp lands here, skipping the frames in between: no object with a destructor may
// live in this function or in the callbacks above.
int read_whole_png(png_structp png, png_infop info, MemoryReader* reader) {
  if (setjmp(png_jmpbuf(png))) return -1;
  png_set_read_fn(png, reader, read_from_memory);
  png_set_sig_bytes(png, int(PNG_SIGNATURE_BYTES));
  png_set_user_limits(png, PICTURE_MAX_SIDE, PICTURE_MAX_SIDE);
  png_set_chunk_malloc_max(png, PNG_CHUNK_MALLOC_MAX);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return 0;
}

struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadGuard() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

struct FormatOf {
  int32_t format;
  std::size_t bytes_per_pixel;
};

FormatOf format_of(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return {common::FORMAT_GREY, 1};
    case PNG_COLOR_TYPE_RGB: return {common::FORMAT_RGB, 3};
    case PNG_COLOR_TYPE_PALETTE: return {common::FORMAT_PALETTE, 1};
    case PNG_COLOR_TYPE_RGB_ALPHA: return {common::FORMAT_RGBA, 4};
    default: return {common::FORMAT_OTHER, 1};
  }
}

}  // namespace

common::LoadOutcome load_picture_from_memory(const uint8_t* bytes, std::size_t size, common::Picture& picture) {
  common::LoadOutcome outcome;
  if (bytes == nullptr || size < PNG_SIGNATURE_BYTES || png_sig_cmp(bytes, 0, PNG_SIGNATURE_BYTES) != 0) {
    set_error(outcome.reason, "not a PNG file");
    return outcome;
  }
  if (!header_size_is_taken(bytes, size, outcome.reason)) return outcome;
  PngReadGuard guard;
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &outcome.reason, on_png_error, on_png_warning);
  if (guard.png == nullptr) {
    set_error(outcome.reason, "out of memory");
    return outcome;
  }
  guard.info = png_create_info_struct(guard.png);
  if (guard.info == nullptr) {
    set_error(outcome.reason, "out of memory");
    return outcome;
  }
  MemoryReader reader{bytes, size, PNG_SIGNATURE_BYTES};
  if (read_whole_png(guard.png, guard.info, &reader) != 0) return outcome;

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  png_get_IHDR(guard.png, guard.info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  png_bytepp rows = png_get_rows(guard.png, guard.info);
  if (rows == nullptr || width == 0 || height == 0) {
    set_error(outcome.reason, "no image rows");
    return outcome;
  }
  const FormatOf form = format_of(color_type);
  const std::size_t row_bytes = std::size_t(width) * form.bytes_per_pixel;
  const std::size_t stored_row_bytes = png_get_rowbytes(guard.png, guard.info);
  const std::size_t copied_row_bytes = std::min(row_bytes, stored_row_bytes);
  const std::size_t pixel_bytes = row_bytes * height;

  std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[pixel_bytes]);
  if (!storage) {
    set_error(outcome.reason, "out of memory");
    return outcome;
  }
  for (std::size_t r = 0; r < height; ++r) {
    uint8_t* out = storage.get() + r * row_bytes;
    std::memcpy(out, rows[r], copied_row_bytes);
    std::memset(out + copied_row_bytes, 0, row_bytes - copied_row_bytes);
  }

  picture.palette = {};
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(guard.png, guard.info, &entries, &count) != 0 && entries != nullptr) {
      count = std::clamp(count, 0, int(picture.palette.size()));
      for (int i = 0; i < count; ++i) picture.palette[i] = {entries[i].red, entries[i].green, entries[i].blue};
    }
  }
  picture.format = form.format;
  picture.width = int32_t(width);
  picture.height = int32_t(height);
  picture.bit_depth = bit_depth;
  picture.storage = std::move(storage);
  picture.pixels = picture.storage.get();
  picture.pixel_bytes = pixel_bytes;
  outcome.taken = true;
  return outcome;
}

common::LoadOutcome load_picture(const char* path, common::Picture& picture) {
  std::vector<uint8_t> bytes;
  const std::string reason =
      path != nullptr ? common::read_data_file(path, PICTURE_FILE_MAX_BYTES, bytes) : "cannot be opened: no path";
  if (!reason.empty()) {
    common::LoadOutcome outcome;
    set_error(outcome.reason, reason.c_str());
    return outcome;
  }
  return load_picture_from_memory(bytes.data(), bytes.size(), picture);
}

}  // namespace fx2d
