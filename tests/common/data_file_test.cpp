// Reading data files: only regular files are opened, whatever stands in their place is
// refused at once with the reason, and a file larger than its kind may be is refused or cut.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/data_file.h"

namespace {

namespace fs = std::filesystem;

class DataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vk-data-file-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    write("ten", 10);
    write("eight", 8);
    write("nine", 9);
    write("empty", 0);
    mkfifo((dir / "fifo").c_str(), 0600);  // opened for reading, it would wait for a writer
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const char* name, int n) {
    std::ofstream f(dir / name, std::ios::binary);
    for (int i = 0; i < n; ++i) f.put(char('a' + i));
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(DataFile, OnlyRegularFilesAreRead) {
  struct Case {
    std::string path;
    const char* reason;  // "" when read
    std::size_t size;
  };
  const Case cases[] = {
      {path("eight"), "", 8},
      {path("empty"), "", 0},
      {path("missing"), "cannot be opened: No such file or directory", 0},
      {path("folder"), "is a folder, not a file", 0},
      {path("fifo"), "is a pipe, not a file", 0},
      {"/dev/zero", "is a device, not a file", 0},
      {"/dev/null", "is a device, not a file", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::array<uint8_t, 9> buffer{};
    std::size_t size = 99;
    EXPECT_EQ(c.reason, common::read_data_file(c.path, buffer, common::LongFile::refuse, size));
    EXPECT_EQ(c.size, size);
    std::vector<uint8_t> bytes(3, 1);
    EXPECT_EQ(c.reason, common::read_data_file(c.path, 9, bytes));
    EXPECT_EQ(c.size, bytes.size());
  }
  std::array<uint8_t, 9> buffer{};
  std::size_t size = 0;
  ASSERT_EQ("", common::read_data_file(path("eight"), buffer, common::LongFile::refuse, size));
  EXPECT_EQ('a', buffer[0]);
  EXPECT_EQ('h', buffer[7]);
  EXPECT_EQ(0, buffer[8]);
}

TEST_F(DataFile, ALongerFileIsRefusedOrCutAsTheCallerSays) {
  struct Case {
    const char* name;
    common::LongFile long_file;
    const char* reason;
    std::size_t size;
  };
  const Case cases[] = {
      {"nine", common::LongFile::refuse, "", 9},  // exactly the room
      {"ten", common::LongFile::refuse, "is larger than 9 bytes", 0},
      {"ten", common::LongFile::read_head, "", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << int(c.long_file));
    std::array<uint8_t, 9> buffer{};
    std::size_t size = 99;
    const std::string reason = common::read_data_file(path(c.name), buffer, c.long_file, size);
    EXPECT_EQ(c.reason, reason);
    if (reason.empty()) {
      EXPECT_EQ(c.size, size);
      EXPECT_EQ('i', buffer[8]);
    }
  }
  std::vector<uint8_t> bytes;
  EXPECT_EQ("", common::read_data_file(path("nine"), 9, bytes));
  EXPECT_EQ(9u, bytes.size());
  EXPECT_EQ("is larger than 9 bytes", common::read_data_file(path("ten"), 9, bytes));
}

}  // namespace
