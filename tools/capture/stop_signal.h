// The signals that stop a capture (SIGINT, SIGTERM, SIGHUP) and a standard error whose reader
// has gone (SIGPIPE): noted, so that the capture removes what it wrote before it ends by the
// same signal.
#pragma once

#include <csignal>
#include <string>

namespace capture {

// The signal that asked the capture to stop, or 0. File-level: a signal handler can reach
// nothing else.
extern volatile std::sig_atomic_t stop_signal;

// Catches SIGINT, SIGTERM and SIGHUP into stop_signal, without SA_RESTART: a wait for
// ffmpeg or a write into its pipe returns at once, so the capture notices the signal on its
// way out. SIGPIPE is ignored: a pipe that lost its reader fails the write instead, and the
// capture tells ffmpeg's pipe (a failed encode) from its own standard error (stop_signal).
void catch_stop_signals();

// "SIGINT", "SIGTERM", "SIGHUP" or "SIGPIPE".
const char* signal_name(int s);

// True, with the reason, once a stop signal came.
bool stopped(std::string& error);

// Ends the program by the signal that stopped it, once everything is cleaned up; returns if
// none did.
void end_by_stop_signal();

}  // namespace capture
