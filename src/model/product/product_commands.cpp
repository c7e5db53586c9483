// Command execution: the handler map, the command lists, opening the link and the plain
// one-request, one-reply transaction.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "model/product/link_operation.h"
#include "model/product/product.h"
#include "platform/sleeper.h"
#include "protocol/packet.h"
#include "utils/tool/common_com.h"

namespace {

constexpr int kWriteTries = 3;
// A query whose reply came damaged is asked this many times in all; a set only once, as the
// instrument may have carried it out.
constexpr int kQueryAsks = 2;
constexpr auto kWriteRetryPause = std::chrono::milliseconds(50);
constexpr auto kWaitDeviceUpdatePause = std::chrono::milliseconds(4000);
constexpr auto kBootloaderDataPause = std::chrono::milliseconds(1000);
constexpr auto kShortRunPause = std::chrono::milliseconds(1000);

constexpr std::uint32_t kUidRelayOff = 0x10FFF502;
// Asked when a command went unanswered, to learn whether the instrument still answers at all.
constexpr std::uint32_t kUidPresenceQuery = 0x10000000;  // query busy status
constexpr auto kPresencePause = std::chrono::milliseconds(100);
constexpr std::uint32_t kUidMeasurementGas = 0x10011100;
constexpr std::uint32_t kUidBootGetData = 0x10FFFB05;
constexpr std::uint32_t kUidBootEraseData = 0x10FFFB06;
constexpr std::uint32_t kUidBootWriteData = 0x10FFFB07;
constexpr std::uint32_t kUidRunBootloader = 0x10FFFB01;
constexpr std::uint32_t kUidRunApp = 0x10FFFB08;
constexpr std::uint32_t kUidRunAtStartAddress = 0x10FFFB0A;
// The photo-ionisation family replies to the measurement gas with a length of its own, and
// one multi-gas family restarts faster after the run commands.
constexpr int kFamilyWithGasResponseLength = 10;
constexpr int kFamilyWithShortRunWait = 11;

// Results of a transaction that say the link failed rather than the instrument: not sent, no
// reply, a reply still damaged after it was asked again, a link that did not open.
bool IsLinkFailure(std::uint8_t result) {
  return result == kProductSendFailed || result == kProductRespTimeout ||
         result == kProductParseFailed || result == kProductNoAccess;
}

// A reply that did not come in time, or came damaged: the instrument may answer when asked again.
bool IsMissedReply(std::uint8_t result) {
  return result == kProductRespTimeout || result == kProductParseFailed;
}

// Whether the instrument sent anything to the request: every result but those of a request
// that never went out or whose reply never came.
bool IsAnswer(std::uint8_t result) {
  return result != kProductRespTimeout && result != kProductSendFailed &&
         result != kProductNoAccess && result != kProductPackFailed;
}

// Parse results of a reply damaged on the line: cut short, noise only, or a bad checksum.
bool IsDamagedReply(int parsed) {
  return parsed == Parser::kPacketTooShort || parsed == Parser::kHeaderWrong ||
         parsed == Parser::kIncomplete || parsed == Parser::kDamaged;
}

}  // namespace

// ---- the command runner: one for every family, steered by its CommandRules ----

std::string Product::UidInLog(std::uint32_t uid) const {
  return commandRules_.uidInHex ? CommandUidText(uid) : std::to_string(uid);
}

int Product::FindRowOrLog(std::uint32_t uid, const char* tableName) {
  const int index = FindCommandIndex(uid);
  if (index < 0) LOG(INFO) << "uid of command list " << uid << " can't be found in " << tableName;
  return index;
}

void Product::NoteLinkFault(std::uint8_t result) {
  if (!IsLinkFailure(result)) return;
  commandLinkFault_ = result;
  if (operationDepth_ > 0 && probeDepth_ == 0 && linkFault_ == 0 && LosesInstrument(result)) {
    LOG(WARNING) << "the instrument is lost: " << ProductResultText(result) << ", silent for "
                 << SilentFor().count() << " ms" << (LinkGone() ? ", the link failed" : "");
    linkFault_ = result;
  }
}

