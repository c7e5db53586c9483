// LZSS codec: known bit streams, bounded output, agreement of the incremental and whole-buffer
// paths, round trips of large inputs and random input to the decoder.
#include "utils/tool/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "utils/tool/lzss_decoder.h"
#include "utils/tool/lzss_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs one whole-buffer operation into a buffer of exactly `capacity` bytes on the heap, so
// that ASan reports any write beyond it.
bool RunBuffer(bool compress, const Bytes& input, std::size_t capacity, Bytes& output) {
  output.assign(capacity, 0);
  LzssBufferDesc desc{input.data(), static_cast<std::uint16_t>(input.size()), output.data(),
                      static_cast<std::uint16_t>(capacity), 0xFFFF};
  const bool ok = compress ? CompressBuffer(desc) : DecompressBuffer(desc);
  EXPECT_LE(desc.outputLength, capacity);
  output.resize(desc.outputLength);
  return ok;
}

bool Pack(const Bytes& input, std::size_t capacity, Bytes& output) {
  return RunBuffer(true, input, capacity, output);
}
bool Unpack(const Bytes& input, std::size_t capacity, Bytes& output) {
  return RunBuffer(false, input, capacity, output);
}

Bytes Text(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

struct Vector {
  const char* name;
  Bytes plain;
  Bytes packed;
};

TEST(Lzss, KnownVectorsCompressAndDecompress) {
  const Vector vectors[] = {
      {"empty", {}, {}},
      // Two back-references of distance 1, the first reaching into the zero window: 16 + 4.
      {"twenty zeros", Bytes(20, 0), {0x00, 0x78, 0x00, 0xC0}},
      {"one literal", Text("A"), {0xA0, 0x80}},
      // Two literals, then distance 2 length 6 overlapping its own output.
      {"overlapping copy", Text("ABABABAB"), {0xA0, 0xD0, 0x80, 0x2A}},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.name);
    Bytes packed, plain;
    EXPECT_TRUE(Pack(v.plain, 64, packed));
    EXPECT_EQ(packed, v.packed);
    EXPECT_TRUE(Unpack(v.packed, 64, plain));
    EXPECT_EQ(plain, v.plain);
  }
}

TEST(Lzss, BackReferenceOfDistanceOneRepeatsLastByte) {
  // Literal 'x', then distance 1 count 16: 1 01111000 0 00000000 1111, padded with zeros.
  Bytes plain;
  EXPECT_TRUE(Unpack({0xBC, 0x00, 0x3C}, 64, plain));
  EXPECT_EQ(plain, Bytes(17, 'x'));
}

// Output that does not fit keeps the chunks (at most 256 bytes each) before the first that did
// not fit, a prefix of the full result, and nothing after it.
void ExpectCleanOverflow(bool compress, const Bytes& input, std::size_t capacity) {
  Bytes full, cut;
  ASSERT_TRUE(RunBuffer(compress, input, 65535, full));
  ASSERT_GT(full.size(), capacity);
  EXPECT_FALSE(RunBuffer(compress, input, capacity, cut));
  EXPECT_LE(cut.size(), capacity);
  EXPECT_GT(cut.size() + 256, capacity);
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), full.begin()));
}

TEST(Lzss, OutputThatDoesNotFitFailsAfterLastWholeChunk) {
  std::mt19937 rng(7);
  Bytes random(1000);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  ExpectCleanOverflow(true, random, 1100);  // random bytes grow to 9/8
  Bytes packed;
  ASSERT_TRUE(Pack(random, 2000, packed));
  ExpectCleanOverflow(false, packed, 999);
  ExpectCleanOverflow(false, packed, 1);
  // Smaller than the only chunk: nothing is kept.
  Bytes out;
  EXPECT_FALSE(Pack(Text("ABCDEFGHIJ"), 5, out));
  EXPECT_TRUE(out.empty());
}

TEST(Lzss, IncompressibleFullSizeInputFailsCleanly) {
  std::mt19937 rng(11);
  Bytes random(65535);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  Bytes out;
  EXPECT_FALSE(Pack(random, 65535, out));
  EXPECT_GT(out.size(), 65535U - 256);
}

// Inputs of several kinds: runs and few distinct bytes compress, plain random bytes grow.
Bytes MakeInput(std::mt19937& rng, std::size_t size, int kind) {
  Bytes data(size);
  std::uint8_t value = 0;
  for (auto& b : data) {
    switch (kind) {
      case 0: b = static_cast<std::uint8_t>(rng()); break;
      case 1: b = static_cast<std::uint8_t>('a' + rng() % 4); break;
      default:
        if (rng() % 23 == 0) value = static_cast<std::uint8_t>(rng());
        b = value;
    }
  }
  return data;
}

