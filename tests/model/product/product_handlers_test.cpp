// Send and response actions of the identity, clock, relay and boot-loader commands, over a
// scripted link.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "model/log_lines.h"
#include "model/scripted_link.h"

namespace {

using std::chrono::milliseconds;

// Checks what the response actions store, reject and log, and which bytes the send actions put on
// the link. Replies take one of two routes: Dispatch hands a bare payload, code bytes first,
// straight to the response action, while ExecuteCommandById and the Send methods run a whole
// exchange against the scripted link. The helper here builds such a bare payload, with the code
// high byte first and the closing zero optional. A fresh LogLines is set up before the step whose
// messages matter.
Bytes TextReply(std::uint16_t code, const std::string& text, bool terminate = true) {
  Bytes payload = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
  payload.insert(payload.end(), text.begin(), text.end());
  if (terminate) payload.push_back(0);
  return payload;
}

class ProductHandlersTest : public ScriptedProductTest {
 protected:
  // The payload goes in without Pkt framing and without a request before it, so malformed replies
  // can be tried without queueing anything on the link.
  std::uint8_t Dispatch(std::uint32_t uid, const Bytes& payload) {
    return product.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                    Index(uid));
  }
};

TEST_F(ProductHandlersTest, BusyInstrumentIsNotReadyAndLogsNothing) {
  script->Expect(Pkt({0x00, 0x00}), Pkt({0x00, 0x01, 0x01}));
  LogLines log;
  // Status 1 is a valid answer meaning busy, so the result is false with no log line. Status 2
  // below is outside the range and is logged as an error.
  EXPECT_FALSE(product.IsReady());
  EXPECT_FALSE(log.Contains("busy status"));
  EXPECT_EQ(Dispatch(0x10000000, {0x00, 0x01, 0x02}), kProductRespWrong);
  EXPECT_TRUE(log.Contains("the busy status data is 2 out of range"));
}

TEST_F(ProductHandlersTest, ProductModelIsCutToItsFieldOrRejectedWhenTooLong) {
  LogLines log;
  // An overlong model that still fits in a reply is shortened, logged and accepted: 100 characters
  // become 63.
  EXPECT_EQ(Dispatch(0x10001F00, TextReply(0x0020, std::string(100, 'M'))), kProductOk);
  EXPECT_EQ(std::string(product.GetProductModel()), std::string(63, 'M'));
  EXPECT_TRUE(log.Contains(
      "the length of string for product model is out of range for command get product model"));
  // 258 payload bytes are the most: code, 255 characters and the terminator.
  EXPECT_EQ(Dispatch(0x10001F00, TextReply(0x0020, std::string(256, 'M'))), kProductRespWrong);
  // 2 code bytes, 255 characters and the terminator make exactly 258 and pass; one character more
  // makes 259, and the reply is rejected instead of cut.
  EXPECT_EQ(Dispatch(0x10001F00, TextReply(0x0020, std::string(255, 'M'))), kProductOk);
}

struct TextCase {
  std::uint32_t uid;
  // Index of the first text byte: 2 after a two-byte code, 3 for the boot-loader reply with its
  // three code bytes.
  std::size_t start;
  // Getter that reads back the field the reply is stored in, called through the member pointer.
  const char* (Product::*get)() const;
  const char* emptyText;  // null: an empty text is accepted
  bool checksPrintable;
};

