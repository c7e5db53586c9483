#pragma once

#include <filesystem>
#include <memory>

#include "communication/hid_backend.h"

// HID devices through hidapi on hidraw. The report sizes come from the device's report
// descriptor in sysfs (64-byte payloads when it cannot be read).
std::shared_ptr<HidBackend> HidApiBackend(std::filesystem::path sysClassHidraw = "/sys/class/hidraw");
