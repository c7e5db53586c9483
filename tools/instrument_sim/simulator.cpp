/*
 * Plays a gas-detection instrument on a pseudo-terminal: it reads requests from the port, answers
 * them from in-memory state and writes a journal line for what happens. The constructor picks the
 * product id first, because the id's family decides which commands are registered and how the
 * state is filled. Run feeds received bytes to the request reader and passes its events to Handle;
 * a packet goes on to HandleRequest, which picks the instrument that answers (this one, or a
 * docked one behind the relay) and dispatches to it. Replies leave through SendReply and
 * SendPacket, where the numbered faults, freezes and withholding are applied. The relay channel,
 * the reply packet counter and the dropped flag are shared along this path, so the order of the
 * steps in HandleRequest matters.
 */
#include "simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>

#include "base_commands.h"
#include "compressed_wrapper.h"
#include "protocol/byte_reader.h"
#include "protocol/instrument_id.h"
#include "protocol/instrument_id_table.h"
#include "protocol/packer.h"
#include "pty_port.h"
#include "display_reading_commands.h"
#include "sim_journal.h"
#include "single_gas_commands.h"
#include "station_commands.h"
#include "station_diagnostic_commands.h"
#include "alarm_event_commands.h"
#include "event_log_records.h"
#include "flash_commands.h"
#include "hcho_commands.h"
#include "datalog_blocks.h"
#include "pid_commands.h"
#include "diffusion_commands.h"
#include "fixed_commands.h"
#include "gateway_commands.h"
#include "multi_gas_commands.h"
#include "multi_gas_log_commands.h"
#include "multi_gas_module_commands.h"
#include "custom_gas_commands.h"

namespace {

// A request that stops half-way is dropped after this much silence, as an instrument's
// receiver times out.
constexpr auto kIdleFlush = std::chrono::milliseconds(300);
// The time given to each read of the port. Between reads Run looks at the stop flag, the idle
// flush and the idle sleep, so this slice also sets how promptly those are noticed.
constexpr auto kReadSlice = std::chrono::milliseconds(20);
constexpr int kHchoFamily = 9;
constexpr std::size_t kHchoSamplingRecords = 2;
constexpr std::uint16_t kHchoSensorId = 0x002A;
constexpr std::uint16_t kFormaldehydeGasId = 0x0700;
constexpr int kPidFamily = 10;
constexpr std::uint16_t kPidSensorId = 0x0006;
constexpr std::size_t kPidSamplingRecords = 2;
constexpr int kMultiGasFamily = 11;
constexpr int kCompactMultiGasFamily = 8;
constexpr std::uint16_t kMultiGasModules = 4;
// Slots are numbered from 0 in the images and from 1 in the gas names, so slot 14 is the last,
// "Gas 15" or "User gas 15".
constexpr std::uint8_t kCustomGasSlots = 15;
constexpr std::uint16_t kMultiGasLogSensorId = 0x0001;  // CO
constexpr std::uint16_t kMultiGasLogGasId = 1;
constexpr int kDiffusionFamily = 14;
constexpr int kFamily22 = 22;
constexpr std::uint16_t kDiffusionDatalogSensor = 0x0001;
// The kinds of the event records the detectors log.
constexpr std::uint8_t kMultiGasAlarmKind = 16;
constexpr std::uint8_t kDiffusionAlarmKind = 10;
constexpr std::uint8_t kCalibrationKind = 14;
constexpr std::uint8_t kShortDateCalibrationKind = 17;
constexpr int kFixedFamily = 26;
constexpr int kGatewayFamily = 24;
// A packet that answers nothing the program asks (its request code 0x7F00 does not exist).
const std::vector<std::uint8_t> kUnrelatedPacket = {0x7F, 0x01, 0x00};

// Two upper-case digits per byte with no separator: {0x0A, 0xFF} gives "0AFF", and an empty span
// gives an empty string. HandleRequest relies on the fixed width when it cuts out the first bytes
// of a request's data.
std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

// Requests whose data is a secret: the journal shows only that data came.
bool CarriesSecret(std::uint16_t code, std::span<const std::uint8_t> payload) {
  // The first two payload bytes are the request code, so payload[2] is the sub-command where there
  // is one.
  constexpr std::uint16_t kSetPassword = 0x0036;
  if (code == kSetPassword) return true;
  // For these two codes only sub-command 0 carries a secret; the other sub-commands, such as the
  // flash requests, are journalled in full. The size test keeps payload[2] inside the span.
  return (code == 0xFFFB || code == 0xFFF9) && payload.size() > 2 && payload[2] == 0x00;
}

// The sub-command byte of a request whose code carries one.
std::optional<std::uint8_t> SubCommandOf(std::uint16_t code, std::span<const std::uint8_t> payload) {
  // A request too short to hold its sub-command byte yields nothing, and callers then treat it as
  // one without a sub-command.
  if (CommandDispatcher::HasSubCommand(code) && payload.size() > 2) return payload[2];
  return std::nullopt;
}

// A request's data as the journal shows it: hex, or only how many bytes of a secret came.
std::string JournalData(std::uint16_t code, std::optional<std::uint8_t> sub, std::span<const std::uint8_t> payload) {
  // Data starts after the two code bytes, or after three when a sub-command was found. The payload
  // must hold at least the code; a sub-command implies a third byte, so the subtraction below
  // cannot wrap. A password request of 10 bytes without a sub-command is shown as "(8 secret
  // bytes)".
  const std::size_t dataStart = sub ? 3 : 2;
  return CarriesSecret(code, payload)
             ? std::string("(") + std::to_string(payload.size() - dataStart) + " secret bytes)"
             : Hex(payload.subspan(dataStart));
}

}  // namespace

