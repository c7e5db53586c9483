#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/datalog_session_group.h"
#include "model/product/command_data_set.h"
#include "model/product/command_handlers.h"
#include "model/product/command_rules.h"
#include "model/product/command_step.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/product_result.h"
#include "protocol/owed_replies.h"
#include "protocol/packer.h"
#include "protocol/packet.h"
#include "protocol/parser.h"

class CommonCom;
struct DeviceEntry;
class LinkOperation;
class Sleeper;

// The instrument model: identity, link and the command machinery that every model class
// builds on. A plain Product serves as the probe that identifies an instrument during a
// search. One thread drives an object at a time; nothing here locks.
class Product {
 public:
  using Clock7 = std::array<std::uint8_t, 7>;  // year (big-endian), month, day, h, min, s
  using ReceivedRecord = std::array<std::uint8_t, 36>;

  static constexpr std::size_t kProductModelSize = 64;
  static constexpr std::size_t kProductNameSize = 64;
  static constexpr std::size_t kSerialNumberSize = 32;
  static constexpr std::size_t kVersionNumberSize = 16;
  static constexpr std::size_t kFirmwareDateSize = 32;
  static constexpr std::size_t kFirmwareTimeSize = 16;
  static constexpr std::size_t kLocationNameSize = 32;
  static constexpr std::size_t kBootloaderVersionSize = 16;
  // Largest wait an instrument may ask for before its flash replies, unless configured.
  static constexpr std::chrono::milliseconds kDefaultFlashWaitLimit{10000};

  struct TextRule;

  Product();
  virtual ~Product();
  Product(const Product&) = delete;
  Product& operator=(const Product&) = delete;

  // The command table, shared with every model class.
  static constexpr const std::array<CommandDataEntry, kCommandCount>& CommandDataSet =
      kCommandDataSet;
  static constexpr std::size_t GetCommandCount() { return kCommandCount; }

