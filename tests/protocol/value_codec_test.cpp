// Value codec: encoding truncates toward zero in single precision, decoding by unit, the
// molecular-weight guard of the mass units, the hex reader, and per-thread codec state.
#include "protocol/value_codec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

TEST(ValueCodec, EncodesByUnitTruncatingTowardZero) {
  struct Case {
    std::uint32_t unit;
    float value;
    std::int32_t raw;
  };
  // The raw value is the value times the unit's factor: 1000 for ppm, 500000 for %LEL, 10000000
  // for % and 1 for ppb. Units that cannot be encoded give -1, which is also the proper result for
  // -0.0019 ppm, so a caller cannot tell the two apart by the number.
  const Case cases[] = {
      {2, 12.5f, 12500},     {1, 12.5f, 12500},      {6, 0.0019f, 1},
      {2, -1.5f, -1500},     {2, -0.0019f, -1},      // toward zero, not down
      {4, 0.5f, 250000},     {3, 20.9f, 209000000},  {9, 1.0f, 10000000},
      {7, 7.9f, 7},          {7, -7.9f, -7},         {0, 5.0f, -1},
      {10, 5.0f, -1},        {12, 5.0f, -1},
  };
  ValueCodec codec;
  for (const auto& c : cases) {
    codec.SetUnitType(c.unit);
    EXPECT_EQ(codec.Encode(c.value), c.raw) << "unit " << c.unit << " value " << c.value;
  }
}

TEST(ValueCodec, DecodesByUnit) {
  struct Case {
    std::uint32_t unit;
    std::int32_t raw;
    float value;
  };
  // Decoding divides by the same factor. Units 0 and 10, which Encode refuses, hand the raw number
  // through unchanged.
  const Case cases[] = {
      {2, 12500, 12.5f},  {6, -1500, -1.5f},      {3, 209000000, 20.9f},
      {4, 250000, 0.5f},  {7, 12500, 12500.0f},   {10, 12500, 12500.0f},
      {0, -3, -3.0f},
  };
  ValueCodec codec;
  for (const auto& c : cases) {
    codec.SetUnitType(c.unit);
    EXPECT_FLOAT_EQ(codec.Decode(c.raw), c.value) << "unit " << c.unit << " raw " << c.raw;
  }
}

TEST(ValueCodec, MassUnitsNeedAMolecularWeight) {
  ValueCodec codec;
  for (std::uint32_t unit : {5u, 8u}) {
    codec.SetUnitType(unit);
    // Zero and negative weights are refused in both directions with -1, while the unit itself is a
    // valid one.
    for (float weight : {0.0f, -28.0f}) {
      codec.SetMolecularWeight(weight);
      EXPECT_EQ(codec.Encode(10.0f), -1) << unit;
      EXPECT_FLOAT_EQ(codec.Decode(10000), -1.0f) << unit;
    }
  }
  codec.SetMolecularWeight(24.4651f);  // mass and volume concentrations then coincide
  codec.SetUnitType(5);
  EXPECT_EQ(codec.Encode(2.0f), 2000);
  EXPECT_FLOAT_EQ(codec.Decode(2000), 2.0f);
  // The weight set above survives the change of unit and serves unit 8 as well.
  codec.SetUnitType(8);
  EXPECT_EQ(codec.Encode(2000.0f), 2000);
  EXPECT_FLOAT_EQ(codec.Decode(2000), 2000.0f);
  codec.SetMolecularWeight(28.0f);  // CO: 1 mg/m3 is about 0.874 ppm
  codec.SetUnitType(5);
  // 24.4651 / 28 is about 0.87375 ppm, times 1000 gives 873.75, and truncation leaves 873.
  EXPECT_EQ(codec.Encode(1.0f), 873);
}

TEST(ValueCodec, OutOfRangeEncodesSaturateInsteadOfWrapping) {
  ValueCodec codec;
  codec.SetUnitType(3);
  // 1000 % would be 10000000000, far above the 32-bit maximum of 2147483647. Converting such a
  // float to an integer is undefined in C++, so the range has to be checked before the cast.
  EXPECT_EQ(codec.Encode(1000.0f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(codec.Encode(-1000.0f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(codec.Encode(std::numeric_limits<float>::quiet_NaN()), -1);
  EXPECT_EQ(codec.Encode(std::numeric_limits<float>::infinity()),
            std::numeric_limits<std::int32_t>::max());
}

TEST(ValueCodec, HexTextToInt) {
  // The zero character ends the text, so the 34 behind it is ignored. Its literal is split because
  // \0 followed by digits would be read as one octal escape.
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"1aF", 0x1AF},           {"1G", 0x10},  // a stray character still shifts
      {"", 0},                  {"FFFFFFFF", 0xFFFFFFFF},
      {"123456789", 0x23456789},  // the top digit falls off
      {std::string_view("12\0" "34", 5), 0x12},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(ValueCodec::HexTextToInt(text)), value) << text;
  }
}

TEST(ValueCodec, EachThreadHasItsOwnUnitAndWeight) {
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &mismatches] {
      // The codec is fetched inside the thread; a reference taken outside would give all threads
      // the creating thread's codec.
      ValueCodec& codec = GetValueCodec();
      const std::uint32_t unit = t % 2 == 0 ? 2 : 4;
      // Neighbouring threads use different units, so a shared codec would show up as 750000 where
      // 1500 is expected, or the reverse. The yield between setting and reading invites that mix.
      const std::int32_t expected = unit == 2 ? 1500 : 750000;
      for (int i = 0; i < 2000; ++i) {
        codec.SetUnitType(unit);
        codec.SetMolecularWeight(static_cast<float>(t));
        std::this_thread::yield();
        if (codec.GetUnitType() != unit || codec.Encode(1.5f) != expected) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Within one thread repeated calls give the same object; otherwise a unit set through one call
  // would be lost for the next.
  EXPECT_EQ(&GetValueCodec(), &GetValueCodec());
}

}  // namespace
