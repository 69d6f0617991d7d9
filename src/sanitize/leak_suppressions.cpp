// Compiled into the programs and tests of the sanitizer build only: LeakSanitizer reads
// these suppressions at exit. The SDL 2 library behind the 1.2 API, the classic 1.2
// library and the D-Bus client SDL opens for the desktop keep their state for the life of
// the process and never free it; none of it is ours to free. The fast unwinder loses the
// callers of some of the D-Bus client's blocks and shows the sanitizer's own library as
// their allocator instead: that frame is never one of ours either.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libSDL-1.2\nleak:libdbus\nleak:libubsan\n";
}

