// Telling files apart by what they are, not by their names: the device and inode a name or an
// open descriptor leads to, and the inputs of a run that no output may be. No libpng here.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <vector>

namespace tools {

// The device and inode of a file. Both count: two file systems number their inodes apart,
// so one inode number on two devices is two files.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity a path leads to (symbolic links followed); false if none.
bool file_identity(const std::string& path, FileIdentity& identity);

// A file a run reads, never to be written over, with its identity taken when the run starts.
struct InputFile {
  std::string path;
  FileIdentity identity;
};

// The inputs among `paths` that exist now (a missing one cannot be written over by name).
std::vector<InputFile> input_files(std::span<const std::string> paths);

// The input that `identity` is, or null.
const InputFile* input_with_identity(const FileIdentity& identity, std::span<const InputFile> inputs);

// The first of `inputs` that `output` leads to (compared by file identity, not by name), or
// null when it leads to none of them (or to nothing yet).
const std::string* output_is_input(const std::string& output, std::span<const std::string> inputs);

}  // namespace tools
