// The capture tool's processes: the encoder fed through a pipe, a program run to its end, a
// look along PATH. Its core (capture.cpp) knows none of it.
#pragma once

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
bool run_program(const std::vector<std::string>& argv);

// Whether a program of that name is on PATH.
bool program_on_path(const std::string& name);

}  // namespace capture
