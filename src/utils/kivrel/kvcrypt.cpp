/*
 * Enciphers and deciphers buffers and files under a key made from one password kept in memory. The
 * file methods do the reading and writing and hand the bytes to the buffer or header methods,
 * which get a key from CurrentKey and run RunCipher. A non-empty password must be set before that.
 * The mutex guards just the password; hashing, cipher work and file access run outside it on local
 * data, so a password change does not touch an operation that already has its key. A failure is
 * reported where it is found, and the methods above it only pass the result on.
 */
#include "utils/kivrel/kvcrypt.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/secret_memory.h"
#include "platform/utf16_text.h"
#include "utils/kivrel/error_sink.h"

namespace {

constexpr int kFileFailed = ErrorSink::kCodeFileCipherFailed;
// Reported when no password is set; the other failures reported here go out as kFileFailed.
constexpr int kSetupFailed = ErrorSink::kCodeCipherSetupFailed;

void Report(int code, std::uint32_t value) { GetErrorSink().ShowError(code, value); }

// Takes the oldest entry off the calling thread's OpenSSL error queue and cuts it to 32 bits; 0
// means the queue was empty.
std::uint32_t LastOpenSslError() {
  return static_cast<std::uint32_t>(ERR_get_error());
}

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Runs AES-128-CBC with a zero IV over `in`. Lengths are bounded by the callers (kMaxFileBytes),
// so they fit OpenSSL's int counts.
bool RunCipher(const FileCipher::Key& key, bool encrypt, bool padding,
               std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  // Leaves room for the extra block added below, and keeps the later cast of the length to int
  // from overflowing.
  if (in.size() > static_cast<std::size_t>(INT_MAX) - FileCipher::kBlockSize) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  const std::uint8_t iv[FileCipher::kBlockSize] = {};
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), EVP_aes_128_cbc(), key.data(), iv, encrypt ? 1 : 0,
                                 nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) != 1) {
    return false;
  }
  // The spare block covers what padding can add. Enciphering 20 bytes reserves 36: the update
  // writes 16, the final step 16 more, and the result shrinks to 32. Deciphering those 32 with
  // padding on, the update holds back the last block and writes 16, and the final step checks the
  // padding and adds the remaining 4.
  out.resize(in.size() + FileCipher::kBlockSize);
  int updated = 0;
  int finished = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &updated, in.data(), static_cast<int>(in.size())) !=
          1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + updated, &finished) != 1) {
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(updated + finished));
  return true;
}