TEST(Lzss, RandomInputsRoundTrip) {
  std::mt19937 rng(20240611);
  const std::size_t sizes[] = {1, 15, 16, 17, 255, 256, 257, 271, 272, 512, 4095, 58000, 65535};
  for (int kind = 0; kind < 3; ++kind) {
    for (const std::size_t size : sizes) {
      // Random bytes grow by 9/8, so the largest do not fit a 16-bit output.
      if (kind == 0 && size > 58000) continue;
      SCOPED_TRACE(testing::Message() << "kind " << kind << " size " << size);
      const Bytes plain = MakeInput(rng, size, kind);
      Bytes packed, back;
      ASSERT_TRUE(Pack(plain, 65535, packed));
      ASSERT_TRUE(Unpack(packed, 65535, back));
      ASSERT_EQ(back, plain);
    }
  }
}

// Drives a coder by hand in small, uneven steps, so fields are split across output buffers and
// input arrives in pieces; the stream must equal the whole-buffer result.
template <class State, class Sink, class Poll, class Finish>
Bytes RunIncrementally(const Bytes& input, Sink sink, Poll poll, Finish finish, State& state) {
  Bytes output;
  std::size_t consumed = 0;
  std::size_t step = 0;
  for (int rounds = 0; rounds < 1000000; ++rounds) {
    if (consumed < input.size()) {
      std::size_t taken = 0;
      const std::size_t piece = std::min<std::size_t>(input.size() - consumed, 1 + step % 37);
      EXPECT_GE(sink(state, input.data() + consumed, piece, taken), 0);
      consumed += taken;
    }
    std::uint8_t small[7];
    std::size_t produced = 0;
    int polled = 0;
    do {
      polled = poll(state, small, 1 + step++ % sizeof small, produced);
      EXPECT_GE(polled, 0);
      output.insert(output.end(), small, small + produced);
    } while (polled == 1);
    if (consumed == input.size() && finish(state) == 0) return output;
  }
  ADD_FAILURE() << "coder did not finish";
  return output;
}

TEST(Lzss, IncrementalCodersMatchWholeBuffer) {
  std::mt19937 rng(3);
  for (int kind = 0; kind < 3; ++kind) {
    const Bytes plain = MakeInput(rng, 3000, kind);
    Bytes packed;
    ASSERT_TRUE(Pack(plain, 65535, packed));
    LzssEncoder encoder;
    LzssEncoderReset(encoder);
    EXPECT_EQ(RunIncrementally(plain, LzssEncoderSink, LzssEncoderPoll, LzssEncoderFinish, encoder),
              packed);
    LzssDecoder decoder;
    LzssDecoderReset(decoder);
    auto finishDecoder = [](LzssDecoder& d) { return LzssDecoderFinish(d); };
    EXPECT_EQ(RunIncrementally(packed, LzssDecoderSink, LzssDecoderPoll, finishDecoder, decoder),
              plain);
  }
}

TEST(Lzss, CodersRefuseMisuse) {
  LzssEncoder encoder;
  LzssEncoderReset(encoder);
  std::uint8_t byte = 0;
  std::size_t count = 0;
  EXPECT_EQ(LzssEncoderPoll(encoder, &byte, 0, count), kLzssRefused);
  EXPECT_EQ(LzssEncoderFinish(encoder), 1);
  EXPECT_EQ(LzssEncoderSink(encoder, &byte, 1, count), kLzssRefused);
  EXPECT_EQ(count, 0U);

  LzssDecoder decoder;
  LzssDecoderReset(decoder);
  const Bytes full(200, 0xFF);
  EXPECT_EQ(LzssDecoderSink(decoder, full.data(), full.size(), count), 0);
  EXPECT_EQ(count, LzssDecoder::kInputCapacity);
  EXPECT_EQ(LzssDecoderSink(decoder, full.data(), full.size(), count), 1);
  EXPECT_EQ(count, 0U);
  EXPECT_EQ(LzssDecoderSink(decoder, nullptr, 3, count), kLzssMisuse);
}

TEST(Lzss, RandomInputToDecoderStaysInBounds) {
  std::mt19937 rng(99);
  for (int i = 0; i < 2000; ++i) {
    Bytes input(rng() % 600);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    Bytes out;
    (void)Unpack(input, rng() % 3000, out);
  }
}

}  // namespace
