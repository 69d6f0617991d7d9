// Starting and feeding the encoder, running a program, finding one on PATH (see
// encoder_process.h).
#include "encoder_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

extern char** environ;

namespace capture {

namespace {

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

EncoderProcess::~EncoderProcess() {
  if (pid_ > 0) finish();
}

bool EncoderProcess::start(const std::vector<std::string>& argv, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "cannot create a pipe";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> args = c_argv(argv);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    error = "cannot start " + argv[0];
    return false;
  }
  // A dying encoder must come back as a failed write, not kill the capture.
  std::signal(SIGPIPE, SIG_IGN);
  pid_ = pid;
  fd_ = fds[1];
  return true;
}

bool EncoderProcess::write(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

bool EncoderProcess::finish() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  int status = 0;
  pid_t got = -1;
  // Its input is closed: it ends by itself, so a signal does not end the wait.
  while (pid_ > 0 && (got = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  const bool waited = pid_ > 0 && got == pid_;
  pid_ = -1;
  return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_program(const std::vector<std::string>& argv, const volatile std::sig_atomic_t* stop) {
  std::vector<char*> args = c_argv(argv);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) return false;
    if (stop != nullptr && *stop != 0) {
      // Its output is about to be removed: it must not be writing it any more.
      kill(pid, SIGTERM);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace capture