bool Product::LosesInstrument(std::uint8_t result) const {
  if (!IsMissedReply(result)) return true;
  return LinkGone() || SilentFor() >= LinkOperation::kSilenceLimit;
}

bool Product::LinkGone() const {
  return commandLinkFault_ == kProductSendFailed || commandLinkFault_ == kProductNoAccess ||
         (deviceEntry_ && CommonCom::IsLinkGone(*deviceEntry_));
}

// The link's record, shared with the other products on it (a station, the detector docked in
// it), holds the silence.
std::chrono::milliseconds Product::SilentFor() const {
  if (!deviceEntry_) return std::chrono::milliseconds(0);
  return deviceEntry_->silence.SilentFor(sleeper_, sleeper_->Now());
}

void Product::NoteRequest() {
  if (deviceEntry_) deviceEntry_->silence.NoteRequest(sleeper_, sleeper_->Now());
}

void Product::NoteReplyCame() {
  if (deviceEntry_) deviceEntry_->silence.NoteBytes(sleeper_, sleeper_->Now(), true);
}

void Product::NoteReceivedBytes(const DeviceEntry& entry) {
  if (!deviceEntry_) return;
  // A read may wait on after its last byte (a packet paused half way): the silence counts from
  // when that byte came, where the transport tells it on this clock.
  const bool sameClock = entry.lastArrival && entry.lastArrival->clock == sleeper_;
  const auto at = sameClock ? entry.lastArrival->at : sleeper_->Now();
  const std::uint16_t expected = Parser::ExpectedPacketLength(entry.receiveBuffer.data(), entry.receivedLength);
  const bool whole = expected != 0xFFFF && entry.receivedLength >= expected;
  deviceEntry_->silence.NoteBytes(sleeper_, at, whole);
}

void Product::NoteLinkOpened() {
  // Within an operation a link opened again keeps the wait: only the instrument's bytes end it,
  // so that a silent instrument ends the operation however often its link reopens.
  if (operationDepth_ == 0 && deviceEntry_) deviceEntry_->silence.GiveUpRequests();
}

int Product::ReadReply(DeviceEntry& entry, std::chrono::milliseconds replyTimeout,
                       std::chrono::milliseconds packetPause) {
  const int received = deviceManager_->Read(entry, replyTimeout, packetPause);
  if (received > 0) NoteReceivedBytes(entry);
  return received;
}

void Product::NoteProbeUnanswered() {
  NoteLinkFault(kProductRespTimeout);
  if (operationDepth_ > 0 && probeDepth_ == 0 && linkFault_ == 0) {
    LOG(WARNING) << "the instrument is lost: no try of the probe was answered";
    linkFault_ = kProductRespTimeout;
  }
}

void Product::CheckInstrumentAnswers() {
  if (operationDepth_ == 0 || probeDepth_ > 0 || linkFault_ != 0 ||
      commandLinkFault_ != kProductRespTimeout) {
    return;
  }
  const int index = FindCommandIndex(kUidPresenceQuery);
  if (index < 0) return;
  const std::uint8_t unanswered = commandLinkFault_;
  for (;;) {
    const std::uint8_t result = Transact(index, nullptr, 0);
    if (IsAnswer(result)) {
      LOG(INFO) << "the instrument still answers: the unanswered command is a failed step";
      break;
    }
    NoteLinkFault(result);
    if (LinkFailedInOperation() || result != kProductRespTimeout) break;
    // A paused wait, so that a link whose reads end at once is not asked in a tight loop;
    // the silence limit ends the asking.
    if (!Sleep(kPresencePause)) {
      NoteLinkFault(kProductSendFailed);  // the link is being closed
      break;
    }
  }
  // The step's own failure, not the presence query's, is the command's.
  commandLinkFault_ = unanswered;
}

bool Product::LinkEndsList() const {
  if (operationDepth_ > 0 && probeDepth_ == 0) return linkFault_ != 0;
  return commandLinkFault_ != 0;
}