// Settings go from general to particular: identity, then the family's commands and default state,
// then the options that override those defaults, then flash and the upgrade targets. Moving a step
// up lets a later default overwrite an option.
Simulator::Simulator(const SimOptions& options, PtyPort& port, SimJournal& journal)
    : options_(options),
      port_(port),
      journal_(journal),
      pacer_(options.paceBitsPerSecond),
      awake_(!options.asleep),
      answerBaud_(options.baudOnly) {
  RegisterBaseCommands(dispatcher_);
  RegisterCompressedWrapper(dispatcher_, [this](std::span<const std::uint8_t> inner) { JournalCompressed(inner); });
  RegisterFlashCommands(dispatcher_);
  state_.clock = LocalClockNow();
  state_.inBootloader = options.bootloader;
  state_.serialNumber = options.serialNumber;
  state_.accessCode = options.accessCode;
  state_.baudResetCode = options.baudResetCode;
  // Both options may be given: the explicit product id is written last and wins. Everything below
  // reads the family from state_.productId, so the id must be final here.
  if (options.family) SetFirstIdOfFamily(state_, *options.family);
  if (options.productId) state_.productId = *options.productId;
  if (IsSingleGasFamily(InstrumentIdToFamily(state_.productId))) {
    RegisterSingleGasCommands(dispatcher_);
    RegisterAlarmEventCommands(dispatcher_);
  }
  if (InstrumentIdToFamily(state_.productId) == kHchoFamily) SetUpHcho();
  if (IsStationFamily(InstrumentIdToFamily(state_.productId))) {
    RegisterStationCommands(dispatcher_);
    RegisterStationDiagnosticCommands(dispatcher_);
    // Yesterday by default, so that a station's datalog page, which opens on its last days, lists
    // the records.
    FillStationDefaults(state_.station, options.stationRecords, InstrumentIdToFamily(state_.productId),
                        state_.serialNumber, options.recordDate.value_or(Yesterday()));
    // These overrides follow FillStationDefaults so that the options have the last word over the
    // generated station.
    if (options.location) state_.locationName = *options.location;
    if (options.channelBitmap) state_.station.channelBitmap = *options.channelBitmap;
    // Bottles last to the end of next year by default, so that a station as started can be
    // written back.
    std::array<std::uint8_t, 7> expiry = {0, 0, 12, 31, 0, 0, 0};
    // The clock's first two bytes are the year, high byte first. For 2025 they are 07 E9, so
    // nextYear is 2026 and the expiry starts with 07 EA, followed by month 12 and day 31.
    const int nextYear = (state_.clock[0] << 8 | state_.clock[1]) + 1;
    expiry[0] = static_cast<std::uint8_t>(nextYear >> 8);
    expiry[1] = static_cast<std::uint8_t>(nextYear & 0xFF);
    for (auto& channel : state_.station.channels) {
      // An expiry given on the command line replaces the computed one, and every channel gets the
      // same date.
      channel.expiration = options.bottleExpiry.value_or(expiry);
      channel.damaged = options.damagedChannels;
    }
    if (options.stationReports) {
      FillStationReports(state_.station, *options.stationReports, InstrumentIdToFamily(state_.productId));
    }
    SetUpDocked();
  }
  if (InstrumentIdToFamily(state_.productId) == kPidFamily) SetUpPid();
  const int family = InstrumentIdToFamily(state_.productId);
  if (family == kMultiGasFamily || family == kCompactMultiGasFamily) SetUpMultiGas();
  if (family == kDiffusionFamily || family == kFamily22) SetUpDiffusion();
  if (family == kFixedFamily) SetUpFixed();
  if (family == kGatewayFamily) RegisterGatewayCommands(dispatcher_);
  // The sensor id option must be applied before the next line, which puts the id of the first
  // sensor into the event log. It also follows the family set-ups above, which assign the sensor
  // list afresh. The parameters are handed out to the sensors after both.
  ApplySingleGasOptions();
  if (IsSingleGasFamily(family)) state_.alarmEvents.events = SingleGasEventLog(state_.singleGas.sensorIds.front());
  state_.singleGas.GiveEachSensorItsParameters();
  ApplyFlashOptions(state_.flash);
  SetUpUpgradeTargets();
}

// The layout comes first, because the saved dump at the end is copied into flash.bytes and cut to
// its size. Options that were not given leave the image's own layout and delays alone.
void Simulator::ApplyFlashOptions(FlashImage& flash) const {
  if (options_.flashLayout) flash.SetLayout(*options_.flashLayout);
  if (options_.eraseWaitMs) flash.eraseDelayMs = *options_.eraseWaitMs;
  if (options_.writeWaitMs) flash.writeDelayMs = *options_.writeWaitMs;
  flash.dataBuffer = options_.dataBuffer;
  flash.failingErases.insert(options_.failingErases.begin(), options_.failingErases.end());
  flash.failingWrites.insert(options_.failingWrites.begin(), options_.failingWrites.end());
  flash.refusedEraseAt.insert(options_.refusedEraseAddresses.begin(), options_.refusedEraseAddresses.end());
  flash.newBootloaderSilence = options_.newBootloaderSilence;
  flash.newBootloaderMissing = options_.newBootloaderMissing;
  if (options_.flashLoad) {
    const auto& saved = *options_.flashLoad;
    // The shorter of the two sizes is copied: a short dump leaves the rest of the flash as it was,
    // and the excess of a long one is dropped.
    std::copy_n(saved.begin(), std::min(saved.size(), flash.bytes.size()), flash.bytes.begin());
  }
}

void Simulator::ApplySingleGasOptions() {
  SingleGasState& g = state_.singleGas;
  // Only the first sensor is replaced; further sensors of the list keep their ids.
  if (options_.sensorId && !g.sensorIds.empty()) g.sensorIds[0] = *options_.sensorId;
  if (options_.parameterMask) g.returnedMask = *options_.parameterMask;
  // The mask bit number is used directly as the index into the parameters, so it must lie within
  // them. If a bit is given twice, the later value stays.
  for (const auto& [bit, raw] : options_.parameters) g.parameters[static_cast<std::size_t>(bit)] = raw;
  if (options_.userName) {
    // The whole field is cleared first so that a shorter name leaves no tail of the previous one.
    // The name must fit the field, as the copy runs over its full length.
    g.userName.fill(0);
    std::copy(options_.userName->begin(), options_.userName->end(), g.userName.begin());
  }
  if (options_.remainingLife) g.remainLifeTime = *options_.remainingLife;
}

