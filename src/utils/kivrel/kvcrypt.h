#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The cipher of the program's own files (settings files, configuration templates, firmware
// packages): AES-128-CBC with an all-zero IV and PKCS#7 padding, the key being the first 16 bytes
// of SHA-256 over the password. Files written by the Windows program open unchanged because the
// key is derived exactly as it did (see DeriveKey).
//
// Failures are reported through the error sink (code 12 for a file or cipher step, 14 for a key
// that cannot be set up) and returned as false / nullopt. Without a password every operation
// fails; there is no keyless mode. Safe to use from several threads.
class FileCipher {
 public:
  using Key = std::array<std::uint8_t, 16>;
  static constexpr std::size_t kHeaderSize = 64;
  using Header = std::array<std::uint8_t, kHeaderSize>;

  static constexpr std::size_t kBlockSize = 16;
  // Larger files are refused rather than read into memory.
  static constexpr std::uintmax_t kMaxFileBytes = 256u * 1024 * 1024;
  // UI text shown when a file is too short to hold a template header.
  static constexpr int kTextNotATemplate = 585;
  // The maker text at the start of every template header.
  static constexpr char kMakerText[] = "Brevanta Inc.";

  FileCipher() = default;
  FileCipher(const FileCipher&) = delete;
  FileCipher& operator=(const FileCipher&) = delete;

  // The password is copied; it never reaches a log line.
  void SetPassword(std::string_view utf8Password);
  void ClearPassword();
  bool HasPassword() const;

  // SHA-256 over the first L bytes of the password's UTF-16LE text, L being its length in
  // UTF-16 units (the Windows program passed the character count as the byte count), and the
  // first 16 bytes of the digest. For the 36-character GUID password only its first 18
  // characters count; existing files depend on that.
  static Key DeriveKey(std::u16string_view password);

  // Buffer level: enciphering n bytes gives 16 * (n / 16 + 1) bytes.
  [[nodiscard]] bool EncryptBuffer(std::span<const std::uint8_t> plain,
                                   std::vector<std::uint8_t>& cipher) const;
  [[nodiscard]] bool DecryptBuffer(std::span<const std::uint8_t> cipher,
                                   std::vector<std::uint8_t>& plain) const;
  // The first 64 bytes of a ciphertext deciphered on their own, padding not removed.
  [[nodiscard]] std::optional<Header> DecryptHeaderBytes(
      std::span<const std::uint8_t, kHeaderSize> cipher) const;

  // File level. EncryptFile replaces the file atomically: a failure leaves the old file as it
  // was. An empty source is refused. DecryptFile appends the plaintext to `sink` only when the
  // whole file deciphered. `mode` is the new file's (0600 for settings).
  [[nodiscard]] bool EncryptFile(std::span<const std::uint8_t> source,
                                 const std::filesystem::path& path, unsigned mode = 0644) const;
  [[nodiscard]] bool DecryptFile(std::vector<std::uint8_t>& sink,
                                 const std::filesystem::path& path) const;
  // Deciphers the first 64 bytes of the file (a template's header) without reading the rest.
  // A file shorter than that is reported as not a template.
  [[nodiscard]] std::optional<Header> DecryptHeader(const std::filesystem::path& path) const;

  // Template header: maker text in bytes 0-31 (zero padded), 0x01 0x01 in bytes 32-33, the
  // instrument id big-endian in bytes 36-39, zeros elsewhere.
  static Header BuildTemplateHeader(std::uint32_t instrumentId);

 private:
  std::optional<Key> CurrentKey() const;

  mutable std::mutex mutex_;
  std::optional<std::u16string> password_;
};

// The process's cipher, created on first use (thread-safe); never freed by callers.
FileCipher& GetFileCipher();