std::uint8_t Product::SendAsking(CommandHandlers::SendAction send, std::uint32_t uid, int index) {
  const int asks = familyTries_ ? 1 : kMissedReplyAsks;
  for (int ask = 1;; ++ask) {
    commandLinkFault_ = 0;
    const std::uint8_t result = (this->*send)(index);
    if (!IsMissedReply(result)) return result;
    // Outside an operation (a search, a probe) silence is expected and costs no second try.
    NoteLinkFault(result);
    if (ask >= asks || operationDepth_ == 0 || probeDepth_ > 0 || LinkFailedInOperation()) {
      if (ask >= asks && !familyTries_) CheckInstrumentAnswers();
      return result;
    }
    LOG(WARNING) << "command " << CommandUidText(uid) << ": " << ProductResultText(result)
                 << ", asked again (" << ask + 1 << " of " << asks << ")";
  }
}

std::uint8_t Product::ExecuteCommand(std::uint32_t uid, int index) {
  commandLinkFault_ = 0;
  if (LinkFailedInOperation()) {
    LOG(INFO) << "command " << CommandUidText(uid) << " not sent: the link failed before it";
    commandLinkFault_ = kProductSendFailed;
    return kProductSendOrRespFailed;
  }
  if (commandRules_.emptyMapResult != kProductOk && handlerMap_.empty()) {
    LOG(INFO) << "uid of command list " << uid << " the table is empty";
    return commandRules_.emptyMapResult;
  }
  const auto found = handlerMap_.find(uid);
  if (found == handlerMap_.end()) {
    LOG(INFO) << "uid of command list " << UidInLog(uid) << " not be assigned in the table";
    return kProductCommandUndefined;
  }
  if (!found->second.send) {
    LOG(INFO) << "uid of command list " << UidInLog(uid) << " send action is empty";
    return kProductSendActionEmpty;
  }
  std::uint8_t result = SendAsking(found->second.send, uid, index);
  if (result == kProductOk) result = FinishCommand(uid, index);
  if (result == kProductOk) return kProductOk;
  NoteLinkFault(result);
  if (result == kProductNotSupported) return NotSupportedResult(uid, index);
  return kProductSendOrRespFailed;
}

std::uint8_t Product::NotSupportedResult(std::uint32_t uid, int index) {
  const bool rowError = CommandRow(index).notSupportedIsError != 0;
  switch (commandRules_.notSupported) {
    case CommandRules::NotSupported::kRowDecides:
      return rowError ? kProductBrokenByUnsupported : kProductOk;
    case CommandRules::NotSupported::kRowDecidesElseMissing:
      return rowError ? kProductBrokenByUnsupported : kProductCommandUndefined;
    case CommandRules::NotSupported::kOptionalElseError:
      if (!rowError || IsOptionalCommand(uid)) return kProductCommandUndefined;
      LOG(INFO) << "uid of command list " << CommandUidText(uid)
                << " not be assigned in the unnecessaryTable";
      return kProductBrokenByUnsupported;
    case CommandRules::NotSupported::kMissing:
      return kProductCommandUndefined;
  }
  return kProductSendOrRespFailed;
}

std::uint8_t Product::DispatchResponse(std::uint32_t uid, const std::uint8_t* payload,
                                       std::uint16_t length, int index) {
  const auto found = handlerMap_.find(uid);
  if (found == handlerMap_.end()) {
    LOG(INFO) << "uid of command list " << UidInLog(uid) << " not be assigned in the table";
    return kProductCommandUndefined;
  }
  if (!found->second.response) {
    LOG(INFO) << "no action for response command " << CommandRow(index).uid;
    return kProductRespActionEmpty;
  }
  return (this->*found->second.response)(payload, length) == 0 ? kProductOk : kProductRespWrong;
}

bool Product::EnsureLinkOpen() {
  if (IsLinkOpen()) return true;
  try {
    if (!deviceManager_ || !deviceEntry_ || !deviceManager_->OpenDevice(*deviceEntry_)) {
      return false;
    }
  } catch (...) {
    LOG(WARNING) << "Error when open port";
    return false;
  }
  linkOpen_ = 1;
  NoteLinkOpened();
  return true;
}