// A fixed detector is a controller with one sensor unit behind its relay. The unit is kept as the
// single entry of docked_, with its own dispatcher and state, and RelayTarget returns it while the
// relay is on.
void Simulator::SetUpFixed() {
  RegisterFixedCommands(dispatcher_);
  state_.fixed.silentRelayOff = options_.silentRelayOff;
  if (options_.subDevices) {
    // The default positions are replaced, not extended: --sub-devices 3 gives positions 1, 2 and
    // 3. These are only what the controller reports; there is still one unit to talk to.
    state_.fixed.subDevicePositions.clear();
    for (std::uint32_t i = 1; i <= *options_.subDevices; ++i) {
      state_.fixed.subDevicePositions.push_back(static_cast<std::uint8_t>(i));
    }
  }
  RegisterBaseCommands(dockedDispatcher_);
  RegisterFixedUnitCommands(dockedDispatcher_);
  InstrumentState unit;
  // The unit's id is derived from the controller's, so the controller's product id must be settled
  // before this.
  unit.productId = FixedUnitInstrumentId(state_.productId);
  unit.productName = "Sensor unit";
  unit.serialNumber = "UNIT00000001";
  unit.accessCode = options_.accessCode;
  unit.clock = LocalClockNow();
  docked_.push_back(std::move(unit));
}

void Simulator::SetUpDiffusion() {
  // The options say what is missing while the extras say what is supported, hence the negation.
  RegisterDiffusionCommandSet(dispatcher_, {!options_.noPolicy, !options_.noFeature});
  FillDiffusionState(state_, true);
  // Version, languages and feature are set here and not in FillDiffusionState, so they apply to
  // this instrument alone; docked diffusion detectors keep their defaults.
  if (options_.firmwareVersion) state_.versionNumber = *options_.firmwareVersion;
  if (options_.languages) {
    state_.diffusion.languages = *options_.languages;
    // The first language listed is the current one, so a given list must not be empty.
    state_.diffusion.language = options_.languages->front();
  }
  if (options_.feature) state_.singleGas.feature = *options_.feature;
}

void Simulator::RegisterDiffusionCommandSet(CommandDispatcher& d, const DiffusionExtras& extras) {
  RegisterSingleGasCommands(d);
  RegisterDiffusionCommands(d, extras);
}

// Used both for the simulated detector itself and for docked ones, so it takes the state to fill.
// The product id must already be set, because the alarm model depends on the family.
void Simulator::FillDiffusionState(InstrumentState& s, bool journalSessions) {
  s.singleGas.sensorIds = {kDiffusionDatalogSensor, 0x0003};
  // The sensor list must be final before the event log is made below, since the log's records are
  // generated for these sensors.
  if (!options_.sensorIds.empty()) s.singleGas.sensorIds = options_.sensorIds;
  // The family-22 detectors latch their alarms.
  if (InstrumentIdToFamily(s.productId) == kFamily22) s.diffusion.alarmModel = 1;
  // The molecular weight and factors given here are plain values for all slots; the names count
  // from 1 while the slots count from 0.
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) {
    s.diffusion.customGases.push_back(CustomGasImage(slot, "Gas " + std::to_string(slot + 1), 1.0f, 1.0f, 0));
  }
  s.diffusion.logPacketSize = static_cast<std::uint16_t>(options_.logPacketSize);
  s.diffusion.events = EventLogOf(EventLogMaker{kDiffusionAlarmKind, kCalibrationKind, s.singleGas.sensorIds});
  // The datalog uses a fixed sensor id whatever --sensors lists, together with the state's
  // measurement gas.
  LoadDatalog(s, kDiffusionDatalogSensor, s.diffusion.measurementGasId, journalSessions);
}

void Simulator::SetUpMultiGas() {
  RegisterMultiGasCommandSet(dispatcher_);
  FillMultiGasState(state_, true);
}

// With --sensors there is one module per listed sensor, otherwise the default of four. Command
// registration and state filling both ask here, so that their counts agree.
std::uint16_t Simulator::MultiGasModuleCount() const {
  return static_cast<std::uint16_t>(options_.sensorIds.empty() ? kMultiGasModules : options_.sensorIds.size());
}

// Shared by a multi-gas detector and by the docked ones of its station; it changes only the
// dispatcher it is given, not the simulator.
void Simulator::RegisterMultiGasCommandSet(CommandDispatcher& d) const {
  RegisterMultiGasCommands(d);
  RegisterMultiGasLogCommands(d);
  // Sensors, modules, users, custom gases and radio; a selected module answers for itself.
  RegisterMultiGasModuleCommands(d);
  // At most six readings are displayed, however many modules there are: eight listed sensors still
  // give six.
  RegisterDisplayReadingCommands(d, static_cast<std::uint8_t>(std::min<std::uint16_t>(MultiGasModuleCount(), 6)));
}

// Unlike the diffusion detector, the version, language, feature and RTD options are applied here,
// so they hold for docked multi-gas detectors as well.
void Simulator::FillMultiGasState(InstrumentState& s, bool journalSessions) {
  s.versionNumber = options_.firmwareVersion.value_or("0.1.0.0");
  if (options_.languages) {
    s.multiGas.languages = *options_.languages;
    s.multiGas.language = options_.languages->front();
  }
  if (options_.feature) s.multiGas.feature = *options_.feature;
  if (options_.rtdEnable) {
    // The option is -1 when the request is not to be answered. The value is then raised to 0,
    // because -1 cast to a byte would become 255.
    s.multiGas.rtdAnswered = *options_.rtdEnable >= 0;
    s.multiGas.rtdEnable = static_cast<std::uint8_t>(std::max(*options_.rtdEnable, 0));
  }
  const std::uint16_t modules = MultiGasModuleCount();
  s.multiGas.subDeviceCount = modules;
  // Each module gets a distinct version and serial, so a reply can be told apart by module: the
  // second one has "1.0.1" and "SNS1001".
  for (std::uint16_t i = 0; i < modules; ++i) {
    s.multiGas.moduleVersions.push_back("1.0." + std::to_string(i));
    s.multiGas.sensorSerials.push_back("SNS" + std::to_string(1000 + i));
  }
  s.multiGasLog.logPacketSize = static_cast<std::uint16_t>(options_.logPacketSize);
  s.multiGasModules = DefaultMultiGasModules(options_.sensorIds);
  std::vector<std::uint16_t> sensorIds;
  // The ids are read back from the modules just built, so that the event log names the sensors the
  // detector really has, whether they came from the option or from the defaults.
  for (const SimMultiGasSensor& sensor : s.multiGasModules.sensors) sensorIds.push_back(sensor.id);
  s.alarmEvents.events = EventLogOf(EventLogMaker{kMultiGasAlarmKind, kCalibrationKind, sensorIds});
  LoadDatalog(s, kMultiGasLogSensorId, kMultiGasLogGasId, journalSessions);
}

