/*
 * Turns the build's two folder macros into filesystem paths for tests.
 */
#include "support/test_paths.h"

std::filesystem::path TestSourceDir() { return DOROD_TEST_SOURCE_DIR; }
std::filesystem::path BuildDir() { return DOROD_BINARY_DIR; }
