#pragma once

// The simulated instruments of the demonstration as scripts/run.sh starts them, read from the
// list both share, so that a test of the demonstration cannot drift from what users see.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_paths.h"

// One option list per instrument, in the list's order; empty when the list cannot be read.
inline std::vector<std::vector<std::string>> DemoInstruments() {
  std::vector<std::vector<std::string>> instruments;
  std::ifstream in(TestSourceDir() / ".." / "scripts" / "demo_instruments.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> options;
    for (std::string word; words >> word;) options.push_back(word);
    if (!options.empty()) instruments.push_back(std::move(options));
  }
  return instruments;
}

// The value that follows option `name` ("--sn") in one instrument's options; empty when absent.
inline std::string DemoOptionValue(const std::vector<std::string>& options, std::string_view name) {
  const auto at = std::find(options.begin(), options.end(), name);
  return at != options.end() && at + 1 != options.end() ? at[1] : std::string();
}
