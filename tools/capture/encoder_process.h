// The capture tool's processes: the encoder fed through a pipe, a program run to its end, a
// look along PATH. Its core (capture.cpp) knows none of it.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

namespace capture {

// An encoder started with an argument vector (no shell), fed through its standard input.
class EncoderProcess {
 public:
  ~EncoderProcess();
  bool start(const std::vector<std::string>& argv, std::string& error);
  bool write(const void* bytes, std::size_t size);
  // Closes its input and waits; true if it exited with status 0.
  bool finish();

 private:
  int pid_ = -1;
  int fd_ = -1;
};

// Runs a program to its end with the argument vector (no shell); true on exit status 0.
// When a signal interrupts the wait and `stop` is set, the program is ended (SIGTERM) and
// waited for, and the result is false.
bool run_program(const std::vector<std::string>& argv, const volatile std::sig_atomic_t* stop = nullptr);

// Whether a program of that name is on PATH.
bool program_on_path(const std::string& name);

}  // namespace capture
