// The standard streams (see standard_streams.h).
#include "files/standard_streams.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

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
  if (had_error) return saved != 0 ? std::strerror(saved) : "a write failed";
  // A closed standard output is no failure when nothing was meant for it.
  if (!closed && (pending || saved != EBADF)) return saved != 0 ? std::strerror(saved) : "unknown error";
  return "";
}

}  // namespace tools