bool Product::OpenLinkForList() {
  switch (commandRules_.listLink) {
    case CommandRules::ListLink::kNone:
      return true;
    case CommandRules::ListLink::kOpenQuietly:
      return EnsureLinkOpen();
    case CommandRules::ListLink::kOpenPort:
      return IsLinkOpen() || OpenPort();
  }
  return false;
}

void Product::WaitForRestart() {
  // The instrument restarts into new firmware and comes back as a new link.
  Sleep(kWaitDeviceUpdatePause);
  if (deviceManager_ && deviceEntry_) {
    deviceManager_->CloseDevice(*deviceEntry_);
    deviceManager_->OpenDevice(*deviceEntry_);
  }
  LOG(INFO) << "product command 0x10FFFBFF, sleep 4000 ms";
}

Product::ListStepAction Product::PrepareListStep(std::uint32_t uid) {
  if (commandRules_.listWaitsForRestart && uid == kUidWaitDeviceUpdate) {
    WaitForRestart();
    return ListStepAction::kSkip;
  }
  return ListStepAction::kRun;
}

std::uint8_t Product::FinishCommand(std::uint32_t, int) { return kProductOk; }
void Product::NoteMissingCommand(std::uint32_t) {}
void Product::NoteListDone() {}
void Product::NoteWrittenStep(std::uint32_t) {}
bool Product::IsOptionalCommand(std::uint32_t) const { return false; }

std::uint8_t Product::ExecuteCommandList(std::span<const CommandStep> list) {
  const CommandRules& rules = commandRules_;
  failedListSteps_.clear();
  if (!OpenLinkForList()) {
    NoteLinkFault(kProductNoAccess);
    return kProductNoAccess;
  }
  std::uint8_t last = kProductOk;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t uid = list[i].uid;
    const int index = FindRowOrLog(uid, rules.listTableName);
    if (index < 0) return rules.listMissingRowResult;
    if (PrepareListStep(uid) == ListStepAction::kSkip) continue;
    const std::uint8_t result = rules.listRunsById ? ExecuteCommandById(uid)
                                                   : ExecuteCommand(uid, index);
    if (result == kProductOk) continue;
    failedListSteps_.emplace_back(list[i].name);
    if (LinkEndsList()) {
      // Whatever the family does with a failed step, nothing after it can be trusted.
      LOG(WARNING) << "command list ended at " << CommandUidText(uid) << " (" << i << " of "
                   << list.size() << "): " << ProductResultText(commandLinkFault_);
      return kProductSendOrRespFailed;
    }
    switch (rules.listStop) {
      case CommandRules::ListStop::kFirstFailure:
        return result;
      case CommandRules::ListStop::kFirstFailureAsListError:
        return result == kProductSendOrRespFailed ? kProductSendOrRespFailed : kProductRespWrong;
      case CommandRules::ListStop::kFirstFailureLogged:
        LOG(INFO) << "command uid = " << CommandUidText(uid) << " (" << i << " of "
                  << list.size() << ") failed with result " << int{result};
        return kProductRespWrong;
      case CommandRules::ListStop::kRunAllKeepLast:
        last = result;
        break;
      case CommandRules::ListStop::kSkipMissing:
        if (result != kProductCommandUndefined) return result;
        NoteMissingCommand(uid);
        break;
    }
  }
  if (rules.listStop == CommandRules::ListStop::kSkipMissing) NoteListDone();
  return last;
}

std::uint8_t Product::ExecuteCommandListAll(std::span<const CommandStep> list) {
  if (!EnsureLinkOpen()) {
    NoteLinkFault(kProductNoAccess);
    return kProductNoAccess;
  }
  for (const CommandStep& step : list) {
    const int index = FindRowOrLog(step.uid);
    if (index < 0) return kProductRespWrong;
    (void)ExecuteCommand(step.uid, index);
    if (LinkEndsList()) return kProductSendOrRespFailed;
  }
  return kProductOk;
}

