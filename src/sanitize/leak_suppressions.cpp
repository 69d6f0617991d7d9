// Compiled into the programs and tests of the sanitizer build only: LeakSanitizer reads
// these suppressions at exit. The SDL 2 library behind the 1.2 API, the classic 1.2
// library and the D-Bus client SDL opens for the desktop keep their state for the life of
// the process and never free it; none of it is ours to free. The fast unwinder loses the
// callers of some of the D-Bus client's blocks and shows the sanitizer's own library as
// their allocator instead: that frame is never one of ours either.
//
// The system's GL driver, which SDL loads for an X11 window, keeps blocks of its own too.
// SDL unloads it at SDL_Quit, and a leak in a module that is gone by exit has no name to
// match (the report says only "unloaded module"), so nothing could tell it from ours. Here
// no library is ever unloaded: every leak keeps its module's name, the driver's are
// suppressed by name, and any other one is still reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libSDL-1.2\nleak:libdbus\nleak:libubsan\n"
         "leak:libGLX_mesa\nleak:libGLdispatch\nleak:libglapi\nleak:_dri.so\nleak:libLLVM\n";
}

// Interposes the C library's dlclose for the whole process (the build exports it from each
// program): a library stays mapped until exit, so its frames can still be named.
extern "C" int dlclose(void*) { return 0; }
