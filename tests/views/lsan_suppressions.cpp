// Leaks inside system libraries that Qt widgets load (none is ours), kept out of the sanitizer
// report so that real leaks stand out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The sanitizer's record of dynamic thread-local blocks guesses their bounds from a heap header
// that glibc no longer writes: a block that a plugin's library allocates at the wrong place in a
// page gives a bogus range, and the leak check at exit crashes scanning it, depending only on where
// the heap put things. Not tracking those blocks leaves the leak check to the heap and the threads'
// stacks and static blocks.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
