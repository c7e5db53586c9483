#pragma once

#include <filesystem>

// Folders of the source tree's tests and of the build, passed in by CMake to test_paths.cpp
// alone, so that no other test source depends on where the tree or the build lies.
std::filesystem::path TestSourceDir();
std::filesystem::path BuildDir();
