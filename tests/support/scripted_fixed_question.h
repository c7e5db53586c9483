#pragma once

// The user's answers to whether a fixed detector in its boot loader is the one some held settings
// were read from: yes for the serial numbers named, no for any other. Each question is recorded.
#include <algorithm>
#include <string>
#include <vector>

#include "model/fixed/fixed_held_question.h"

class ScriptedFixedQuestion final : public FixedHeldQuestion {
 public:
  bool IsTheDetector(const std::string& serialNumber) override {
    asked.push_back(serialNumber);
    return std::find(yes.begin(), yes.end(), serialNumber) != yes.end();
  }
  std::vector<std::string> yes;
  std::vector<std::string> asked;
};
