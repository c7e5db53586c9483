/*
 * Builds a firmware package from the inside out. The fields of a Package become the XML elements
 * of a body, Single or Multi puts the root element around it, Manifest adds the declaration and
 * the digest, and WritePackage compresses the result and passes it to the cipher. The steps
 * exchange plain strings, so a test can alter the text between two of them; a change to the
 * digested part made after Manifest no longer matches the digest.
 */
#pragma once

#include <openssl/evp.h>
#include <zlib.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "utils/kivrel/kvcrypt.h"
#include "utils/tool/sha256.h"

// Test-only writer of ".kfw" firmware packages (the program reads them and never writes them):
// XML manifest, digest element, zlib stream (zlib's own compress2) and the file cipher.
namespace package_writer {

// An unset optional leaves its element out, while an empty string still writes the element, with
// no text in it.
struct Package {
  std::string specialFlag = "Normal";
  std::optional<std::string> address;
  std::string mark = "Brevanta Inc.";
  std::string model = "GX680";
  std::string version = "V1.00";
  std::optional<std::string> bootloader;  // "Bootload_support_version" text
  std::string bootloaderAttributes;       // e.g. ` Check="true"`
  std::optional<std::string> latest;      // "Lastest_support_version" text
  std::string latestAttributes;
  std::vector<std::string> ids = {"0x00120001"};
  std::optional<std::string> mcuId;
  // Without blocks the content element holds `content` as it stands (Base64 text).
  std::string content = "OjAwMDAwMDAxRkY=";
  std::vector<std::string> blocks;
  std::set<std::string> omit;  // element names left out
};

inline std::string Element(const std::string& name, const std::string& text,
                           const std::string& attributes = "") {
  // Attributes follow the name directly, so they must bring their own leading space. Nothing is
  // escaped: markup in the text reaches the manifest as it stands.
  return "    <" + name + attributes + ">" + text + "</" + name + ">\n";
}

// The child elements of one package.
inline std::string PackageBody(const Package& p) {
  std::string body;
  auto add = [&](const std::string& name, const std::string& text,
                 const std::string& attributes = "") {
    if (p.omit.count(name) == 0) body += Element(name, text, attributes);
  };
  add("Special_flag", p.specialFlag);
  if (p.address) add("Address", *p.address);
  add("Mark", p.mark);
  add("Product_model", p.model);
  add("Firmware_version", p.version);
  if (p.bootloader) add("Bootload_support_version", *p.bootloader, p.bootloaderAttributes);
  if (p.latest) add("Lastest_support_version", *p.latest, p.latestAttributes);
  // The ids and the blocks bypass the add helper because they repeat, so the omit set is checked
  // separately for them.
  if (p.omit.count("Support_product_id") == 0) {
    for (const auto& id : p.ids) body += Element("Support_product_id", id);
  }
  if (p.mcuId) add("Mcu_id", *p.mcuId);
  if (p.blocks.empty()) {
    add("Firmware_content", p.content);
  } else if (p.omit.count("Firmware_content") == 0) {
    body += "    <Firmware_content>\n";
    for (const auto& block : p.blocks) body += "    " + Element("Block", block);
    body += "    </Firmware_content>\n";
  }
  return body;
}

inline std::string Single(const Package& p, const std::string& attributes = "") {
  return "<Firmware_package" + attributes + ">\n" + PackageBody(p) + "</Firmware_package>";
}

inline std::string Multi(const std::vector<Package>& packages,
                         const std::string& attributes = " Type=\"Multi\"") {
  std::string root = "<Firmware_package" + attributes + ">\n";
  for (const auto& p : packages) root += "<Firmware_package>\n" + PackageBody(p) + "</Firmware_package>\n";
  return root + "</Firmware_package>";
}

inline std::string Digest(const std::string& text) {
  char digest[kSha256HexSize];
  // The buffer is returned through the C string constructor of std::string, so it has to hold the
  // hex digits and their closing NUL.
  Sha256Hex(text.data(), text.size(), digest);
  return digest;
}

// The manifest: declaration and root, one separator byte, then the digest of what precedes the
// separator.
inline std::string Manifest(const std::string& root) {
  // Single and Multi end without a newline, so the digested text stops at the root's closing tag
  // and the newline added next is the separator.
  const std::string digested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root;
  return digested + "\n<Sha256>" + Digest(digested) + "</Sha256>\n";
}

inline std::vector<std::uint8_t> Deflate(const std::string& text) {
  // The size goes in as the room available, the worst case for this length, and comes back as the
  // bytes really written; hence the resize below.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK) {
    // Empty means failure, since even an empty text compresses to a few bytes.
    return {};
  }
  out.resize(size);
  return out;
}

inline bool WritePackage(const std::filesystem::path& path, const FileCipher& cipher,
                         const std::string& manifest) {
  return cipher.EncryptFile(Deflate(manifest), path);
}

inline std::string Base64(const std::string& bytes) {
  // Four characters for every three bytes begun, and one more for the NUL that EVP_EncodeBlock
  // writes but does not count: 5 bytes need 8 + 1, and the resize then leaves 8.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

}  // namespace package_writer
