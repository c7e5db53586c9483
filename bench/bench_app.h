#pragma once

// What the benchmarks of the user interface share: a QApplication on the offscreen platform
// whose settings, data and log folders lie in a fresh temporary folder, and (bench_floor.h) a stopwatch.
#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_floor.h"

// The temporary folder of this run, made on first use.
inline const std::filesystem::path& BenchHome() {
  static const std::filesystem::path home = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "dorod-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                                : std::filesystem::temp_directory_path();
  }();
  return home;
}

inline QApplication& BenchApp() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      ::setenv(variable, BenchHome().c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "dorod-bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}
