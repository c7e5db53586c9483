/*
 * Reads firmware package files: a file is deciphered, inflated, checked against the SHA-256 digest
 * at its end and parsed as XML. Loading and searching share that path through OpenManifest and
 * part ways afterwards. Loading turns each package element into a record and appends it to
 * packages_, which HasSensorFirmware later scans. Searching works on the parsed elements directly,
 * leaves packages_ alone and reports the first package that lists the instrument's id. Failures
 * come back as a Status, and running out of memory while a file is read or searched is turned into
 * one as well.
 */
#include "protocol/fmunpackager.h"

#include <glog/logging.h>
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "protocol/instrument_id.h"
#include "utils/kivrel/file_password.h"
#include "utils/tool/base64.h"
#include "utils/tool/common_zlib.h"
#include "utils/tool/sha256.h"

namespace {

using Status = FmUnpackager::Status;
using tinyxml2::XMLElement;

constexpr char kPackageElement[] = "Firmware_package";
constexpr char kDigestElement[] = "Sha256";
constexpr char kDigestOpen[] = "<Sha256>";
constexpr char kDigestClose[] = "</Sha256>";
constexpr char kMultiValue[] = "Multi";
constexpr char kSpecialValue[] = "Special";
constexpr char kIdElement[] = "Support_product_id";
constexpr char kBlockElement[] = "Block";

// The inflated manifest, parsed and verified.
struct Manifest {
  std::string text;
  tinyxml2::XMLDocument document;
  // Points into `document`, as do the element pointers taken from it, so the Manifest must outlive
  // their use. It is set once the digest has verified.
  const XMLElement* root = nullptr;
  bool multi = false;
};

// A missing element and one without text both give "", so callers that must tell them apart test
// the pointer first. The text belongs to the XML document.
const char* TextOf(const XMLElement* element) {
  const char* text = element != nullptr ? element->GetText() : nullptr;
  return text != nullptr ? text : "";
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// White space as the C library counts it.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  // Text made only of white space ends here; past this point find_last_not_of is sure to find a
  // character.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Every "0X" taken out, left to right, without looking again at what the removal joins.
std::string WithoutHexPrefixes(std::string_view upper) {
  std::string out;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] == '0' && i + 1 < upper.size() && upper[i + 1] == 'X') {
      // Steps over the 'X'; the loop's own increment has moved past the '0'. Because the scan only
      // goes forward, "00XX" becomes "0X" and that pair stays.
      ++i;
      continue;
    }
    out += upper[i];
  }
  return out;
}

