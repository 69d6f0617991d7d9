// Loading the show's files through the PNG reader. No SDL here: the programs, the capture
// and the tests share it.
#include "runtime/show_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "fx2d/picture.h"
#include "fx2d/picture_png.h"
#include "fx3d/flight_tables.h"
#include "fx3d/halftone.h"
#include "fx3d/mesh.h"
#include "music/music.h"

namespace runtime {
namespace {

// Reads at most `capacity` bytes of a file; false with the reason if it cannot be opened or
// read.
bool read_file(const std::string& path, uint8_t* buffer, std::size_t capacity, std::size_t& size,
               std::string& reason) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    reason = file_failure_reason(errno);
    return false;
  }
  size = std::fread(buffer, 1, capacity, f);
  const int read_errno = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (read_errno != 0) {
    reason = file_failure_reason(read_errno);
    return false;
  }
  return true;
}

LoadResult failure(LoadStatus status, const std::string& data_dir, const char* name, std::string reason) {
  return LoadResult{status, name, data_dir + "/" + name, std::move(reason)};
}

// The reason of a picture the PNG reader or the shape check refused.
std::string picture_failure_reason(const std::string& path, const common::Picture& picture,
                                   const char* shape_error) {
  if (shape_error != nullptr) {
    return std::string(shape_error) + " (it is " + std::to_string(picture.width) + " x " +
           std::to_string(picture.height) + ")";
  }
  // The reader says only that it could not open the file; the system says why.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return fx2d::picture_error();
  }
  return file_failure_reason(errno);
}

constexpr const char* MESH_FILE = "gun.bare";
constexpr const char* MODULE_FILE = "kestrova_4.mod";

}  // namespace

std::string file_failure_reason(int errno_value) {
  if (errno_value == ENOENT) return "not found; run the program from the folder that holds data/";
  return std::strerror(errno_value);
}

std::string load_failure_line(const LoadResult& result) { return result.path + ": " + result.reason; }

LoadResult load_show_data(ShowData& data, const std::string& data_dir) {
  LoadResult result;
  for (int i = 0; i < PICTURE_COUNT; ++i) {
    const fx2d::PictureFile& file = fx2d::picture_files[std::size_t(i)];
    common::Picture& picture = data.pictures[std::size_t(i)];
    const std::string path = data_dir + "/" + file.name;
    const char* shape_error = nullptr;
    if (!fx2d::load_picture(path.c_str(), picture) ||
        (shape_error = fx2d::picture_shape_error(i, picture)) != nullptr) {
      return failure(LoadStatus::picture_failed, data_dir, file.name,
                     picture_failure_reason(path, picture, shape_error));
    }
    fx2d::convert_picture(picture, file.mode);
  }

  static uint8_t mesh_file[MESH_FILE_BYTES];
  std::size_t mesh_size = 0;
  std::memset(mesh_file, 0, sizeof mesh_file);
  std::string reason;
  if (!read_file(data_dir + "/" + MESH_FILE, mesh_file, sizeof mesh_file, mesh_size, reason)) {
    return failure(LoadStatus::mesh_missing, data_dir, MESH_FILE, reason);
  }
  if (!fx3d::mesh_load(mesh_file, mesh_size)) {
    return failure(LoadStatus::mesh_refused, data_dir, MESH_FILE, fx3d::mesh_error());
  }

  fx3d::halftone_init(common::FRAME_WIDTH, common::FRAME_HEIGHT);
  fx3d::flight_tables_init();

  if (!read_file(data_dir + "/" + MODULE_FILE, data.module_image.data(), data.module_image.size(),
                 data.module_size, reason)) {
    return failure(LoadStatus::module_missing, data_dir, MODULE_FILE, reason);
  }
  // A module the player refuses would leave the music clock on its first position, and the
  // show on its first scene, for ever.
  if (const char* refused = music::music_check_module(data.module_image.data(), data.module_size)) {
    return failure(LoadStatus::module_refused, data_dir, MODULE_FILE,
                   std::string("not a module the player can play: ") + refused);
  }
  return result;
}

void prepare_work_buffers(ShowData& data) {
  const common::Picture& noise = data.pictures[PIC_WHITENOISE];
  // The converted noise keeps its 307,200-byte buffer; its second half is left-over bytes
  // that the work frames carry along but never show.
  std::memcpy(data.fx_canvas, noise.pixels, sizeof data.fx_canvas);
  std::memcpy(data.branch_canvas, noise.pixels, sizeof data.branch_canvas);
  std::memset(data.paint_canvas, 0, sizeof data.paint_canvas);
}

}  // namespace runtime
