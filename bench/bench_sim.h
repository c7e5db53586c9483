/*
 * Runs the simulator as a child process for as long as a benchmark needs it and presents its link
 * as the single serial port of a device list. A benchmark constructs BenchSimulator, checks
 * Started(), then hands Link() to OnePortFactory, so the path is all the two classes share. The
 * simulator object has to outlive whatever uses the port, because its destructor ends the child.
 */
#pragma once

// dorod-instrument-sim started by a benchmark on its own pseudo-terminal link, and a device
// list whose only port is that link, opened through the real serial transport.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "communication/serialex.h"
#include "utils/tool/device_link_factory.h"

extern char** environ;

class OnePortFactory final : public DeviceLinkFactory {
 public:
  explicit OnePortFactory(std::string port) : port_(std::move(port)) {}
  std::vector<std::string> EnumSerialPorts() override { return {port_}; }
  // Reports success and leaves the list as it was, so no HID device turns up beside the serial
  // port.
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override { return std::make_unique<CSerialEx>(false); }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }

 private:
  std::string port_;
};

class BenchSimulator {
 public:
  // Starts the simulator with --link in the temporary folder, plus the given options, and waits
  // (bounded) for the link.
  explicit BenchSimulator(const std::string& name, std::vector<std::string> options) {
    // The benchmark's own process id keeps the links of simultaneous runs apart, as in
    // dorod-bench-4711.
    link_ = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string();
    std::vector<std::string> args = {SimulatorPath().string(), "--link", link_};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which must therefore stay unchanged until the
    // spawn; the null added below ends the array.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Descriptor 1 goes to /dev/null so that the simulator's standard output stays out of the
    // benchmark's report.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &quiet, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
    // At most 500 waits of 20 ms, about 10 s; a failed spawn skips the loop.
    for (int i = 0; pid_ > 0 && i < 500 && !std::filesystem::exists(link_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~BenchSimulator() {
    // Without this guard a pid of -1 would make kill signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child, so no zombie remains, and blocks until it has exited.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // A copy would signal and wait for the same child a second time.
  BenchSimulator(const BenchSimulator&) = delete;
  BenchSimulator& operator=(const BenchSimulator&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& Link() const { return link_; }

 private:
  static std::filesystem::path SimulatorPath() {
    // Goes up two levels from the running executable: /build/bench/x leads to
    // /build/tools/dorod-instrument-sim.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
           "dorod-instrument-sim";
  }

  std::string link_;
  pid_t pid_ = -1;
};
