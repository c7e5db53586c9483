// The station model's command rules (its own map, lists ending with 7, the restart step), its
// life cycle, and its configuration: read and write with the gas channels, the channel answer
// checks, the reset to default bottles and the station gas tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "model/station/cal_station_fixture.h"
#include "model/log_lines.h"
#include "platform/local_time.h"

namespace {

using std::chrono::milliseconds;

// No exchange is scripted: the command must be refused by the lookup, before a request is built.
TEST_F(CalStationTest, OnlyTheStationsOwnCommandsRun) {
  LogLines log;
  // get installed sensor list belongs to the single-gas map, not the station's.
  EXPECT_EQ(station.ExecuteCommandById(0x10000100), kProductCommandUndefined);
  EXPECT_TRUE(log.Contains("not be assigned in the table"));
}

// FF FF is the answer to a command the station does not support. It ends the whole list, and since
// no serial number exchange is scripted, going on would show up as an unexpected request.
TEST_F(CalStationTest, ListStopsWithSevenAtNotSupported) {
  const CommandStep list[] = {{0x10000000, "busy"}, {0x10001500, "id"}, {0x10001700, "sn"}};
  Exchange(StationReq(0x0000), StationAns(0x0000, {0x00}));
  Exchange(StationReq(0x0015), {0xFF, 0xFF});
  EXPECT_EQ(station.ExecuteCommandList(list), kProductRespWrong);  // get sn never sent
}

// The id decides whether the step waits. The sleeper records the waits, and its list is compared
// after both runs, so exactly one wait of 2000 ms shows that the first id added none.
TEST_F(CalStationTest, RestartStepWaitsOnlyForTheStationsThatRestart) {
  const CommandStep list[] = {{kUidWaitDeviceUpdate, "wait device update to new BT"}};
  station.SetInstrumentId(0x30003);
  EXPECT_EQ(station.ExecuteCommandList(list), kProductOk);
  EXPECT_TRUE(sleeper.Sleeps().empty());
  station.SetInstrumentId(0x11F00);
  EXPECT_EQ(station.ExecuteCommandList(list), kProductOk);
  EXPECT_EQ(sleeper.Sleeps(), std::vector<milliseconds>{milliseconds(2000)});
}

// Result 1 is taken and 2 is refused. The message speaks of set rtc although the command is
// another one, since it shares that check.
TEST_F(CalStationTest, StationSetCommandsAnswerLikeSetRtc) {
  LogLines log;
  EXPECT_EQ(Reply(0x10016C00, StationAns(0x016C, {1})), kProductOk);
  EXPECT_EQ(Reply(0x10016C00, StationAns(0x016C, {2})), kProductRespWrong);
  EXPECT_TRUE(log.Contains("the result data of set rtc is 2"));
}

TEST_F(CalStationTest, CopyGivesTheCopyItsOwnGasLists) {
  auto source = std::make_unique<CalStation>();
  // Setting a concentration at the next free index creates the gas, so this loop gives channel 3
  // three entries.
  for (std::size_t gas = 0; gas < 3; ++gas) source->SetChannelGasConcentration(3, gas, 100 + gas);
  CalStation copy;
  copy.Assign(*source);
  // The source is destroyed before the copy is read. If the copy shared its gas lists, the reads
  // below would touch freed memory.
  source.reset();
  ASSERT_EQ(copy.GetChannelGasCount(3), 3);
  EXPECT_EQ(copy.GetChannelGasConcentration(3, 2), 102u);
  // 14 is the version a station holds before one has been read.
  EXPECT_EQ(copy.GetGasLibraryVersion(), 14);
}

class StationReadTest : public CalStationTest {
 protected:
  // Scripts the whole identity list in its order. With snFails the serial number is answered as
  // not supported and the script ends there, because the list stops at that answer and the
  // timeout, location and bitmap are not requested.
  void ExpectReadList(std::uint16_t bitmap, bool snFails = false) {
    Exchange(StationReq(0x0000), StationAns(0x0000, {0x00}));
    Exchange(StationReq(0x0015), StationAns(0x0015, U32(kStation5Id)));
    Exchange(StationReq(0x001F), StationAns(0x001F, {'G', 'X', 0}));
    Exchange(StationReq(0x0021), StationAns(0x0021, {'D', 'o', 'c', 'k', 0}));
    Exchange(StationReq(0x0023), StationAns(0x0023, {'1', '.', '0', 0}));
    Exchange(StationReq(0x0025), StationAns(0x0025, {'2', '0', '2', '4', 0}));
    Exchange(StationReq(0x0027), StationAns(0x0027, {'1', '2', 0}));
    Exchange(StationReq(0x000F), StationAns(0x000F, {0x07, 0xE8, 3, 5, 8, 9, 10}));
    if (snFails) {
      Exchange(StationReq(0x0017), {0xFF, 0xFF});
      return;
    }
    Exchange(StationReq(0x0017), StationAns(0x0017, {'S', 'T', 'N', '0', '0', '0', '0', '0', '0', '0', '0', '1'}));
    // 0x0258 is 600, the hibernate timeout that the read test expects.
    Exchange(StationReq(0x003D), StationAns(0x003D, {0x02, 0x58}));
    Exchange(StationReq(0x0043), StationAns(0x0043, {'P', 'l', 'a', 'n', 't', 0}));
    Exchange(StationReq(0x003F), StationAns(0x003F, {static_cast<std::uint8_t>(bitmap >> 8),
                                                    static_cast<std::uint8_t>(bitmap)}));
  }
  // A channel answer naming channel `answered` with one H2S gas and a lot.
  void ExpectChannel(std::uint8_t asked, std::uint8_t answered) {
    // The data starts with the channel, then seven date bytes with the year first (0x07E9 = 2025),
    // then the gas count. Passing the answered channel separately lets a test script a reply that
    // names another channel than the one asked for.
    Bytes data = {answered, 0x07, 0xE9, 12, 31, 0, 0, 0, 1};
    data = Concat({data, {0x08, 0x40}, U32(25000), U32(1), U32(2), {'L', 'O', 'T', 0}});
    Exchange(StationReq(0x0041, {asked}), StationAns(0x0041, data));
  }
};

// Bitmap 0x0006 has bits 1 and 2 set, and the bit number is the channel number. Both channels are
// read in rising order, and the gas library version comes last.
TEST_F(StationReadTest, ReadsTheFittedChannelsInOrder) {
  ExpectReadList(0x0006);
  ExpectChannel(1, 1);
  ExpectChannel(2, 2);
  Exchange(StationReq(0x0145), StationAns(0x0145, {12}));
  ASSERT_TRUE(station.ReadProductInfo());
  EXPECT_TRUE(station.IsInfoRead());
  EXPECT_STREQ(station.GetLocationText(), "Plant");
  EXPECT_EQ(station.GetHibernateTimeout(), 600);
  EXPECT_EQ(station.GetChannelGasId(2, 0), 0x840);
  EXPECT_EQ(station.GetChannelBottleLot(1), "LOT");
  EXPECT_EQ(station.GetGasLibraryVersion(), 12);
  EXPECT_TRUE(station.HasGasLibraryVersion());
}

// Bit 0 stands for no channel, so bitmap 0x0001 leads to no channel reads. The library version is
// still requested.
TEST_F(StationReadTest, BitmapWithoutChannelsKeepsTheListsResult) {
  ExpectReadList(0x0001);
  Exchange(StationReq(0x0145), StationAns(0x0145, {3}));  // unknown: 14 is kept
  ASSERT_TRUE(station.ReadProductInfo());
  EXPECT_EQ(station.GetGasLibraryVersion(), 14);
}

// A failed identity read stays failed even when a channel read after it succeeds.
TEST_F(StationReadTest, FailedReadListIsNotMaskedByChannelReads) {
  station.SetGasChannelBitmap(0x0002);  // left from an earlier read
  // The list stops before the bitmap is requested, so the value set above stays in use and channel
  // 1 is still read. Its success must not replace the failure of the list, and no library version
  // is requested afterwards.
  ExpectReadList(0x0002, true);
  ExpectChannel(1, 1);
  EXPECT_FALSE(station.ReadProductInfo());
  EXPECT_FALSE(station.IsInfoRead());
}

TEST_F(StationReadTest, ChannelNumberBeyondFiveMarksTheBottlesCorrupted) {
  ExpectReadList(0x0002);
  // Channel 1 is asked for and the answer names 6. The read fails and the bottle information is
  // marked as invalid.
  ExpectChannel(1, 6);
  EXPECT_FALSE(station.ReadProductInfo());
  EXPECT_FALSE(station.CheckGasChannelInfo());
}

// The flag is set first so that a change can be seen. Among the refused replies here, only the one
// that is too short for its header clears it; an incomplete gas or a long lot fails the command
// and leaves the flag alone.
TEST_F(CalStationTest, ChannelAnswerChecks) {
  LogLines log;
  station.SetGasChannelInfoValid(true);
  // Exactly 12 bytes with no gas: date set, no gas, a one-byte lot.
  EXPECT_EQ(Reply(0x10004100, {0x00, 0x42, 3, 0x07, 0xE9, 1, 2, 3, 4, 5, 0, 'X'}), kProductOk);
  // The twelve bytes are two of code, one channel, seven of date, one gas count and one lot
  // character.
  EXPECT_EQ(station.GetChannelGasCount(3), 0);
  // The year takes the first two places, so index 2 is the month.
  EXPECT_EQ(station.GetChannelExpiration(3)[2], 1);
  EXPECT_EQ(station.GetChannelBottleLot(3), "X");

  // Two gases announced, 38 bytes: the first is kept, the second is incomplete.
  const Bytes gas = Concat({{0x02, 0x50}, U32(100000), U32(1), U32(2)});
  Bytes two = Concat({{0x00, 0x42, 4, 0x07, 0xE9, 1, 1, 0, 0, 0, 2}, gas, gas});
  // The header takes 11 bytes and each gas 14 (a two-byte id and three 32-bit values), 39 in all.
  // Cutting one byte makes the second gas incomplete while the first is still whole.
  two.resize(38);
  EXPECT_EQ(Reply(0x10004100, two), kProductRespWrong);
  EXPECT_TRUE(log.Contains("incomplete data of gas info at index 1"));
  EXPECT_EQ(station.GetChannelGasCount(4), 1);
  EXPECT_TRUE(station.IsGasChannelInfoValid());

  // A 16-byte lot is accepted and kept as 15 characters.
  const Bytes lot16 = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
  EXPECT_EQ(Reply(0x10004100, Concat({{0x00, 0x42, 5, 0x07, 0xE9, 1, 1, 0, 0, 0, 0}, lot16})), kProductOk);
  // One place is kept for the terminator, so the sixteenth character is dropped.
  EXPECT_EQ(station.GetChannelBottleLot(5), "ABCDEFGHIJKLMNO");
  // A 17-byte lot is refused without clearing the valid flag.
  EXPECT_EQ(Reply(0x10004100, Concat({{0x00, 0x42, 5, 0x07, 0xE9, 1, 1, 0, 0, 0, 0}, lot16, {'Q'}})),
            kProductRespWrong);
  EXPECT_TRUE(station.IsGasChannelInfoValid());
  // Too short to hold the header: the bottles are corrupted.
  EXPECT_EQ(Reply(0x10004100, {0x00, 0x42, 1, 0x07, 0xE9, 1, 1, 0, 0, 0, 0}), kProductRespWrong);
  // This reply has 11 bytes, one less than the smallest that is accepted.
  EXPECT_FALSE(station.IsGasChannelInfoValid());
}

// The write goes in a fixed order: clock, timeout, location and then the channels in the bitmap,
// here channel 1 alone.
TEST_F(CalStationTest, WriteSendsClockTimeoutLocationAndFittedChannels) {
  station.SetGasChannelBitmap(0x0002);
  station.SetHibernateTimeout(300);
  station.SetLocationText("Bay", 3);
  station.SetChannelGasId(1, 0, 0x250);
  station.SetChannelGasConcentration(1, 0, 100000);
  station.SetChannelGasUnit(1, 0, 2);
  station.SetChannelBottleLot(1, "L1", 2);
  // No clock was set on this station, so its seven bytes go out as zeros.
  script->Expect(Pkt(StationReq(0x0010, {0, 0, 0, 0, 0, 0, 0})), Pkt(StationAns(0x0010, {1})));
  Exchange(StationReq(0x003E, {0x01, 0x2C}), StationAns(0x003E, {1}));
  // The location is sent with its terminator, four bytes for "Bay".
  Exchange(StationReq(0x0044, {'B', 'a', 'y', 0}), StationAns(0x0044, {1}));
  // The lot fills 16 bytes whatever its length, padded with zeros.
  const Bytes lot = {'L', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The seven zeros after the channel number are the expiry date, which was not set. Then come the
  // gas count 1 and the gas, whose middle value was not set either and goes out as 0.
  Exchange(StationReq(0x0042, Concat({{1, 0, 0, 0, 0, 0, 0, 0, 1}, {0x02, 0x50}, U32(100000), U32(0),
                                       U32(2), lot})),
           StationAns(0x0042, {1}));
  EXPECT_TRUE(station.WriteProductIdentity());
}

// A four-inlet station gets no channel information but each fitted inlet's soak time and its
// purge and bump times; a refused time fails the write.
TEST_F(CalStationTest, FourInletStationWritesItsTimesAndNoChannelInformation) {
  // Both rounds use the same station and the same settings. They differ only in the answer to the
  // last request.
  for (const bool bumpRefused : {false, true}) {
    SCOPED_TRACE(bumpRefused ? "bump time refused" : "all taken");
    station.SetInstrumentId(kStation16Id);
    station.SetGasChannelBitmap(0x0002);
    // The setter counts from 0 while the request counts from 1: index 0 is sent as inlet 1,
    // followed by 20 in two bytes.
    station.SetChannelSoakTime(0, 20);
    station.SetPurgeTime(45);
    station.SetBumpTime(75);
    script->Expect(Pkt(StationReq(0x0010, {0, 0, 0, 0, 0, 0, 0})), Pkt(StationAns(0x0010, {1})));
    Exchange(StationReq(0x003E, {0, 0}), StationAns(0x003E, {1}));
    // An empty location is still sent, as its terminator alone.
    Exchange(StationReq(0x0044, {0}), StationAns(0x0044, {1}));
    Exchange(StationReq(0x0168, {1, 0, 20}), StationAns(0x0168, {1}));
    Exchange(StationReq(0x016A, {0, 45}), StationAns(0x016A, {1}));
    Exchange(StationReq(0x016C, {0, 75}), StationAns(0x016C, {static_cast<std::uint8_t>(bumpRefused ? 0 : 1)}));
    EXPECT_EQ(station.WriteProductIdentity(), !bumpRefused);
    // The check is inside the loop so that a request left unsent in the first round is reported
    // there and not mixed into the second.
    EXPECT_TRUE(script->Done());
  }
}

TEST_F(CalStationTest, ResetGivesDefaultBottlesToTheFirstFittedChannel) {
  // 0x000A has bits 1 and 3 set.
  station.SetGasChannelBitmap(0x000A);  // channels 1 and 3
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(LocalNow())};
  // The default bottles expire on 31 December of the current year, so the expected bytes have to
  // be worked out from today's date.
  const int year = static_cast<int>(today.year());
  const Bytes date = {static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year), 12, 31, 0, 0, 0};
  // Fifteen '0' characters and a terminator fill the 16 bytes of the lot.
  const Bytes lot = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', 0};
  const Bytes gases = Concat({{0x08, 0x40}, U32(25000), U32(1), U32(2), {0x02, 0x50}, U32(100000), U32(1),
                              U32(2), {0x0B, 0xB0}, U32(209000000), U32(1), U32(3)});
  // Only the first fitted channel gets the three default gases. The other one is still written,
  // with the same date and lot but a gas count of zero.
  Exchange(StationReq(0x0042, Concat({{1}, date, {3}, gases, lot})), StationAns(0x0042, {1}));
  Exchange(StationReq(0x0042, Concat({{3}, date, {0}, lot})), StationAns(0x0042, {1}));
  EXPECT_TRUE(station.ResetGasChannels());
  EXPECT_EQ(station.GetChannelGasCount(1), 3);
  EXPECT_EQ(station.GetChannelGasCount(3), 0);
  EXPECT_EQ(station.GetChannelBottleLot(3), "000000000000000");
}