// The order matters twice: the gas options must be in place before the sampling records and the
// datalog are made, since both take the measurement gas id, and the custom gases must exist before
// single slots are replaced.
void Simulator::SetUpPid() {
  RegisterSingleGasCommands(dispatcher_);
  RegisterPidCommands(dispatcher_);
  RegisterDisplayReadingCommands(dispatcher_, 1);
  state_.singleGas.sensorIds = {kPidSensorId};
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) {
    // Zero weight and zero factors leave a user gas undefined until it is given values, as some
    // are below.
    state_.pid.customGases.push_back(CustomGasImage(slot, "User gas " + std::to_string(slot + 1), 0.0f, 0.0f, 0));
  }
  // The gases it measures and calibrates with by default (ids 3 and 4) are defined: a molecular
  // weight and a factor for every lamp.
  state_.pid.customGases[2] = CustomGasImage(2, "User gas 3", 92.14f, 0.5f, 50000);
  state_.pid.customGases[3] = CustomGasImage(3, "User gas 4", 100.2f, 1.2f, 25000);
  if (options_.lampUserGases) {
    constexpr std::size_t kCf98At = 27 + 4;  // the 9.8 eV factor follows the molecular weight
    state_.pid.customGases[0] = CustomGasImage(0, "User gas 1", 78.11f, 1.5f, 50000);
    state_.pid.customGases[1] = CustomGasImage(1, "User gas 2", 56.1f, 2.0f, 25000);
    // The offset is 31, so bytes 31 to 34 become zero. A float of four zero bytes is 0.0, which
    // leaves this gas without a 9.8 eV factor while the 10.6 eV one stays.
    std::fill_n(state_.pid.customGases[1].begin() + kCf98At, 4, std::uint8_t{0});
  }
  state_.pid.gasMode = options_.gasMode;
  // The pair is assigned to both fields in one go, measurement gas first and calibration gas
  // second.
  if (options_.gases) std::tie(state_.pid.measurementGasId, state_.pid.calibrationGasId) = *options_.gases;
  state_.singleGas.wideIntervals = !options_.narrowIntervals;
  // The third clock byte is the month. It is stored unchecked on purpose of the option, which
  // admits month 13.
  if (options_.clockMonth) state_.clock[2] = *options_.clockMonth;
  state_.pid.logPacketSize = static_cast<std::uint16_t>(options_.logPacketSize);
  // A PID logs no alarms among its events, and its calibrations with a short date.
  state_.pid.events = EventLogOf(EventLogMaker{0, kShortDateCalibrationKind, {kPidSensorId}});
  state_.pid.samplingRecords = MakeSamplingRecords(kPidSamplingRecords, kPidSensorId, state_.pid.measurementGasId, "VOC");
  // The records are journalled so that a test can compare what the program downloads with what was
  // generated.
  for (std::size_t i = 0; i < kPidSamplingRecords; ++i) journal_.Write(DescribeSamplingRecord(i));
  LoadDatalog(state_, kPidSensorId, state_.pid.measurementGasId, true);
  SetUpPidModules();
}

void Simulator::SetUpHcho() {
  RegisterSingleGasCommands(dispatcher_);
  RegisterAlarmEventCommands(dispatcher_);
  RegisterHchoCommands(dispatcher_);
  state_.singleGas.sensorIds = {kHchoSensorId};
  // Without a maker this is the plain alarm log, not a log of alarms mixed with tests.
  state_.alarmEvents.events = EventLogOf();
  state_.hcho.samplingRecords = MakeSamplingRecords(kHchoSamplingRecords, kHchoSensorId, kFormaldehydeGasId);
  for (std::size_t i = 0; i < kHchoSamplingRecords; ++i) journal_.Write(DescribeSamplingRecord(i));
  state_.hcho.logPacketSize = static_cast<std::uint16_t>(options_.logPacketSize);
  LoadDatalog(state_, kHchoSensorId, kFormaldehydeGasId, true);
}

// A log loaded from a file wins over any generated one. Otherwise a maker chooses the kinds and
// sensors of the records, and without a maker only alarm events are made; --events is the count in
// both cases.
std::vector<std::array<std::uint8_t, 32>> Simulator::EventLogOf(const std::optional<EventLogMaker>& maker) const {
  if (options_.alarmEventRecords) return *options_.alarmEventRecords;
  return maker ? MakeEventLog(*maker, options_.alarmEvents) : MakeAlarmEvents(options_.alarmEvents);
}

// Alarms come first, then the bump tests and calibrations: --events 3 with --bump-cal-events 2
// gives five records, the last two being tests. A log from a file is returned unchanged, since it
// replaces both counts.
std::vector<std::array<std::uint8_t, 32>> Simulator::SingleGasEventLog(std::uint16_t sensorId) const {
  std::vector<std::array<std::uint8_t, 32>> events = EventLogOf();
  if (options_.alarmEventRecords) return events;
  const auto tests = MakeEventLog(EventLogMaker{0, kCalibrationKind, {sensorId}}, options_.bumpCalEvents);
  events.insert(events.end(), tests.begin(), tests.end());
  return events;
}

