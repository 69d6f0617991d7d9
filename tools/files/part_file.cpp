// Writing a file whole under a temporary name, or in place when it is not a regular file
// (see part_file.h).
#include "files/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tools {

bool PartFile::fail(std::string& error, int saved_errno) {
  error = "cannot write " + path_ + ": " + reason(saved_errno);
  abandon();
  return false;
}

bool PartFile::opened(std::string& error) {
  if (file_ != nullptr) return true;
  error = "cannot write " + path_ + ": not open";
  return false;
}

bool PartFile::open(const std::string& path, std::string& error, const OutputRules& rules) {
  abandon();
  path_ = rules.named_as.empty() ? path : rules.named_as;
  sync_ = rules.sync;
  if (std::string refused = resolve_output(path, target_, rules); !refused.empty()) {
    error = refused;
    return false;
  }
  int fd = -1;
  if (target_.direct) {
    // No O_CREAT and no O_TRUNC: the device or pipe is written as it is.
    fd = ::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(error, errno);
    // What was opened is checked, not only what the name led to a moment before.
    if (std::string refused = check_opened(fd, path, rules); !refused.empty()) {
      ::close(fd);
      error = refused;
      return false;
    }
    seekable_ = ::lseek(fd, 0, SEEK_CUR) != -1;
  } else {
    fd = create_temporary(target_.path, ".part", temporary_);
    if (fd < 0) return fail(error, errno);
    seekable_ = true;  // its permissions are set when it is put in place
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int saved = errno;
    ::close(fd);
    return fail(error, saved);
  }
  return true;
}

bool PartFile::write(const void* bytes, std::size_t size, std::string& error) {
  if (!opened(error)) return false;
  errno = 0;
  if (std::fwrite(bytes, 1, size, file_) == size) return true;
  return fail(error, errno);
}

bool PartFile::write_at(long offset, const void* bytes, std::size_t size, std::string& error) {
  if (!opened(error)) return false;
  errno = 0;
  if (std::fseek(file_, offset, SEEK_SET) != 0 || std::fwrite(bytes, 1, size, file_) != size ||
      std::fseek(file_, 0, SEEK_END) != 0)
    return fail(error, errno);
  return true;
}

// Flushes, syncs a temporary (a full disk may show only now, when the last buffer goes out)
// and closes.
bool PartFile::close(std::string& error) {
  if (!opened(error)) return false;
  errno = 0;
  bool ok = std::fflush(file_) == 0;
  int saved = errno;
  if (ok && sync_ && !temporary_.empty() && ::fsync(::fileno(file_)) != 0) {
    ok = false;
    saved = errno;
  }
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  return ok || fail(error, saved);
}

bool PartFile::finish(std::string& error) {
  if (!close(error)) return false;
  if (temporary_.empty()) return true;
  const std::string temporary = temporary_;
  temporary_.clear();
  error = put_in_place(temporary, target_, sync_);
  return error.empty();
}

bool PartFile::finish_into(Commit& commit, std::string& error) {
  if (!close(error)) return false;
  if (temporary_.empty()) return true;
  commit.add(temporary_, target_.path, target_.mode, sync_);
  temporary_.clear();
  return true;
}

void PartFile::abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

bool write_file_whole(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                      const OutputRules& rules) {
  PartFile file;
  return file.open(path, error, rules) && file.write(bytes.data(), bytes.size(), error) && file.finish(error);
}

}  // namespace tools