// Takes off one leading prefix at most, in either case: "0x1234ABCD" leaves the 8 digits
// "1234ABCD".
std::string_view DigitsOf(std::string_view id) {
  if (id.size() >= 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X')) id.remove_prefix(2);
  return id;
}

// The texts of the package's "Support_product_id" elements; false (and logged) when there is
// none, too many, or one too long for an id.
bool ReadSupportedIds(const XMLElement& package, std::vector<std::string>& ids) {
  ids.clear();
  const XMLElement* element = package.FirstChildElement(kIdElement);
  if (element == nullptr) return false;
  for (; element != nullptr; element = element->NextSiblingElement(kIdElement)) {
    // Tested before the element is added, so exactly kSupportedIdsMax ids are accepted and the
    // next one fails the package. `ids` may hold a partial list when false is returned.
    if (ids.size() == FirmwarePackageRecord::kSupportedIdsMax) {
      LOG(WARNING) << "firmware package: more than " << FirmwarePackageRecord::kSupportedIdsMax
                   << " supported ids";
      return false;
    }
    const std::string_view text = TextOf(element);
    // The limit counts the digits without their prefix, yet the text is stored with it, so readers
    // of supportedIds must handle both spellings.
    if (DigitsOf(text).size() > FirmwarePackageRecord::kIdDigitsMax) {
      LOG(WARNING) << "firmware package: supported id text of " << text.size()
                   << " characters is too long";
      return false;
    }
    ids.emplace_back(text);
  }
  return true;
}

// Copies an element's text when it fits; false (and logged) when it is longer than `limit`.
bool CopyLimited(const XMLElement* element, std::size_t limit, std::string& out) {
  const std::string_view text = TextOf(element);
  if (text.size() > limit) {
    LOG(WARNING) << "firmware package: " << element->Name() << " text of " << text.size()
                 << " characters is longer than " << limit;
    return false;
  }
  out.assign(text);
  return true;
}

// A version element's first attribute sets the flag ("true" or not); without one it stays.
void ReadVersion(const XMLElement* element, std::string& text, bool& flag) {
  if (element == nullptr) {
    text.clear();
    flag = false;
    return;
  }
  text = TextOf(element);
  // Only the first attribute is looked at, whatever its name, and only the exact text "true" sets
  // the flag.
  if (const tinyxml2::XMLAttribute* first = element->FirstAttribute()) {
    flag = std::strcmp(first->Value(), "true") == 0;
  }
}

// The firmware content: its "Block" texts joined, or its own text in Base64. False (and
// logged) for Base64 that is not whole groups of four characters.
bool ReadContent(const XMLElement& element, std::string& content) {
  content.clear();
  // A single "Block" child is enough to choose this form; the block texts are joined in document
  // order and taken as they are, without Base64 decoding.
  if (const XMLElement* block = element.FirstChildElement(kBlockElement)) {
    for (; block != nullptr; block = block->NextSiblingElement(kBlockElement)) {
      content += TextOf(block);
    }
  } else {
    const std::string_view text = TextOf(&element);
    // Empty text passes this test and gives empty content, which does not fail the package.
    if (text.size() % 4 != 0) {
      LOG(WARNING) << "firmware package: Base64 content of " << text.size()
                   << " characters is not whole groups of four";
      return false;
    }
    // The decoder writes into the string, so the string gets its room first; the count the decoder
    // returns then becomes the length.
    content.resize(Base64DecodedLength(text.data(), text.size()));
    content.resize(Base64Decode(text.data(), text.size(),
                                reinterpret_cast<std::uint8_t*>(content.data()), content.size()));
  }
  // The image is text: it ends at a zero byte.
  content.resize(std::strlen(content.c_str()));
  return true;
}

// Fills the record from the package; false when a required element is missing or a field
// breaks its limit.
bool ReadPackage(const XMLElement& package, FirmwarePackageRecord& record) {
  using R = FirmwarePackageRecord;
  // Required of ordinary packages too: the element must be there, and any text other than exactly
  // "Special" makes the package an ordinary one.
  const XMLElement* flag = package.FirstChildElement("Special_flag");
  if (flag == nullptr) return false;
  record.special = std::strcmp(TextOf(flag), kSpecialValue) == 0;
  if (record.special) {
    const XMLElement* address = package.FirstChildElement("Address");
    if (address == nullptr) {
      LOG(WARNING) << "firmware package: a special package without Address";
      return false;
    }
    if (!CopyLimited(address, R::kAddressMax, record.address)) return false;
  }
  const XMLElement* mark = package.FirstChildElement("Mark");
  const XMLElement* model = package.FirstChildElement("Product_model");
  const XMLElement* version = package.FirstChildElement("Firmware_version");
  // These three must exist but may be empty. Only the model has a length limit; mark and firmware
  // version are copied at any length.
  if (mark == nullptr || model == nullptr || version == nullptr) return false;
  record.mark = TextOf(mark);
  if (!CopyLimited(model, R::kProductModelMax, record.productModel)) return false;
  record.firmwareVersion = TextOf(version);
  ReadVersion(package.FirstChildElement("Bootload_support_version"), record.bootloaderVersions,
              record.versionFlag);
  // Both calls write the same flag, so their order matters. This one decides when its element has
  // an attribute or is missing; a value from the bootloader element lasts only when this element
  // exists without attributes.
  ReadVersion(package.FirstChildElement("Lastest_support_version"), record.latestVersions,
              record.versionFlag);
  if (!ReadSupportedIds(package, record.supportedIds)) return false;
  // Optional: without it mcuId stays empty, but a text over the limit still fails the whole
  // package.
  if (const XMLElement* mcu = package.FirstChildElement("Mcu_id")) {
    if (!CopyLimited(mcu, R::kMcuIdMax, record.mcuId)) return false;
  }
  const XMLElement* content = package.FirstChildElement("Firmware_content");
  if (content == nullptr) return false;
  return ReadContent(*content, record.content);
}

// Whether only blanks (or the NUL of a C text) follow `at`.
bool OnlyBlanksFrom(std::string_view text, std::size_t at) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                     [](char c) { return IsBlank(c); });
}

// Logs and hands the status back, so that a caller can report and return in one statement.
Status Fail(Status status, std::string_view source) {
  LOG(WARNING) << "firmware package " << source << ": " << FmUnpackager::StatusText(status);
  return status;
}

