// What writing to a path means, decided where the file is opened: a regular file (or a new
// name) is written under a temporary name of its own in the same folder and renamed into
// place once complete; anything else (a device, a FIFO, a terminal) is written in place and
// never replaced by a file. A symbolic link is followed, as the system would follow it, to
// the file written, unless the tool makes the name itself. No libpng here.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>

#include "files/file_identity.h"

namespace tools {

// How an output may be written.
struct OutputRules {
  // False for a name the tool makes itself (a frame, a still): a symbolic link, or anything
  // but a regular file, found there was put there by someone else and is refused.
  bool follow_links = true;
  // A read-only file is replaced only when the user said so (--force), as cp refuses it.
  bool replace_read_only = false;
  // The file's data is forced to disk before its rename and the folder after it. False for
  // the capture's frames, synced together (sync_file_system) before the run completes.
  bool sync = true;
  // What the run reads: never written over, compared by identity where the file is opened.
  std::span<const InputFile> inputs;
  // The name a write error gives, where it is not the path (a video's sound is written to a
  // temporary of its own, but a full disk is the video's failure).
  std::string named_as;
};

// What writing to a path means, found when it is opened.
struct OutputTarget {
  std::string path;     // the file written: the path, or where its symbolic links lead
  bool direct = false;  // not a regular file (device, FIFO, terminal): written in place
  mode_t mode = 0;      // permission bits the file gets (its own, or the default for a new file)
};

// Finds what `path` leads to under `rules`. Returns "" or why it cannot be written: "no file
// name given", "PATH is a folder", "PATH: too many levels of symbolic links", "PATH is a
// symbolic link; ...", "PATH is read-only; ...", "PATH leads to INPUT, which this run reads;
// ...", "cannot write PATH: <reason>".
std::string resolve_output(const std::string& path, OutputTarget& target, const OutputRules& rules = {});

// The identity check for a file opened in place (a device or a FIFO): "" or why it may not
// be written, as resolve_output says it.
std::string check_opened(int fd, const std::string& path, const OutputRules& rules);

// Creates a new empty file of its own beside `target` (in its folder), named after it:
// "NAME.XXXXXX" + suffix, the name cut so the whole stays within a file name's 255 bytes.
// Returns "" with the name in `temporary`, or why not (naming `target`, not the temporary).
std::string make_temporary(const std::string& target, const std::string& suffix, std::string& temporary);
// The same, returning the open descriptor (or -1 with errno set).
int create_temporary(const std::string& target, const std::string& suffix, std::string& temporary);

// Gives a complete temporary the permissions `target` is to have and renames it over
// target.path, then (with `sync`) forces the folder's new entry to disk. Returns "" or why
// not; the temporary is then removed and target.path left as it was.
std::string put_in_place(const std::string& temporary, const OutputTarget& target, bool sync = true);

// Forces the entries of the folder holding `path` to disk (a rename into it is kept after a
// power cut).
void sync_folder_of(const std::string& path);

// Forces everything written to the file system that holds `path` to disk at once: for many
// files written without a sync of their own.
void sync_file_system(const std::string& path);

// The permission bits a new file gets: 0666 less the umask.
mode_t new_file_mode();

// The reason for an errno value ("unknown error" for 0).
std::string reason(int saved_errno);

}  // namespace tools
