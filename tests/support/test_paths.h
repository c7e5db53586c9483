#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Folders of the source tree and of the build, passed in by CMake.
inline std::filesystem::path TestSourceDir() { return DOROD_TEST_SOURCE_DIR; }
inline std::filesystem::path BuildDir() { return DOROD_BINARY_DIR; }
