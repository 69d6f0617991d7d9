// Reading a data file whole, for every loader that starts from a file (pictures, mesh,
// module, the tools' inputs). Only a regular file is opened for reading: a folder, a pipe
// or a device in a file's place is refused before anything waits on it or reads without
// end, and a file larger than its kind may be is refused or cut, as the caller says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace common {

// What to do with a regular file longer than the room given.
enum class LongFile {
  refuse,     // the file is refused ("is larger than N bytes")
  read_head,  // the first bytes are read and the rest ignored, as a format that says so
};

// Reads the file at `path` into `buffer`; `size` is the number of bytes read. Returns ""
// on success, else why not, as a phrase to follow the file's name: "cannot be opened: No
// such file or directory", "is a folder, not a file", "is a pipe, not a file", "is a device,
// not a file", "is larger than 1000000 bytes", "cannot be read: ...".
std::string read_data_file(const std::string& path, std::span<uint8_t> buffer, LongFile long_file,
                           std::size_t& size);

// The same into a vector of at most `max_bytes` bytes; a longer file is refused.
std::string read_data_file(const std::string& path, std::size_t max_bytes, std::vector<uint8_t>& bytes);

}  // namespace common
