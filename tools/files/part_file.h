// The tools' one way of writing a file. A regular file (or a new name) is written under a
// temporary name of its own in the same folder and renamed into place once complete: a file
// by that name is never half-written, one already there keeps its permissions and stays as it
// was until the new one is whole, and two runs writing one name never mix (the later rename
// wins whole). Anything else (a device, a FIFO, a terminal) is written in place, as it is: it
// is never replaced by a file. A symbolic link is followed and its target written. No libpng
// or SDL here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tools {

// What writing to a path means, found once before writing.
struct OutputTarget {
  std::string path;     // the file written: the path, or where its symbolic links lead
  bool direct = false;  // not a regular file (device, FIFO, terminal): written in place
  mode_t mode = 0;      // permission bits the file gets (its own, or the default for a new file)
};

// Finds what `path` leads to. Returns "" or why it cannot be written: "no file name given",
// "PATH is a folder", "PATH: too many levels of symbolic links", "cannot write PATH: <reason>".
std::string resolve_output(const std::string& path, OutputTarget& target);

// Creates a new empty file of its own beside `target` (in its folder), named after it:
// "NAME.XXXXXX" + suffix, the name cut so the whole stays within a file name's 255 bytes.
// Returns "" with the name in `temporary`, or why not (naming `target`, not the temporary).
std::string make_temporary(const std::string& target, const std::string& suffix, std::string& temporary);

// Gives a complete temporary the permissions `target` is to have and renames it over
// target.path. Returns "" or why not; the temporary is then removed.
std::string put_in_place(const std::string& temporary, const OutputTarget& target);

// The device and inode a path leads to (symbolic links followed); false if none.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool file_identity(const std::string& path, FileIdentity& identity);

// The first of `inputs` that `output` leads to (compared by file identity, not by name), or
// null when it leads to none of them (or to nothing yet).
const std::string* output_is_input(const std::string& output, std::span<const std::string> inputs);

// Fills any of standard input, output and error that is closed with /dev/null, so that no
// file the program opens takes its number and receives what is printed (or what a child
// process prints). Returns whether standard output was open: when it was not, anything
// meant for it cannot arrive, which the caller reports.
bool hold_standard_streams();

// Flushes and closes standard output, a program's last step. Returns "" or the system's
// reason (a full disk, a closed or broken output); a standard output that was closed and
// never written to is no failure.
std::string close_standard_output();

// Every failure leaves its reason in `error`: "cannot write PATH: <the system's reason>",
// "PATH is a folder", or "cannot rename the temporary file to PATH: <reason>"; the
// temporary is then gone and PATH untouched.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { abandon(); }

  // Resolves PATH (see resolve_output) and opens its temporary, or the file itself if it is
  // not a regular file. Refuses a folder.
  bool open(const std::string& path, std::string& error);
  // Appends the bytes.
  bool write(const void* bytes, std::size_t size, std::string& error);
  // Overwrites bytes at `offset` from the start, then goes on appending at the end: for a
  // header whose sizes are known only once everything after it is written. Fails on an
  // output that cannot seek (a FIFO, a terminal): see seekable().
  bool write_at(long offset, const void* bytes, std::size_t size, std::string& error);
  // Flushes and closes, and renames the temporary to PATH.
  bool finish(std::string& error);
  // Closes and removes the temporary, if one is open; PATH is not touched.
  void abandon();

  bool is_open() const { return file_ != nullptr; }
  // Whether write_at can go back: always for a temporary, for a device only if it seeks.
  bool seekable() const { return seekable_; }

 private:
  bool fail(std::string& error, const std::string& what, int saved_errno);

  std::string path_, temporary_;
  OutputTarget target_;
  std::FILE* file_ = nullptr;
  bool seekable_ = false;
};

// Writes `bytes` as the whole of the file at `path`, through a PartFile.
bool write_file_whole(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace tools
