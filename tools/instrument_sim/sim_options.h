#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flash_image.h"
#include "sim_date.h"
#include "sim_fault.h"

// Command-line options of dorod-instrument-sim.
struct SimOptions {
  std::string linkPath;           // --link: a stable symlink to the pseudo-terminal
  bool registerLink = false;      // --register: list the link under SERIALCOMM while running
  std::uint32_t baudOnly = 0;     // --baud-only: answer only while the port is set to this rate
  bool asleep = false;            // --asleep: ignore requests until a wake-up burst of FF bytes
  std::uint32_t idleSleepMs = 0;  // --idle-sleep: fall asleep after this long without a request
  bool bootloader = false;        // --bootloader: start in the boot loader
  std::vector<SimFaultRule> faults;  // --fault kind[@n], repeatable
  std::vector<SimIgnoreRule> ignored;  // --ignore CMD[@n[-m]], repeatable
  std::uint32_t paceBitsPerSecond = 0;  // --pace: line rate of requests and replies; 0: none
  std::uint32_t burstGapMs = 0;   // --burst-gap: pause between the packets of a burst reply
  std::uint32_t packetPauseMs = 0;  // --packet-pause: pause half way through every reply packet
  // --freeze MS@N: before reply packet N the instrument stands still for MS ms (reads and answers
  // nothing), then goes on: a station slow to switch its relay.
  struct Freeze {
    std::uint32_t ms = 0;
    std::uint32_t packet = 0;
  };
  std::optional<Freeze> freeze;
  std::optional<std::uint32_t> productId;  // --product-id (hex or decimal)
  std::optional<int> family;               // --family: first known id of that model family
  std::string serialNumber = "SIM00000001";  // --sn
  std::optional<std::string> accessCode;     // --access-code (8 upper-case letters)
  std::optional<std::string> baudResetCode;  // --baud-reset-code (8 characters)
  // --events: alarm events of a single-gas or formaldehyde detector (and of docked ones); the
  // event log of a multi-gas, diffusion or photo-ionisation detector (alarms, bump tests and
  // calibrations by turns; no alarms on a photo-ionisation detector).
  std::uint32_t alarmEvents = 3;
  // --bump-cal-events: bump tests and calibrations by turns that a single-gas detector (and a
  // docked one) logs after its alarms.
  std::uint32_t bumpCalEvents = 0;
  // --events-file: a detector's event log as 32-byte records (replaces --events and
  // --bump-cal-events).
  std::optional<std::vector<std::array<std::uint8_t, 32>>> alarmEventRecords;
  std::uint32_t stationRecords = 3;  // --station-records: test records a station keeps
  // --station-reports DIR: the files of DIR, in name order, as the station's reports (see
  // FillStationReports): {file name, contents}.
  std::optional<std::vector<std::pair<std::string, std::string>>> stationReports;
  // --record-date YYYY-MM-DD: the day a station's generated test records are dated; by default
  // yesterday, worked out once at start.
  std::optional<SimDate> recordDate;
  // --bottle-expiry YYYY-MM-DD: the expiry of every bottle channel (the 7-byte wire form).
  std::optional<std::array<std::uint8_t, 7>> bottleExpiry;
  std::optional<std::uint16_t> channelBitmap;  // --channel-bitmap: the station's fitted channels
  bool damagedChannels = false;  // --damaged-channels: gas bottle data answered damaged until written
  bool unrelatedPacket = false;   // --unrelated-packet: a foreign packet before every reply
  bool silentRelayOff = false;    // --silent-relay-off: a fixed detector does not answer relay off
  std::uint32_t docked = 0;  // --docked: instruments docked in a station, of the kind its family docks
  // --docked-in-bootloader N[@K]: docked slot N (from 1) starts in its boot loader, and runs its
  // application from the (K+1)-th time the station's relay is switched to it (K 0 or none:
  // never), as a detector started again by hand; repeatable.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dockedInBootloader;
  // --docked-silent N[@K]: docked slot N (from 1) answers nothing during the first K times the
  // station's relay is switched to it (default once), as a detector switched off or taken out;
  // repeatable.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dockedSilent;
  // --docked-gone N[@K]: docked slot N (from 1) answers nothing from the (K+1)-th time the
  // station's relay is switched to it on (default the second), as a detector switched off after
  // it was listed; repeatable.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dockedGone;
  std::string journalPath;        // --journal: one line per event, for tests
  bool journalTimes = false;      // --journal-times: request and reply lines end with their times
  // --parent PID: the simulator ends with this process, its parent, however that ends.
  std::uint32_t parentPid = 0;
  std::uint32_t datalogRecords = 0;    // --datalog-records: samples in the datalog's session blocks
  std::uint32_t datalogSessions = 40;  // --datalog-sessions: sessions they are spread over
  std::uint32_t logPacketSize = 1024;  // --log-packet: bytes of a datalog record per reply packet
  // --bad-block K: datalog block K (from 0, the oldest) is stored with a wrong record check
  std::optional<std::uint32_t> badBlock;
  // --short-block K: datalog block K is answered with a reply too short to hold its bytes;
  // --empty-block K: it is answered as holding none.
  std::optional<std::uint32_t> shortBlock;
  std::optional<std::uint32_t> emptyBlock;
  // --sensors: the sensor types (hex, comma separated) a multi-gas or diffusion detector has
  std::vector<std::uint16_t> sensorIds;
  // A pumped multi-gas or diffusion detector: --firmware-version TEXT, --languages ID,...
  // (decimal, the first the current one), --feature WORD, --rtd-enable 0|1|none (none: the
  // status request is not supported; pumped only).
  std::optional<std::string> firmwareVersion;
  std::optional<std::vector<std::uint8_t>> languages;
  std::optional<std::uint32_t> feature;
  std::optional<int> rtdEnable;  // -1: not answered
  // --no-policy, --no-feature: a diffusion detector does not support the policy or the feature
  // request.
  bool noPolicy = false;
  bool noFeature = false;
  // A single-gas detector's sensor: --sensor-id (its socket's sensor code), --parameter-mask
  // (the sensor parameters it returns of those asked for), --parameter BIT=VALUE (a raw sensor
  // parameter by mask bit: 5 range, 7 decimals in the low half, 8 unit), --user-name (its
  // current user's name, at most 8 characters), --remaining-life (seconds of sensor life).
  std::optional<std::uint16_t> sensorId;
  std::optional<std::uint16_t> parameterMask;
  std::vector<std::pair<int, std::uint32_t>> parameters;
  std::optional<std::string> userName;
  std::optional<std::uint32_t> remainingLife;
  // The boot loader: --flash-layout START-END/SECTOR,... (hex; reported as given, sound or
  // not), --erase-wait and --write-wait (ms it asks for), --data-buffer (bytes a get-data reply
  // carries), --fail-erase N and --fail-write N (the n-th such request is refused; repeatable),
  // --new-bootloader-polls K|never (requests a boot loader started at its start address
  // ignores), --flash-dump PATH (the flash bytes from the lowest block start, written at each
  // run request and at exit), --flash-load PATH (such a dump, to start from).
  std::optional<std::vector<FlashImage::Block>> flashLayout;
  std::optional<std::uint32_t> eraseWaitMs;
  std::optional<std::uint32_t> writeWaitMs;
  std::optional<std::uint32_t> dataBuffer;
  std::vector<std::uint32_t> failingErases;
  std::vector<std::uint32_t> failingWrites;
  // --refuse-erase ADDR (repeatable): every erase request whose range holds ADDR is
  // refused, as a boot loader refuses to erase flash it guards.
  std::vector<std::uint32_t> refusedEraseAddresses;
  int newBootloaderSilence = 0;
  bool newBootloaderMissing = false;  // --new-bootloader-missing
  std::string flashDumpPath;
  std::optional<std::vector<std::uint8_t>> flashLoad;  // --flash-load PATH: a dump to start from
  // Firmware upgrade targets: --running-mode N (the running mode the instrument starts in),
  // --module-bootloaders (a multi-gas detector's sensor modules answer the boot loader and flash
  // commands behind the module selection, each with the flash options above), and
  // --module-in-bootloader N (module N, from 1, starts in its boot loader; repeatable). Docked
  // detectors always answer them. Each sub device's flash goes to the --flash-dump path with
  // ".sub" and its number from 1 appended.
  std::optional<std::uint8_t> runningMode;
  // A photo-ionisation detector: --gas-mode N (it answers its gas requests in the second form
  // with gas option N: 0 VOC, 1 benzene, 2 butadiene; the first form is then not supported),
  // --gases MEASUREMENT,CALIBRATION (its two gas ids), --lamp-user-gases (user gas 1 has a
  // molecular weight and every lamp factor, user gas 2 only the 10.6 eV one), --narrow-intervals
  // (8-bit bump and calibration intervals), --clock-month N (its clock's month at start; 13 is
  // a clock no program accepts).
  std::optional<std::uint8_t> gasMode;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> gases;
  bool lampUserGases = false;
  bool narrowIntervals = false;
  std::optional<std::uint8_t> clockMonth;
  bool moduleBootloaders = false;
  std::vector<std::uint32_t> modulesInBootloader;
  // --module-relay-wait MS: a multi-gas detector's relay, switched off from a sensor module,
  // needs MS ms to let go: a module selected before then is not switched through, and the
  // detector answers in its place until MS ms after that relay off.
  std::uint32_t moduleRelayWaitMs = 0;
  // --mcu-id ID (0x or decimal): what the instrument's boot loader reports as its device
  // information; --module-mcu-id ID, repeatable: the same for each sensor module in order.
  // --sub-devices N: sensor modules behind a photo-ionisation detector's relay (each with its
  // boot loader and flash), or sensor units a fixed detector's controller reports (1 to 4).
  std::optional<std::uint32_t> mcuId;
  std::vector<std::uint32_t> moduleMcuIds;
  std::optional<std::uint32_t> subDevices;
  // --location TEXT: a station's location name (at most 32 characters), which its tree label shows.
  std::optional<std::string> location;
  bool help = false;
  std::vector<std::string> given;  // the options on the command line, in order, for OptionOutOfScope
};

// Parses argv; on failure returns nothing and sets error to a one-line reason.
std::optional<SimOptions> ParseSimOptions(int argc, char** argv, std::string& error);

std::string SimUsage();
