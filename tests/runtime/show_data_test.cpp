// Start-up's reading of data/: whatever stands in a data file's place (a folder, a pipe, a
// device, a file too large for its kind) is refused at once with the file and the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/show_data.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// Start-up state is big: static, like the programs'.
ShowData show_data;

TEST(ShowData, WhatStandsInADataFilesPlaceIsRefusedWithTheReason) {
  if (!fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod")) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  enum Kind { fifo, folder, dev_zero, size };
  struct Case {
    const char* file;
    Kind kind;
    std::uintmax_t bytes;  // for size
    LoadStatus status;
    const char* reason;
  };
  const Case cases[] = {
      {"gun.bare", fifo, 0, LoadStatus::mesh_missing, "is a pipe, not a file"},
      {"gun.bare", folder, 0, LoadStatus::mesh_missing, "is a folder, not a file"},
      {"gun.bare", dev_zero, 0, LoadStatus::mesh_missing, "is a device, not a file"},
      {"gun.bare", size, 0, LoadStatus::mesh_refused, "mesh vertex count 0 is outside 1..832 (no object to draw)"},
      {"kestrova_4.mod", fifo, 0, LoadStatus::module_missing, "is a pipe, not a file"},
      {"kestrova_4.mod", dev_zero, 0, LoadStatus::module_missing, "is a device, not a file"},
      {"kestrova_4.mod", size, MODULE_IMAGE_BYTES + 1, LoadStatus::module_missing, "is larger than 1000000 bytes"},
      {"stara.png", fifo, 0, LoadStatus::picture_failed, "is a pipe, not a file"},
      {"stara.png", dev_zero, 0, LoadStatus::picture_failed, "is a device, not a file"},
      {"stara.png", folder, 0, LoadStatus::picture_failed, "is a folder, not a file"},
      {"stara.png", size, 0, LoadStatus::picture_failed, "not a PNG file"},
  };
  const fs::path dir = fs::temp_directory_path() / ("vorlakine-show-data-" + std::to_string(getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " kind " << int(c.kind));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(VK_DATA_DIR)) fs::copy_file(f.path(), dir / f.path().filename());
    const fs::path target = dir / c.file;
    fs::remove(target);
    switch (c.kind) {
      case fifo: ASSERT_EQ(0, mkfifo(target.c_str(), 0600)); break;
      case folder: fs::create_directories(target); break;
      case dev_zero: fs::create_symlink("/dev/zero", target); break;
      case size: std::ofstream(target, std::ios::binary).close(); fs::resize_file(target, c.bytes); break;
    }
    const LoadResult r = load_show_data(show_data, dir.string(), 1);
    EXPECT_EQ(int(c.status), int(r.status));
    EXPECT_EQ(c.reason, r.reason);
    if (c.status == LoadStatus::picture_failed) {
      EXPECT_EQ(c.file, r.name);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace runtime
