#pragma once

// What the main-window tests against the simulator share: one application object for the
// program, and links that list the simulators' ports and open them through the real serial code.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication/serialex.h"
#include "e2e/forwarding_serial.h"
#include "support/run_command.h"
#include "support/test_paths.h"
#include "support/widget_test_app.h"
#include "utils/tool/device_link_factory.h"

inline QApplication& App() { return TestApp(); }

// Writes the fixture script's event log (alarms, bump tests and calibrations) to path; false
// when the script fails.
inline bool WriteFixtureEventLog(const std::filesystem::path& path) {
  int exitCode = -1;
  RunCommand("/usr/bin/python3 " + (TestSourceDir() / "scripts/datalog_fixtures.py").string() + " --event-log " +
                 path.string(),
             &exitCode);
  return exitCode == 0;
}

// Serves the window's events until done holds or the guard is up; whether it holds.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = kHangGuardMs) {
  QElapsedTimer clock;
  clock.start();
  QTimer lookAgain;
  lookAgain.start(kLookAgainMs);
  while (!done() && clock.elapsed() < timeoutMs) ServeOrSleep();
  QCoreApplication::processEvents();
  return done();
}

// Sets TZ for the test and puts the old value back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

class Links final : public DeviceLinkFactory {
 public:
  std::vector<std::string> ports;
  std::vector<std::string> EnumSerialPorts() override { return ports; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override {
    auto serial = std::make_unique<CSerialEx>(false);
    if (wrapSerial) return wrapSerial(std::move(serial));
    return serial;
  }
  SerialWrap wrapSerial;  // a test's own transport around each serial link
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }
};
