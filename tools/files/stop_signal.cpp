// The tools' stop signals (see stop_signal.h).
#include "files/stop_signal.h"

#include <initializer_list>

namespace tools {

volatile std::sig_atomic_t stop_signal = 0;

namespace {
void on_stop_signal(int signal_number) { stop_signal = signal_number; }
}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

const char* signal_name(int s) {
  return s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : s == SIGHUP ? "SIGHUP" : "SIGPIPE";
}

void end_by_stop_signal() {
  if (const int s = stop_signal; s != 0) {
    std::signal(s, SIG_DFL);
    std::raise(s);
  }
}

}  // namespace tools
