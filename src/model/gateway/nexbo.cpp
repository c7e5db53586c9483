// The wireless gateway: its command map, the rules it runs commands and lists by, identity,
// search and the boot-loader path of the firmware upgrade.
#include "model/gateway/nexbo.h"

#include <glog/logging.h>

#include <algorithm>
#include <climits>

#include "model/product/identity_search.h"
#include "model/product/link_operation.h"
#include "model/product/product_rows.h"
#include "model/product/serial_number_reply.h"
#include "utils/tool/common_com.h"

namespace {

constexpr IdentitySearchRule kSearchRule = {"GX680", false};

// The steps run in this order, and the list rule set in the constructor ends it at the first
// failure: if the busy query fails, no identity is asked for.
constexpr CommandStep kGatewayIdentifyList[] = {{0x10000000, "query busy status"},
                                                {0x10001500, "get product id"},
                                                {0x10001F00, "get product model"},
                                                {0x10002100, "get product name"},
                                                {0x10001700, "get sn"}};
constexpr CommandStep kBusyAndProductIdList[] = {{0x10000000, "query busy status"},
                                                 {0x10001500, "get product id"}};
constexpr CommandStep kProductIdList[] = {{0x10001500, "get product id"}};

}  // namespace

Nexbo::Nexbo() {
  // The class is named because a virtual call made in a constructor could not reach a derived
  // class anyway; this shows which version runs.
  Nexbo::RegisterCommands();
  CommandRules& rules = Rules();
  rules.uidInHex = false;                                 // its log lines name uids in decimal
  rules.listTableName = "Product::CommandDataSet[]";
  rules.listMissingRowResult = kProductCommandUndefined;  // a uid the table lacks gives 5
  rules.notSupported = CommandRules::NotSupported::kMissing;  // a command the gateway lacks
  rules.listStop = CommandRules::ListStop::kFirstFailure;     // with the step's own result
  rules.listLink = CommandRules::ListLink::kNone;             // the caller opens the link
  rules.byIdOpensLink = false;
}

// The default constructor runs first, so the command map and the rules are in place before
// anything is taken from the probe.
Nexbo::Nexbo(const Product& probe) : Nexbo() { Product::Assign(probe); }

// Named with its class for the same reason as in the constructor: by now a derived part is already
// destroyed.
Nexbo::~Nexbo() { Nexbo::FreeRecordList(); }

// The flash blocks are copied, not shared: each object frees its own.
void Nexbo::CopyFrom(const Product& other) {
  // RegisterCommands ends with ResetState, which resets bootLoader_. The members below must
  // therefore be copied after this call, or the copy would be wiped.
  Product::CopyFrom(other);  // runs RegisterCommands first
  // The source may be another kind of Product, such as a probe. It has no boot-loader state to
  // give, so this object keeps its freshly reset one.
  if (const auto* gateway = dynamic_cast<const Nexbo*>(&other)) {
    bootLoader_ = gateway->bootLoader_;
    searchSink_ = gateway->searchSink_;
  }
}

void Nexbo::RegisterCommands() {
  // Emptying the map first lets this run again on the same object, as it does on each copy,
  // without leaving old rows behind.
  HandlerMap().clear();
  using P = Product;
  using N = Nexbo;
  BindIdentityQueryRows(HandlerMap());
  BindIdentityWriteRows(HandlerMap());
  BindClockRows(HandlerMap());
  Bind(0x10001300, &P::SendEmptyRequest, &P::ParseEncryptType);
  Bind(0x10001E00, &P::SendRunMode, &P::ParseSetRunMode);
  Bind(0x10001700, &P::SendEmptyRequest, &N::ParseSn);
  // Unlock sends the configured access code; the packet log masks it.
  Bind(0x10FFFB00, &P::SendAccessCode, &P::ParseUnlockBootloader);
  Bind(0x10FFFB01, &P::SendEmptyRequest, &P::ParseRunBootloader);
  Bind(0x10FFFB02, &P::SendEmptyRequest, &N::ParseBootloaderLockResult);
  Bind(0x10FFFB03, &P::SendEmptyRequest, &N::ParseBootloaderVersion);
  Bind(0x10FFFB04, &P::SendEmptyRequest, &N::ParseFlashInformation);
  // Reading and erasing both name just a range, so they share one request builder and differ in
  // how the reply is parsed.
  Bind(0x10FFFB05, &N::BuildBootloaderDataRequest, &N::ParseBootloaderData);
  Bind(0x10FFFB06, &N::BuildBootloaderDataRequest, &N::ParseEraseBootloaderDataResult);
  Bind(0x10FFFB07, &N::BuildBootloaderWriteRequest, &N::ParseWriteBootloaderDataResult);
  Bind(0x10FFFB08, &P::SendEmptyRequest, &P::ParseRunApp);
  Bind(0x10FFFB09, &P::SendEmptyRequest, &N::ParseBootloaderDescription);
  Bind(0x10FFF900, &P::SendAccessCode, &P::ParseUnlockBootloader);
  Bind(0x10FFFB0A, &P::SendStartAddress, &P::ParseRunApp);
  // Unlike the detectors', the gateway's device information request names the start address.
  Bind(0x10FFFB0B, &P::SendStartAddress, &N::ParseDeviceInformation);
  // Registering also clears the state, so values that must survive have to be set afterwards.
  Nexbo::ResetState();
}

