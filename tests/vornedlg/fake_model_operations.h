/*
 * Stands in for the instrument operations in tests: calls go into a shared log, and the answers
 * come from public fields that the test fills in. Most overrides pass through Record, which logs
 * the text and thread under the mutex and then runs the hook. Result adds a scripted answer looked
 * up by operation name, and IdentityRead can also replace the object's serial number. Plain
 * queries, such as LinkFailed or GetProductSn, leave no trace in the log. Several script fields
 * are read without the lock, so set them before a worker thread starts using the object.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vornedlg/model_operations.h"

// Model operations that record what was called, on which object and thread, and answer from
// a script. Objects are stand-ins known by address and named by the test.
class FakeModelOperations : public ModelOperations {
 public:
  struct Call {
    std::string text;  // "Operation object" or "Operation object argument"
    // Lets a test check which thread made the call, for example a worker rather than the test's
    // own.
    std::thread::id thread;
  };

  // Takes no lock, so name the objects before other threads make calls. An object without a name
  // is logged as "?".
  void Name(const Product* object, std::string name) { names_[object] = std::move(name); }

  // Calls as texts, in order.
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Call& call : calls_) texts.push_back(call.text);
    return texts;
  }
  // Returns a copy, so the test can look through it while workers go on logging.
  std::vector<Call> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Empties the log only; the names and the script stay as they are.
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  // The script.
  std::set<const Product*> openFails;
  std::set<const Product*> linkFails;  // objects whose link failed during the operation
  // Nothing here links the two sets, so a test that wants both answers must put the object in
  // both.
  std::set<const Product*> linkNotOpened;  // of those, objects whose link failed by not opening
  // Setting results["ReadSummary"] to false makes that operation fail for every object. Only
  // operations that go through Answer look here; ClosePort or SetEncryption, for instance, do not.
  std::map<std::string, bool> results;  // by operation name; true when missing
  std::uint8_t relayOnAnswer = 1;
  // Answers for the next switches to a channel, before relayOnAnswer.
  std::vector<std::uint8_t> nextRelayOnAnswers;
  // What a docked position answers as; none: nothing.
  std::optional<DockedAnswer> dockedAnswer;
  std::map<const Product*, std::string> serials;
  // The serial number an object holds after an identity read (another instrument answered).
  std::map<const Product*, std::string> serialsAfterRead;
  // Atomic because the overrides read and write it without the mutex.
  std::atomic<bool> gasChannelsValid{true};
  // Called on the calling thread after each recorded call, outside the lock.
  std::function<void(const std::string&)> hook;
  int wirelessState = 1;
  std::optional<int> incompleteAlarmEvents;
  std::vector<std::string> failedReadCommands;
  bool accessCodeForWrite = true;

  // Record comes first and returns true, so an opening that is scripted to fail is still logged.
  bool OpenPort(Product& p) override { return Record("OpenPort", p) && !openFails.contains(&p); }
  bool ClosePort(Product& p) override { return Record("ClosePort", p); }
  // Link operations are not recorded as calls: they only frame the others.
  void BeginLinkOperation(Product&) override {}
  void EndLinkOperation(Product&) override {}
  bool LinkFailed(const Product& p) override {
    std::lock_guard lock(mutex_);
    return linkFails.contains(&p);
  }
  bool LinkNotOpened(const Product& p) override {
    std::lock_guard lock(mutex_);
    return linkNotOpened.contains(&p);
  }
  void SetBaudRate(Product& p, std::uint32_t rate) override { Record("SetBaudRate", p, std::to_string(rate)); }
  void ClearThreadHandle(Product& p) override { Record("ClearThreadHandle", p); }
  std::string GetProductSn(const Product& p) override {
    std::lock_guard lock(mutex_);
    // Indexing adds an empty serial number for an object not yet in the map, so even this read
    // changes the map and needs the lock.
    return serials[&p];
  }
  bool ReadProductInfo(Product& p) override { return Result("ReadProductInfo", p); }
  bool WriteProductIdentity(Product& p) override { return Result("WriteProductIdentity", p); }
  void FreeRecordList(Product& p) override { Record("FreeRecordList", p); }
  std::uint8_t SetRelayOff(Product& p) override { return Record("SetRelayOff", p) ? 1 : 0; }
  std::uint8_t SetRelayOn(Product& p, std::uint32_t channel) override {
    Record("SetRelayOn", p, std::to_string(channel));
    std::lock_guard lock(mutex_);
    // Queued answers are used up first, one per call. With {0} queued and relayOnAnswer at 1, the
    // first switch fails and the next succeeds. The hook has already run by now, so it can still
    // change the answer to this very call.
    if (nextRelayOnAnswers.empty()) return relayOnAnswer;
    const std::uint8_t answer = nextRelayOnAnswers.front();
    nextRelayOnAnswers.erase(nextRelayOnAnswers.begin());
    return answer;
  }
  std::optional<DockedAnswer> IdentifyDocked(Product& p, std::uint16_t position) override {
    Record("IdentifyDocked", p, std::to_string(position));
    std::lock_guard lock(mutex_);
    return dockedAnswer;
  }
  bool CheckGasChannelInfo(Product& p) override {
    Record("CheckGasChannelInfo", p);
    return gasChannelsValid;
  }
  void ResetGasChannels(Product& p) override {
    Record("ResetGasChannels", p);
    // After a reset the next check succeeds, so a test that starts with false sees one failed
    // check, the reset and then a good check.
    gasChannelsValid = true;
  }
  bool ReadSummary(Product& p) override { return Result("ReadSummary", p); }
  bool WriteRtcAndSensorParameters(Product& p) override { return Result("WriteRtcAndSensorParameters", p); }
  void ClearUnsupportedCommands(Product& p) override { Record("ClearUnsupportedCommands", p); }
  bool ReadSerialNumber(Product& p) override { return IdentityRead("ReadSerialNumber", p); }
  bool ReadWirelessModuleType(Product& p) override { return Result("ReadWirelessModuleType", p); }
  bool SetEncryption(Product& p, bool on) override { return Record("SetEncryption", p, on ? "true" : "false"); }
  void StartStelTwaThread(Product& p) override { Record("StartStelTwaThread", p); }
  bool ReadIdentity(Product& p) override { return IdentityRead("ReadIdentity", p); }
  bool ReadConfiguration(Product& p, bool throughStation) override {
    Record("ReadConfiguration", p, throughStation ? "true" : "false");
    // The answer is looked up by the bare name, so it is the same with or without the station;
    // only the logged text tells the two apart.
    return Answer("ReadConfiguration");
  }
  int GetWirelessState(const Product&) override { return wirelessState; }
  std::optional<int> IncompleteAlarmEvents(const Product&) override { return incompleteAlarmEvents; }
  std::vector<std::string> FailedReadCommands(const Product&) override { return failedReadCommands; }
  bool HasAccessCodeForWrite(Product& p) override { return Record("HasAccessCodeForWrite", p) && accessCodeForWrite; }
  bool SwitchRunningMode(Product& p) override { return Result("SwitchRunningMode", p); }
  bool CheckLink(Product& p) override { return IdentityRead("CheckLink", p); }
  // Logs the duration, as in "Wait 200", without sleeping, which keeps the tests fast. The entry
  // names no object, and the hook is not called.
  void Wait(Product&, std::chrono::milliseconds duration) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({"Wait " + std::to_string(duration.count()), std::this_thread::get_id()});
  }

 private:
  bool Record(const std::string& operation, const Product& p, const std::string& argument = {}) {
    std::string text;
    {
      std::lock_guard lock(mutex_);
      const auto name = names_.find(&p);
      text = operation + " " + (name != names_.end() ? name->second : "?");
      if (!argument.empty()) text += " " + argument;
      calls_.push_back({text, std::this_thread::get_id()});
    }
    // Must stay outside the locked block: a hook may call Texts or ClearCalls, which take the same
    // non-recursive mutex and would deadlock.
    if (hook) hook(text);
    return true;
  }
  bool Answer(const std::string& operation) {
    std::lock_guard lock(mutex_);
    const auto found = results.find(operation);
    return found == results.end() || found->second;
  }
  bool Result(const std::string& operation, Product& p) {
    Record(operation, p);
    return Answer(operation);
  }
  bool IdentityRead(const std::string& operation, Product& p) {
    const bool ok = Result(operation, p);
    std::lock_guard lock(mutex_);
    // Only a successful read changes the serial number, and an object without an entry in
    // serialsAfterRead keeps the one it has.
    if (ok && serialsAfterRead.contains(&p)) serials[&p] = serialsAfterRead[&p];
    return ok;
  }

  std::mutex mutex_;
  std::map<const Product*, std::string> names_;
  std::vector<Call> calls_;
};
