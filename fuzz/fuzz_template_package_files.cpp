// Random bytes as a template file and as a firmware package file, read from disk as the views
// read them: as they stand (the cipher refuses nearly all) and enciphered with the user's
// password, so that the container and package readers behind the cipher are reached.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz_files.h"
#include "platform/app_registry.h"
#include "protocol/fmunpackager.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "utils/kivrel/template_container.h"

namespace {

constexpr char kPassword[] = "5E77A1E5-0000-4000-8000-00000000CAFE";
constexpr std::uint32_t kInstrumentId = 0x00120001;

void ReadFiles(FileCipher& cipher, const std::filesystem::path& file) {
  TemplateContainer container(cipher);
  tinyxml2::XMLDocument document;
  const auto fits = [](std::uint32_t id) { return TemplateContainer::FitsInstrument(id, kInstrumentId) ? 0 : 242; };
  const auto loaded = container.Load(file, fits, document);
  if (loaded.status == TemplateContainer::LoadStatus::kLoaded &&
      !TemplateContainer::FitsInstrument(loaded.instrumentId, kInstrumentId)) {
    std::abort();
  }
  FmUnpackager packages(cipher);
  std::vector<FirmwarePackageRecord> records;
  (void)packages.LoadPackages(file, records);
  if (records.size() != packages.Packages().size()) std::abort();
  FirmwarePackageSummary summary;
  (void)packages.FindPackageForProduct(file, kInstrumentId, summary);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("XDG_CONFIG_HOME", FuzzFolder().c_str(), 1);
  if (!AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, kPassword)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FileCipher cipher;
  const auto file = FuzzFolder() / "input.bin";
  WriteFuzzFile(file, data, size);
  ReadFiles(cipher, file);
  FilePassword::ApplyTo(cipher);
  if (size > 0 && cipher.EncryptFile(std::span(data, size), file)) ReadFiles(cipher, file);
  return 0;
}
