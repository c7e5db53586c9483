#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "model/udisk/doxa_block_file.h"
#include "platform/atomic_file.h"

// Reads a docking-box configuration file anywhere (the disk's own or a copy the user chose) into
// the configuration. A missing file loads the defaults (kMissing).
template <class Config>
doxa_block_file::Result ReadDiskConfigFile(const std::filesystem::path& file, Config& config) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    config.SetDefaults();
    return {doxa_block_file::Status::kMissing, file.string() + " does not exist", 0};
  }
  std::string content, error;
  if (!ReadWholeFile(file, content, doxa_block_file::kMaxConfigFileBytes, &error)) {
    return {doxa_block_file::Status::kReadFailed, "cannot read " + file.string() + ": " + error, 0};
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  return doxa_block_file::LoadConfigBytes(std::span<const std::uint8_t>(bytes, content.size()), config);
}
