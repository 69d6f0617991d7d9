// Writing a file under PATH.part and renaming it once complete (see part_file.h).
#include "files/part_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tools {

bool PartFile::fail(std::string& error, const std::string& what, int saved_errno) {
  error = what + ": " + (saved_errno != 0 ? std::strerror(saved_errno) : "unknown error");
  abandon();
  return false;
}

bool PartFile::open(const std::string& path, std::string& error) {
  abandon();
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + " is a folder";
    return false;
  }
  path_ = path;
  part_ = path + ".part";
  file_ = std::fopen(part_.c_str(), "wb");
  if (file_ == nullptr) {
    const int saved = errno;
    part_.clear();  // nothing was created, so nothing is removed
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
  if (std::rename(part_.c_str(), path_.c_str()) != 0)
    return fail(error, "cannot rename " + part_ + " to " + path_, errno);
  part_.clear();
  return true;
}

void PartFile::abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!part_.empty()) std::remove(part_.c_str());
  part_.clear();
}

bool write_file_whole(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  PartFile file;
  return file.open(path, error) && file.write(bytes.data(), bytes.size(), error) && file.finish(error);
}

}  // namespace tools
