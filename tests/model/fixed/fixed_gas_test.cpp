// The fixed detector over a scripted link: its transaction (one write, the reply picked out of
// several packets, the extra waits), its list rule, the configuration read through the relay,
// the restore lists and their guard, run mode retries, the search and the replies it checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "model/fixed/fixed_gas_fixture.h"
#include "model/log_lines.h"
#include "support/run_command.h"

namespace {

using namespace fixed;
using std::chrono::milliseconds;

// In these tests a command id is 0x10, the two request code bytes and the sub-command, or 00 where
// there is none: bytes 00 15 make 0x10001500 and FF F5 02 make 0x10FFF502. The reply repeats the
// request with its second byte one higher, so 00 15 is answered by 00 16.
const Bytes kGetProductId = {0x00, 0x15};
const Bytes kGetModel = {0x00, 0x1F};
const Bytes kGetName = {0x00, 0x21};
const Bytes kGetFeature = {0x00, 0x3B};
// The last two bytes are the parameter mask, high byte first: 0x03FF asks for bits 0 to 9, the
// 1023 that the mask log line prints.
const Bytes kGetParameters = {0x00, 0x1B, 0x00, 0x03, 0xFF};
const Bytes kGetSubCount = {0xFF, 0xF5, 0x00};
const Bytes kGetSubInfo = {0xFF, 0xF5, 0x03};

// Also serves as the request that sets a text, since the code that answers a read is the one that
// writes: 0x20 with "GX412" is both the reply to 00 1F and the order to set the model.
Bytes TextReply(std::uint8_t code, const std::string& text) {
  Bytes reply = {0x00, code};
  reply.insert(reply.end(), text.begin(), text.end());
  reply.push_back(0);
  return reply;
}

// Ten parameters, each its index + 1 (bit 6: -25 as a signed number).
Bytes AllParameters() {
  // The reply repeats the mask before the values, so its length must match the bits set in it: 4
  // header bytes and ten values of 4 bytes make 44.
  Bytes reply = {0x00, 0x1C, 0x03, 0xFF};
  for (std::uint32_t bit = 0; bit < 10; ++bit) {
    // Bit 0 gives 1 and bit 9 gives 10, so a value stored under the wrong index shows up. The -25
    // at bit 6 travels as 0xFFFFFFE7.
    const Bytes value = U32(bit == 6 ? static_cast<std::uint32_t>(-25) : bit + 1);
    reply.insert(reply.end(), value.begin(), value.end());
  }
  return reply;
}

// The controller's side of a configuration read: identity, feature, parameters, one unit.
void ScriptControllerRead(FixedGasTest& t, std::uint32_t id, const std::string& sn) {
  t.Exchange(kBusyRequest, kBusyIdle);
  t.Exchange(kGetProductId, Concat({{0x00, 0x16}, U32(id)}));
  t.Exchange(kGetModel, TextReply(0x20, "GX412"));
  t.Exchange(kGetName, TextReply(0x22, "Velkar"));
  t.Exchange(kGetSn, SnReply(sn));
  t.Exchange(kGetFeature, {0x00, 0x3C, 0x00, 0x00, 0x00, 0x01});
  t.Exchange(kGetParameters, AllParameters());
  // The count takes two bytes, high byte first, so 00 01 is one unit; the position list that
  // follows must then hold one entry.
  t.Exchange(kGetSubCount, {0xFF, 0xF6, 0x00, 0x00, 0x01});
  t.Exchange(kGetSubInfo, {0xFF, 0xF6, 0x03, 0x05});
}

// The unit answers the same serial number request as the controller. Only the relay state decides
// which of the two is meant, so the read has to stand between relay on and relay off.
void ScriptUnitRead(FixedGasTest& t, const std::string& unitSn) {
  t.Exchange(kRelayOn, kRelayOnDone);
  t.Exchange(kBusyRequest, kBusyIdle);
  t.Exchange(kGetSn, SnReply(unitSn));
  t.Exchange(kRelayOff, kRelayOffDone);
}

class FixedGasCoreTest : public FixedGasTest {};

// ---- transaction ----

struct PickCase {
  const char* name;
  Bytes received;  // what arrives after the request
  // The result of PickReply itself. ExecuteCommandById turns any failure in this table into
  // kProductSendOrRespFailed, so the finer code can be checked only on PickReply.
  std::uint8_t want;
};

TEST_F(FixedGasCoreTest, TransactionPicksTheReplyOutOfThePacketsReceived) {
  const Bytes reply = Pkt({0x00, 0x16, 0x00, 0x08, 0x00, 0x02});
  const Bytes foreign = Pkt({0x00, 0x01, 0x00});
  const PickCase cases[] = {
      {"reply alone", reply, kProductOk},
      {"unrelated packet first", Concat({foreign, reply}), kProductOk},
      {"only an unrelated packet", foreign, kProductParseFailed},
      {"not supported is a foreign packet", Pkt(kNotSupported), kProductParseFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bytes go through both paths: first as the link's answer to a whole transaction,
    // then straight into PickReply, which adds no write to the count checked after the loop.
    script->Expect(Pkt(kGetProductId), c.received);
    EXPECT_EQ(gas.ExecuteCommandById(0x10001500), c.want == kProductOk ? kProductOk
                                                                      : kProductSendOrRespFailed);
    EXPECT_EQ(gas.PickReply(FindCommandIndex(0x10001500), c.received.data(),
                            static_cast<std::uint32_t>(c.received.size())),
              c.want);
  }
  // One write per transaction: no retry of the packet.
  EXPECT_EQ(script->writes.size(), std::size(cases));
}

TEST_F(FixedGasCoreTest, SilentRelayOffSucceedsAfterItsWait) {
  LogLines logs;
  // Relay off counts as done without an answer: the one 1000 ms wait passes and the call still
  // returns 1. The serial number request further down meets the same silence and fails, so the
  // leniency belongs to the command and not to the transaction.
  Silence(kRelayOff);
  EXPECT_EQ(gas.SetRelayOff(), 1);
  EXPECT_EQ(sleeper.Sleeps(), std::vector<milliseconds>{milliseconds(1000)});
  EXPECT_TRUE(logs.Contains("command 0x10fff502 has no response, continue next command"));
  Silence(kGetSn);
  EXPECT_EQ(gas.ExecuteCommandById(0x10001700), kProductSendOrRespFailed);
}

TEST_F(FixedGasCoreTest, ListStopsAtACommandOutsideTheMapWithFive) {
  LogLines logs;
  const CommandStep list[] = {{0x10000000, "query busy status"},
                              {0x10003300, "get alarm device"},  // a single-gas command
                              {0x10001700, "get sn"}};
  // Just the first step is scripted. The second has no entry in this detector's map, so the list
  // ends there and the serial number request after it is not sent.
  Exchange(kBusyRequest, kBusyIdle);
  EXPECT_EQ(gas.ExecuteCommandList(list), kProductCommandUndefined);
  EXPECT_TRUE(logs.Contains("not be assigned in the table"));
}

TEST_F(FixedGasCoreTest, WriteDataWaitsWhatTheLastEraseReplyAsked) {
  // The limit lies between the two delays used below, so 300 passes unchanged and 900 is cut.
  gas.SetFlashWaitLimit(milliseconds(500));
  // After the sub-command come the address in four bytes, 0x00001000, and the length in two,
  // 0x0100. The reply carries a result byte and then the delay in milliseconds that the next write
  // has to respect.
  Exchange({0xFF, 0xFB, 0x06, 0, 0, 0x10, 0, 0x01, 0},
           Concat({{0xFF, 0xFC, 0x06, 0x01}, U32(300)}));
  EXPECT_TRUE(gas.EraseBootloaderData(0x1000, 0x100));
  EXPECT_EQ(gas.GetEraseDelay(), 300u);
  const std::uint8_t data[2] = {0xAB, 0xCD};
  Exchange({0xFF, 0xFB, 0x07, 0, 0, 0x10, 0, 0, 2, 0xAB, 0xCD},
           Concat({{0xFF, 0xFC, 0x07, 0x01}, U32(900)}));
  EXPECT_TRUE(gas.WriteSector(0x1000, 2, data));
  // Erase: no wait before its reply, 300 after it; write: 300 before its reply.
  EXPECT_EQ(sleeper.Sleeps(), (std::vector<milliseconds>{milliseconds(300), milliseconds(300)}));
  // The first write's reply asked for 900, which replaces the 300 of the erase. Each write
  // therefore waits by the reply before it, whether that came from an erase or a write.
  Exchange({0xFF, 0xFB, 0x07, 0, 0, 0x10, 0, 0, 2, 0xAB, 0xCD},
           Concat({{0xFF, 0xFC, 0x07, 0x01}, U32(0)}));
  EXPECT_TRUE(gas.WriteSector(0x1000, 2, data));
  EXPECT_EQ(sleeper.Sleeps().back(), milliseconds(500));  // 900 asked, cut to the limit
  // The buffer really holds 4097 bytes, so it is the length alone that gets the call refused.
  std::vector<std::uint8_t> big(4097, 0);
  EXPECT_FALSE(gas.WriteSector(0x1000, 4097, big.data()));  // nothing sent
}

TEST_F(FixedGasCoreTest, EnterBootloaderSendsTheConfiguredAccessCode) {
  Exchange({0xFF, 0xFB, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}, {0xFF, 0xFC, 0x00, 0x01});
  Exchange({0xFF, 0xFB, 0x01}, {0xFF, 0xFC, 0x01, 0x01});
  Exchange({0xFF, 0xFB, 0x03}, {0xFF, 0xFC, 0x03, 'B', 'L', '2', 0});
  // The first address in the reply, 0x08004000, is the one GetFlashStartAddress gives back.
  Exchange({0xFF, 0xFB, 0x04},
           Concat({{0xFF, 0xFC, 0x04, 0x01}, U32(0x08004000), U32(0x0803FFFF), U32(0x800)}));
  EXPECT_TRUE(gas.EnterBootloader());
  EXPECT_STREQ(gas.GetBootloaderVersionText(), "BL2");
  EXPECT_EQ(gas.GetFlashBlockCount(), 1u);
  EXPECT_EQ(gas.GetFlashStartAddress(), 0x08004000u);
  EXPECT_EQ(gas.GetFlashBlockStart(1), 0u);  // beyond the count
}

TEST(FixedGasRanges, OverlapTable) {
  struct Case {
    std::uint32_t s1, e1, s2, e2;
    bool want;
  };
  // Ranges are half-open, the end address being outside: 0x200-0x300 only touches 0x100-0x200 and
  // does not overlap it, and the same holds for 0x000-0x100 on the other side.
  const Case cases[] = {
      {0x100, 0x200, 0x100, 0x200, true},  {0x150, 0x160, 0x100, 0x200, true},
      {0x050, 0x150, 0x100, 0x200, true},  {0x180, 0x280, 0x100, 0x200, true},
      {0x000, 0x300, 0x100, 0x200, true},  {0x200, 0x300, 0x100, 0x200, false},
      {0x000, 0x100, 0x100, 0x200, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedGas::RangesOverlap(c.s1, c.e1, c.s2, c.e2), c.want)
        << std::hex << c.s1 << "-" << c.e1 << " vs " << c.s2 << "-" << c.e2;
  }
}

// ---- configuration read, relay and restore lists ----

TEST_F(FixedGasCoreTest, ReadConfigurationReadsTheUnitsSerialThroughTheRelayAndLeavesItOff) {
  // The relay is switched off before anything is read, so that the identity requests reach the
  // controller even if an earlier run left the relay on.
  Exchange(kRelayOff, kRelayOffDone);
  ScriptControllerRead(*this, kFixedVocId, "CTRL00000001");
  ScriptUnitRead(*this, "UNIT00000007");
  EXPECT_TRUE(gas.ReadConfiguration());
  EXPECT_STREQ(gas.GetProductSn(), "CTRL00000001");
  EXPECT_STREQ(gas.GetDockedSn(), "UNIT00000007");
  // No scripted reply carries this id. It follows from the controller's id 0x00080002, while the
  // GX411 in the next test gives 0.
  EXPECT_EQ(gas.GetDockedInstrumentId(), 0xFFFE002Bu);
  EXPECT_FALSE(gas.IsRelayOn());
  EXPECT_EQ(gas.GetSubDeviceCount(), 1);
  EXPECT_EQ(gas.GetSubDevicePosition(0), 5);
  // All ten parameters were read, mask 0x03FF, but only bits 0, 1, 4, 5 and 8 are kept for writing
  // back: 0x0133.
  EXPECT_EQ(gas.GetSetParameterMask(), 0x0133);
  EXPECT_TRUE(gas.IsConfigurationRead());
}

TEST_F(FixedGasCoreTest, ReadConfigurationFailsWhenTheRelayNeverSwitches) {
  Exchange(kRelayOff, kRelayOffDone);
  ScriptControllerRead(*this, kFixedId, "CTRL00000001");
  // A result byte of 0 means the relay did not switch. Three such answers use up the attempts, and
  // the whole read then counts as not done although every controller reply was good.
  for (int i = 0; i < 3; ++i) Exchange(kRelayOn, {0xFF, 0xF6, 0x01, 0x00});
  EXPECT_FALSE(gas.ReadConfiguration());
  EXPECT_FALSE(gas.IsConfigurationRead());
  EXPECT_EQ(gas.GetDockedInstrumentId(), 0u);  // not a photo-ionisation variant
}

TEST_F(FixedGasCoreTest, RestoreListsAreRefusedWithoutAConfigurationRead) {
  LogLines logs;
  EXPECT_FALSE(gas.WriteFactorySettings());
  EXPECT_FALSE(gas.WriteFactoryIdentity());
  EXPECT_TRUE(script->writes.empty());
  EXPECT_TRUE(logs.Contains("no configuration was read"));
}

// What the read gave is written back by the model that read it, and by a new model given the
// settings it read, as for a detector listed again in its boot loader.
TEST_F(FixedGasCoreTest, RestoreListsWriteBackWhatTheReadGave) {
  gas.SetInstrumentId(kFixedId);
  Exchange(kRelayOff, kRelayOffDone);
  ScriptControllerRead(*this, kFixedId, "CTRL00000001");
  ScriptUnitRead(*this, "UNIT00000007");
  ASSERT_TRUE(gas.ReadConfiguration());
  // This model reads nothing itself; all it writes below has to come out of the settings handed
  // over.
  FixedGas listedAgain;
  Bind(listedAgain);
  ASSERT_TRUE(gas.SettingsRead());
  listedAgain.UseSettings(*gas.SettingsRead());
  for (FixedGas* writer : {&gas, &listedAgain}) {
    SCOPED_TRACE(writer == &gas ? "the model that read them" : "a new model given them");
    const Bytes unlock = {0xFF, 0xF9, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'};
    const Bytes lock = {0xFF, 0xF9, 0x01};
    // A written serial number is padded with zeros to 31 bytes, whereas the reply to a read holds
    // 12, so the bytes read cannot simply be sent back.
    Bytes setSn = {0x00, 0x18, 'C', 'T', 'R', 'L', '0', '0', '0', '0', '0', '0', '0', '1'};
    setSn.resize(2 + 31, 0);
    Exchange(kBusyRequest, kBusyIdle);
    Exchange(Concat({{0x00, 0x16}, U32(kFixedId)}), {0x00, 0x17, 0x01});
    Exchange(TextReply(0x20, "GX412"), {0x00, 0x21, 0x01});
    Exchange(setSn, {0x00, 0x19, 0x01});
    // Write mask 0x0133: high 1, low 2, span 5, range 6, unit 9.
    Exchange(Concat({{0x00, 0x1C, 0x00, 0x01, 0x33}, U32(1), U32(2), U32(5), U32(6), U32(9)}),
             {0x00, 0x1D, 0x01});
    Exchange({0x01, 0x04, 80, 50, 60}, {0x01, 0x05, 0x01});
    Exchange({0x01, 0x08, 0x03, 0x20, 0x03, 0x20, 0x03, 0x20}, {0x01, 0x09, 0x01});
    // The read gave feature 0x01; the write-back adds bit 0x40 and sends 0x41.
    Exchange({0x00, 0x3C, 0x00, 0x00, 0x00, 0x41}, {0x00, 0x3D, 0x01});
    Exchange(Concat({{0x01, 0x60}, U32(5000), U32(3000)}), {0x01, 0x61, 0x01});
    // The region and the FF F9 A2 command go between unlock and lock, and the lock must close the
    // sequence.
    Exchange(unlock, {0xFF, 0xFA, 0x00, 0x01});
    Exchange({0xFF, 0xF9, 0xA0, 0x00}, {0xFF, 0xFA, 0xA0, 0x01});  // "Velkar": region 0
    Exchange({0xFF, 0xF9, 0xA2, 20, 5}, {0xFF, 0xFA, 0xA2, 0x01});
    Exchange(lock, {0xFF, 0xFA, 0x01, 0x01});
    EXPECT_TRUE(writer->WriteFactorySettings());
    EXPECT_TRUE(script->Done());
    EXPECT_NE(std::find(sleeper.Sleeps().begin(), sleeper.Sleeps().end(), milliseconds(2000)),
              sleeper.Sleeps().end());
    // The unit's id is not known on a detector without a photo-ionisation unit.
    EXPECT_FALSE(writer->WriteFactoryIdentity());
  }
}

TEST_F(FixedGasCoreTest, RunModeRetriesAgainstSilence) {
  // Each of the five unanswered tries is followed by a 200 ms wait, and 2 is what the caller gets
  // when none is answered. The write below succeeds on its second try.
  for (int i = 0; i < 5; ++i) Silence({0x00, 0x1D});
  EXPECT_EQ(gas.ReadRunModeWithRetry(), 2);
  EXPECT_EQ(sleeper.Sleeps(), std::vector<milliseconds>(5, milliseconds(200)));
  Silence({0x00, 0x1E, 0x03});
  Exchange({0x00, 0x1E, 0x03}, {0x00, 0x1F, 0x01});
  EXPECT_TRUE(gas.WriteRunModeWithRetry(3));
}

// ---- search ----

TEST_F(FixedGasCoreTest, SearchLabelsABootLoaderByModelAndASilentLinkReportsNoAnswer) {
  LogLines logs;
  RecordingSearchSink sink;
  gas.SetSearchSink(&sink);
  // With true the search sends nothing, as no exchange is scripted: the label comes from the model
  // of the instrument id set in the fixture, and the serial number stays empty.
  EXPECT_TRUE(gas.Search(true));
  ASSERT_EQ(sink.found.size(), 1u);
  EXPECT_EQ(sink.found[0].label, "GX412 - IN BOOTLOADER");
  EXPECT_EQ(sink.found[0].serialNumber[0], '\0');
  EXPECT_EQ(sink.found[0].modelFamily, 26);
  EXPECT_EQ(sink.found[0].bootloader, 1);
  Silence(kBusyRequest);
  EXPECT_FALSE(gas.Search(false));
  EXPECT_EQ(sink.noAnswers, 1);
  EXPECT_TRUE(logs.Contains("failed to search GX410 at 0"));
}

TEST_F(FixedGasCoreTest, SearchLabelsByNameAndSerialNumber) {
  RecordingSearchSink sink;
  gas.SetSearchSink(&sink);
  Exchange(kBusyRequest, kBusyIdle);
  Exchange(kGetProductId, Concat({{0x00, 0x16}, U32(kFixedVocId)}));
  Exchange(kGetModel, TextReply(0x20, "GX412"));
  // The label shows name and serial number in capitals, while the serial number field keeps the
  // letters as received.
  Exchange(kGetName, TextReply(0x22, "Gx412 voc"));
  Exchange({0x00, 0x23}, TextReply(0x24, "1.2.3"));
  Exchange(kGetSn, SnReply("ab1234567890"));
  EXPECT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.found.size(), 1u);
  EXPECT_EQ(sink.found[0].label, "GX412 VOC - AB1234567890");
  EXPECT_STREQ(sink.found[0].serialNumber.data(), "ab1234567890");
}

// ---- replies ----

TEST_F(FixedGasCoreTest, SensorParameterMasks) {
  LogLines logs;
  ASSERT_EQ(AllParameters().size(), 44u);
  EXPECT_EQ(Reply(0x10001B00, AllParameters()), 0);
  EXPECT_EQ(gas.GetSetParameterMask(), 0x0133);
  EXPECT_EQ(gas.GetHighAlarm(), 1u);
  // The raw value is converted as a signed integer, not reinterpreted as float bits: 0xFFFFFFE7
  // becomes -25.0.
  EXPECT_EQ(gas.GetParameter6(), -25.0F);
  EXPECT_EQ(gas.GetSensorParameter9(), 10u);
  EXPECT_FALSE(logs.Contains("request para mask"));
  // A reply with fewer parameters than asked for is accepted and logged. Its own mask decides what
  // is read, and the write mask shrinks with it to 0x0001.
  EXPECT_EQ(Reply(0x10001B00, Concat({{0x00, 0x1C, 0x00, 0x01}, U32(77)})), 0);
  EXPECT_EQ(gas.GetHighAlarm(), 77u);
  EXPECT_EQ(gas.GetSetParameterMask(), 0x0001);
  EXPECT_TRUE(logs.Contains("request para mask is 1023 but response para mask is 1"));
  EXPECT_NE(Reply(0x10001B00, {0x00, 0x1C, 0x00, 0x01, 0, 0, 0}), 0);  // one byte short
}

TEST_F(FixedGasCoreTest, NegativeFloatParameterTravelsAsItsSignedInteger) {
  ASSERT_EQ(Reply(0x10001B00, AllParameters()), 0);
  // Bit 6 is not in the 0x0133 that the read leaves, so it has to be selected by hand for the
  // parameter to be sent.
  gas.SetSetParameterMask(0x0040);
  Exchange(Concat({{0x00, 0x1C, 0x00, 0x00, 0x40}, U32(static_cast<std::uint32_t>(-25))}),
           {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), kProductOk);
}

TEST_F(FixedGasCoreTest, SerialNumberReplies) {
  LogLines logs;
  // The hyphen, byte 45, stands at index 6: the six characters before it are kept and terminated,
  // yet the reply is reported as failed.
  EXPECT_NE(Reply(0x10001700, SnReply("ABCDEF-12345")), 0);
  EXPECT_EQ(std::string(gas.GetProductSn(), 6), "ABCDEF");
  EXPECT_EQ(gas.GetProductSn()[6], '\0');
  EXPECT_TRUE(logs.Contains("the byte 45 is invalid to sn"));
  EXPECT_NE(Reply(0x10001700, Bytes{0x00, 0x18, 'A', 'B'}), 0);  // short: nothing read past it
}

TEST_F(FixedGasCoreTest, RegionByteByProductName) {
  struct Case {
    const char* name;
    std::uint8_t region;
  };
  // Case and outer spaces do not matter, but an inner space or an extra character makes it another
  // name, which gets region 1.
  const Case cases[] = {{"VELKAR", 0},  {"  velkar ", 0}, {"VelKar  ", 0},
                        {"VELKAR2", 1}, {"VEL KAR", 1},   {"Other", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Reply(0x10002100, TextReply(0x22, c.name)), 0);
    Exchange({0xFF, 0xF9, 0xA0, c.region}, {0xFF, 0xFA, 0xA0, 0x01});
    EXPECT_EQ(gas.ExecuteCommandById(0x10FFF9A0), kProductOk);
  }
}

TEST_F(FixedGasCoreTest, SubDeviceReplies) {
  LogLines logs;
  EXPECT_NE(Reply(0x10FFF500, {0xFF, 0xF6, 0x00, 0x11}), 0);  // short: no count read
  ASSERT_EQ(Reply(0x10FFF500, {0xFF, 0xF6, 0x00, 0x00, 17}), 0);
  // Seventeen positions against room for 16: the first 16 are stored, so index 15 holds 16, and
  // the reply still fails. With one position removed the list no longer matches the count of 17,
  // which is a separate failure.
  Bytes info = {0xFF, 0xF6, 0x03};
  for (std::uint8_t i = 1; i <= 17; ++i) info.push_back(i);
  EXPECT_NE(Reply(0x10FFF503, info), 0);
  EXPECT_EQ(gas.GetSubDevicePosition(15), 16);
  EXPECT_TRUE(logs.Contains("the sub_device_count is 17 out of sub_device_pos size"));
  info.pop_back();
  EXPECT_NE(Reply(0x10FFF503, info), 0);
  EXPECT_TRUE(logs.Contains("but sub device count is 17"));
}

TEST_F(FixedGasCoreTest, PumpSttThresholdByModel) {
  struct Case {
    std::uint32_t id;
    Bytes data;
  };
  // 0x0BB8 and 0x07D0 are 3000 and 2000. The first three ids differ only in the digit under
  // 0xF000, which does not affect the choice; 0x00080102 differs under 0x0F00 and gets 5000 and
  // 3000.
  const Case cases[] = {{0x00080002, {0, 0, 0x0B, 0xB8, 0, 0, 0x07, 0xD0}},
                        {0x0008F002, {0, 0, 0x0B, 0xB8, 0, 0, 0x07, 0xD0}},
                        {0x00081002, {0, 0, 0x0B, 0xB8, 0, 0, 0x07, 0xD0}},
                        {0x00080102, Concat({U32(5000), U32(3000)})},
                        {0x00080001, Concat({U32(5000), U32(3000)})}};
  for (const auto& c : cases) {
    gas.SetInstrumentId(c.id);
    Exchange(Concat({{0x01, 0x60}, c.data}), {0x01, 0x61, 0x01});
    EXPECT_EQ(gas.ExecuteCommandById(0x10016000), kProductOk) << std::hex << c.id;
  }
}

TEST_F(FixedGasCoreTest, GainRatioIsTwoBigEndianSingles) {
  // The reference bytes come from Python's struct module.
  int exitCode = -1;
  const std::string reference = RunCommand(
      "/usr/bin/python3 -c \"import struct; print(struct.pack('>ff', 34.0, 1.0).hex())\"",
      &exitCode);
  ASSERT_EQ(exitCode, 0);
  // Sixteen hex digits for two 4-byte values, plus the newline that print adds.
  ASSERT_EQ(reference.size(), 17u);
  Bytes request = {0xFF, 0xF9, 0x83};
  for (std::size_t i = 0; i < 16; i += 2) {
    request.push_back(static_cast<std::uint8_t>(std::stoi(reference.substr(i, 2), nullptr, 16)));
  }
  EXPECT_EQ(Hex(request), "FF F9 83 42 08 00 00 3F 80 00 00");
  Exchange(request, {0xFF, 0xFA, 0x83, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10FFF983), kProductOk);
  LogLines logs;
  EXPECT_NE(Reply(0x10FFF983, {0xFF, 0xFA, 0x83, 0x00}), 0);
  EXPECT_TRUE(logs.Contains("set gain ratio response: sub_command = 131 result = 0"));
}

TEST_F(FixedGasCoreTest, ProductIdWhileTheRelayIsOnAddressesTheUnit) {
  gas.SetDockedInstrumentId(0xFFFE002C);
  Exchange(kRelayOn, kRelayOnDone);
  ASSERT_TRUE(gas.SetRelayOn(0));
  // The fixture set the controller's id to 0x00080002, yet with the relay on the request carries
  // the unit's id.
  Exchange(Concat({{0x00, 0x16}, U32(0xFFFE002C)}), {0x00, 0x17, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001600), kProductOk);
  // A read with the relay on leaves the unit's id as it was.
  EXPECT_EQ(Reply(0x10001500, Concat({{0x00, 0x16}, U32(0x00080005)})), 0);
  EXPECT_EQ(gas.GetDockedInstrumentId(), 0xFFFE002Cu);
}

}  // namespace