// Journalling the sessions is optional because docked detectors are filled by the same code, and
// one description of their datalog is enough.
void Simulator::LoadDatalog(InstrumentState& s, std::uint16_t sensorId, std::uint16_t gasId, bool journalSessions) {
  GeneratedDatalog datalog = MakeDatalog(options_.datalogRecords, options_.datalogSessions, sensorId, gasId);
  if (journalSessions) {
    for (std::size_t i = 0; i < datalog.sessions.size(); ++i) journal_.Write(DescribeSession(i, datalog.sessions[i]));
  }
  // A block number past the end damages nothing. The test also covers an empty datalog, where
  // indexing would be out of bounds.
  if (options_.badBlock && *options_.badBlock < datalog.blocks.size()) {
    // The record check follows the kind byte: inverted, the block arrives whole but never decodes.
    datalog.blocks[*options_.badBlock][1] ^= 0xFF;
  }
  // The blocks are moved out here, so anything that reads or alters them has to come before this
  // line.
  s.datalogRecords = std::move(datalog.blocks);
  s.shortDatalogRecord = options_.shortBlock;
  s.emptyDatalogRecord = options_.emptyBlock;
}

// Returning early leaves docked_ and the per-slot lists empty. RelayTarget and NoteRelaySwitch
// test their sizes, so a station without docked instruments answers everything itself.
void Simulator::SetUpDocked() {
  const int family = InstrumentIdToFamily(state_.productId);
  const DockedKind kind = DockedKindOf(family);
  if (options_.docked == 0 || kind == DockedKind::kNone) return;
  RegisterBaseCommands(dockedDispatcher_);
  RegisterCompressedWrapper(dockedDispatcher_, [this](std::span<const std::uint8_t> inner) { JournalCompressed(inner); });
  switch (kind) {
    case DockedKind::kMultiGas: RegisterMultiGasCommandSet(dockedDispatcher_); break;
    case DockedKind::kDiffusion: RegisterDiffusionCommandSet(dockedDispatcher_); break;
    default:
      RegisterSingleGasCommands(dockedDispatcher_);
      RegisterAlarmEventCommands(dockedDispatcher_);
      break;
  }
  for (std::uint32_t i = 0; i < options_.docked; ++i) {
    docked_.push_back(MakeDockedInstrument(kind, i));
    // Sub-device ids count from 1, in step with the relay channel; channel 1 reaches docked_[0].
    state_.station.subDeviceIds.push_back(static_cast<std::uint8_t>(i + 1));
  }
  dockedSilentLeft_.assign(options_.docked, 0);
  dockedBootloaderLeft_.assign(options_.docked, std::nullopt);
  // Slots are given from 1 and must not exceed the docked count. Silent times add up when a slot
  // is repeated: 2@1 and 2@3 keep slot 2 silent for four switches. For the gone and boot loader
  // lists below, the last entry for a slot wins.
  for (const auto& [slot, times] : options_.dockedSilent) dockedSilentLeft_[slot - 1] += times;
  dockedGoneAfter_.assign(options_.docked, std::nullopt);
  for (const auto& [slot, times] : options_.dockedGone) dockedGoneAfter_[slot - 1] = times;
  for (const auto& [slot, times] : options_.dockedInBootloader) {
    docked_[slot - 1].inBootloader = true;
    // A count of 0 leaves the entry unset, and NoteRelaySwitch then never starts the application
    // of that slot.
    if (times != 0) dockedBootloaderLeft_[slot - 1] = times;
  }
}

// Maps a station's family to the detectors it docks. Families that are not listed dock none, which
// also makes SetUpDocked do nothing for them.
Simulator::DockedKind Simulator::DockedKindOf(int stationFamily) {
  if (stationFamily == 5 || stationFamily == 7) return DockedKind::kSingleGas;
  if (stationFamily == 12) return DockedKind::kMultiGas;
  if (stationFamily == 15 || stationFamily == 16) return DockedKind::kDiffusion;
  return DockedKind::kNone;
}

InstrumentState Simulator::MakeDockedInstrument(DockedKind kind, std::uint32_t index) {
  InstrumentState detector;
  std::string prefix = "DOCKED";
  switch (kind) {
    case DockedKind::kMultiGas:
      SetFirstIdOfFamily(detector, kMultiGasFamily);
      detector.productName = "Docked multi";
      prefix = "DOCKMG";
      // Only the first docked detector journals its sessions, because all of them are filled from
      // the same options.
      FillMultiGasState(detector, index == 0);
      break;
    case DockedKind::kDiffusion:
      SetFirstIdOfFamily(detector, kDiffusionFamily);
      detector.productName = "Docked diffusion";
      prefix = "DOCKDF";
      FillDiffusionState(detector, index == 0);
      break;
    default:
      detector.productId = 0x00010001;  // a family-1 single-gas detector
      detector.productName = "Docked gas";
      detector.alarmEvents.events = SingleGasEventLog(detector.singleGas.sensorIds.front());
      break;
  }
  std::string sn = prefix + std::to_string(index + 1);
  // Zeros go between prefix and number to make 12 characters: "DOCKED1" has 7, so five are
  // inserted, giving "DOCKED000001". The six-letter prefixes leave room for numbers of up to six
  // digits; a longer one would make the count wrap.
  sn.insert(prefix.size(), 12 - sn.size(), '0');
  detector.serialNumber = sn;
  detector.accessCode = options_.accessCode;
  detector.clock = LocalClockNow();
  detector.singleGas.GiveEachSensorItsParameters();
  return detector;
}

// Takes the first table entry of the family. If the table has none, the state keeps the id and
// model it had.
void Simulator::SetFirstIdOfFamily(InstrumentState& s, int family) {
  for (const auto& known : InstrumentIdTable()) {
    if (InstrumentIdToFamily(known.id) == family) {
      s.productId = known.id;
      s.productModel = known.model;
      return;
    }
  }
}