// Inflates, checks the digest and parses the manifest of a deciphered package file.
Status OpenManifest(std::span<const std::uint8_t> deciphered, bool matchSearch,
                    std::string_view source, Manifest& manifest) {
  // Only a match search has this lower limit; when loading, a short input goes on to the inflater
  // and is judged there.
  if (matchSearch && deciphered.size() < FmUnpackager::kMinDeflatedBytes) {
    return Fail(Status::kTooShort, source);
  }
  std::istringstream in(std::string(reinterpret_cast<const char*>(deciphered.data()),
                                    deciphered.size()));
  std::ostringstream out;
  const int inflated = InflateStream(in, out, FmUnpackager::kMaxManifestBytes);
  // Has to come before the general test below, which would otherwise report an oversized manifest
  // as a broken stream.
  if (inflated == kInflateTooLarge) return Fail(Status::kTooLarge, source);
  // A broken stream would leave a shorter text; it is refused here rather than parsed.
  if (inflated != Z_OK) return Fail(Status::kInflateFailed, source);
  manifest.text = std::move(out).str();
  // The manifest is a C text: a zero byte ends it.
  manifest.text.resize(std::strlen(manifest.text.c_str()));
  const std::string_view text = manifest.text;

  // The digest covers the text before "<Sha256>" less the separator byte just before it; with
  // nothing before it there is nothing to digest.
  const std::size_t open = text.find(kDigestOpen);
  char digest[kSha256HexSize] = {};
  // With "<Sha256>" found at offset 100, bytes 0 to 98 are digested and byte 99 is the separator.
  // The test for open > 0 also keeps open - 1 from wrapping round. When it fails, `digest` stays
  // empty and the manifest is refused below, before any comparison.
  if (open != std::string_view::npos && open > 0) Sha256Hex(text.data(), open - 1, digest);

  // Parsing comes before the digest comparison, since the stored digest is read from the parsed
  // document. Malformed XML is therefore reported as kBadXml whatever its digest.
  if (manifest.document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    LOG(WARNING) << "failed to load file: " << source;
    return Status::kBadXml;
  }
  // Looks at the top level only: the digest element stands beside the package element, not inside
  // it.
  const XMLElement* stored = manifest.document.FirstChildElement(kDigestElement);
  if (open == std::string_view::npos || open == 0 || stored == nullptr ||
      stored->GetText() == nullptr) {
    return Fail(Status::kNoDigest, source);
  }
  // The first "<Sha256>" must be the digest element that ends the manifest: then every package
  // element lies inside the digested text.
  const std::size_t close = text.find(kDigestClose, open);
  // The closing tag must follow the opening tag and the parsed digest text exactly: with the
  // opening tag at 100 and 64 digits, it has to be at 100 + 8 + 64 = 172. A text whose raw form is
  // longer than its parsed form, such as one with an entity, fails here.
  if (close == std::string_view::npos || close != open + std::strlen(kDigestOpen) +
                                                         std::strlen(stored->GetText()) ||
      !OnlyBlanksFrom(text, close + std::strlen(kDigestClose))) {
    return Fail(Status::kNoDigest, source);
  }
  // An exact comparison, so the case of the hexadecimal digits counts.
  if (std::strcmp(stored->GetText(), digest) != 0) return Fail(Status::kDigestMismatch, source);
  manifest.root = manifest.document.FirstChildElement(kPackageElement);
  if (manifest.root == nullptr) return Fail(Status::kNoPackage, source);
  const tinyxml2::XMLAttribute* first = manifest.root->FirstAttribute();
  // As with the version elements, the first attribute decides and its name is not looked at. A
  // root without attributes is a single package.
  manifest.multi = first != nullptr && std::strcmp(first->Value(), kMultiValue) == 0;
  return Status::kOk;
}

// The package elements to look at: the root's children of a multi package; the root alone (or,
// for a match search, with its later top-level siblings) otherwise.
std::vector<const XMLElement*> PackageElements(const Manifest& manifest, bool withSiblings) {
  std::vector<const XMLElement*> packages;
  if (manifest.multi) {
    for (const XMLElement* e = manifest.root->FirstChildElement(kPackageElement); e != nullptr;
         e = e->NextSiblingElement(kPackageElement)) {
      packages.push_back(e);
    }
    return packages;
  }
  packages.push_back(manifest.root);
  if (withSiblings) {
    for (const XMLElement* e = manifest.root->NextSiblingElement(kPackageElement); e != nullptr;
         e = e->NextSiblingElement(kPackageElement)) {
      packages.push_back(e);
    }
  }
  return packages;
}

