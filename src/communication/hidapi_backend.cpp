/*
 * Finds, opens and reads HID devices through hidapi. The backend starts the library on the first
 * Open or Enumerate, and Open pairs the hidapi handle with report sizes parsed from sysfs. The
 * device object then uses those sizes to decide whether a read must supply the report id byte
 * itself, so that callers see the same layout for numbered and unnumbered devices.
 */
#include "communication/hidapi_backend.h"

#include <glog/logging.h>
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>

#include "communication/hid_report_descriptor.h"
#include "platform/exit_event.h"
#include "platform/utf16_text.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::size_t kDefaultReportLength = 65;  // 64 payload bytes and the report id
// hidapi cannot wait on our exit event: report reads wait in slices of this length.
constexpr milliseconds kReadSlice{10};

// The first call's result is kept for the whole process: a failed start is not tried again.
bool InitHidApi() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = ::hid_init() == 0; });
  return ok;
}

// hidapi gives texts as wchar_t, which holds whole code points on Linux.
std::string ToUtf8(const wchar_t* text) {
  std::u16string utf16;
  for (; text != nullptr && *text != 0; ++text) {
    const auto c = static_cast<std::uint32_t>(*text);
    if (c >= 0x10000 && c < 0x110000) {
      // Code points above FFFF become a surrogate pair: 1F600 less 10000 is F600, which gives D800
      // + 3D = D83D and DC00 + 200 = DE00.
      utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      utf16 += static_cast<char16_t>(c < 0x10000 ? c : 0xFFFD);
    }
  }
  return Utf16ToUtf8(utf16);
}

// For /dev/hidraw3 this reads hidraw3/device/report_descriptor under the sysfs directory. A file
// that cannot be read yields no bytes, which the parser refuses, so the default sizes apply.
HidReportSizes SizesOf(const fs::path& sysClassHidraw, const std::string& devicePath) {
  const fs::path file =
      sysClassHidraw / fs::path(devicePath).filename() / "device" / "report_descriptor";
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (auto sizes = ParseHidReportDescriptor(bytes.data(), bytes.size())) return *sizes;
  return HidReportSizes{kDefaultReportLength, kDefaultReportLength, false};
}

// Owns the hidapi handle and closes it once, hence no copying.
class HidApiDevice final : public HidDeviceHandle {
 public:
  HidApiDevice(hid_device* device, HidReportSizes sizes) : device_(device), sizes_(sizes) {}
  ~HidApiDevice() override { ::hid_close(device_); }
  HidApiDevice(const HidApiDevice&) = delete;
  HidApiDevice& operator=(const HidApiDevice&) = delete;

  std::size_t OutputReportLength() const override { return sizes_.outputLength; }
  std::size_t InputReportLength() const override { return sizes_.inputLength; }

  // hidraw writes are synchronous and bounded by the kernel's own transfer limit.
  int WriteReport(const std::uint8_t* report, std::size_t length, milliseconds,
                  const ExitEvent* exit) override {
    // The exit event is looked at only before the write; one already under way is not interrupted.
    if (exit != nullptr && exit->IsSet()) return -1;
    return ::hid_write(device_, report, length);
  }

  int ReadReport(std::uint8_t* report, std::size_t length, milliseconds limit,
                 const ExitEvent* exit) override {
    // There must be room for the id byte and at least one byte of data.
    if (length < 2) return -1;
    // hidraw leaves the report id out for a device that does not number its reports.
    const std::size_t skip = sizes_.numberedReports ? 0 : 1;
    report[0] = 0;
    milliseconds waited{0};
    // The body runs at least once, so a limit of 0 still picks up a report that is already queued.
    // A limit of 25 ms is waited for as 10, 10 and 5.
    do {
      if (exit != nullptr && exit->IsSet()) return 0;
      const milliseconds slice = std::min(kReadSlice, limit - waited);
      // hidapi takes a negative time-out as a wait without end, so a negative slice is raised to
      // 0.
      const int n = ::hid_read_timeout(device_, report + skip, length - skip,
                                       static_cast<int>(std::max(slice.count(), milliseconds::rep{0})));
      if (n < 0) return -1;
      if (n > 0) return n + static_cast<int>(skip);
      waited += slice;
    } while (waited < limit);
    return 0;
  }

 private:
  hid_device* device_;
  HidReportSizes sizes_;
};

class HidApi final : public HidBackend {
 public:
  explicit HidApi(fs::path sysClassHidraw) : sysClassHidraw_(std::move(sysClassHidraw)) {}

  std::unique_ptr<HidDeviceHandle> Open(const std::string& path, int& error) override {
    error = 0;
    if (!InitHidApi()) {
      error = ENODEV;
      return nullptr;
    }
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    hid_device* device = ::hid_open_path(path.c_str());
    if (device == nullptr) {
      error = errno != 0 ? errno : ENODEV;
      return nullptr;
    }
    return std::make_unique<HidApiDevice>(device, SizesOf(sysClassHidraw_, path));
  }

  bool Enumerate(std::uint16_t vendorId, std::uint16_t productId,
                 std::vector<HidDeviceInfo>& found) override {
    if (!InitHidApi()) return false;
    hid_device_info* list = ::hid_enumerate(vendorId, productId);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
      // hidapi treats an id of 0 as matching any device; this comparison keeps to the exact ids
      // asked for.
      if (d->vendor_id != vendorId || d->product_id != productId || d->path == nullptr) continue;
      hid_device* device = ::hid_open_path(d->path);
      if (device == nullptr) {
        LOG(INFO) << "hid device " << d->path << " cannot be opened; skipped";
        continue;
      }
      ::hid_close(device);
      // The path and serial number are copied into strings here, before the list that holds them
      // is freed.
      found.push_back(HidDeviceInfo{d->path, ToUtf8(d->serial_number)});
    }
    ::hid_free_enumeration(list);
    return true;
  }

 private:
  fs::path sysClassHidraw_;
};

}  // namespace

std::shared_ptr<HidBackend> HidApiBackend(fs::path sysClassHidraw) {
  return std::make_shared<HidApi>(std::move(sysClassHidraw));
}