std::uint8_t Product::ExecuteCommandById(std::uint32_t uid) {
  const CommandRules& rules = commandRules_;
  if (rules.byIdOpensLink && !EnsureLinkOpen()) {
    NoteLinkFault(kProductNoAccess);
    return kProductNoAccess;
  }
  const int index = FindRowOrLog(uid);
  if (index < 0) return kProductCommandUndefined;
  // These tries are the command's: a missed reply is not asked again inside each of them too.
  const bool outerTries = familyTries_;
  familyTries_ = rules.byIdRetries > 0;
  std::uint8_t result = ExecuteCommand(uid, index);
  if (rules.byIdPause.count() > 0) Sleep(rules.byIdPause);
  for (int retry = 0; result != kProductOk && retry < rules.byIdRetries; ++retry) {
    // Asking a lost instrument again would only wait out each try's limit.
    if (commandLinkFault_ == kProductSendFailed || LinkFailedInOperation()) break;
    result = ExecuteCommand(uid, index);
    if (rules.byIdPause.count() > 0) Sleep(rules.byIdPause);
  }
  if (result != kProductOk && familyTries_) CheckInstrumentAnswers();
  familyTries_ = outerTries;
  return result;
}

std::uint8_t Product::ExecuteCommandSteps(std::vector<CommandStep> steps) {
  const CommandRules& rules = commandRules_;
  std::uint8_t last = kProductOk;
  for (const CommandStep& step : steps) {
    const int index = FindRowOrLog(step.uid);
    if (index < 0) return kProductCommandUndefined;
    std::uint8_t result = ExecuteCommand(step.uid, index);
    if (result != kProductOk && rules.stepRetryPause.count() > 0 && commandLinkFault_ != kProductSendFailed &&
        !LinkFailedInOperation()) {
      (void)Sleep(rules.stepRetryPause);
      result = ExecuteCommand(step.uid, index);
    }
    if (LinkEndsList()) return kProductSendOrRespFailed;  // the later steps cannot go out
    if (result != kProductOk) {
      last = result;
    } else if (rules.stepsRecordWritten) {
      NoteWrittenStep(step.uid);
    }
  }
  return last;
}

bool Product::OpenPort() {
  const std::string name = deviceEntry_ ? deviceEntry_->name : std::string();
  LOG(INFO) << "Open port " << name;
  if (IsLinkOpen()) return true;
  try {
    if (deviceManager_ && deviceEntry_ && deviceManager_->OpenDevice(*deviceEntry_)) {
      linkOpen_ = 1;
      NoteLinkOpened();
      return true;
    }
  } catch (...) {
    LOG(WARNING) << "Error when open port";
    NoteLinkFault(kProductNoAccess);
    return false;
  }
  LOG(INFO) << "Open port " << name << " failed";
  NoteLinkFault(kProductNoAccess);
  return false;
}

bool Product::ClosePort() {
  const std::string name = deviceEntry_ ? deviceEntry_->name : std::string();
  LOG(INFO) << "Close port " << name;
  if (!IsLinkOpen()) {
    linkOpen_ = 0;  // closed already, maybe by another product on the link: nothing to ask
    return true;
  }
  try {
    if (deviceManager_ && deviceEntry_ && deviceManager_->CloseDevice(*deviceEntry_)) {
      linkOpen_ = 0;
      return true;
    }
  } catch (...) {
    LOG(WARNING) << "Error when close port";
    return false;
  }
  LOG(INFO) << "Close port " << name << " failed";
  return false;
}

std::optional<std::uint16_t> Product::BuildRequest(int index, const std::uint8_t* data,
                                                   std::uint16_t length, std::uint8_t* buffer,
                                                   std::size_t capacity) const {
  const CommandDataEntry& row = CommandRow(index);
  const std::size_t head = 2 + (row.hasSubCommand ? row.subCommandLength : 0);
  if (head + length > capacity) return std::nullopt;
  buffer[0] = row.code[0];
  buffer[1] = row.code[1];
  if (row.hasSubCommand) std::memcpy(buffer + 2, row.SubCommandBytes(), row.subCommandLength);
  if (length > 0) std::memcpy(buffer + head, data, length);
  return static_cast<std::uint16_t>(head + length);
}