// Owns one descriptor, negative when opening failed, so callers must check get() first. A copy
// would close the same descriptor twice, hence no copying.
class FileDescriptor {
 public:
  explicit FileDescriptor(const std::filesystem::path& path)
      : fd_(OpenRegularFileForReading(path)) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `limit` bytes; errno tells why when it fails.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& out) {
  out.resize(limit);
  std::size_t got = 0;
  // One read may deliver less than asked, so it repeats until the limit or the end of the file.
  // With a limit of 64, a 40-byte file succeeds with 40 bytes; the caller has to check the size.
  while (got < limit) {
    const ssize_t n = ::read(fd, out.data() + got, limit - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

// Callers store this before they log, because logging may itself change errno and the report would
// then carry the wrong cause.
std::uint32_t Errno() { return static_cast<std::uint32_t>(errno); }

}  // namespace

void FileCipher::SetPassword(std::string_view utf8Password) {
  std::lock_guard lock(mutex_);
  // Wiped before the assignment, which may release or only partly overwrite the old characters.
  if (password_) WipeSecret(*password_);
  password_ = Utf8ToUtf16(utf8Password);
}

void FileCipher::ClearPassword() {
  std::lock_guard lock(mutex_);
  if (password_) WipeSecret(*password_);
  password_.reset();
}

bool FileCipher::HasPassword() const {
  std::lock_guard lock(mutex_);
  return password_.has_value() && !password_->empty();
}

// Splits each UTF-16 unit low byte first whatever the machine's byte order, so U+0041 becomes 41
// 00. Reserving the full size up front keeps the vector from growing, which would leave unwiped
// pieces of the password in released memory.
FileCipher::Key FileCipher::DeriveKey(std::u16string_view password) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(password.size() * 2);
  for (const char16_t unit : password) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  Key key{};
  // The first L bytes of 2L.
  const bool digested = EVP_Digest(bytes.data(), password.size(), digest, &digestLength, EVP_sha256(), nullptr) == 1;
  WipeSecret(bytes);
  if (!digested) {
    LOG(WARNING) << "file cipher: SHA-256 failed";
    return key;
  }
  std::memcpy(key.data(), digest, key.size());
  WipeSecret(digest);
  return key;
}

// Copies the password under the lock and derives the key from the copy, which is wiped afterwards.
// A password set to empty text counts as none, as in HasPassword. The missing password is reported
// here, so callers just return on nullopt.
std::optional<FileCipher::Key> FileCipher::CurrentKey() const {
  std::u16string password;
  {
    std::lock_guard lock(mutex_);
    if (password_) password = *password_;
  }
  if (password.empty()) {
    LOG(WARNING) << "file cipher: no file password is set";
    Report(kSetupFailed, 0);
    return std::nullopt;
  }
  const Key key = DeriveKey(password);
  WipeSecret(password);
  return key;
}

bool FileCipher::EncryptBuffer(std::span<const std::uint8_t> plain,
                               std::vector<std::uint8_t>& cipher) const {
  if (plain.size() > kMaxFileBytes) {
    LOG(WARNING) << "file cipher: " << plain.size() << " bytes are too many to encipher";
    Report(kFileFailed, EFBIG);
    return false;
  }
  const auto key = CurrentKey();
  if (!key) return false;
  if (!RunCipher(*key, true, true, plain, cipher)) {
    LOG(WARNING) << "file cipher: enciphering " << plain.size() << " bytes failed";
    Report(kFileFailed, LastOpenSslError());
    return false;
  }
  return true;
}

bool FileCipher::DecryptBuffer(std::span<const std::uint8_t> cipher,
                               std::vector<std::uint8_t>& plain) const {
  if (cipher.size() > kMaxFileBytes) {
    LOG(WARNING) << "file cipher: " << cipher.size() << " bytes are too many to decipher";
    Report(kFileFailed, EFBIG);
    return false;
  }
  const auto key = CurrentKey();
  if (!key) return false;
  // An empty or ragged ciphertext, or a wrong padding (wrong password, damage), fails here.
  if (!RunCipher(*key, false, true, cipher, plain)) {
    LOG(WARNING) << "file cipher: deciphering " << cipher.size()
                 << " bytes failed (wrong password or damaged data)";
    Report(kFileFailed, LastOpenSslError());
    return false;
  }
  return true;
}

// Works on a fragment because a CBC block needs only the key and the ciphertext block before it;
// 64 bytes are four whole blocks. Padding is off since the fragment's last block is not the end of
// the message. No padding check also means that a wrong password yields a header of meaningless
// bytes, not nullopt.
std::optional<FileCipher::Header> FileCipher::DecryptHeaderBytes(
    std::span<const std::uint8_t, kHeaderSize> cipher) const {
  const auto key = CurrentKey();
  if (!key) return std::nullopt;
  std::vector<std::uint8_t> plain;
  if (!RunCipher(*key, false, false, cipher, plain) || plain.size() != kHeaderSize) {
    LOG(WARNING) << "file cipher: deciphering a header failed";
    Report(kFileFailed, LastOpenSslError());
    return std::nullopt;
  }
  Header header{};
  std::memcpy(header.data(), plain.data(), kHeaderSize);
  return header;
}

// The whole ciphertext is built in memory first, so a missing password or a cipher failure returns
// before the target path is touched.
bool FileCipher::EncryptFile(std::span<const std::uint8_t> source,
                             const std::filesystem::path& path, unsigned mode) const {
  if (source.empty()) {
    LOG(WARNING) << "file cipher: nothing to encipher into " << path;
    Report(kFileFailed, 0);
    return false;
  }
  std::vector<std::uint8_t> cipher;
  if (!EncryptBuffer(source, cipher)) return false;
  std::string error;
  if (!WriteFileAtomically(path, cipher, &error, mode)) {
    const std::uint32_t cause = Errno();
    LOG(WARNING) << "file cipher: " << error;
    Report(kFileFailed, cause);
    return false;
  }
  return true;
}

bool FileCipher::DecryptFile(std::vector<std::uint8_t>& sink,
                             const std::filesystem::path& path) const {
  FileDescriptor file(path);
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
    const std::uint32_t cause = Errno();
    LOG(WARNING) << "file cipher: cannot open " << path << ": " << std::strerror(static_cast<int>(cause));
    Report(kFileFailed, cause);
    return false;
  }
  // Checked before reading, so that an oversized file never has a buffer allocated for it.
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
    LOG(WARNING) << "file cipher: " << path << " is larger than " << kMaxFileBytes << " bytes";
    Report(kFileFailed, EFBIG);
    return false;
  }
  std::vector<std::uint8_t> cipher;
  if (!ReadUpTo(file.get(), static_cast<std::size_t>(info.st_size), cipher)) {
    const std::uint32_t cause = Errno();
    LOG(WARNING) << "file cipher: cannot read " << path << ": " << std::strerror(static_cast<int>(cause));
    Report(kFileFailed, cause);
    return false;
  }
  std::vector<std::uint8_t> plain;
  if (!DecryptBuffer(cipher, plain)) {
    // DecryptBuffer has already reported the failure; this line only adds the path, which it does
    // not know.
    LOG(WARNING) << "file cipher: cannot decipher " << path;
    return false;
  }
  // Whatever the sink held before stays in front of the new bytes.
  sink.insert(sink.end(), plain.begin(), plain.end());
  return true;
}