// The size is only logged. The callers that work from a path pass 0, as they have no input size at
// hand in their handlers.
Status NoMemory(std::string_view source, std::size_t size) {
  LOG(WARNING) << "failed to allocate memory " << size << " (" << source << ")";
  return Status::kNoMemory;
}

}  // namespace

const char* FmUnpackager::StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "read";
    case Status::kEmptyPath:
      return "no file was given";
    case Status::kDecipherFailed:
      return "the file could not be deciphered";
    case Status::kTooShort:
      return "the file is too short to be a package";
    case Status::kInflateFailed:
      return "the package is not a whole zlib stream";
    case Status::kTooLarge:
      return "the package inflates to more than the size allowed";
    case Status::kNoMemory:
      return "failed to allocate memory";
    case Status::kBadXml:
      return "the manifest is not XML";
    case Status::kNoDigest:
      return "the manifest does not end with its digest";
    case Status::kDigestMismatch:
      return "the manifest's digest does not verify; the package must not be used";
    case Status::kNoPackage:
      return "the manifest holds no package";
    case Status::kNoMatch:
      return "no package of the file is for this instrument";
  }
  return "unknown";
}

int FmUnpackager::UiTextIdOf(Status status) {
  if (status == Status::kNoMemory) return kTextNoMemory;
  if (status == Status::kBadXml) return kTextLoadFailed;
  return 0;
}

FmUnpackager::FmUnpackager(FileCipher& cipher) : cipher_(cipher) {}

FmUnpackager::Status FmUnpackager::Decipher(const std::filesystem::path& path,
                                            std::vector<std::uint8_t>& out) const {
  // Returned without a log line, unlike a failed decipherment.
  if (path.empty()) return Status::kEmptyPath;
  // Done ahead of each DecryptFile call here, so a password set on the cipher earlier is not
  // relied on.
  FilePassword::ApplyTo(cipher_);
  if (!cipher_.DecryptFile(out, path)) return Fail(Status::kDecipherFailed, path.string());
  return Status::kOk;
}

// Replaces what was loaded before. Both lists are emptied first and filled only on success, so a
// failure leaves both empty. The caller gets a copy, and packages_ keeps the records for
// HasSensorFirmware.
FmUnpackager::Status FmUnpackager::LoadPackages(const std::filesystem::path& path,
                                                std::vector<FirmwarePackageRecord>& packages) {
  ClearPackages();
  packages.clear();
  const Status status = LoadPackageFile(path);
  if (status == Status::kOk) packages = packages_;
  return status;
}

// Appends to packages_ through LoadPackageBytes, so several files can be gathered by calling it
// repeatedly; ClearPackages starts afresh.
FmUnpackager::Status FmUnpackager::LoadPackageFile(const std::filesystem::path& path) {
  try {
    std::vector<std::uint8_t> deciphered;
    const Status status = Decipher(path, deciphered);
    if (status != Status::kOk) return status;
    return LoadPackageBytes(deciphered, path.string());
  } catch (const std::bad_alloc&) {
    return NoMemory(path.string(), 0);
  }
}

FmUnpackager::Status FmUnpackager::LoadPackageBytes(std::span<const std::uint8_t> deciphered,
                                                    std::string_view source) {
  try {
    Manifest manifest;
    const Status status = OpenManifest(deciphered, false, source, manifest);
    if (status != Status::kOk) return status;
    // Records are collected here first, so running out of memory while parsing leaves packages_ as
    // it was. A package that cannot be read still takes its place as an empty record, and the call
    // still returns kOk.
    std::vector<FirmwarePackageRecord> read;
    for (const XMLElement* package : PackageElements(manifest, false)) {
      read.push_back(ParsePackageElement(*package));
    }
    packages_.insert(packages_.end(), std::make_move_iterator(read.begin()),
                     std::make_move_iterator(read.end()));
    return Status::kOk;
  } catch (const std::bad_alloc&) {
    return NoMemory(source, deciphered.size());
  }
}