std::uint8_t Product::SendOnce(int index, const std::uint8_t* data, std::uint16_t length) {
  const std::uint32_t uid = CommandRow(index).uid;
  const auto payloadLength = BuildRequest(index, data, length, request_.data(), request_.size());
  const int packed = payloadLength ? packer_.Pack(request_.data(), *payloadLength)
                                   : static_cast<int>(Packer::kBufferTooSmall);
  if (packed != Packer::kOk) {
    LOG(INFO) << "command " << CommandUidText(uid) << " failed: " << Packer::ResultText(packed);
    return kProductPackFailed;
  }
  if (!deviceManager_ || !deviceEntry_) {
    LOG(WARNING) << "command " << CommandUidText(uid) << " fail to send";
    return kProductSendFailed;
  }
  if (const std::uint8_t begun = BeginRequest(uid); begun != kProductOk) return begun;
  const int written =
      deviceManager_->Write(*deviceEntry_, packer_.GetPacket(), packer_.GetPacketLength());
  if (written >= static_cast<int>(packer_.GetPacketLength())) return kProductOk;
  LOG(WARNING) << "command " << CommandUidText(uid) << " fail to send";
  return kProductSendFailed;
}

std::uint8_t Product::BeginRequest(std::uint32_t uid) {
  // Another thread's link is left as it is: its silence, its received bytes and the replies it
  // owes are that thread's.
  if (!deviceManager_->ClaimForRequest(*deviceEntry_)) {
    LOG(WARNING) << "command " << CommandUidText(uid) << " fail to send";
    return kProductSendFailed;
  }
  if (SilenceLimitPassed(uid)) return kProductRespTimeout;
  deviceManager_->ResetReceive(*deviceEntry_);
  return kProductOk;
}

std::uint16_t Product::ExpectedReplyLength(int index) const {
  const CommandDataEntry& row = CommandRow(index);
  if (row.uid == kUidMeasurementGas && GetModelFamily() == kFamilyWithGasResponseLength) {
    return gasResponseLength_;
  }
  return row.expectedReplyLength;
}

Product::ReplyCheck Product::CheckReply(int index, const std::uint8_t* payload,
                                        std::uint16_t length, bool warnings) const {
  const CommandDataEntry& row = CommandRow(index);
  const std::uint32_t uid = row.uid;
  const auto severity = warnings ? google::GLOG_WARNING : google::GLOG_INFO;
  const std::uint16_t code = static_cast<std::uint16_t>(payload[0] << 8 | payload[1]);
  // Checked before "not supported": FF FF is the true reply to FF FE.
  if (code == Packet::ReplyCodeFor(row.CommandCode())) {
    if (row.hasSubCommand) {
      if (length < row.subCommandLength + 2) {
        LOG_AT_LEVEL(severity) << "the length of payload is " << length << " should be more than "
                               << row.subCommandLength + 2
                               << " subcommand for response command " << uid;
        return {ReplyVerdict::kFailedCheck, kProductSubCommandMissing};
      }
      if (std::memcmp(payload + 2, row.SubCommandBytes(), row.subCommandLength) != 0) {
        LOG_AT_LEVEL(severity) << "the sub command of send is " << int{row.subCommand}
                               << " but resp is " << int{payload[2]};
        return {ReplyVerdict::kFailedCheck, kProductSubCommandDiffers};
      }
    }
    const std::uint16_t expected = ExpectedReplyLength(index);
    if (expected != 0 && length != expected) {
      LOG_AT_LEVEL(severity) << "the length of payload is " << length << " should be "
                             << expected << " for response command " << CommandUidText(uid);
      return {ReplyVerdict::kFailedCheck, kProductRespLengthWrong};
    }
    return {ReplyVerdict::kMatches, kProductOk};
  }
  if (code == Packet::kNotSupportedCode) {
    LOG_AT_LEVEL(severity) << "command " << CommandUidText(uid) << " not supported";
    return {ReplyVerdict::kNotSupported, kProductNotSupported};
  }
  LOG_AT_LEVEL(severity) << "command " << CommandUidText(uid) << " wrong response "
                         << int{payload[0]} << " " << int{payload[1]};
  return {ReplyVerdict::kWrongCode, kProductRespWrong};
}