// A channel the station refuses, or that gets no answer, fails the reset; the other fitted
// channels are still written.
TEST_F(CalStationTest, ResetFailsWhenAChannelIsNotTaken) {
  const struct {
    const char* name;
    bool silent;
  } cases[] = {{"refused", false}, {"no answer", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    station.SetGasChannelBitmap(0x000A);  // channels 1 and 3
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(LocalNow())};
    const int year = static_cast<int>(today.year());
    const Bytes date = {static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year), 12, 31, 0, 0, 0};
    const Bytes lot = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', 0};
    const Bytes gases = Concat({{0x08, 0x40}, U32(25000), U32(1), U32(2), {0x02, 0x50}, U32(100000), U32(1),
                                U32(2), {0x0B, 0xB0}, U32(209000000), U32(1), U32(3)});
    const Bytes first = StationReq(0x0042, Concat({{1}, date, {3}, gases, lot}));
    if (c.silent) {
      // A request scripted without an answer leaves the station silent, in contrast to the result
      // byte 0 of the other case.
      script->Expect(Pkt(first));
    } else {
      Exchange(first, StationAns(0x0042, {0}));
    }
    // Channel 3 is expected in both cases, so the reset has to go on after the first channel fails
    // and still return false.
    Exchange(StationReq(0x0042, Concat({{3}, date, {0}, lot})), StationAns(0x0042, {1}));
    EXPECT_FALSE(station.ResetGasChannels());
  }
}