// Relay commands reach the station or controller itself, except that a docked multi-gas or
// diffusion instrument answers its own relay queries (its sub-device count) once connected.
InstrumentState* Simulator::RelayTarget(std::uint16_t code, std::optional<std::uint8_t> sub) {
  constexpr std::uint16_t kRelayCommand = 0xFFF5;
  constexpr std::uint8_t kRelayOn = 0x01;
  constexpr std::uint8_t kRelayOff = 0x02;
  // A null result means that the simulated instrument answers the request itself.
  if (docked_.empty()) return nullptr;
  if (code == kRelayCommand) {
    // A relay request without a sub-command counts as switching. Sending it to the docked
    // instrument instead would leave the station unable to move its own relay.
    const bool switching = !sub || *sub == kRelayOn || *sub == kRelayOff;
    const DockedKind kind = DockedKindOf(InstrumentIdToFamily(state_.productId));
    if (switching || (kind != DockedKind::kMultiGas && kind != DockedKind::kDiffusion)) return nullptr;
  }
  // A fixed detector's controller has one relay to its one sensor unit.
  if (InstrumentIdToFamily(state_.productId) == kFixedFamily) {
    return state_.fixed.relayOn ? &docked_.front() : nullptr;
  }
  if (state_.relayChannel == 0) return nullptr;
  // Channel 3 reaches docked_[2]. A channel with nothing docked gives null, so the station answers
  // in its place.
  const std::size_t position = state_.relayChannel - 1u;
  return position < docked_.size() ? &docked_[position] : nullptr;
}

// Called after each dispatch with the channel from before it, so it counts real changes: selecting
// the same channel again uses up none of the per-slot counts.
void Simulator::NoteRelaySwitch(std::uint8_t channelBefore) {
  const std::uint8_t channel = state_.relayChannel;
  if (channel == channelBefore) return;
  dockedSilentNow_ = false;
  // Only a station's docked slots are kept (a detector's sensor modules sit behind a relay too).
  if (channel == 0 || channel > dockedSilentLeft_.size()) return;
  const std::string slot = "docked slot " + std::to_string(channel);
  // The old value is tested and then lowered. With K = 2 the first switch makes it 1, the second
  // 0, and the third finds 0 and starts the application. The entry is cleared at once, so the
  // wrapped counter is not used.
  if (std::optional<std::uint32_t>& left = dockedBootloaderLeft_[channel - 1u]; left && (*left)-- == 0) {
    left.reset();
    docked_[channel - 1u].inBootloader = false;
    journal_.Write(slot + " runs its application");
  }
  // With K = 1 the first switch lowers the count to 0 and the slot still answers; the second finds
  // 0 and it is silent. The count then stays at 0, so every later switch to this slot is silent
  // too.
  if (std::optional<std::uint32_t>& after = dockedGoneAfter_[channel - 1u]; after) {
    if (*after == 0) {
      dockedSilentNow_ = true;
      journal_.Write(slot + " gone");
      return;
    }
    --*after;
  }
  // Each switch to the slot uses up one silent time. The flag lasts until the channel changes
  // again, so all requests of that connection go unanswered.
  if (dockedSilentLeft_[channel - 1u] == 0) return;
  --dockedSilentLeft_[channel - 1u];
  dockedSilentNow_ = true;
  journal_.Write(slot + " silent while the relay is on it");
}

// The end is exclusive: after a relay off at 1000 ms with a wait of 500 ms, a request received at
// 1499 ms still finds the relay settling, one at 1500 ms does not.
bool Simulator::ModuleRelaySettling(std::chrono::steady_clock::time_point at) const {
  return options_.moduleRelayWaitMs != 0 && at < moduleRelaySettles_;
}

void Simulator::NoteModuleRelayOff(std::uint16_t code, std::optional<std::uint8_t> sub, std::uint8_t channelBefore,
                                   std::chrono::steady_clock::time_point at) {
  constexpr std::uint16_t kRelayCommand = 0xFFF5;
  constexpr std::uint8_t kRelayOff = 0x02;
  // An off with no channel selected releases nothing and starts no wait. A missing sub-command
  // also compares unequal to the off value and ends here.
  if (options_.moduleRelayWaitMs == 0 || code != kRelayCommand || sub != kRelayOff || channelBefore == 0) return;
  // The wait runs from when the request was received, not from when its reply went out.
  moduleRelaySettles_ = at + std::chrono::milliseconds(options_.moduleRelayWaitMs);
  journal_.Write("relay lets go of module " + std::to_string(channelBefore) + " for " +
                 std::to_string(options_.moduleRelayWaitMs) + " ms");
}

void Simulator::Run(const std::atomic<bool>& stop, std::atomic<int>* withhold) {
  // A caller may pass its own withhold flag, which must outlive the simulator's use of it; without
  // one the current pointer is kept.
  if (withhold != nullptr) withhold_ = withhold;
  journal_.Write("start " + port_.SlavePath());
  auto lastInput = std::chrono::steady_clock::now();
  auto lastRequest = lastInput;
  std::vector<std::uint8_t> bytes;
  while (!stop.load() && !dropped_) {
    bytes.clear();
    port_.ReadSome(bytes, kReadSlice);
    const auto now = std::chrono::steady_clock::now();
    if (!bytes.empty()) {
      lastInput = now;
      pacer_.Received(bytes.size(), now);
      reader_.Feed(bytes.data(), bytes.size());
      // One read can bring several requests, so the reader is emptied before reading again. A
      // dropped link ends this loop at once, leaving later requests unanswered.
      while (!dropped_) {
        const auto event = reader_.Next();
        if (!event) break;
        if (event->kind == RequestReader::Event::Kind::kPacket) {
          lastRequest = now;
          pacer_.WaitForReceived();  // an instrument answers once the request has come down
        }
        Handle(*event, now);
      }
    } else if (now - lastInput > kIdleFlush) {
      // The time passed on is that of the last bytes received, since the silence after them is not
      // part of the request.
      if (const auto event = reader_.Flush()) Handle(*event, lastInput);
      // Restarting the interval spaces the flushes at least 300 ms apart instead of repeating one
      // after every empty read.
      lastInput = now;
    }
    if (awake_ && options_.idleSleepMs != 0 &&
        now - lastRequest >= std::chrono::milliseconds(options_.idleSleepMs)) {
      FallAsleep("idle");
    }
  }
  // Reached after a stop as well as after a dropped link, so the flash is dumped in both cases.
  DumpFlash();
}

void Simulator::FallAsleep(const char* why) {
  awake_ = false;
  journal_.Write(std::string("asleep ") + why);
}

