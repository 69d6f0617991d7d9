// Loading the show's files through the PNG reader. No SDL here: the programs, the capture
// and the tests share it.
#include "runtime/show_data.h"

#include <cstring>

#include "common/data_file.h"

#include "fx2d/picture.h"
#include "fx2d/picture_png.h"
#include "fx3d/flight_tables.h"
#include "fx3d/halftone.h"
#include "fx3d/mesh.h"

namespace runtime {
LoadResult load_show_data(ShowData& data, const std::string& data_dir) {
  LoadResult result;
  for (int i = 0; i < PICTURE_COUNT; ++i) {
    const fx2d::PictureFile& file = fx2d::picture_files[std::size_t(i)];
    common::Picture& picture = data.pictures[std::size_t(i)];
    const std::string path = data_dir + "/" + file.name;
    const char* shape_error = nullptr;
    if (fx2d::load_picture(path.c_str(), picture) != 0 ||
        (shape_error = fx2d::picture_shape_error(i, picture)) != nullptr) {
      result.status = LoadStatus::picture_failed;
      result.name = file.name;
      result.reason = shape_error != nullptr ? shape_error : fx2d::picture_error();
      return result;
    }
    fx2d::convert_picture(picture, file.mode);
  }

  static uint8_t mesh_file[MESH_FILE_BYTES];
  std::size_t mesh_size = 0;
  std::memset(mesh_file, 0, sizeof mesh_file);
  // The mesh format reads the first 10000 bytes of a longer file.
  if (std::string reason = common::read_data_file(data_dir + "/gun.bare", mesh_file, common::LongFile::read_head, mesh_size);
      !reason.empty()) {
    result.status = LoadStatus::mesh_missing;
    result.reason = reason;
    return result;
  }
  if (!fx3d::mesh_load(mesh_file, mesh_size)) {
    result.status = LoadStatus::mesh_refused;
    result.reason = fx3d::mesh_error();
    return result;
  }

  fx3d::halftone_init(common::FRAME_WIDTH, common::FRAME_HEIGHT);
  fx3d::flight_tables_init();

  // A module longer than the image is refused, not cut: its end would be missing.
  if (std::string reason = common::read_data_file(data_dir + "/kestrova_4.mod", data.module_image,
                                                  common::LongFile::refuse, data.module_size);
      !reason.empty()) {
    result.status = LoadStatus::module_missing;
    result.reason = reason;
    return result;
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
