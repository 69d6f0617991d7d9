#include "common/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common {
namespace {

// An open file descriptor, closed on every way out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens `path` for reading if it is a regular file. Opening never blocks: a FIFO opened for
// reading would wait for a writer, so the open is non-blocking and the type is checked on
// the opened file itself (no gap between the check and the open). `file_size` is the size
// the file has now.
std::string open_regular(const std::string& path, Descriptor& d, off_t& file_size) {
  d.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (d.fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  struct stat st {};
  if (::fstat(d.fd, &st) != 0) return std::string("cannot be read: ") + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  if (S_ISFIFO(st.st_mode)) return "is a pipe, not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  // Regular files never block; reads go on as usual.
  const int flags = ::fcntl(d.fd, F_GETFL);
  if (flags >= 0) ::fcntl(d.fd, F_SETFL, flags & ~O_NONBLOCK);
  file_size = st.st_size;
  return "";
}

// Reads until the buffer is full or the file ends.
std::string read_into(int fd, uint8_t* buffer, std::size_t room, std::size_t& got) {
  got = 0;
  while (got < room) {
    const ssize_t n = ::read(fd, buffer + got, room - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string("cannot be read: ") + std::strerror(errno);
    }
    got += std::size_t(n);
  }
  return "";
}

std::string too_large(std::size_t max_bytes) { return "is larger than " + std::to_string(max_bytes) + " bytes"; }

// Whether anything follows the first `read` bytes (the file may have grown since fstat).
bool more_follows(int fd) {
  uint8_t probe = 0;
  ssize_t n = 0;
  do {
    n = ::read(fd, &probe, 1);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

}  // namespace

std::string read_data_file(const std::string& path, std::span<uint8_t> buffer, LongFile long_file,
                           std::size_t& size) {
  size = 0;
  Descriptor d;
  off_t file_size = 0;
  if (std::string error = open_regular(path, d, file_size); !error.empty()) return error;
  if (long_file == LongFile::refuse && uint64_t(file_size) > buffer.size()) return too_large(buffer.size());
  if (std::string error = read_into(d.fd, buffer.data(), buffer.size(), size); !error.empty()) return error;
  if (long_file == LongFile::refuse && size == buffer.size() && more_follows(d.fd)) return too_large(buffer.size());
  return "";
}

std::string read_data_file(const std::string& path, std::size_t max_bytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  Descriptor d;
  off_t file_size = 0;
  if (std::string error = open_regular(path, d, file_size); !error.empty()) return error;
  if (uint64_t(file_size) > max_bytes) return too_large(max_bytes);
  bytes.reserve(std::size_t(file_size));
  // In chunks to the end, not to the size fstat gave: the file may grow while it is read.
  uint8_t chunk[65536];
  for (;;) {
    std::size_t got = 0;
    if (std::string error = read_into(d.fd, chunk, sizeof chunk, got); !error.empty()) return error;
    if (got == 0) break;
    if (bytes.size() + got > max_bytes) return too_large(max_bytes);
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return "";
}

}  // namespace common
