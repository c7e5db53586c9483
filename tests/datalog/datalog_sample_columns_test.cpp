// Session columns: a copy shares the samples until either side changes, and a change of one
// side (appending, cutting, turning around, computing STEL and TWA, dropping) never shows in
// the other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datalog/datalog_sample_columns.h"

namespace {

// Every value of the columns as text, so that a failure shows what differs.
std::vector<std::string> Dump(const DatalogSampleColumns& columns) {
  std::vector<std::string> rows;
  for (std::size_t k = 0; k < columns.Size(); ++k) {
    std::string row = std::to_string(columns.Time(k)) + "/" + std::to_string(columns.Flag(k));
    for (std::size_t c = 0; c < columns.ChannelCount(); ++c) {
      row += " " + std::to_string(columns.Value(k, c));
      if (columns.HasExposure()) row += ":" + std::to_string(columns.Stel(k, c)) + ":" + std::to_string(columns.Twa(k, c));
    }
    rows.push_back(row);
  }
  return rows;
}

// Two chunks and a part, with STEL and TWA written.
DatalogSampleColumns Filled() {
  DatalogSampleColumns columns(2);
  for (std::uint32_t k = 0; k < 2 * DatalogSampleColumns::kChunkSamples + 5; ++k) {
    const std::uint32_t values[] = {k, 100000 + k};
    columns.Append(1700000000 + k, static_cast<std::uint8_t>(k % 3), values);
  }
  columns.AllocateExposure();
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t k = 0; k < columns.Size(); ++k) columns.StelColumn(c)[k] = static_cast<std::uint32_t>(k * 7 + c);
    for (std::size_t k = 0; k < columns.Size(); ++k) columns.TwaColumn(c)[k] = static_cast<std::uint32_t>(k * 3 + c);
  }
  return columns;
}

TEST(DatalogSampleColumnsTest, AChangeOfOneCopyNeverShowsInTheOther) {
  const std::uint32_t more[] = {1, 2};
  const std::vector<std::pair<const char*, std::function<void(DatalogSampleColumns&)>>> changes = {
      {"append", [&](DatalogSampleColumns& c) { c.Append(1, 1, more); }},
      {"truncate inside a chunk", [](DatalogSampleColumns& c) { c.Truncate(DatalogSampleColumns::kChunkSamples + 3); }},
      {"clear", [](DatalogSampleColumns& c) { c.Clear(); }},
      {"reverse", [](DatalogSampleColumns& c) { c.Reverse(); }},
      {"write STEL", [](DatalogSampleColumns& c) { c.StelColumn(1)[4] = 99; }},
      {"write TWA", [](DatalogSampleColumns& c) { c.TwaColumn(0)[0] = 99; }},
      {"assign empty", [](DatalogSampleColumns& c) { c = DatalogSampleColumns(2); }},
  };
  const std::vector<std::string> original = Dump(Filled());
  for (const auto& [name, change] : changes) {
    for (const bool changeTheCopy : {false, true}) {
      DatalogSampleColumns source = Filled();
      DatalogSampleColumns copy = source;
      EXPECT_TRUE(copy == source) << name;
      DatalogSampleColumns& changed = changeTheCopy ? copy : source;
      const DatalogSampleColumns& kept = changeTheCopy ? source : copy;
      change(changed);
      EXPECT_EQ(Dump(kept), original) << name << (changeTheCopy ? " of the copy" : " of the source");
      EXPECT_NE(Dump(changed), original) << name;
      EXPECT_FALSE(changed == kept) << name;
    }
  }
}

TEST(DatalogSampleColumnsTest, ACopyOutlivesItsSourceAndCopiesCompareByValue) {
  std::vector<std::string> expected;
  DatalogSampleColumns copy;
  {
    DatalogSampleColumns source = Filled();
    expected = Dump(source);
    copy = source;
  }
  EXPECT_EQ(Dump(copy), expected);
  // Built apart, the same values compare equal; the samples alone drop STEL and TWA.
  EXPECT_TRUE(copy == Filled());
  const DatalogSampleColumns samples = copy.SamplesCopy();
  EXPECT_FALSE(samples.HasExposure());
  EXPECT_TRUE(copy.HasExposure());
  EXPECT_EQ(samples.Size(), copy.Size());
  EXPECT_EQ(samples.Value(samples.Size() - 1, 1), copy.Value(copy.Size() - 1, 1));
  EXPECT_EQ(Dump(copy.ReversedCopy().ReversedCopy()), expected);
  EXPECT_EQ(Dump(copy), expected);
}

}  // namespace