void Simulator::Handle(const RequestReader::Event& event, std::chrono::steady_clock::time_point receivedAt) {
  const std::string baud = " baud " + std::to_string(port_.CurrentBaudRate());
  switch (event.kind) {
    case RequestReader::Event::Kind::kWakeUp:
      journal_.Write("wake-up " + std::to_string(event.count) + baud);
      awake_ = true;
      // A power-off still pending would put the instrument back to sleep after its next reply, so
      // waking clears it.
      state_.singleGas.sleepRequested = false;
      break;
    case RequestReader::Event::Kind::kBaudReset:
      HandleBaudReset(event.bytes);
      break;
    case RequestReader::Event::Kind::kDamagedPacket:
      // A damaged packet is only journalled; it gets no reply and takes no reply number.
      journal_.Write("damaged-request" + baud);
      break;
    case RequestReader::Event::Kind::kPacket:
      HandleRequest(event.bytes, receivedAt);
      break;
  }
}

void Simulator::HandleBaudReset(std::span<const std::uint8_t> code) {
  const std::string baud = " baud " + std::to_string(port_.CurrentBaudRate());
  const auto& expected = state_.baudResetCode;
  // Sizes are compared first, because std::equal reads as many characters from the expected code
  // as were received. Only the journal tells the outcome; nothing is sent back.
  const bool match = expected && expected->size() == code.size() &&
                     std::equal(code.begin(), code.end(), expected->begin());
  journal_.Write(std::string("baud-reset ") + (!expected ? "no-code" : match ? "accepted" : "wrong-code") +
                 baud);
}

// What a compressed request carried, journalled as "compressed <command> <data>" beside the
// request line of the wrapper itself.
void Simulator::JournalCompressed(std::span<const std::uint8_t> inner) {
  // Fewer than two bytes hold no request code, so there is nothing to name in the journal.
  if (inner.size() < 2) return;
  const std::uint16_t code = ReadU16Be(inner.data());
  const std::optional<std::uint8_t> sub = SubCommandOf(code, inner);
  journal_.Write("compressed " + CommandDispatcher::CommandText(code, sub) + " " + JournalData(code, sub, inner));
}

// The checks run from the outside in: asleep, wrong rate, ignored by option, silent slot, silent
// boot loader. Each one returns before the dispatch, so a request stopped here changes no
// instrument data. The payload must hold at least the two code bytes.
void Simulator::HandleRequest(std::span<const std::uint8_t> payload, std::chrono::steady_clock::time_point receivedAt) {
  const std::uint32_t baudRate = port_.CurrentBaudRate();
  const std::uint16_t code = ReadU16Be(payload.data());
  const std::optional<std::uint8_t> sub = SubCommandOf(code, payload);
  const std::string command = CommandDispatcher::CommandText(code, sub);
  const std::string baud = " baud " + std::to_string(baudRate);
  if (!awake_) {
    journal_.Write("ignored " + command + " asleep" + baud);
    return;
  }
  if (answerBaud_ != 0 && baudRate != answerBaud_) {
    journal_.Write("ignored " + command + baud);
    return;
  }
  const std::string data = JournalData(code, sub, payload);
  journal_.Write("request " + command + " " + data + baud +
                 (options_.journalTimes ? SimJournal::MonotonicStamp(receivedAt) : std::string()));
  // Stored before the dispatch so that command handlers can see the rate at which the request
  // came.
  state_.diffusion.requestBaud = baudRate;
  // The number passed is the one the next reply packet would take: after four packets it is 5. An
  // ignored request sends nothing, so that number does not advance.
  if (IgnoresRequest(options_.ignored, command, packetSequence_ + 1)) {
    journal_.Write("fault ignore " + command);
    return;
  }
  const bool relaySettling = ModuleRelaySettling(receivedAt);
  state_.multiGasModules.relaySettling = relaySettling;
  if (relaySettling && state_.relayChannel != 0) journal_.Write("relay not yet switched " + command);
  // While the relay settles no docked instrument is chosen, and the request goes to this
  // instrument's own dispatcher.
  InstrumentState* docked = relaySettling ? nullptr : RelayTarget(code, sub);
  InstrumentState& target = docked != nullptr ? *docked : state_;
  // Taken before the dispatch, which may itself switch the relay; the two notes after it compare
  // against this value.
  const std::uint8_t channelBefore = state_.relayChannel;
  if (docked != nullptr && dockedSilentNow_) {
    journal_.Write("unanswered " + command + " docked slot " + std::to_string(channelBefore) + " silent");
    return;
  }
  if (target.flash.silentLeft != 0) {
    // Only a positive count runs down: 3 leaves three requests unanswered and the fourth is
    // handled. A negative count is never lowered, so that instrument stays silent.
    if (target.flash.silentLeft > 0) --target.flash.silentLeft;
    journal_.Write("unanswered " + command + " new boot loader starting");
    return;
  }
  // The flash counters are remembered so that their change shows what this one request did.
  const std::uint32_t unerased = target.flash.unerasedWrites;
  const std::uint32_t erases = target.flash.erases;
  const SimReply reply = docked != nullptr ? dockedDispatcher_.Dispatch(*docked, payload)
                                           : dispatcher_.Dispatch(state_, payload);
  if (target.flash.unerasedWrites != unerased) {
    // Eight hex digits are the first four bytes of the request's data.
    journal_.Write("flash write over unerased bytes " + data.substr(0, 8));
  }
  if (docked == nullptr && target.flash.erases != erases) FlashRewritten();
  NoteRelaySwitch(channelBefore);
  NoteModuleRelayOff(code, sub, channelBefore, receivedAt);
  // These sub-commands run the application or the code at a start address. The dump is made before
  // the reply is sent, so it is there when the program gets its answer.
  if (code == 0xFFFB && (sub == 0x08 || sub == 0x0A)) DumpFlash();
  if (reply.empty()) {
    journal_.Write("unanswered " + command);
    return;
  }
  // The foreign packet takes a reply number of its own. With this option the first request's
  // foreign packet is number 1 and its real reply number 2, which shifts the packets that faults
  // and freezes refer to.
  if (options_.unrelatedPacket) SendPacket(kUnrelatedPacket);
  SendReply(reply);
  // Rate changes and falling asleep wait until the reply is out, because the program still expects
  // it under the old conditions. Only this instrument's own boot loader requests change the rate,
  // not those of a docked one.
  if (docked == nullptr && code == 0xFFFB && sub) FollowBootloaderSpeed(*sub);
  if (state_.diffusion.moveToFastBaud) {
    // The request to change is used once; left set, it would switch the rate again after each
    // later reply.
    state_.diffusion.moveToFastBaud = false;
    answerBaud_ = DiffusionState::kFastBaud;
    journal_.Write("baud-switch " + std::to_string(answerBaud_));
  }
  if (state_.singleGas.sleepRequested) FallAsleep("power-off");
}

