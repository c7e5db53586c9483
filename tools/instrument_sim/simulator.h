#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "command_dispatcher.h"
#include "diffusion_commands.h"
#include "instrument_state.h"
#include "line_pacer.h"
#include "request_reader.h"
#include "event_log_records.h"
#include "sim_options.h"

class PtyPort;
class SimJournal;

// The simulated instrument: reads what the program writes to the pseudo-terminal, answers
// each request from its command table, and applies the faults and pacing it was asked for.
class Simulator {
 public:
  Simulator(const SimOptions& options, PtyPort& port, SimJournal& journal);

  CommandDispatcher& Dispatcher() { return dispatcher_; }
  InstrumentState& State() { return state_; }

  // Runs until stop is set or a fault dropped the link. While withhold is set, requests are
  // read and no reply is sent: an instrument that stops answering in the middle of a transfer.
  // --fault withhold@N sets it at reply packet N; whoever toggles it (SIGUSR1) clears it again.
  void Run(const std::atomic<bool>& stop, std::atomic<int>* withhold = nullptr);

 private:
  // receivedAt: when the read that brought the event's last byte returned.
  void Handle(const RequestReader::Event& event, std::chrono::steady_clock::time_point receivedAt);
  void HandleRequest(std::span<const std::uint8_t> payload, std::chrono::steady_clock::time_point receivedAt);
  void JournalCompressed(std::span<const std::uint8_t> inner);
  void HandleBaudReset(std::span<const std::uint8_t> code);
  void SendReply(const SimReply& reply);
  void SendPacket(const std::vector<std::uint8_t>& payload);
  // Writes one packet to the line, in two halves when --packet-pause asks for a pause inside it.
  bool WritePacket(const std::vector<std::uint8_t>& packet);
  // Stops answering until a wake-up burst, as an idle or powered-off instrument does.
  void FallAsleep(const char* why);
  // Writes the flash bytes to the --flash-dump file (whole, replacing it), and each sub
  // device's that has a boot loader to that path with ".sub<N>" appended.
  void DumpFlash();
  // Firmware upgrade targets: the starting running mode, boot loaders of docked detectors and
  // of a multi-gas detector's sensor modules.
  void SetUpUpgradeTargets();
  // A photo-ionisation detector's sensor modules behind its relay.
  void SetUpPidModules();
  // What a rewritten flash does to the instrument whose flash it is.
  void FlashRewritten();
  void FollowBootloaderSpeed(std::uint8_t sub);
  void ApplyFlashOptions(FlashImage& flash) const;
  bool Withholding() const { return withhold_->load() != 0; }
  // The pumped multi-gas personality: its commands, modules, logs and generated datalog.
  void SetUpMultiGas();
  std::uint16_t MultiGasModuleCount() const;
  void RegisterMultiGasCommandSet(CommandDispatcher& d) const;
  void FillMultiGasState(InstrumentState& s, bool journalSessions);
  // The photo-ionisation personality and its generated datalog.
  void SetUpPid();
  // The instruments behind a station's relays: single-gas detectors in families 5 and 7,
  // multi-gas ones in family 12, diffusion ones in families 15 and 16.
  enum class DockedKind { kNone, kSingleGas, kMultiGas, kDiffusion };
  static DockedKind DockedKindOf(int stationFamily);
  void SetUpDocked();
  InstrumentState MakeDockedInstrument(DockedKind kind, std::uint32_t index);
  // The first instrument id (and its model name) of the family in the id table.
  static void SetFirstIdOfFamily(InstrumentState& s, int family);
  // The docked detector the station's relay connects to the link, or none.
  InstrumentState* RelayTarget(std::uint16_t code, std::optional<std::uint8_t> sub);
  // --docked-silent: a switch of the station's relay to a slot starts one of its silent times.
  void NoteRelaySwitch(std::uint8_t channelBefore);
  // --module-relay-wait: whether the relay still lets go of a module at this time, and the start
  // of that wait after a relay off that let one go.
  bool ModuleRelaySettling(std::chrono::steady_clock::time_point at) const;
  void NoteModuleRelayOff(std::uint16_t code, std::optional<std::uint8_t> sub, std::uint8_t channelBefore,
                          std::chrono::steady_clock::time_point at);
  void SetUpHcho();
  // The event log the options give: --events-file, else `maker`'s records (alarm events of a
  // single-gas detector without one).
  std::vector<std::array<std::uint8_t, 32>> EventLogOf(const std::optional<EventLogMaker>& maker = std::nullopt) const;
  // A single-gas detector's event log: its alarms, then --bump-cal-events bump tests and
  // calibrations of its sensor (none when --events-file gives the whole log).
  std::vector<std::array<std::uint8_t, 32>> SingleGasEventLog(std::uint16_t sensorId) const;
  // The fixed detector's controller with its sensor unit behind the relay.
  void SetUpFixed();
  // The single-gas sensor, user and life options over the defaults.
  void ApplySingleGasOptions();
  // The generated datalog of --datalog-records for a one-sensor detector; the sessions of the
  // instrument on the link itself are journalled.
  void LoadDatalog(InstrumentState& s, std::uint16_t sensorId, std::uint16_t gasId, bool journalSessions);
  // The diffusion multi-gas personality: its datalog, events and link speed.
  void SetUpDiffusion();
  static void RegisterDiffusionCommandSet(CommandDispatcher& d, const DiffusionExtras& extras = {});
  void FillDiffusionState(InstrumentState& s, bool journalSessions);

  const SimOptions& options_;
  PtyPort& port_;
  SimJournal& journal_;
  LinePacer pacer_;
  CommandDispatcher dispatcher_;
  InstrumentState state_;
  CommandDispatcher dockedDispatcher_;
  std::vector<InstrumentState> docked_;
  // --docked-silent: the relay switches left silent of each slot, and whether the slot the relay
  // is on now stays silent.
  std::vector<std::uint32_t> dockedSilentLeft_;
  bool dockedSilentNow_ = false;
  // --docked-gone: the relay switches to each slot left before it answers nothing more.
  std::vector<std::optional<std::uint32_t>> dockedGoneAfter_;
  // --docked-in-bootloader N@K: the relay switches to each slot left before the one that finds
  // its application running; none: it stays as it is.
  std::vector<std::optional<std::uint32_t>> dockedBootloaderLeft_;
  bool subFlashDumps_ = false;
  RequestReader reader_;
  bool awake_;
  bool dropped_ = false;
  std::atomic<int> ownWithhold_{0};  // without a withhold flag from outside
  std::atomic<int>* withhold_ = &ownWithhold_;
  std::uint32_t answerBaud_ = 0;  // 0: any rate
  bool bootloaderUpdated_ = false;
  std::uint32_t packetSequence_ = 0;
  std::chrono::steady_clock::time_point moduleRelaySettles_{};
};