// Each text reply: empty, non-printable, and a normal text with a terminator and a tail.
TEST_F(ProductHandlersTest, TextRepliesTable) {
  const TextCase cases[] = {
      {0x10001F00, 2, &Product::GetProductModel, "the product model should not be empty", true},
      {0x10002100, 2, &Product::GetProductName, "the product name should not be empty", true},
      {0x10001700, 2, &Product::GetProductSn, "the product sn should not be empty", true},
      {0x10002300, 2, &Product::GetVersionNumber, "the version number should not be empty",
       true},
      {0x10002500, 2, &Product::GetFirmwareDate, "the firmware date should not be empty", true},
      {0x10002700, 2, &Product::GetFirmwareTime, "the firmware time should not be empty", true},
      {0x10004300, 2, &Product::GetLocationName, nullptr, false},
      {0x10FFFB03, 3, &Product::GetBootloaderVersion,
       "the bootloader version should not be empty", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    LogLines log;
    // Filler stands in for the code bytes. These replies are still accepted, so the response
    // actions do not check the code themselves.
    const Bytes head(c.start, 0x11);
    // A reply that ends right after the code is an empty text. It fails in the rows that have a
    // message and passes for the location name, which may be blank.
    EXPECT_EQ(Dispatch(c.uid, head), c.emptyText ? kProductRespWrong : kProductOk);
    if (c.emptyText) {
      EXPECT_TRUE(log.Contains(c.emptyText));
    }

    // This text has no terminator, so its end comes from the payload length.
    EXPECT_EQ(Dispatch(c.uid, Concat({head, {'A', 0x07, 'B'}})),
              c.checksPrintable ? kProductRespWrong : kProductOk);
    if (c.checksPrintable) {
      // The logged position counts from the first code byte: the 7 is the second character, so it
      // is at 3 when the text starts at 2, and at 4 when it starts at 3.
      EXPECT_TRUE(log.Contains("not printable character 7 at payload " +
                               std::to_string(c.start + 1)));
    } else {
      // The literal is split because "\x07B" would be read as a single hex escape.
      EXPECT_EQ(std::string((product.*c.get)()), "A\x07" "B");
    }
    // Text ends at the first zero, so the tail "xy" is dropped, and the new value replaces what an
    // earlier reply stored.
    EXPECT_EQ(Dispatch(c.uid, Concat({head, {'O', 'K', 0, 'x', 'y'}})), kProductOk);
    EXPECT_EQ(std::string((product.*c.get)()), "OK");
  }
}

TEST_F(ProductHandlersTest, RtcOutOfRangeReadsAsEpochAndSucceeds) {
  // The year takes two bytes, high byte first: 07 E8 is 2024. Month, day, hour, minute and second
  // follow, one byte each.
  const Bytes good = {0x00, 0x10, 0x07, 0xE8, 3, 14, 9, 26, 53};
  script->Expect(Pkt({0x00, 0x0F}), Pkt(good));
  EXPECT_EQ(product.ExecuteCommandById(0x10000F00), kProductOk);
  EXPECT_EQ(product.GetRtcValue(), (Product::Clock7{0x07, 0xE8, 3, 14, 9, 26, 53}));

  LogLines log;
  script->Expect(Pkt({0x00, 0x0F}), Pkt({0x00, 0x10, 0x07, 0xE8, 13, 14, 9, 26, 53}));
  EXPECT_EQ(product.ExecuteCommandById(0x10000F00), kProductOk);
  // One bad field replaces the entire clock, not just the month, with 1970-01-01 00:00:00 (07 B2
  // is 1970). The command still succeeds, so a caller learns of the problem from the value or the
  // log, not from the result.
  EXPECT_EQ(product.GetRtcValue(), (Product::Clock7{0x07, 0xB2, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(log.Contains("the month of rtc is 13 out of range"));
  // 07 DE is 2014. The date is well formed, but the year lies below the accepted range.
  EXPECT_EQ(Dispatch(0x10000F00, {0x00, 0x10, 0x07, 0xDE, 1, 1, 0, 0, 0}), kProductOk);
  EXPECT_TRUE(log.Contains("the year of rtc is 2014 out of range"));
}

TEST_F(ProductHandlersTest, SetRtcSendsPcTimeAndKeepsClockWhenRefused) {
  const Product::Clock7 stored = {0x07, 0xE8, 1, 2, 3, 4, 5};
  product.SetRtcValue(stored);
  product.SetUsePcTime(true);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The casts keep the low
  // byte, so 2024 goes out as 07 E8.
  script->Expect(Pkt({0x00, 0x10, static_cast<std::uint8_t>((local.tm_year + 1900) >> 8),
                      static_cast<std::uint8_t>(local.tm_year + 1900),
                      static_cast<std::uint8_t>(local.tm_mon + 1),
                      static_cast<std::uint8_t>(local.tm_mday),
                      static_cast<std::uint8_t>(local.tm_hour),
                      static_cast<std::uint8_t>(local.tm_min),
                      static_cast<std::uint8_t>(local.tm_sec)}),
                 Pkt({0x00, 0x11, 0x00}));
  // A second boundary between the two clock readings would change the bytes; rare enough.
  EXPECT_EQ(product.ExecuteCommandById(0x10001000), kProductSendOrRespFailed);
  // The PC time was sent, but status 0 refused it, so the stored clock must not take it over.
  EXPECT_EQ(product.GetRtcValue(), stored);

  product.SetUsePcTime(false);
  // With PC time switched off, the stored clock itself is what goes out.
  script->Expect(Pkt({0x00, 0x10, 0x07, 0xE8, 1, 2, 3, 4, 5}), Pkt({0x00, 0x11, 0x01}));
  EXPECT_EQ(product.ExecuteCommandById(0x10001000), kProductOk);
}

TEST_F(ProductHandlersTest, InstrumentIdMustBeKnown) {
  script->Expect(Pkt({0x00, 0x15}), Pkt({0x00, 0x16, 0x00, 0x04, 0x00, 0x01}));
  EXPECT_EQ(product.ExecuteCommandById(0x10001500), kProductOk);
  EXPECT_EQ(product.GetInstrumentId(), 0x00040001u);
  EXPECT_EQ(product.GetModelFamily(), 11);
  LogLines log;
  // 0x00770001 is 7798785, the decimal form the log uses. An unknown id is rejected before it is
  // stored, so the earlier id survives.
  EXPECT_EQ(Dispatch(0x10001500, {0x00, 0x16, 0x00, 0x77, 0x00, 0x01}), kProductRespWrong);
  EXPECT_TRUE(log.Contains("the instrument id 7798785 not be defined"));
  EXPECT_EQ(product.GetInstrumentId(), 0x00040001u);
}

TEST_F(ProductHandlersTest, StatusBytesTable) {
  const struct {
    std::uint32_t uid;
    // Position of the status byte, directly after the code: 2 for two-byte codes and 3 for
    // three-byte ones.
    std::size_t offset;
    const char* rangeText;
  } cases[] = {
      {0x10001600, 2, "the response type data is "},
      {0x10002000, 2, "the response type data is "},
      {0x10001000, 2, "the result data of set rtc is "},
      {0x10FFF502, 3, "the result data of set relay off is "},
      {0x10FFFB00, 3, "the result data of unlock bootloader is "},
      {0x10FFFB01, 3, "the result data of run bootloader is "},
      {0x10FFFB08, 3, "the result data of run app is "},
      {0x10FFFB0A, 3, "the result data of run app is "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    Bytes reply(c.offset + 1, 0x00);
    LogLines log;
    reply[c.offset] = 1;
    EXPECT_EQ(Dispatch(c.uid, reply), kProductOk);
    reply[c.offset] = 0;
    EXPECT_EQ(Dispatch(c.uid, reply), kProductRespWrong);
    // Neither status 1 nor status 0 writes to the log. A refusal is an ordinary answer, and only a
    // value outside 0 and 1, such as the 5 below, is reported as out of range.
    EXPECT_EQ(log.Size(), 0u);
    reply[c.offset] = 5;
    EXPECT_EQ(Dispatch(c.uid, reply), kProductRespWrong);
    EXPECT_TRUE(log.Contains(std::string(c.rangeText) + "5 out of range"));
    // Too short for the status byte: rejected without reading past the reply.
    EXPECT_EQ(Dispatch(c.uid, Bytes(c.offset, 0x01)), kProductRespWrong);
  }
}

TEST_F(ProductHandlersTest, RunBootloaderWaitsForTheRestart) {
  EXPECT_EQ(Dispatch(0x10FFFB01, {0xFF, 0xFC, 0x01, 0x01}), kProductOk);
  // The response action itself makes this one-second pause, as no link exchange takes place here.
  EXPECT_EQ(sleeper.Sleeps(), std::vector<milliseconds>{milliseconds(1000)});
}

TEST_F(ProductHandlersTest, AccessCodeIsSentButNeverLogged) {
  LogLines log;
  script->Expect(Pkt(Concat({{0xFF, 0xFB, 0x00}, Bytes(codes.accessCode->begin(),
                                                       codes.accessCode->end())})),
                 Pkt({0xFF, 0xFC, 0x00, 0x01}));
  EXPECT_EQ(product.ExecuteCommandById(0x10FFFB00), kProductOk);
  const std::string hexCode = Hex(Bytes(codes.accessCode->begin(), codes.accessCode->end()));
  EXPECT_EQ(log.All().find(*codes.accessCode), std::string::npos);
  // The hex form must stay out of the log too. Searching for its first 11 characters also catches
  // a dump that is cut off after them.
  EXPECT_EQ(log.All().find(hexCode.substr(0, 11)), std::string::npos) << log.All();

  // Nothing configured: nothing goes out.
  product.SetInstrumentCodes(InstrumentCodes{});
  EXPECT_EQ(product.ExecuteCommandById(0x10FFFB00), kProductSendOrRespFailed);
  // The count is still 1 from the first exchange, which shows that the failure came before
  // anything was written.
  EXPECT_EQ(script->writes.size(), 1u);
}

TEST_F(ProductHandlersTest, SendActionsCarryTheirData) {
  product.SetInstrumentId(0x00040084);
  product.SetProductModel("GX900H");
  product.SetEncryptTypeByte(0);
  product.SetRunMode(8);
  product.SetStartAddress(0x08004000);
  // Multi-byte values go out high byte first: 0x00040084 becomes 00 04 00 84, and the start
  // address below becomes 08 00 40 00.
  script->Expect(Pkt({0x00, 0x16, 0x00, 0x04, 0x00, 0x84}), Pkt({0x00, 0x17, 0x01}));
  // The model text is sent with its closing zero.
  script->Expect(Pkt({0x00, 0x20, 'G', 'X', '9', '0', '0', 'H', 0}), Pkt({0x00, 0x21, 0x01}));
  script->Expect(Pkt({0x00, 0x14, 0x00, 0x02, 0xFF}), Pkt({0x00, 0x15, 0x01}));
  script->Expect(Pkt({0x00, 0x1E, 0x08}), Pkt({0x00, 0x1F, 0x01}));
  script->Expect(Pkt({0xFF, 0xFB, 0x0A, 0x08, 0x00, 0x40, 0x00}), Pkt({0xFF, 0xFC, 0x0A, 0x01}));
  EXPECT_EQ(product.SendProductId(Index(0x10001600)), kProductOk);
  EXPECT_EQ(product.SendProductModel(Index(0x10002000)), kProductOk);
  // Encrypt type and run mode requests go out and are answered with 1, yet both calls return
  // kProductCommandUndefined. That result therefore does not mean that nothing was sent.
  EXPECT_EQ(product.SendEncryptType(Index(0x10001400)), kProductCommandUndefined);
  EXPECT_EQ(product.SendRunMode(Index(0x10001E00)), kProductCommandUndefined);
  EXPECT_TRUE(product.RunAtStartAddress());
}

}  // namespace
