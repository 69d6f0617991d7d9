// Start-up's reading of data/: whatever stands in a data file's place (a folder, a pipe, a
// device, a file too large for its kind) is refused at once with the file and the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music/module_builder.h"
#include "runtime/show_data.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// Start-up state is big: static, like the programs'.
ShowData show_data;

// Each case copies the whole data folder to a scratch folder, swaps one file for something else,
// loads from there and compares status and reason. The other files stay good, so the failure
// reported can only come from the swapped one.
TEST(ShowData, WhatStandsInADataFilesPlaceIsRefusedWithTheReason) {
  if (!fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod")) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  // size makes a file of nothing but zero bytes, while cut keeps the first bytes of the real file,
  // so its vertex count can still be read.
  enum Kind { fifo, folder, dev_zero, size, suite, dangling, cut };
  struct Case {
    const char* file;
    Kind kind;
    // cut reads it too, as the length left of the real file; the remaining kinds ignore it.
    std::uintmax_t bytes;  // for size
    LoadStatus status;
    const char* reason;
    const char* suite_file = nullptr;  // for suite: a picture of the shared PNG suite
  };
  // The cut sizes follow from 4 bytes of vertex count, 12 a vertex, 4 of face count and 12 a face:
  // 4 + 270 * 12 + 4 = 3248, and 516 * 12 = 6192 more makes 9440. So 100 bytes end before the face
  // count, and 3548 bytes hold it but not all the faces.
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
      // What is wrong is said, with the detail that belongs to it.
      {"stara.png", suite, 0, LoadStatus::picture_failed, "not RGBA (it is RGB, without alpha)", "basn2c08.png"},
      {"stara.png", suite, 0, LoadStatus::picture_failed, "not RGBA (it has a palette)", "basn3p08.png"},
      {"stara.png", suite, 0, LoadStatus::picture_failed, "not 320 x 240 (it is 32 x 32)", "basn6a08.png"},
      // A link that leads nowhere is no sign of the program started in the wrong folder.
      {"stara.png", dangling, 0, LoadStatus::picture_failed, "is a symbolic link to nowhere.png, which does not exist"},
      {"gun.bare", dangling, 0, LoadStatus::mesh_missing, "is a symbolic link to nowhere.png, which does not exist"},
      {"gun.bare", cut, 100, LoadStatus::mesh_refused, "mesh file has 100 bytes; its 270 vertices and face count need 3248"},
      {"gun.bare", cut, 3548, LoadStatus::mesh_refused, "mesh file has 3548 bytes; its 270 vertices and 516 faces need 9440"},
  };
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("vorlakine-show-data-" + std::to_string(getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " kind " << int(c.kind));
    // copy_file throws when its destination exists, so every case has to start from an empty
    // folder, whatever the last one left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(VK_DATA_DIR)) fs::copy_file(f.path(), dir / f.path().filename());
    const fs::path target = dir / c.file;
    // mkfifo, create_symlink and copy_file all fail on a name that is taken, so the good copy goes
    // first.
    fs::remove(target);
    switch (c.kind) {
      // Nothing ever opens the other end, so a plain blocking open for reading would hang the test
      // here.
      case fifo: ASSERT_EQ(0, mkfifo(target.c_str(), 0600)); break;
      case folder: fs::create_directories(target); break;
      // Reading /dev/zero never reaches an end, so a loader that read until end of file would not
      // return.
      case dev_zero: fs::create_symlink("/dev/zero", target); break;
      // resize_file needs an existing file, hence the empty one made first; growing it fills it
      // with zeros.
      case size: std::ofstream(target, std::ios::binary).close(); fs::resize_file(target, c.bytes); break;
      case suite: fs::copy_file(fs::path(VK_SHARED_DIR) / "pngsuite" / c.suite_file, target); break;
      // The link's text is relative, so it is looked up in the scratch folder, and the expected
      // reason quotes it as written.
      case dangling: fs::create_symlink("nowhere.png", target); break;
      case cut:
        fs::copy_file(fs::path(VK_DATA_DIR) / c.file, target);
        fs::resize_file(target, c.bytes);
        break;
    }
    const LoadResult r = load_show_data(show_data, dir.string(), 1);
    EXPECT_EQ(int(c.status), int(r.status));
    EXPECT_EQ(c.reason, r.reason);
    // In this table the mesh and module statuses each belong to one file; picture_failed alone
    // does not tell which picture, so the name is checked as well.
    if (c.status == LoadStatus::picture_failed) {
      EXPECT_EQ(c.file, r.name);
    }
  }
  fs::remove_all(dir);
}

