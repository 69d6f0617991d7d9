// The tools' one way of writing a file: under a temporary name of its own in the same folder,
// renamed into place once complete (see output_target.h for what a name leads to). A file by
// that name is never half-written, one already there keeps its permissions and stays as it
// was until the new one is whole, and two runs writing one name never mix (the later rename
// wins whole). No libpng or SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "files/commit.h"
#include "files/output_target.h"

namespace tools {

// Every failure leaves its reason in `error`: "cannot write PATH: <the system's reason>", a
// refusal of resolve_output, or "cannot rename the temporary file to PATH: <reason>"; the
// temporary is then gone and PATH untouched.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { abandon(); }

  // Resolves PATH under `rules` (see resolve_output) and opens its temporary, or the file
  // itself if it is not a regular file.
  bool open(const std::string& path, std::string& error, const OutputRules& rules = {});
  // Writes the bytes after those written so far.
  bool write(const void* bytes, std::size_t size, std::string& error);
  // Overwrites bytes at `offset` from the start, then goes on appending at the end: for a
  // header whose sizes are known only once everything after it is written. Fails on an
  // output that cannot seek (a FIFO, a terminal): see seekable().
  bool write_at(long offset, const void* bytes, std::size_t size, std::string& error);
  // Flushes, syncs (under the rules' sync) and closes, and renames the temporary to PATH.
  bool finish(std::string& error);
  // Flushes, syncs and closes, and hands the complete temporary to `commit`, which puts it
  // in place with the run's other outputs (or removes it).
  bool finish_into(Commit& commit, std::string& error);
  // Closes and removes the temporary, if one is open; PATH is not touched.
  void abandon();

  bool is_open() const { return file_ != nullptr; }
  // Whether write_at can go back: always for a temporary, for a device only if it seeks.
  bool seekable() const { return seekable_; }

 private:
  bool fail(std::string& error, int saved_errno);
  bool opened(std::string& error);
  bool close(std::string& error);

  std::string path_, temporary_;
  OutputTarget target_;
  bool sync_ = true;
  std::FILE* file_ = nullptr;
  bool seekable_ = false;
};

// Writes `bytes` as the whole of the file at `path`, through a PartFile.
bool write_file_whole(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                      const OutputRules& rules = {});

}  // namespace tools
