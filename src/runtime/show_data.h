// Everything start-up reads from data/ and the work buffers the scenes share. One instance
// lives for the whole run (static storage in the program); nothing here is freed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/picture.h"
#include "common/release.h"

namespace runtime {

inline constexpr int PICTURE_COUNT = 16;
inline constexpr std::size_t MODULE_IMAGE_BYTES = 1000000;
inline constexpr std::size_t MESH_FILE_BYTES = 10000;

// Picture indexes the timeline refers to.
enum PictureIndex : int {
  PIC_CIRCLE32 = 0, PIC_CIRCLE34 = 1, PIC_HEART = 2, PIC_DOLMAVEK = 3, PIC_TIRNOSKEL = 4,
  PIC_PASHMADUR = 5, PIC_TOWERS = 6, PIC_STARA_ARGB = 7, PIC_GRINGOT = 8, PIC_RAVINEL = 9,
  PIC_ULVENNIKA = 10, PIC_LUOT = 11, PIC_GREETZ = 12, PIC_NOISE = 13, PIC_WHITENOISE = 14,
  PIC_STARA = 15,
};

struct ShowData {
  std::array<common::Picture, PICTURE_COUNT> pictures;
  // The module file exactly as read; the music keeps pointers into it and rewrites its
  // patterns in place. Bytes beyond the file stay zero.
  std::array<uint8_t, MODULE_IMAGE_BYTES> module_image{};
  std::size_t module_size = 0;
  // Work frames lent to the scenes: 16-bit frames in their first half or 32-bit pixels.
  common::WorkBuffer fx_canvas{};
  common::WorkBuffer branch_canvas{};
  common::WorkBuffer paint_canvas{};
};

enum class LoadStatus { ok, picture_failed, mesh_missing, mesh_refused, module_missing, module_refused };

// A failed load names the file as it was opened and says why, for a line on standard error
// ("data/gun.bare: not found; ..."). Every loader's refusal reaches the user through `reason`.
struct LoadResult {
  LoadStatus status = LoadStatus::ok;
  std::string name;    // the bare file name ("circle34.png"), for the picture line
  std::string path;    // the path as opened ("data/circle34.png")
  std::string reason;  // why it was not taken
};

// "PATH: REASON", the standard-error line of a failed load.
std::string load_failure_line(const LoadResult& result);

// Why a file that could not be opened or read was not: a missing one is most often the
// program started outside the folder that holds data/ with no installed data either, so
// the reason names both places.
std::string file_failure_reason(int errno_value);

// The folder start-up reads: `working` (data/ in the working folder: a build folder, an
// unpacked release) when it is a folder, else `installed` when that is one, else `working`,
// whose missing files then say where they were looked for.
std::string show_data_dir(const std::string& working = "data",
                          const std::string& installed = common::INSTALLED_DATA_DIR);

// Start-up's loading steps, in their order: the sixteen pictures (loaded, checked against
// what the show reads of them, converted), the mesh, the halftone and flight tables, the
// module. Stops at the first failure. `data_dir` is the folder holding the files ("data").
LoadResult load_show_data(ShowData& data, const std::string& data_dir);

// Every file load_show_data reads from `data_dir`, named as it opens them: for tools that
// must never write over one.
std::vector<std::string> show_data_paths(const std::string& data_dir);

// The work buffers as the show starts them, once the assets are in and before the first
// frame: the white noise in the two work frames the spark and branch scenes start from, and
// a black painting canvas.
void prepare_work_buffers(ShowData& data);

}  // namespace runtime