  // ---- virtual operations, in their fixed order ----
  virtual bool IsSameRtc(const Clock7& clock) const;                                  // 0
  virtual void SetRtcValue(const Clock7& clock);                                      // 1
  virtual void SetUsePcTime(bool usePcTime);                                          // 2
  virtual bool Identify();                                                            // 3
  virtual bool TestConnect(std::uint8_t tries);                                       // 4
  virtual bool CheckConnection();                                                     // 5
  virtual bool ReadLocationName();                                                    // 6
  virtual bool ReadProductInfo();                                                     // 7
  virtual bool WriteProductIdentity();                                                // 8
  virtual std::uint8_t SetRelayOff();                                                 // 9
  virtual bool RunApp();                                                              // 10
  virtual bool RunAtStartAddress();                                                   // 11
  virtual void SetDeviceIndex(std::uint16_t index);                                   // 12
  virtual std::uint16_t GetDeviceIndex() const;                                       // 13
  virtual bool PairListContains(std::vector<CommandStep> list, std::uint32_t uid) const;  // 14
  virtual void PairListAdd(std::vector<CommandStep>& list, CommandStep item) const;   // 15
  virtual void PairListRemove(std::vector<CommandStep>& list, std::uint32_t uid,
                              const char* name) const;                                // 16
  virtual std::uint8_t ExecuteCommand(std::uint32_t uid, int index);                  // 17
  virtual std::uint8_t DispatchResponse(std::uint32_t uid, const std::uint8_t* payload,
                                        std::uint16_t length, int index);             // 18
  virtual std::uint8_t ExecuteCommandList(std::span<const CommandStep> list);         // 19
  virtual std::uint8_t ExecuteCommandById(std::uint32_t uid);                         // 20
  virtual std::uint8_t ExecuteCommandListAll(std::span<const CommandStep> list);      // 21
  virtual std::uint8_t SendAccessCode(int index);                                     // 22
  virtual std::uint8_t TransactCompressed(int index, const std::uint8_t* data,
                                          std::uint16_t length);                      // 23
  virtual std::uint8_t Transact(int index, const std::uint8_t* data,
                                std::uint16_t length);                                // 24
  virtual std::uint8_t TransactMultiPacket(int index, const std::uint8_t* data,
                                           std::uint16_t length);                     // 25
  virtual std::uint8_t TransactStream(int index, const std::uint8_t* data,
                                      std::uint16_t length);                          // 26
  virtual std::uint8_t SendEmptyRequest(int index);                                   // 27
  virtual std::uint8_t SendEncryptType(int index);                                    // 28
  virtual std::uint8_t SendProductId(int index);                                      // 29
  virtual std::uint8_t SendRunMode(int index);                                        // 30
  virtual std::uint8_t SendRtc(int index);                                            // 31
  virtual std::uint8_t SendProductModel(int index);                                   // 32
  virtual std::uint8_t SendStartAddress(int index);                                   // 33
  virtual void SetGasResponseLength(std::uint8_t length);                             // 34
  virtual std::uint8_t GetGasResponseLength() const;                                  // 35
  // Response actions (36 to 56): 0 accepts the reply, anything else rejects it.
  virtual std::uint8_t ParseBusyStatus(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseEncryptType(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseInstrumentId(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetResult(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseRunMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetRunMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseProductModel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetResult2(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseProductName(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseProductSn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseRtc(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetRtc(const std::uint8_t* payload, std::uint16_t length);
  // The result byte after a one-byte sub command: the reply of relay off, the diagnostic
  // lock and unlock, the diagnostic UI state and other sets with a sub command.
  virtual std::uint8_t ParseSubCommandSetResult(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseVersionNumber(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseFirmwareDate(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseFirmwareTime(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLocationName(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseUnlockBootloader(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBootloaderVersion(const std::uint8_t* payload,
                                              std::uint16_t length);
  virtual std::uint8_t ParseRunApp(const std::uint8_t* payload, std::uint16_t length);
  virtual void Cleanup();                                                             // 57
  virtual void ResetState();                                                          // 58
  virtual void FreeRecordList();                                                      // 59
  virtual void CopyFrom(const Product& other);                                        // 60
  virtual void RegisterCommands();                                                    // 61
  // A write list: every step runs; the last failure, or 5 at a uid the table lacks.
  virtual std::uint8_t ExecuteCommandSteps(std::vector<CommandStep> steps);

  // The rules the command runner follows for this model family.
  const CommandRules& GetCommandRules() const { return commandRules_; }
  // The failure that lost the instrument in the current or last LinkOperation, 0 when it was
  // not lost: 9 not sent, 15 link not opened, or 10 / 11 (no reply, damaged reply) once the
  // link itself failed or the instrument had sent nothing for LinkOperation::kSilenceLimit.
  std::uint8_t GetLinkFault() const { return linkFault_; }
  // Within an operation a command whose reply was missed or came damaged is asked this many
  // times in all, unless its family has tries of its own (byIdRetries); the instrument counts
  // as lost once it has sent nothing for LinkOperation::kSilenceLimit, whatever tries are left.
  static constexpr int kMissedReplyAsks = 4;
  // How long the instrument has kept the program waiting: since the first request it left
  // unanswered or since its last byte, whichever is later; 0 while no request of the program's
  // is unanswered (see LinkSilence).
  std::chrono::milliseconds SilentFor() const;
  // The duration, in an operation cut to what is left of the silence limit: a pause of the
  // operation ends with it, and the next request is then not sent.
  std::chrono::milliseconds WithinSilenceLimit(std::chrono::milliseconds duration) const;
  // How long the instrument had been silent, from its last byte, when the last operation ended
  // lost (see GetLinkFault); 0 when it ended with the instrument answering. Longer than the
  // silence limit where the instrument was already silent before the program began waiting.
  std::chrono::milliseconds SilenceAtOperationEnd() const { return silenceAtEnd_; }
  // How long the program had waited on that silent instrument when the operation ended lost
  // (SilentFor then); 0 when it ended with the instrument answering.
  std::chrono::milliseconds WaitAtOperationEnd() const { return waitAtEnd_; }
  // When, on the program's steady clock, the instrument lost in the last operation sent its last
  // byte; meaningful only while SilenceAtOperationEnd() is not 0.
  std::chrono::steady_clock::time_point LastByteAtOperationEnd() const { return lastByteAtEnd_; }
  // The link itself failed: the last request could not be sent or the link not opened, the
  // port hung up or failed, the device is gone, or the link is being closed.
  bool LinkGone() const;
  // The longest wait the boot loader's flash steps may ask for.
  std::chrono::milliseconds LongestFlashWait() { return FlashWaitLimit(); }
  // The names of the steps of the last command list that failed, in list order.
  const std::vector<std::string>& GetFailedListSteps() const { return failedListSteps_; }

  // ---- connection and identification ----
  bool OpenPort();
  bool ClosePort();
  bool IsReady();
  bool Reconnect();
  bool TryBootloader();
  bool ResetInstrumentBaudRate();
  // The boot loader version text, or null when the list fails.
  const char* EnterBootloader();
  // The version number text, or null when not ready or the read fails.
  const char* ReadVersionNumber();
  // Frees this object's records and copies `other` through the family's CopyFrom.
  void Assign(const Product& other);

  int GetModelFamily() const;
  int GetModelSubType() const;
  bool IsFourGasModel() const;
  bool IsStationFamily() const;

  // ---- link ----
  void SetDeviceManager(CommonCom* manager) { deviceManager_ = manager; }
  CommonCom* GetDeviceManager() const { return deviceManager_; }
  void SetDeviceEntry(std::shared_ptr<DeviceEntry> entry) { deviceEntry_ = std::move(entry); }
  const std::shared_ptr<DeviceEntry>& GetDeviceEntry() const { return deviceEntry_; }
  // Takes the manager's entry at the device index.
  void BindDeviceEntry();
  void ClearThreadHandle();
  // Held around an open, exchange and close by callers that share the link between threads
  // (the live readings worker and the start and stop of its readings).
  std::mutex& LinkMutex() const { return linkMutex_; }
  // This product opened its link (OpenPort, or SetLinkOpen) and the link is still open: a link
  // that another product sharing it closed, on whichever thread, reads closed here too.
  bool IsLinkOpen() const;
  void SetLinkOpen(bool open) { linkOpen_ = open ? 1 : 0; }
  std::uint32_t GetBaudRate() const;
  void SetBaudRate(std::uint32_t baudRate);
  std::uint8_t GetPortNumber() const;
  // Whether the link is an RS-232 serial port.
  bool IsSerialLink() const;

  // Waits and the clock; the system's unless a test gives its own. Every wait ends early when
  // the link's exit event is set.
  void SetSleeper(Sleeper* sleeper) { sleeper_ = sleeper; }
  Sleeper& GetSleeper() const { return *sleeper_; }
  // The codes the instruments recognise; loaded from the user's settings unless given.
  void SetInstrumentCodes(const InstrumentCodes& codes) { codes_ = codes; }
  // False, with a log line naming the setting and what is not done, when no access code is set.
  bool HasAccessCode(std::string_view notDone);
  void SetFlashWaitLimit(std::chrono::milliseconds limit) { flashWaitLimit_ = limit; }
  // Given by whoever can stop the running operation, on the thread that runs it: `release` lets
  // the steps that put the instrument back (see PutBack) through a Stop, over a link the Stop
  // interrupted; `resume` gives the Stop its hold on the link again after them. Empty calls
  // leave those steps to the link as it is.
  void SetPutBackGate(std::function<void()> release, std::function<void()> resume) {
    putBackRelease_ = std::move(release);
    putBackResume_ = std::move(resume);
  }

  // ---- plain accessors ----
  std::uint32_t GetInstrumentId() const { return instrumentId_; }
  void SetInstrumentId(std::uint32_t id) { instrumentId_ = id; }
  int GetTransferIndex() const { return transferIndex_; }
  void SetTransferIndex(int index) { transferIndex_ = index; }
  const char* GetProductModel() const { return productModel_.data(); }
  const char* GetProductName() const { return productName_.data(); }
  const char* GetProductSn() const { return serialNumber_.data(); }
  const char* GetVersionNumber() const { return versionNumber_.data(); }
  const char* GetFirmwareDate() const { return firmwareDate_.data(); }
  const char* GetFirmwareTime() const { return firmwareTime_.data(); }
  const char* GetLocationName() const { return locationName_.data(); }
  const char* GetBootloaderVersion() const { return bootloaderVersion_.data(); }
  const Clock7& GetRtcValue() const { return clock_; }
  std::uint8_t GetRunMode() const { return runMode_; }
  void SetRunMode(std::uint8_t mode) { runMode_ = mode; }
  std::uint8_t GetRunModeResult() const { return setRunModeResult_; }
  std::uint32_t GetStartAddress() const { return startAddress_; }
  void SetStartAddress(std::uint32_t address) { startAddress_ = address; }
  bool GetUsePcTime() const { return usePcTime_ != 0; }
  std::uint8_t GetEncryptType() const { return encryptType_; }
  void SetEncryptTypeByte(std::uint8_t type) { encryptTypeToSend_ = type; }
  void SetFlashWaitMs(int ms) { flashWaitMs_ = ms; }
  // Sets the compressed-transfer flag: every transaction then goes through the encryption
  // command.
  void SetCommandResult(std::uint8_t compressed) { compressedTransfer_ = compressed; }
  std::uint8_t GetCommandResult() const { return compressedTransfer_; }
  void SetProductModel(const std::string& model);
  int GetCommandRetries() const { return commandRetries_; }
  std::uint8_t GetWirelessLeadByte() const { return wirelessLeadByte_; }
  const std::vector<ReceivedRecord>& GetReceivedRecords() const { return receivedRecords_; }
  void AppendReceivedRecord(const ReceivedRecord& record) { receivedRecords_.push_back(record); }
  bool IsInfoRead() const { return infoRead_ != 0; }
  void SetInfoRead(bool read) { infoRead_ = read ? 1 : 0; }
  bool IsLogDownloaded() const { return logDownloaded_ != 0; }
  void SetLogDownloaded(bool downloaded) { logDownloaded_ = downloaded ? 1 : 0; }
  const CommandHandlerMap& GetHandlerMap() const { return handlerMap_; }
  // The datalog sessions of the last download, newest first, as the datalog page shows them.
  std::vector<DatalogSessionGroup>& GetDatalogSessions() { return datalogSessions_; }

 protected:
  // The base class's command lists, also run by the model classes.
  static const CommandStep kIsReadyList[];
  static const CommandStep kIdentifyList[];

  CommandHandlerMap& HandlerMap() { return handlerMap_; }
  CommandRules& Rules() { return commandRules_; }
  // ---- the command runner's hooks; each family's own steps around the shared runner ----
  enum class ListStepAction { kRun, kSkip };
  // Before a list step runs: the wait-for-update step waits out the restart where the rules
  // say so and is skipped.
  virtual ListStepAction PrepareListStep(std::uint32_t uid);
  // After a command's send action succeeded: a follow-up it needs (0 when none).
  virtual std::uint8_t FinishCommand(std::uint32_t uid, int index);
  // ListStop::kSkipMissing: a step gave 5 / the list ran through.
  virtual void NoteMissingCommand(std::uint32_t uid);
  virtual void NoteListDone();
  // stepsRecordWritten: a write step succeeded.
  virtual void NoteWrittenStep(std::uint32_t uid);
  // NotSupported::kOptionalElseError: "not supported" is no error for this command.
  virtual bool IsOptionalCommand(std::uint32_t uid) const;
  // The uid's row, or -1 with the list's "can't be found" line naming the table.
  static int FindRowOrLog(std::uint32_t uid, const char* tableName = "Product::CommandDataSet[]");
  // The serial number field, for model classes whose replies fill it by their own rule.
  char* MutableProductSn() { return serialNumber_.data(); }
  // The product name field, for model classes that put back a name read before.
  char* MutableProductName() { return productName_.data(); }
  // The version text field, for model classes that put the instrument's own text back after
  // reading a sub device's.
  char* MutableVersionNumber() { return versionNumber_.data(); }
  void RegisterHandler(std::uint32_t uid, CommandHandlers::SendAction send,
                       CommandHandlers::ResponseAction response);

  // Runs an exchange whose silences are expected, such as waking a sleeping instrument: they
  // count against the running LinkOperation only as one "no reply" when the exchange fails.
  template <typename Exchange>
  bool ProbeLink(Exchange&& exchange) {
    ++probeDepth_;
    const bool answered = exchange();
    --probeDepth_;
    if (!answered) NoteProbeUnanswered();
    return answered;
  }
  // Steps that put the instrument back as it was before the operation changed it (its running
  // mode, a setting changed only to learn whether it can be): tried even after the link failed
  // in the operation, since an instrument that only missed a reply must not stay changed, and
  // not cut by Stop, whose hold on the link comes back right after them.
  // Their waits end with the silence limit all the same: once the instrument has been silent
  // for it, they are sent without waiting for their replies.
  template <typename Exchange>
  bool PutBack(Exchange&& exchange) {
    if (putBackRelease_) putBackRelease_();
    ++putBackDepth_;
    const bool done = ProbeLink(std::forward<Exchange>(exchange));
    --putBackDepth_;
    if (putBackResume_) putBackResume_();
    return done;
  }
  // The send action, asked again after a missed or damaged reply (see kMissedReplyAsks); the
  // one way every request of a command, a family's own follow-up requests too, is sent.
  std::uint8_t SendAsking(CommandHandlers::SendAction send, std::uint32_t uid, int index);
  // The link failed in the running LinkOperation: a family's own repeats of a command stop.
  bool LinkLost() const { return LinkFailedInOperation(); }
  // Sleeps on the injected sleeper; the link's exit event ends it early (false then).
  bool Sleep(std::chrono::milliseconds duration);
  // Code, sub-command and data into the request buffer; the payload length, or nothing when
  // it does not fit the capacity.
  std::optional<std::uint16_t> BuildRequest(int index, const std::uint8_t* data,
                                            std::uint16_t length, std::uint8_t* buffer,
                                            std::size_t capacity) const;
  // What the row's reply carries of its request (see OwedReplies).
  static OwedReplies::Head OwnReplyHead(int index);
  // Reads and parses the reply to the row's request, passing over the late replies of earlier
  // requests that the link still owes: the parse result, or nothing when no reply came in time.
  std::optional<int> ReadOwnReply(DeviceEntry& entry, int index, const OwedReplies::Head& own);
  // Writes the packed request, trying again after a pause when the write falls short.
  bool WritePacket(DeviceEntry& entry);
  // What a transaction whose reply never came gives: done for a relay-off (a station whose
  // relay is off may stay silent), else a time-out.
  std::uint8_t NoReplyResult(std::uint32_t uid, const DeviceEntry& entry) const;
  // Frames and writes a request once (no retries); the transaction result (0, 8 or 9).
  std::uint8_t SendOnce(int index, const std::uint8_t* data, std::uint16_t length);
  // Every request passes here, with the manager and entry set, before it changes anything of the
  // link: the link is claimed for this thread, the silence limit checked and the input from
  // before dropped. kProductOk to go on; a link that another thread holds fails the request as
  // unsent (kProductSendFailed) and is left untouched.
  std::uint8_t BeginRequest(std::uint32_t uid);

  // Outcome of checking a reply payload against its request.
  enum class ReplyVerdict { kMatches, kNotSupported, kWrongCode, kFailedCheck };
  struct ReplyCheck {
    ReplyVerdict verdict;
    std::uint8_t result;  // the failed check's result code (12, 13, 14)
  };
  ReplyCheck CheckReply(int index, const std::uint8_t* payload, std::uint16_t length,
                        bool warnings) const;
  // The row's expected reply length, with the model-family rule of the measurement gas.
  std::uint16_t ExpectedReplyLength(int index) const;
  // Waits the run commands need after their reply while the instrument restarts.
  void WaitAfterRunCommand(int index);
  // Waits before reading the replies of boot-loader flash commands.
  void WaitBeforeFlashReply(int index);
  // How long the first byte of the row's reply may take: its wait, else the link's own (0);
  // in an operation never past the instrument's silence limit.
  std::chrono::milliseconds ReplyTimeout(int index) const;
  // One reply packet from the link into the entry's receive buffer (see CommonCom::Read); the
  // received length. Bytes that came end the instrument's silence.
  int ReadReply(DeviceEntry& entry, std::chrono::milliseconds replyTimeout = std::chrono::milliseconds(0)) {
    return ReadReply(entry, replyTimeout, replyTimeout);
  }
  int ReadReply(DeviceEntry& entry, std::chrono::milliseconds replyTimeout, std::chrono::milliseconds packetPause);
  // For transactions of their own: a request is about to go out on the link, which begins the
  // wait on the instrument unless one is under way (see LinkSilence); a reply came whole now.
  void NoteRequest();
  void NoteReplyCame();
  // The entry's received bytes came from the link: a whole packet ends the wait on the
  // instrument, part of one holds it for the rest.
  void NoteReceivedBytes(const DeviceEntry& entry);
  // Whether the waits of the running command end with the silence limit: in an operation,
  // outside its probes (whose silences are expected) unless they put the instrument back.
  bool SilenceBoundsWaits() const;
  // What is left of the silence limit; 0 or less once the instrument has been silent for it.
  std::chrono::milliseconds SilenceLeft() const;
  // Checked before a request goes out, which begins the wait on the instrument unless one is
  // under way: in an operation an instrument silent for the limit is lost, and the request is
  // not sent (unless it puts the instrument back).
  bool SilenceLimitPassed(std::uint32_t uid);
  // The longest flash wait an instrument may ask for (setting, else the default).
  std::chrono::milliseconds FlashWaitLimit();
  // Walks every packet in the bytes (multi-packet and stream replies); the count of bytes
  // taken, which stops before a packet that has not fully arrived.
  std::size_t DispatchPackets(int index, const std::uint8_t* bytes, std::size_t count);
  // Copies a text reply into a fixed field by its rule (start, longest payload, log texts).
  std::uint8_t ParseText(const TextRule& rule, const std::uint8_t* payload,
                         std::uint16_t length, char* field, std::size_t fieldSize);

 private:
  friend class LinkOperation;

  bool EnsureLinkOpen();
  // A transport failure of the command just run: the list it belongs to ends, and so does the
  // operation around it.
  void NoteLinkFault(std::uint8_t result);
  // A LinkOperation is running and the link already failed in it: nothing more is sent.
  bool LinkFailedInOperation() const {
    return operationDepth_ > 0 && probeDepth_ == 0 && linkFault_ != 0;
  }
  // Whether a transport failure of the command just run loses the instrument (see GetLinkFault).
  bool LosesInstrument(std::uint8_t result) const;
  // The link was opened: outside an operation the requests left unanswered before are given up.
  void NoteLinkOpened();
  // A probe ran out of its own tries unanswered: in an operation the instrument is lost.
  void NoteProbeUnanswered();
  // Every try of the command just run went unanswered in an operation: the instrument is asked
  // whether it still answers, until it does (the command is then a failed step of its list) or
  // it is lost (the link failed, or it has sent nothing for LinkOperation::kSilenceLimit).
  void CheckInstrumentAnswers();
  // Whether the failure of the command just run ends its list: in an operation only the
  // instrument lost; outside one, any failure of the link.
  bool LinkEndsList() const;
  bool OpenLinkForList();
  std::uint8_t NotSupportedResult(std::uint32_t uid, int index);
  void WaitForRestart();
  // The uid as the "not in the table" lines name it.
  std::string UidInLog(std::uint32_t uid) const;
  const InstrumentCodes& Codes();

  // Members, in their fixed order.
  std::uint8_t linkOpen_ = 0;
  mutable std::mutex linkMutex_;
  std::uint16_t deviceIndex_ = 0;
  CommonCom* deviceManager_ = nullptr;
  std::shared_ptr<DeviceEntry> deviceEntry_;
  Packer packer_;
  Parser parser_;
  std::uint8_t encryptType_ = 0;
  std::uint32_t instrumentId_ = 0;
  int transferIndex_ = -1;
  std::array<char, kProductModelSize> productModel_{};
  std::array<char, kProductNameSize> productName_{};
  std::array<char, kSerialNumberSize> serialNumber_{};
  Clock7 clock_{};
  Clock7 clockToSend_{};
  std::array<char, kVersionNumberSize> versionNumber_{};
  std::array<char, kFirmwareDateSize> firmwareDate_{};
  std::array<char, kFirmwareTimeSize> firmwareTime_{};
  std::array<char, kLocationNameSize> locationName_{};
  std::array<char, kBootloaderVersionSize> bootloaderVersion_{};
  std::uint8_t gasResponseLength_ = 0;
  std::uint8_t runMode_ = 0;
  std::uint8_t setRunModeResult_ = 0;
  int flashWaitMs_ = 0;
  std::uint32_t startAddress_ = 0;
  std::uint8_t compressedTransfer_ = 0;
  CommandHandlerMap handlerMap_;
  CommandRules commandRules_;
  std::uint8_t usePcTime_ = 0;
  std::uint8_t encryptTypeToSend_ = 1;
  std::vector<ReceivedRecord> receivedRecords_;
  int commandRetries_ = 5;
  std::uint8_t wirelessLeadByte_ = 2;
  std::uint8_t infoRead_ = 0;
  std::uint8_t logDownloaded_ = 0;
  std::vector<DatalogSessionGroup> datalogSessions_;

  // Set-up of this program's port rather than of the instrument.
  Sleeper* sleeper_;
  std::optional<InstrumentCodes> codes_;
  std::optional<std::chrono::milliseconds> flashWaitLimit_;
  std::function<void()> putBackRelease_;
  std::function<void()> putBackResume_;
  // The link failures of the running LinkOperation (see GetLinkFault), the nesting depths of
  // the operations and of the probes in them, and the failure of the last command run (0 when
  // it was not the link's).
  std::uint8_t linkFault_ = 0;
  int operationDepth_ = 0;
  int probeDepth_ = 0;
  int putBackDepth_ = 0;
  std::uint8_t commandLinkFault_ = 0;
  // Whether the running command is one try of its family's own (byIdRetries), which then asks a
  // missed reply only once.
  std::chrono::milliseconds silenceAtEnd_{0};
  std::chrono::milliseconds waitAtEnd_{0};
  std::chrono::steady_clock::time_point lastByteAtEnd_{};
  bool familyTries_ = false;
  std::vector<std::string> failedListSteps_;
  // A request in its fixed buffer: a transaction allocates nothing.
  std::array<std::uint8_t, Packet::kMaxPayload> request_{};
};