// A diffusion detector whose boot loader was updated talks at the slow rate, but for its boot
// loader itself, which answers at the fast rate once it runs.
void Simulator::FollowBootloaderSpeed(std::uint8_t sub) {
  const int family = InstrumentIdToFamily(state_.productId);
  if (family != kDiffusionFamily && family != kFamily22) return;
  constexpr std::uint8_t kRunBootloader = 0x01;
  constexpr std::uint8_t kRunApp = 0x08;
  constexpr std::uint8_t kRunAtStart = 0x0A;
  // Before an update the run requests change nothing. After sub-command 0x0A the rate is slow,
  // 0x01 then makes it fast, and 0x08 makes it slow again. Starting from the current rate means an
  // unmatched sub-command ends at the comparison below without a journal line.
  std::uint32_t baud = answerBaud_;
  if (sub == kRunAtStart) {
    bootloaderUpdated_ = true;
    baud = DiffusionState::kSlowBaud;
  } else if (bootloaderUpdated_ && sub == kRunBootloader) {
    baud = DiffusionState::kFastBaud;
  } else if (bootloaderUpdated_ && sub == kRunApp) {
    baud = DiffusionState::kSlowBaud;
  }
  if (baud == answerBaud_) return;
  answerBaud_ = baud;
  journal_.Write("baud-switch " + std::to_string(answerBaud_));
}

void Simulator::SendReply(const SimReply& reply) {
  for (std::size_t i = 0; i < reply.size() && !dropped_; ++i) {
    // The gap lies between packets only: three packets with a gap of 50 ms take two pauses, and a
    // single packet is not delayed.
    if (i > 0 && options_.burstGapMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.burstGapMs));
    }
    SendPacket(reply[i]);
  }
}

void Simulator::SendPacket(const std::vector<std::uint8_t>& payload) {
  Packer packer;
  if (packer.Pack(payload.data(), static_cast<std::uint32_t>(payload.size())) != Packer::kOk) {
    journal_.Write("reply too long: " + std::to_string(payload.size()) + " bytes");
    // A payload that cannot be packed returns before the counter moves, so it uses up no reply
    // number.
    return;
  }
  std::vector<std::uint8_t> packet(packer.GetPacket(),
                                   packer.GetPacket() + packer.GetPacketLength());
  // Every packed packet is counted, including those later silenced or withheld, so a fault's
  // number does not depend on other faults.
  const std::uint32_t sequence = ++packetSequence_;
  if (options_.freeze && options_.freeze->packet == sequence) {
    journal_.Write("freeze " + std::to_string(options_.freeze->ms) + " ms before reply " + std::to_string(sequence));
    // The sleep blocks the thread that also reads the port, so requests arriving meanwhile wait
    // until it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.freeze->ms));
    journal_.Write("thaw");
  }
  const SimFault fault = FaultForPacket(options_.faults, sequence);
  // The reply to get password carries the password.
  const bool secret = payload.size() > 2 && ReadU16Be(payload.data()) == 0x0036;
  const std::string what =
      "reply " + std::to_string(sequence) + " " +
      (secret ? Hex(std::span(payload).first(2)) + " (" + std::to_string(payload.size() - 2) +
                    " secret bytes)"
              : Hex(payload));
  if (fault == SimFault::kWithhold) {
    // The flag outlasts this packet: later ones are caught by the Withholding test below for as
    // long as it holds.
    withhold_->store(1);
    journal_.Write("fault withhold " + what);
    return;
  }
  if (Withholding()) {
    journal_.Write("withheld " + what);
    return;
  }
  // Bytes of this packet go out (damaged ones too): when, for a test to set beside the program's
  // own clock.
  const std::string sent = options_.journalTimes ? what + SimJournal::MonotonicStamp() : what;
  switch (fault) {
    case SimFault::kNone:
    case SimFault::kWithhold:
      break;
    // Silence and mute both drop the packet here and differ only in the journal's word.
    case SimFault::kSilence:
      journal_.Write("fault silence " + what);
      return;
    case SimFault::kMute:
      journal_.Write("fault mute " + what);
      return;
    case SimFault::kBadCrc:
      // Inverting all bits of the last byte always changes it, so the packet keeps its length but
      // its check no longer matches.
      packet.back() = static_cast<std::uint8_t>(~packet.back());
      journal_.Write("fault crc " + sent);
      break;
    case SimFault::kShortReply:
      // Half the length, rounded down, is kept: of 11 bytes the first 5 go out.
      packet.resize(packet.size() / 2);
      journal_.Write("fault short " + sent);
      break;
    case SimFault::kDropLink:
      journal_.Write("fault drop " + what);
      port_.Close();
      // This flag ends the burst in SendReply and both loops in Run, so nothing more is read from
      // or written to the closed port.
      dropped_ = true;
      return;
  }
  // The faults that still send bytes have written their own line above, so each packet is
  // journalled once.
  if (fault == SimFault::kNone) journal_.Write(sent);
  if (!WritePacket(packet)) journal_.Write("write failed " + std::to_string(sequence));
}

bool Simulator::WritePacket(const std::vector<std::uint8_t>& packet) {
  if (options_.packetPauseMs == 0) return pacer_.Write(port_, packet.data(), packet.size());
  // An odd length puts the extra byte in the second part: 7 bytes go out as 3 and 4. If the first
  // part fails, neither the pause nor the second part follows.
  const std::size_t half = packet.size() / 2;
  if (!pacer_.Write(port_, packet.data(), half)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(options_.packetPauseMs));
  return pacer_.Write(port_, packet.data() + half, packet.size() - half);
}
