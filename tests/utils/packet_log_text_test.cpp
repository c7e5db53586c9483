// Transfer-log texts: which packets have their data masked, and where the mask starts.
#include "utils/tool/packet_log_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Masking keeps the header and command code readable and hides the bytes after them. The two
// unlock packets also show the 00 after the code, since that byte tells them from the lock packet
// with 01, which is shown in full.
TEST(PacketLogText, MasksTheDataOfSecretCarryingPacketsOnly) {
  struct Case {
    const char* name;
    bool sent;
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  // Direction matters as well as the code: FF F3 is masked when received but not when sent. At
  // most 16 bytes are printed, so a 17-byte unlock shows 7 plain bytes, 9 masks and then dots.
  // After one noise byte the packet starts at index 1, and the mask moves along to index 7.
  const Case cases[] = {
      {"set password", true, {0xAC, 0x35, 0x00, 0x04, 0x00, 0x36, 0x02, '4', '2', 0x00, 0x00},
       "-> AC 35 00 04 00 36 ** ** ** ** **"},
      {"boot-loader unlock", true,
       {0xAC, 0x35, 0x00, 0x0B, 0xFF, 0xFB, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0},
       "-> AC 35 00 0B FF FB 00 ** ** ** ** ** ** ** ** ** ..."},
      {"diagnostic unlock", true,
       {0xAC, 0x35, 0x00, 0x0B, 0xFF, 0xF9, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0},
       "-> AC 35 00 0B FF F9 00 ** ** ** ** ** ** ** ** ** ..."},
      {"diagnostic lock is not secret", true, {0xAC, 0x35, 0x00, 0x03, 0xFF, 0xF9, 0x01, 0x12, 0x34},
       "-> AC 35 00 03 FF F9 01 12 34"},
      {"baud-reset frame", true,
       {0x00, 0x10, 0x02, 0x00, 0x00, 0x03, 0x06, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'},
       "-> 00 10 02 00 00 03 06 ** ** ** ** ** ** ** **"},
      {"compressed request", true, {0xAC, 0x35, 0x00, 0x04, 0xFF, 0xF2, 0x12, 0x34, 0x56, 0x78},
       "-> AC 35 00 04 FF F2 ** ** ** **"},
      {"compressed reply", false, {0xAC, 0x35, 0x00, 0x04, 0xFF, 0xF3, 0x12, 0x34, 0x56, 0x78},
       "<- AC 35 00 04 FF F3 ** ** ** **"},
      {"datalog request shares the reply code", true, {0xAC, 0x35, 0x00, 0x03, 0xFF, 0xF3, 0x01, 0x9A, 0xBC},
       "-> AC 35 00 03 FF F3 01 9A BC"},
      {"get password reply after noise", false, {0x00, 0xAC, 0x35, 0x00, 0x03, 0x00, 0x36, 0x01, '7'},
       "<- 00 AC 35 00 03 00 36 ** **"},
      {"an ordinary reply", false, {0xAC, 0x35, 0x00, 0x04, 0x00, 0x16, 0x00, 0x03, 0x00, 0x01},
       "<- AC 35 00 04 00 16 00 03 00 01"},
      {"wake-up burst", true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "-> FF FF FF FF FF FF FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatPacketLogText(c.sent, c.bytes.data(), 0,
                                  static_cast<std::uint32_t>(c.bytes.size())),
              c.text);
  }
}

// The pointer stays at the start of the buffer while offset and length select the piece. The
// second piece holds no packet header, so the mask must be worked out from the earlier bytes: the
// code sits at indexes 4 and 5, and the 6 bytes from index 6 are hidden.
TEST(PacketLogText, LaterPiecesOfASecretReplyAreMaskedWhole) {
  const std::vector<std::uint8_t> buffer = {0xAC, 0x35, 0x00, 0x06, 0x00, 0x36,
                                            0x04, '1',  '2',  '3',  '4',  0x00};
  EXPECT_EQ(FormatPacketLogText(false, buffer.data(), 0, 4), "<- AC 35 00 06");
  EXPECT_EQ(FormatPacketLogText(false, buffer.data(), 4, 8), "<- 00 36 ** ** ** ** ** **");
}

}  // namespace
