// The signals that stop a tool while it writes (SIGINT, SIGTERM, SIGHUP) and an output whose
// reader has gone (SIGPIPE): noted, so that the tool removes what it wrote before it ends by
// the same signal. No libpng here.
#pragma once

#include <csignal>

namespace tools {

// The signal that asked the tool to stop, or 0. File-level: a signal handler can reach
// nothing else.
extern volatile std::sig_atomic_t stop_signal;

// Catches SIGINT, SIGTERM and SIGHUP into stop_signal, without SA_RESTART: a wait for a
// child or a write into a pipe returns at once, so the tool notices the signal on its way
// out. SIGPIPE is ignored: a pipe that lost its reader fails the write instead, and the tool
// tells a child's pipe (its failure) from its own standard streams (stop_signal = SIGPIPE).
void catch_stop_signals();

// "SIGINT", "SIGTERM", "SIGHUP" or "SIGPIPE".
const char* signal_name(int s);

// Ends the program by the signal that stopped it, once everything is cleaned up; returns if
// none did.
void end_by_stop_signal();

}  // namespace tools
