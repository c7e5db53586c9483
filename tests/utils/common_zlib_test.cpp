// InflateStream against streams made by Python's zlib: round trips at several sizes and levels,
// truncated and damaged streams, the size limit, and a sink that refuses bytes.
#include "utils/tool/common_zlib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// Checks InflateStream by having a Python script compress known data and comparing what comes
// back. DeflateAll writes each case to a numbered input file, runs the script once over all of
// them and reads the ".z" results in case order; Deflate is the same path for a single case.
// Inflate then feeds a stream through in-memory source and sink streams, so tests see both the
// result code and the bytes that were written before a failure. Random content comes from fixed
// seeds, so each run tests the same data.
class InflateStreamTest : public testing::Test {
 protected:
  struct Case {
    std::string data;
    int level;
  };
  // zlib.compress(data, level) of every case, by one run of the reference script.
  std::vector<std::string> DeflateAll(const std::vector<Case>& cases) {
    std::string command =
        "/usr/bin/python3 " + (TestSourceDir() / "scripts/zlib_reference.py").string();
    std::vector<std::filesystem::path> inputs;
    for (const Case& c : cases) {
      inputs.push_back(dir_.path() / ("input" + std::to_string(inputs.size()) + ".bin"));
      // The temporary stream is destroyed at the end of this statement, which flushes and closes
      // the file before the script reads it.
      std::ofstream(inputs.back(), std::ios::binary) << c.data;
      command += " " + inputs.back().string() + " " + std::to_string(c.level);
    }
    int exitCode = 0;
    RunCommand(command, &exitCode);
    // EXPECT rather than ASSERT, because ASSERT macros can't be used in a function that returns a
    // value. A missing ".z" file then yields an empty string, so there is still one stream per
    // case.
    EXPECT_EQ(exitCode, 0) << "zlib reference failed";
    std::vector<std::string> streams;
    for (const auto& input : inputs) {
      std::ifstream file(input.string() + ".z", std::ios::binary);
      streams.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return streams;
  }
  std::string Deflate(const std::string& data, int level) {
    return DeflateAll({{data, level}}).front();
  }

  static std::string RandomText(std::size_t size, int alphabet, std::mt19937& rng) {
    std::string data(size, '\0');
    // An alphabet of 3 gives bytes 0 to 2, which compress well; 256 gives the full byte range,
    // which hardly compresses.
    for (auto& c : data) c = static_cast<char>(rng() % alphabet);
    return data;
  }

  int Inflate(const std::string& stream, std::string& out,
              std::uint64_t limit = kInflateDefaultLimit) {
    std::istringstream source(stream);
    std::ostringstream sink;
    const int result = InflateStream(source, sink, limit);
    // Copied whatever the result, so callers can check partial output after an error.
    out = sink.str();
    return result;
  }

  TempDir dir_;
};

TEST_F(InflateStreamTest, InflatesPythonStreams) {
  std::mt19937 rng(5);
  // Sizes around the 16384-byte read and write chunks; compressible and random content.
  const std::size_t sizes[] = {0, 1, 16383, 16384, 16385, 300000};
  std::vector<Case> cases;
  for (const std::size_t size : sizes) {
    for (const int alphabet : {3, 256}) {
      for (const int level : {0, 1, 9}) cases.push_back({RandomText(size, alphabet, rng), level});
    }
  }
  const std::vector<std::string> streams = DeflateAll(cases);
  ASSERT_EQ(streams.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << cases[i].data.size() << " bytes, level " << cases[i].level
                                    << ", case " << i);
    std::string out;
    EXPECT_EQ(Inflate(streams[i], out), Z_OK);
    EXPECT_EQ(out, cases[i].data);
  }
}

TEST_F(InflateStreamTest, ReadsFromCurrentPosition) {
  const std::string data = "firmware manifest";
  std::istringstream source("HEADER" + Deflate(data, 6));
  // Skips the six bytes of "HEADER". Reading from the start would fail: "HE" is 0x4845, not a
  // multiple of 31 as a zlib header must be.
  source.seekg(6);
  std::ostringstream sink;
  EXPECT_EQ(InflateStream(source, sink), Z_OK);
  EXPECT_EQ(sink.str(), data);
}

TEST_F(InflateStreamTest, DamagedStreamsFail) {
  std::mt19937 rng(6);
  const std::string data = RandomText(100000, 256, rng);
  const std::string stream = Deflate(data, 9);
  std::string out;
  // Truncated: what could be inflated is written, then -3.
  EXPECT_EQ(Inflate(stream.substr(0, stream.size() / 2), out), Z_DATA_ERROR);
  // Without this check an empty output would pass the prefix comparison below.
  EXPECT_GT(out.size(), 0U);
  EXPECT_EQ(out, data.substr(0, out.size()));
  EXPECT_EQ(Inflate(stream.substr(0, stream.size() - 4), out), Z_DATA_ERROR);  // no checksum
  EXPECT_EQ(Inflate("", out), Z_DATA_ERROR);
  EXPECT_EQ(Inflate("not a zlib stream", out), Z_DATA_ERROR);
  std::string damaged = stream;
  // Flips one checksum bit and leaves the compressed data whole, so only the final check can
  // notice.
  damaged[damaged.size() - 1] ^= 0x01;  // Adler-32 of the content
  EXPECT_EQ(Inflate(damaged, out), Z_DATA_ERROR);
}

TEST_F(InflateStreamTest, StopsAtSizeLimit) {
  const std::string data(1 << 20, 'A');  // a megabyte from a stream of about a kilobyte
  const std::string stream = Deflate(data, 9);
  std::string out;
  EXPECT_EQ(Inflate(stream, out, 100000), kInflateTooLarge);
  EXPECT_EQ(out.size(), 100000U);
  // The limit is inclusive: output of exactly that size still succeeds.
  EXPECT_EQ(Inflate(stream, out, data.size()), Z_OK);
  EXPECT_EQ(out, data);
}

TEST_F(InflateStreamTest, SinkFailureIsReported) {
  std::istringstream source(Deflate("some bytes", 6));
  std::ostringstream sink;
  sink.setstate(std::ios::badbit);
  EXPECT_EQ(InflateStream(source, sink), kInflateWriteFailed);
}

}  // namespace