void Product::WaitAfterRunCommand(int index) {
  const CommandDataEntry& row = CommandRow(index);
  if (row.uid != kUidRunBootloader && row.uid != kUidRunApp && row.uid != kUidRunAtStartAddress) {
    return;
  }
  if (row.uid != kUidRunBootloader && GetModelFamily() == kFamilyWithShortRunWait) {
    Sleep(kShortRunPause);
    return;
  }
  Sleep(std::chrono::seconds(row.waitSeconds));
}

void Product::WaitBeforeFlashReply(int index) {
  const std::uint32_t uid = CommandRow(index).uid;
  if (uid == kUidBootEraseData || uid == kUidBootWriteData) {
    // The instrument names this wait itself: never longer than the configured limit.
    const auto asked = std::chrono::milliseconds(2 * static_cast<std::int64_t>(
                                                         std::max(flashWaitMs_, 0)));
    const auto limit = FlashWaitLimit();
    if (asked > limit) {
      LOG(WARNING) << "flash wait of " << asked.count() << " ms cut to " << limit.count() << " ms";
    }
    Sleep(std::min(asked, limit));
  } else if (uid == kUidBootGetData && IsSerialLink()) {
    Sleep(kBootloaderDataPause);
  }
}

std::chrono::milliseconds Product::ReplyTimeout(int index) const {
  const std::chrono::milliseconds wait = std::chrono::seconds(CommandRow(index).waitSeconds);
  if (!SilenceBoundsWaits()) return wait;
  // Every wait ends at what is left of the silence limit, the link's own too, so that a silent
  // instrument ends the operation within the limit of its last byte.
  const std::chrono::milliseconds own =
      wait.count() != 0 || !deviceEntry_ ? wait : CommonCom::LinkReplyWait(*deviceEntry_);
  const std::chrono::milliseconds left = SilenceLeft();
  if (left >= own) return wait;
  return std::max(left, std::chrono::milliseconds(1));
}

std::chrono::milliseconds Product::WithinSilenceLimit(std::chrono::milliseconds duration) const {
  if (!SilenceBoundsWaits()) return duration;
  return std::clamp(SilenceLeft(), std::chrono::milliseconds(0), duration);
}

bool Product::SilenceBoundsWaits() const {
  return operationDepth_ > 0 && (probeDepth_ == 0 || putBackDepth_ > 0);
}

std::chrono::milliseconds Product::SilenceLeft() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(LinkOperation::kSilenceLimit) -
         SilentFor();
}

bool Product::SilenceLimitPassed(std::uint32_t uid) {
  NoteRequest();
  // A step that puts the instrument back still goes out, in case the instrument ignored only
  // the others; its reply is not waited for.
  if (!SilenceBoundsWaits() || putBackDepth_ > 0 || SilenceLeft().count() > 0) return false;
  LOG(INFO) << "command " << CommandUidText(uid) << " not sent";
  commandLinkFault_ = kProductRespTimeout;
  NoteLinkFault(kProductRespTimeout);
  return true;
}

