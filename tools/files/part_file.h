// A file written under the name PATH.part and renamed to PATH once complete: a file by that
// name is never half-written, and one already there stays as it was until the new one is
// whole. The tools' one way of writing a file; no libpng or SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tools {

// Every failure leaves its reason in `error`: "cannot write PATH: <the system's reason>",
// "PATH is a folder", or "cannot rename PATH.part to PATH: <reason>"; the part is then gone.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { abandon(); }

  // Creates PATH.part (replacing a part a failed run left). Refuses a folder at PATH.
  bool open(const std::string& path, std::string& error);
  // Appends the bytes.
  bool write(const void* bytes, std::size_t size, std::string& error);
  // Overwrites bytes at `offset` from the start, then goes on appending at the end: for a
  // header whose sizes are known only once everything after it is written.
  bool write_at(long offset, const void* bytes, std::size_t size, std::string& error);
  // Flushes and closes the part and renames it to PATH.
  bool finish(std::string& error);
  // Closes and removes the part, if one is open; PATH is not touched.
  void abandon();

  bool is_open() const { return file_ != nullptr; }

 private:
  bool fail(std::string& error, const std::string& what, int saved_errno);

  std::string path_, part_;
  std::FILE* file_ = nullptr;
};

// Writes `bytes` as the whole of the file at `path`, through PATH.part.
bool write_file_whole(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace tools
