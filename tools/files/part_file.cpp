// Writing a file whole under a temporary name, or in place when it is not a regular file
// (see part_file.h).
#include "files/part_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tools {
namespace {

// Linux's own limit on following links in one lookup.
constexpr int MAX_LINK_HOPS = 40;
constexpr std::size_t NAME_MAX_BYTES = 255;

std::string reason(int saved_errno) { return saved_errno != 0 ? std::strerror(saved_errno) : "unknown error"; }

std::string cannot_write(const std::string& path, int saved_errno) {
  return "cannot write " + path + ": " + reason(saved_errno);
}

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Where a link found at `link_path` leads: its text, read relative to the link's folder.
bool read_link(const std::string& link_path, std::string& out) {
  std::vector<char> text(4096);
  const ssize_t n = ::readlink(link_path.c_str(), text.data(), text.size());
  if (n < 0 || std::size_t(n) >= text.size()) return false;
  const std::string target(text.data(), std::size_t(n));
  out = !target.empty() && target[0] == '/' ? target : folder_of(link_path) + target;
  return true;
}

// Creates the temporary and returns its open descriptor, or -1 with errno set.
int create_temporary(const std::string& target, const std::string& suffix, std::string& temporary) {
  const std::string folder = folder_of(target);
  std::string base = target.substr(folder.size());
  if (base.empty()) base = "file";
  const std::size_t room = NAME_MAX_BYTES - std::string(".XXXXXX").size() - suffix.size();
  if (base.size() > room) base.resize(room);
  std::string name = folder + base + ".XXXXXX" + suffix;
  const int fd = ::mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
  if (fd >= 0) temporary = name;
  return fd;
}

}  // namespace

std::string resolve_output(const std::string& path, OutputTarget& target) {
  target = OutputTarget{};
  if (path.empty()) return "no file name given";
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return cannot_write(path, errno);
      target.path = p;  // a new file (or a link's missing target): made by this run
      target.mode = default_file_mode();
      return "";
    }
    if (S_ISLNK(st.st_mode)) {
      if (hops == MAX_LINK_HOPS) return path + ": too many levels of symbolic links";
      if (!read_link(p, p)) return cannot_write(path, errno);
      continue;
    }
    if (S_ISDIR(st.st_mode)) return path + " is a folder";
    target.path = p;
    target.direct = !S_ISREG(st.st_mode);
    target.mode = st.st_mode & 07777;
    return "";
  }
}

std::string make_temporary(const std::string& target, const std::string& suffix, std::string& temporary) {
  const int fd = create_temporary(target, suffix, temporary);
  if (fd < 0) return cannot_write(target, errno);
  ::close(fd);
  return "";
}

std::string put_in_place(const std::string& temporary, const OutputTarget& target) {
  if (::chmod(temporary.c_str(), target.mode) != 0 || std::rename(temporary.c_str(), target.path.c_str()) != 0) {
    const int saved = errno;
    std::remove(temporary.c_str());
    return "cannot rename the temporary file to " + target.path + ": " + reason(saved);
  }
  return "";
}

bool file_identity(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  identity = {st.st_dev, st.st_ino};
  return true;
}

const std::string* output_is_input(const std::string& output, std::span<const std::string> inputs) {
  FileIdentity out;
  if (!file_identity(output, out)) return nullptr;
  for (const std::string& input : inputs) {
    FileIdentity in;
    if (file_identity(input, in) && in == out) return &input;
  }
  return nullptr;
}

bool hold_standard_streams() {
  bool output_open = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_open = false;
    // The lowest free number: this one, as the lower ones are open by now.
    const int filler = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (filler >= 0 && filler != fd) ::close(filler);
  }
  return output_open;
}

std::string close_standard_output() {
  const bool had_error = std::ferror(stdout) != 0;
  const bool pending = __fpending(stdout) != 0;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  const int saved = errno;
  if (had_error) return saved != 0 ? reason(saved) : "a write failed";
  // A closed standard output is no failure when nothing was meant for it.
  if (!closed && (pending || saved != EBADF)) return reason(saved);
  return "";
}

bool PartFile::fail(std::string& error, const std::string& what, int saved_errno) {
  error = what + ": " + reason(saved_errno);
  abandon();
  return false;
}

bool PartFile::open(const std::string& path, std::string& error) {
  abandon();
  path_ = path;
  if (std::string refused = resolve_output(path, target_); !refused.empty()) {
    error = refused;
    return false;
  }
  int fd = -1;
  if (target_.direct) {
    // No O_CREAT and no O_TRUNC: the device or pipe is written as it is.
    fd = ::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot write " + path_, errno);
    seekable_ = ::lseek(fd, 0, SEEK_CUR) != -1;
  } else {
    fd = create_temporary(target_.path, ".part", temporary_);
    if (fd < 0) return fail(error, "cannot write " + path_, errno);
    seekable_ = true;  // its permissions are set when it is put in place
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int saved = errno;
    ::close(fd);
    return fail(error, "cannot write " + path_, saved);
  }
  return true;
}

bool PartFile::write(const void* bytes, std::size_t size, std::string& error) {
  if (file_ == nullptr) {
    error = "cannot write " + path_ + ": not open";
    return false;
  }
  errno = 0;
  if (std::fwrite(bytes, 1, size, file_) == size) return true;
  return fail(error, "cannot write " + path_, errno);
}

bool PartFile::write_at(long offset, const void* bytes, std::size_t size, std::string& error) {
  if (file_ == nullptr) {
    error = "cannot write " + path_ + ": not open";
    return false;
  }
  errno = 0;
  if (std::fseek(file_, offset, SEEK_SET) != 0 || std::fwrite(bytes, 1, size, file_) != size ||
      std::fseek(file_, 0, SEEK_END) != 0)
    return fail(error, "cannot write " + path_, errno);
  return true;
}

bool PartFile::finish(std::string& error) {
  if (file_ == nullptr) {
    error = "cannot write " + path_ + ": not open";
    return false;
  }
  errno = 0;
  const bool flushed = std::fflush(file_) == 0;
  const int flush_errno = errno;
  std::FILE* f = file_;
  file_ = nullptr;
  // A full disk may show only now, when the last buffer goes out.
  if (std::fclose(f) != 0 || !flushed) return fail(error, "cannot write " + path_, flushed ? errno : flush_errno);
  if (!temporary_.empty()) {
    const std::string temporary = temporary_;
    temporary_.clear();
    if (std::string failed = put_in_place(temporary, target_); !failed.empty()) {
      error = failed;
      return false;
    }
  }
  return true;
}

void PartFile::abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

bool write_file_whole(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  PartFile file;
  return file.open(path, error) && file.write(bytes.data(), bytes.size(), error) && file.finish(error);
}

}  // namespace tools