FmUnpackager::Status FmUnpackager::FindPackageForProduct(const std::filesystem::path& path,
                                                         std::uint32_t instrumentId,
                                                         FirmwarePackageSummary& summary) const {
  try {
    std::vector<std::uint8_t> deciphered;
    const Status status = Decipher(path, deciphered);
    if (status != Status::kOk) return status;
    return FindPackageInBytes(deciphered, path.string(), instrumentId, summary);
  } catch (const std::bad_alloc&) {
    return NoMemory(path.string(), 0);
  }
}

FmUnpackager::Status FmUnpackager::FindPackageInBytes(std::span<const std::uint8_t> deciphered,
                                                      std::string_view source,
                                                      std::uint32_t instrumentId,
                                                      FirmwarePackageSummary& summary) const {
  try {
    Manifest manifest;
    const Status status = OpenManifest(deciphered, true, source, manifest);
    if (status != Status::kOk) return status;
    // The first match in document order wins. A package that lists the id but has no usable model
    // or version does not end the search.
    for (const XMLElement* package : PackageElements(manifest, true)) {
      if (MatchProductElement(instrumentId, *package, summary)) return Status::kOk;
    }
    return Fail(Status::kNoMatch, source);
  } catch (const std::bad_alloc&) {
    return NoMemory(source, deciphered.size());
  }
}

bool FmUnpackager::MatchProductElement(std::uint32_t instrumentId, const XMLElement& package,
                                       FirmwarePackageSummary& summary) {
  std::vector<std::string> ids;
  if (!ReadSupportedIds(package, ids)) return false;
  char wanted[9];
  // Always 8 digits, which with the final zero byte fill the buffer. For 0x1A2B the wanted text is
  // "00001A2B": a listed "0x00001a2b" matches, while "1A2B" does not, because the comparison is of
  // texts and not of numbers.
  std::snprintf(wanted, sizeof wanted, "%08X", static_cast<unsigned>(instrumentId));
  const bool listed = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
    return WithoutHexPrefixes(UpperCase(id)) == wanted;
  });
  if (!listed) return false;
  const std::string model = UpperCase(Trim(TextOf(package.FirstChildElement("Product_model"))));
  const std::string version =
      UpperCase(Trim(TextOf(package.FirstChildElement("Firmware_version"))));
  if (model.empty() || version.empty()) return false;
  // Measured after trimming, whereas ReadPackage applies the same limit to the raw text, so
  // surrounding blanks can fail a package there and not here.
  if (model.size() > FirmwarePackageRecord::kProductModelMax) {
    LOG(WARNING) << "firmware package: model text of " << model.size()
                 << " characters is too long";
    return false;
  }
  // Written only once every test has passed; a package that does not match leaves the summary
  // untouched.
  summary.productModel = model;
  summary.firmwareVersion = version;
  return true;
}

FirmwarePackageRecord FmUnpackager::ParsePackageElement(const XMLElement& package) {
  FirmwarePackageRecord record;
  if (!ReadPackage(package, record)) {
    LOG(WARNING) << "firmware package: a package lacks a required element or breaks a limit; "
                    "it is read as empty";
    // ReadPackage may have filled some fields, even the ids, before it failed. A fresh record
    // drops them, so that IsEmpty() holds.
    return FirmwarePackageRecord{};
  }
  return record;
}

// Tells whether any loaded record lists a bare sensor id. Empty records list no ids and so add
// nothing.
bool FmUnpackager::HasSensorFirmware() const {
  for (const FirmwarePackageRecord& record : packages_) {
    const std::size_t count = std::min(record.supportedIds.size(), kSensorIdsScanned);
    // Stops at the first empty id text, so ids after it in the same record are not looked at.
    for (std::size_t i = 0; i < count && !record.supportedIds[i].empty(); ++i) {
      const std::string_view digits = DigitsOf(record.supportedIds[i]);
      std::uint32_t id = 0;
      // std::from_chars takes no "0x", hence DigitsOf above. At most 8 digits were let in when the
      // ids were read, so the value fits 32 bits; a text that does not begin with a hexadecimal
      // digit is passed over.
      const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
      if (parsed.ec == std::errc() && InstrumentId::IsBareSensorId(id)) return true;
    }
  }
  return false;
}

void FmUnpackager::ClearPackages() { packages_.clear(); }

// Created on the first call and shared by its callers: a LoadPackages or ClearPackages by one of
// them changes what HasSensorFirmware tells the others.
FmUnpackager& GetFmUnpackager() {
  static FmUnpackager reader;
  return reader;
}
