// SDL's X11 driver leaves a small allocation of libdbus behind at exit, outside
// our control; under LeakSanitizer it would fail every windowed run on Xvfb.
// The suppression is built into this test program so no wrapper is needed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
