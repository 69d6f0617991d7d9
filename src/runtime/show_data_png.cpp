// Loading the show's files through the PNG reader. No SDL here: the programs, the capture
// and the tests share it.
#include "runtime/show_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/data_file.h"

#include "fx2d/picture.h"
#include "fx2d/picture_png.h"
#include "fx3d/flight_tables.h"
#include "fx3d/halftone.h"
#include "fx3d/mesh.h"
#include "music/music.h"

namespace runtime {
namespace {

constexpr const char* MESH_FILE = "gun.bare";
constexpr const char* MODULE_FILE = "kestrova_4.mod";

LoadResult failure(LoadStatus status, const std::string& data_dir, const char* name, std::string reason) {
  return LoadResult{status, name, data_dir + "/" + name, std::move(reason)};
}

// The reader's reason, except for a file that is not there at all: that is most often the
// program started outside the folder that holds data/, and the user should be told so. A
// link that is there but leads nowhere is said to be one.
std::string show_file_reason(const std::string& path, std::string reader_reason) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) return reader_reason;
#ifndef __NEWLIB__  // the bare-metal runtime reads files through its debugger: no links there
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? std::size_t(n) : 0);
    return "is a symbolic link to " + target + ", which does not exist";
  }
#endif
  return file_failure_reason(ENOENT);
}

// What a picture has that the show cannot take, said after the shape error.
std::string picture_shape_detail(const common::Picture& picture) {
  if (picture.format != common::FORMAT_RGBA) {
    switch (picture.format) {
      case common::FORMAT_PALETTE: return " (it has a palette)";
      case common::FORMAT_GREY: return " (it is grey)";
      case common::FORMAT_RGB: return " (it is RGB, without alpha)";
      default: return "";
    }
  }
  if (picture.bit_depth != 8) return " (it has " + std::to_string(picture.bit_depth) + ")";
  return " (it is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + ")";
}

}  // namespace

std::string file_failure_reason(int errno_value) {
  if (errno_value == ENOENT) {
    return std::string("not found; the show reads data/ in the working folder or, where there is none, ") +
           common::INSTALLED_DATA_DIR;
  }
  return std::strerror(errno_value);
}

std::string show_data_dir(const std::string& working, const std::string& installed) {
  struct stat st {};
  if (::stat(working.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return working;
  if (::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
  return working;
}

std::string load_failure_line(const LoadResult& result) { return result.path + ": " + result.reason; }

LoadResult load_show_data(ShowData& data, const std::string& data_dir, uint32_t seed) {
  common::Rng rng = common::rng_seeded(seed);
  for (int i = 0; i < PICTURE_COUNT; ++i) {
    const fx2d::PictureFile& file = fx2d::picture_files[std::size_t(i)];
    common::Picture& picture = data.pictures[std::size_t(i)];
    const std::string path = data_dir + "/" + file.name;
    if (const common::LoadOutcome loaded = fx2d::load_picture(path.c_str(), picture); !loaded) {
      return failure(LoadStatus::picture_failed, data_dir, file.name, show_file_reason(path, loaded.why()));
    }
    if (const char* shape_error = fx2d::picture_shape_error(i, picture)) {
      return failure(LoadStatus::picture_failed, data_dir, file.name, shape_error + picture_shape_detail(picture));
    }
    fx2d::convert_picture(picture, file.mode, rng);
  }
  data.rng_after_loading = rng;

  std::vector<uint8_t> mesh_file(MESH_FILE_BYTES);
  std::size_t mesh_size = 0;
  const std::string mesh_path = data_dir + "/" + MESH_FILE;
  // The mesh format reads the first 10000 bytes of a longer file.
  if (std::string reason = common::read_data_file(mesh_path, mesh_file, common::LongFile::read_head, mesh_size);
      !reason.empty()) {
    return failure(LoadStatus::mesh_missing, data_dir, MESH_FILE, show_file_reason(mesh_path, reason));
  }
  if (const common::LoadOutcome loaded = fx3d::mesh_load(mesh_file.data(), mesh_size, data.mesh); !loaded) {
    return failure(LoadStatus::mesh_refused, data_dir, MESH_FILE, loaded.why());
  }

  fx3d::halftone_init(data.halftone, common::FRAME_WIDTH, common::FRAME_HEIGHT);
  fx3d::flight_tables_init(data.flight);

  const std::string module_path = data_dir + "/" + MODULE_FILE;
  // Zero first, so the bytes past a shorter module are not an earlier load's.
  data.module_image.fill(0);
  // A module longer than the image is refused, not cut: its end would be missing.
  if (std::string reason = common::read_data_file(module_path, data.module_image, common::LongFile::refuse, data.module_size);
      !reason.empty()) {
    return failure(LoadStatus::module_missing, data_dir, MODULE_FILE, show_file_reason(module_path, reason));
  }
  // A module the player refuses would leave the music clock on its first position, and the
  // show on its first scene, for ever.
  if (const char* refused = music::music_check_module(data.module_image.data(), data.module_size)) {
    return failure(LoadStatus::module_refused, data_dir, MODULE_FILE,
                   std::string("not a module the player can play: ") + refused);
  }
  return {};
}

std::vector<std::string> show_data_paths(const std::string& data_dir) {
  std::vector<std::string> paths;
  for (const fx2d::PictureFile& file : fx2d::picture_files) paths.push_back(data_dir + "/" + file.name);
  paths.push_back(data_dir + "/" + MESH_FILE);
  paths.push_back(data_dir + "/" + MODULE_FILE);
  return paths;
}

}  // namespace runtime