std::uint8_t Product::Transact(int index, const std::uint8_t* data, std::uint16_t length) {
  if (compressedTransfer_) return TransactCompressed(index, data, length);
  const std::uint32_t uid = CommandRow(index).uid;
  const auto payloadLength = BuildRequest(index, data, length, request_.data(), request_.size());
  const int packed = payloadLength ? packer_.Pack(request_.data(), *payloadLength)
                                   : static_cast<int>(Packer::kBufferTooSmall);
  if (packed != Packer::kOk) {
    LOG(WARNING) << "command " << uid << " failed: " << Packer::ResultText(packed);
    return kProductPackFailed;
  }
  if (!deviceManager_ || !deviceEntry_) {
    LOG(WARNING) << "command " << CommandUidText(uid) << " fail to send";
    return kProductSendFailed;
  }
  DeviceEntry& entry = *deviceEntry_;
  const int asks = IsQueryCommand(CommandRow(index)) ? kQueryAsks : 1;
  const OwedReplies::Head own = OwnReplyHead(index);
  for (int ask = 1;; ++ask) {
    if (const std::uint8_t begun = BeginRequest(uid); begun != kProductOk) return begun;
    // From the first write on, this request's reply is owed until one is read: a write cut by a
    // Stop may still have put the request on the line.
    entry.owedReplies.Owe(own);
    if (!WritePacket(entry)) {
      LOG(WARNING) << "command " << CommandUidText(uid) << " fail to send";
      return kProductSendFailed;
    }
    WaitBeforeFlashReply(index);
    const std::optional<int> parsed = ReadOwnReply(entry, index, own);
    if (!parsed) return NoReplyResult(uid, entry);
    if (*parsed == Parser::kOk) break;
    if (ask < asks && IsDamagedReply(*parsed)) {
      LOG(WARNING) << "command " << CommandUidText(uid) << " reply damaged (" << Parser::ResultText(*parsed)
                   << "), asking again";
      entry.owedReplies.Settle(own);  // the damaged bytes were its reply
      continue;
    }
    LOG(WARNING) << "command " << CommandUidText(uid) << " failed to parse: " << Parser::ResultText(*parsed);
    return kProductParseFailed;
  }
  const std::uint8_t* payload = parser_.GetPayload();
  const std::uint16_t payloadSize = parser_.GetPayloadLength();
  const ReplyCheck check = CheckReply(index, payload, payloadSize, true);
  // A reply of another code leaves this request's own still to come.
  if (check.verdict != ReplyVerdict::kWrongCode) entry.owedReplies.Settle(own);
  if (check.verdict != ReplyVerdict::kMatches) return check.result;
  WaitAfterRunCommand(index);
  return DispatchResponse(uid, payload, payloadSize, index);
}

std::optional<int> Product::ReadOwnReply(DeviceEntry& entry, int index, const OwedReplies::Head& own) {
  for (;;) {
    if (ReadReply(entry, ReplyTimeout(index)) <= 0) return std::nullopt;
    const int parsed = parser_.Parse(entry.receiveBuffer.data(), entry.receivedLength);
    if (parsed != Parser::kOk ||
        !entry.owedReplies.PassOver(parser_.GetPayload(), parser_.GetPayloadLength(), own)) {
      return parsed;
    }
    LOG(INFO) << "command " << CommandUidText(CommandRow(index).uid)
              << " skips the late reply of an earlier request";
    NoteRequest();  // this request's own reply is still owed
  }
}

OwedReplies::Head Product::OwnReplyHead(int index) {
  const CommandDataEntry& row = CommandRow(index);
  return OwedReplies::Head::ForRequest(row.CommandCode(),
                                       row.hasSubCommand ? std::optional<std::uint8_t>(row.subCommand) : std::nullopt);
}

std::uint8_t Product::NoReplyResult(std::uint32_t uid, const DeviceEntry& entry) const {
  if (uid == kUidRelayOff && !CommonCom::IsHungUp(entry)) {
    // A station whose relay is already off may not answer at all.
    LOG(INFO) << "command " << CommandUidText(uid) << " has no response, continue next command";
    return kProductOk;
  }
  LOG(WARNING) << "command " << CommandUidText(uid) << " has no response";
  return kProductRespTimeout;
}

bool Product::WritePacket(DeviceEntry& entry) {
  for (int attempt = 0; attempt < kWriteTries; ++attempt) {
    if (deviceManager_->Write(entry, packer_.GetPacket(), packer_.GetPacketLength()) >=
        static_cast<int>(packer_.GetPacketLength())) {
      return true;
    }
    Sleep(kWriteRetryPause);
  }
  return false;
}

std::uint8_t Product::SendEmptyRequest(int index) { return Transact(index, nullptr, 0); }