// Loading a shorter module over a longer one: the bytes past its end are zero, not the
// longer one's.
TEST(ShowData, ALoadedModuleIsFollowedByZerosWhateverWasLoadedBefore) {
  if (!fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod")) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  // The longer module goes in first, so that its bytes lie in module_image when the shorter one is
  // loaded into the same show_data.
  ASSERT_EQ(int(LoadStatus::ok), int(load_show_data(show_data, VK_DATA_DIR, 1).status));
  const std::size_t long_size = show_data.module_size;
  music_test::ModuleBuilder b;
  b.song({0});
  const std::vector<uint8_t> short_module = b.build();
  // Without this the test could pass emptily: a module as long as the first would leave no old
  // bytes to find.
  ASSERT_LT(short_module.size(), long_size);
  const fs::path dir = fs::temp_directory_path() / ("vorlakine-show-data-tail-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& f : fs::directory_iterator(VK_DATA_DIR)) fs::copy_file(f.path(), dir / f.path().filename());
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before the load below.
  std::ofstream(dir / "kestrova_4.mod", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(short_module.data()), std::streamsize(short_module.size()));
  ASSERT_EQ(int(LoadStatus::ok), int(load_show_data(show_data, dir.string(), 1).status));
  ASSERT_EQ(short_module.size(), show_data.module_size);
  EXPECT_TRUE(std::equal(short_module.begin(), short_module.end(), show_data.module_image.begin()));
  // The check runs to the end of the whole image, not just to long_size.
  EXPECT_TRUE(std::all_of(show_data.module_image.begin() + std::ptrdiff_t(short_module.size()),
                          show_data.module_image.end(), [](uint8_t v) { return v == 0; }));
  fs::remove_all(dir);
}

TEST(ShowData, DataInTheWorkingFolderComesFirstThenTheInstalledOne) {
  const fs::path dir = fs::temp_directory_path() / ("vorlakine-data-dir-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string working = (dir / "data").string(), installed = (dir / "installed").string();
  struct Case {
    bool working_folder, installed_folder;
    // A reference to one of the two strings above, which must outlive the table.
    const std::string& chosen;
  };
  const Case cases[] = {
      {true, true, working},
      {true, false, working},
      {false, true, installed},
      {false, false, working},  // its files are then "not found", naming both places
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "working " << c.working_folder << ", installed " << c.installed_folder);
    // Both go before each case, since the case before may have created either.
    fs::remove_all(working);
    fs::remove_all(installed);
    if (c.working_folder) fs::create_directories(working);
    if (c.installed_folder) fs::create_directories(installed);
    EXPECT_EQ(c.chosen, show_data_dir(working, installed));
  }
  // A file named data is not a data folder.
  fs::remove_all(working);
  // An empty file now holds the working name, so a choice made on existence alone would pick it
  // and fail below.
  std::ofstream(working).close();
  fs::create_directories(installed);
  EXPECT_EQ(installed, show_data_dir(working, installed));
  fs::remove_all(dir);
}

TEST(ShowData, AMissingFileNamesBothPlacesTheShowIsReadFrom) {
  // The reason is asked for directly by error number, so this test needs no generated data and
  // never skips.
  const std::string reason = file_failure_reason(ENOENT);
  EXPECT_NE(std::string::npos, reason.find("data/ in the working folder")) << reason;
  EXPECT_NE(std::string::npos, reason.find(common::INSTALLED_DATA_DIR)) << reason;
  // A relative path would be looked up from the working folder, and the second place would move
  // with it.
  EXPECT_EQ('/', common::INSTALLED_DATA_DIR[0]);
}

}  // namespace
}  // namespace runtime