std::optional<FileCipher::Header> FileCipher::DecryptHeader(
    const std::filesystem::path& path) const {
  FileDescriptor file(path);
  std::vector<std::uint8_t> head;
  if (file.get() < 0 || !ReadUpTo(file.get(), kHeaderSize, head)) {
    const std::uint32_t cause = Errno();
    LOG(WARNING) << "file cipher: cannot read " << path << ": " << std::strerror(static_cast<int>(cause));
    Report(kFileFailed, cause);
    return std::nullopt;
  }
  if (head.size() < kHeaderSize) {
    LOG(WARNING) << "file cipher: " << path << " holds only " << head.size()
                 << " bytes, too short for a header";
    Report(kFileFailed, 0);
    GetErrorSink().ShowInfo(kTextNotATemplate);
    return std::nullopt;
  }
  // The fixed-size span requires exactly 64 bytes, which the length check above guarantees.
  return DecryptHeaderBytes(std::span<const std::uint8_t, kHeaderSize>(head.data(), kHeaderSize));
}

// The text is copied without its terminating zero, and the zeroed array supplies the padding. An
// id of 0x01020304 puts 01 02 03 04 into bytes 36 to 39, on any machine, because shifts pick the
// bytes.
FileCipher::Header FileCipher::BuildTemplateHeader(std::uint32_t instrumentId) {
  Header header{};
  std::memcpy(header.data(), kMakerText, sizeof kMakerText - 1);
  header[32] = 0x01;
  header[33] = 0x01;
  header[36] = static_cast<std::uint8_t>(instrumentId >> 24);
  header[37] = static_cast<std::uint8_t>(instrumentId >> 16);
  header[38] = static_cast<std::uint8_t>(instrumentId >> 8);
  header[39] = static_cast<std::uint8_t>(instrumentId);
  return header;
}

FileCipher& GetFileCipher() {
  static FileCipher cipher;
  return cipher;
}
