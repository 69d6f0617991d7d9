// Everything start-up loads: the pictures, the module file, the mesh and the tables built from
// sin and sqrt. Built once by load_show_data and read-only from then on: every run of the show
// reads it through a const reference, and whatever a run changes lives in its Show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/picture.h"
#include "common/release.h"
#include "common/rng.h"
#include "fx3d/flight_tables.h"
#include "fx3d/halftone.h"
#include "fx3d/mesh.h"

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
  // The module file exactly as read (the music plays a copy of its own). Bytes beyond the
  // file stay zero.
  std::array<uint8_t, MODULE_IMAGE_BYTES> module_image{};
  std::size_t module_size = 0;
  fx3d::Mesh mesh;
  fx3d::HalftoneTables halftone;  // for the 320 x 240 frame
  fx3d::FlightTables flight;
  // The generator as loading left it: seeded, then one draw per pixel of the grained pictures.
  // Each run's generator starts from here, so a run draws the same numbers as a program that
  // seeded, loaded and played once.
  common::Rng rng_after_loading;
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
// what the show reads of them, converted with a generator seeded with `seed`; the programs
// pass PROGRAM_SEED), the mesh, the halftone and flight tables, the module. Stops at the
// first failure. `data_dir` is the folder holding the files ("data").
inline constexpr uint32_t PROGRAM_SEED = 1;  // the desktop's and the page's, and so the digests'
LoadResult load_show_data(ShowData& data, const std::string& data_dir, uint32_t seed);

// Every file load_show_data reads from `data_dir`, named as it opens them: for tools that
// must never write over one.
std::vector<std::string> show_data_paths(const std::string& data_dir);

}  // namespace runtime
