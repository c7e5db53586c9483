#pragma once

// dorod-instrument-sim started for one test on its own pseudo-terminal, and a CommonCom whose
// only link is that terminal, opened through the real serial transport.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "communication/serialex.h"
#include "e2e/forwarding_serial.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/tool/common_com.h"
#include "utils/tool/device_link_factory.h"

extern char** environ;

class SimProcess {
 public:
  // Starts the simulator with --link and --journal in a fresh folder, plus the given options.
  explicit SimProcess(std::vector<std::string> options) {
    link_ = (folder_.path() / "sim-link").string();
    journal_ = (folder_.path() / "journal.txt").string();
    std::vector<std::string> args = {(BuildDir() / "tools" / "dorod-instrument-sim").string(),
                                     "--link", link_, "--journal", journal_, "--parent",
                                     std::to_string(::getpid())};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A loaded machine (sanitizers, parallel tests) may take seconds to start it; a simulator
    // that exits (a bad option) ends the wait at once.
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    while (pid_ > 0 && !std::filesystem::exists(link_) && std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Running() const { return pid_ > 0 && std::filesystem::exists(link_); }
  const std::string& Link() const { return link_; }
  const std::string& JournalPath() const { return journal_; }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // The simulator stops answering (reads and drops every request) until called again; after
  // --fault withhold@N it answers again.
  void ToggleWithhold() const {
    if (pid_ > 0) ::kill(pid_, SIGUSR1);
  }

  std::vector<std::string> Journal() const {
    std::vector<std::string> lines;
    std::ifstream in(journal_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Waits (bounded) until the journal holds a line with the prefix, as "start" once the
  // simulator has set itself up.
  bool WaitForJournal(const std::string& prefix, std::chrono::milliseconds timeout = kHangGuard) const {
    return WaitForJournalWhere([&](const std::vector<std::string>&) { return !JournalLines(prefix).empty(); },
                               timeout);
  }
  // Waits (bounded) until the journal as it stands satisfies the check.
  template <class Check>
  bool WaitForJournalWhere(const Check& check, std::chrono::milliseconds timeout = kHangGuard) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!check(Journal())) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // Reply packets so far: sent, faulted or withheld (--fault drop@N counts these).
  std::uint32_t ReplyCount() const {
    std::uint32_t count = 0;
    for (const auto& line : Journal()) {
      if (line.rfind("reply ", 0) == 0 || line.rfind("fault ", 0) == 0 || line.rfind("withheld ", 0) == 0) ++count;
    }
    return count;
  }
  // Whether a request it heard, a compressed one's inner request included, carried these bytes.
  bool HeardBytes(const std::string& bytes) const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char b : bytes) {
      hex += kDigits[b >> 4];
      hex += kDigits[b & 0xF];
    }
    for (const auto& line : Journal()) {
      const bool request = line.rfind("request ", 0) == 0 || line.rfind("compressed ", 0) == 0;
      if (request && line.find(hex) != std::string::npos) return true;
    }
    return false;
  }
  // Journal lines that start with the prefix.
  std::vector<std::string> JournalLines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : Journal()) {
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
  }
  // With --journal-times: when the last reply packet went out, on CLOCK_MONOTONIC, which
  // std::chrono::steady_clock reads; none before one did.
  std::optional<std::chrono::steady_clock::time_point> LastReplySent() const {
    const std::vector<std::string> lines = Journal();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      const bool reply = line->rfind("reply ", 0) == 0 || line->rfind("fault ", 0) == 0;
      if (!reply) continue;
      if (const auto sent = LineTime(*line)) return sent;
    }
    return std::nullopt;
  }
  // With --journal-times, the time a line carries: when a reply packet went out, or when the
  // last byte of a request came in; none on other lines.
  static std::optional<std::chrono::steady_clock::time_point> LineTime(const std::string& line) {
    const auto at = line.rfind(" t=");
    if (at == std::string::npos) return std::nullopt;
    const std::chrono::microseconds time{std::stoll(line.substr(at + 3))};
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(time));
  }

 private:
  TempDir folder_;
  std::string link_;
  std::string journal_;
  pid_t pid_ = -1;
};

// The one port is the simulator's; transports are the real CSerialEx.
class SimLinkFactory final : public DeviceLinkFactory {
 public:
  explicit SimLinkFactory(std::string port) : port_(std::move(port)) {}
  std::vector<std::string> EnumSerialPorts() override { return {port_}; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override {
    auto serial = std::make_unique<CSerialEx>(false);
    if (wrapSerial) return wrapSerial(std::move(serial));
    return serial;
  }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }

  SerialWrap wrapSerial;  // a test's own transport around each serial link

 private:
  std::string port_;
};