// 0x1234 is 4660 and is not a known gas, so the entry is not even created. A concentration has no
// such check: it creates the entry, whose id then stays 0.
TEST_F(CalStationTest, UndefinedGasIdCreatesNoGas) {
  LogLines log;
  station.SetChannelGasId(2, 0, 0x1234);
  EXPECT_EQ(station.GetChannelGasCount(2), 0);
  EXPECT_TRUE(log.Contains("gas id 4660 is not defined"));
  station.SetChannelGasConcentration(2, 0, 5);
  EXPECT_EQ(station.GetChannelGasCount(2), 1);
  EXPECT_EQ(station.GetChannelGasId(2, 0), 0);
}

TEST_F(CalStationTest, MoreGasesThanOneRequestCarriesAreNotSent) {
  // The set command takes no channel argument, so the channel it writes has to be selected first.
  station.SetSelectedChannel(1);
  // Each call adds an entry with a known id, so the channel really holds eight gases and the
  // refusal comes from the size of the request.
  for (std::size_t gas = 0; gas < 8; ++gas) station.SetChannelGasId(1, gas, 0x250);
  EXPECT_NE(station.ExecuteCommandById(0x10004200), kProductOk);  // nothing reaches the link
}

// The family selects the table. With the first id CH4 comes back as 0xFFFF and there are 17 gases;
// with the second it is 0x990 and there are 16.
TEST_F(CalStationTest, StationGasTablesFollowTheFamily) {
  struct Case {
    std::uint32_t id;
    std::uint16_t ch4;
    std::size_t count;
  };
  for (const Case c : {Case{kStation7Id, 0xFFFF, 17}, Case{kStation12Id, 0x990, 16}}) {
    SCOPED_TRACE(c.id);
    station.SetInstrumentId(c.id);
    EXPECT_EQ(station.FindStationGasId("CH4"), c.ch4);
    EXPECT_EQ(station.GetStationGasCount(), c.count);
    // Index 16 is the seventeenth entry. In the shorter table it lies just past the end, where the
    // name comes back empty.
    EXPECT_EQ(station.GetStationGasName(16), c.count == 17 ? "HF" : "");
  }
}

}  // namespace
