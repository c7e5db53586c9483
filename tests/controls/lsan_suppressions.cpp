// Leaks inside system libraries that Qt widgets load (none is ours), kept out of the sanitizer
// report so that real leaks stand out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