void Nexbo::ResetState() {
  Product::ResetState();
  bootLoader_.Reset();
}

void Nexbo::FreeRecordList() {
  // The base class frees its records here, but the flash blocks belong to bootLoader_ and have to
  // be released separately.
  Product::FreeRecordList();
  bootLoader_.FreeFlashBlocks();
}

// ---- identity and search ----

bool Nexbo::Identify() { return ExecuteCommandList(kGatewayIdentifyList) == kProductOk; }

bool Nexbo::ReadBusyAndProductId() {
  return ExecuteCommandList(kBusyAndProductIdList) == kProductOk;
}

bool Nexbo::CheckLink() {
  // The operation object is created before the connection is checked and lives until the function
  // returns, so the whole check runs inside it.
  const LinkOperation operation(*this);
  return operation.Result(CheckConnection());
}

bool Nexbo::ReadProductId() { return ExecuteCommandList(kProductIdList) == kProductOk; }

int Nexbo::GetPortType() const {
  const auto& entry = GetDeviceEntry();
  // Without a device entry there is no kind to read, and the answer is 0.
  return entry ? static_cast<int>(entry->kind) : 0;
}

bool Nexbo::Search(bool bootloader) {
  return RunIdentitySearch(*this, searchSink_, bootloader, kSearchRule);
}

// ---- boot loader ----

const char* Nexbo::ReadBootloaderVersion() {
  const auto version = bootLoader_.ReadVersion(*this);
  // A failed read gives a null pointer, so a caller has to test it before using it as text.
  return version ? *version : nullptr;
}

bool Nexbo::EnterBootloader() { return bootLoader_.Enter(*this); }

bool Nexbo::EraseBootloaderData(std::uint32_t address, std::uint16_t length) {
  return bootLoader_.Erase(*this, address, length);
}

bool Nexbo::ReadBootloaderData(std::uint32_t address, std::uint16_t length) {
  // The boot loader is given this object to run its commands on, while the rows bound above call
  // back into this class to build the request and parse the reply.
  return bootLoader_.Read(*this, address, length);
}

bool Nexbo::WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) {
  return bootLoader_.WriteSector(*this, address, length, data);
}

void Nexbo::SetFlashWait(std::uint32_t ms) {
  // The limit comes before the cast because a value above INT_MAX does not fit an int: 3000000000
  // is cut to 2147483647 instead of turning negative.
  SetFlashWaitMs(static_cast<int>(std::min<std::uint32_t>(ms, INT_MAX)));
}

std::uint8_t Nexbo::BuildBootloaderDataRequest(int index) {
  // The bytes come from the boot loader's own state and not from a parameter, so the range must be
  // set there before the read or erase command runs.
  const auto data = bootLoader_.RangeRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t Nexbo::BuildBootloaderWriteRequest(int index) {
  // The buffer has room for the largest write request, and WriteRequest reports how much of it was
  // filled. Only that many bytes are sent, since the rest of the array is uninitialised.
  std::array<std::uint8_t, BootLoader::kMaxWriteRequestSize> data;
  const auto length = bootLoader_.WriteRequest(data);
  if (!length) return kProductPackFailed;  // never sends a cut sector
  return Transact(index, data.data(), static_cast<std::uint16_t>(*length));
}

// ---- response actions ----

std::uint8_t Nexbo::ParseSn(const std::uint8_t* payload, std::uint16_t length) {
  return StoreSerialNumberReply(payload, length, MutableProductSn());
}

std::uint8_t Nexbo::ParseBootloaderLockResult(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "lock bootloader");
}

// The command map binds member functions of the product classes, so this and the other boot-loader
// parsers only pass the reply on to bootLoader_, which keeps the state the next requests are built
// from.
std::uint8_t Nexbo::ParseBootloaderVersion(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseVersion(payload, length);
}

std::uint8_t Nexbo::ParseFlashInformation(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseFlashInfo(payload, length);
}

std::uint8_t Nexbo::ParseBootloaderData(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseData(payload, length);
}

std::uint8_t Nexbo::ParseEraseBootloaderDataResult(const std::uint8_t* payload,
                                                   std::uint16_t length) {
  return bootLoader_.ParseEraseReply(payload, length);
}

std::uint8_t Nexbo::ParseWriteBootloaderDataResult(const std::uint8_t* payload,
                                                   std::uint16_t length) {
  return bootLoader_.ParseWriteReply(payload, length);
}

std::uint8_t Nexbo::ParseDeviceInformation(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result = bootLoader_.ParseDeviceValue(payload, length);
  // Only an accepted reply moves the transfer index to the value the device gave; after any other
  // result the index stays as it was. The value must be parsed first, because the index is read
  // back from bootLoader_.
  if (result == 0) SetTransferIndex(static_cast<int>(bootLoader_.GetDeviceValue()));
  return result;
}

std::uint8_t Nexbo::ParseBootloaderDescription(const std::uint8_t* payload,
                                               std::uint16_t length) {
  return bootLoader_.ParseDescription(payload, length);
}
