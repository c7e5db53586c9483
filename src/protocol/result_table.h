#pragma once

#include <glog/logging.h>

#include <span>
#include <string_view>

// One {code, text} row of a result-description table.
struct ResultDescription {
  int code;
  std::string_view text;
};

// Linear search; an unknown code is logged and yields "Unknown code".
inline std::string_view LookupResultText(std::span<const ResultDescription> table, int code,
                                         std::string_view tableName) {
  for (const auto& row : table) {
    if (row.code == code) return row.text;
  }
  LOG(INFO) << "can't find code 0x" << std::hex << std::uppercase << code << " is wrong from "
            << tableName << " array";
  return "Unknown code";
}
