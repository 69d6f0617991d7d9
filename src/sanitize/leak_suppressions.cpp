// Compiled into the programs and tests of the sanitizer build only: LeakSanitizer reads
// these suppressions at exit. The SDL 2 library behind the 1.2 API, the classic 1.2
// library and the D-Bus client SDL opens for the desktop keep their state for the life of
// the process and never free it; none of it is ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libSDL-1.2\nleak:libdbus\n";
}

// The fast unwinder loses the callers of allocations made inside those libraries (it stops
// in frames built without frame pointers), and a suppression can only match a stack it has:
// unwind allocations fully. Our code allocates almost nothing after start-up, so this costs
// little.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
