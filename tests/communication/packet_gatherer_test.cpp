// How a reply read ends: one table of line scripts (what the instrument sends, and when) run
// twice, once against a scripted byte source on a fake clock and once through the serial
// transport on a pseudo-terminal with the script played in real time. Covers packets split in
// pieces, several packets in one burst, noise, replies that stop half way, slow replies at
// 9600 bit/s and bytes slower than the port's rate, a babbling port and the exit event during
// each wait.
#include "communication/packet_gatherer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

#include "communication/serialex.h"
#include "platform/exit_event.h"
#include "protocol/packer.h"
#include "support/hang_guard.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes Packet(std::size_t payloadLength, std::uint8_t fill = 0x42) {
  Bytes payload(payloadLength, fill);
  payload[0] = 0x00;
  payload[1] = 0x16;
  Packer packer;
  EXPECT_EQ(packer.Pack(payload.data(), static_cast<std::uint32_t>(payload.size())), Packer::kOk);
  return Bytes(packer.GetPacket(), packer.GetPacket() + packer.GetPacketLength());
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<long>(from),
               bytes.begin() + static_cast<long>(std::min(to, bytes.size())));
}

// What the instrument sends: bytes at a time after the first read starts.
struct Piece {
  int atMs;
  Bytes bytes;
};

// The bytes cut into pieces of `size` bytes, one every `everyMs`, from `fromMs`.
std::vector<Piece> Trickle(const Bytes& bytes, std::size_t size, int everyMs, int fromMs = 0) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0, i = 0; at < bytes.size(); at += size, ++i) {
    pieces.push_back({fromMs + static_cast<int>(i) * everyMs, Part(bytes, at, at + size)});
  }
  return pieces;
}

std::vector<Piece> Then(std::vector<Piece> pieces, Piece next) {
  pieces.push_back(std::move(next));
  return pieces;
}

struct Read {
  Bytes bytes;  // what the read hands back
  int endsAtMs;  // when it ends, counted from the start of the first read
};

struct LineCase {
  const char* name;
  std::vector<Piece> line;
  std::vector<Read> reads;  // successive reads, without a new request between them
  int exitAtMs = -1;        // the exit event is set then
  std::uint32_t bitsPerSecond = 115200;
  bool exactOnPty = true;  // false: the pty run checks only the first byte and the count range
};

const Bytes kP9 = Packet(3);    // 9 bytes
const Bytes kP12 = Packet(6);   // 12 bytes
const Bytes kP40 = Packet(34);  // 40 bytes
const Bytes kP1030 = Packet(1024, 0x17);

Bytes WrongLength(Bytes packet, std::uint8_t length) {
  packet[3] = length;
  return packet;
}

// Limits as the serial transport sets them by default: the first byte within 500 ms, gaps of
// at most 100 ms, pauses inside a begun packet of at most 500 ms; the cap at 115200 bit/s is
// 500 + 100 + 714 ms.
std::vector<LineCase> Cases() {
  const Bytes noise = {0x00, 0xAC, 0x11, 0x35, 0xAC};
  std::vector<Piece> babble;
  for (int t = 0; t <= 1500; t += 10) babble.push_back({t, {0x55}});
  return {
      {"whole packet at once", {{0, kP9}}, {{kP9, 0}}},
      {"packet split in many pieces", Trickle(kP40, 1, 2), {{kP40, 78}}},
      {"two packets in one read", {{0, Join(kP9, kP12)}}, {{kP9, 0}, {kP12, 0}}},
      {"noise before the header", {{0, Join(noise, kP9)}}, {{kP9, 0}}},
      {"a header whose length no packet has", {{0, Join({0xAC, 0x35, 0xFF, 0xF0}, kP12)}},
       {{kP12, 0}}},
      // A loaded machine or a busy instrument stalls a packet half way for longer than the gap.
      {"packet pauses half way for 300 ms", {{0, Part(kP40, 0, 20)}, {300, Part(kP40, 20, 40)}},
       {{kP40, 300}}},
      {"packet pauses after its header and length", {{0, Part(kP12, 0, 4)}, {300, Part(kP12, 4, 12)}},
       {{kP12, 300}}},
      // A stray start byte is no packet until its length is in: the read ends at the gap.
      {"a lone start byte ends at the gap", {{0, {0xAC}}, {300, kP9}}, {{{0xAC}, 100}, {kP9, 300}}},
      {"a header without its length ends at the gap", {{0, {0xAC, 0x35, 0x00}}}, {{{0xAC, 0x35, 0x00}, 100}}},
      {"packet pauses twice", {{0, Part(kP40, 0, 10)}, {300, Part(kP40, 10, 30)}, {600, Part(kP40, 30, 40)}},
       {{kP40, 600}}},
      {"noise without a header ends at the gap", {{0, {0x00, 0x11, 0x35}}, {300, kP9}},
       {{{0x00, 0x11, 0x35}, 100}}},
      {"reply stops half way past the reply wait; the next reply comes clean",
       {{0, Part(kP40, 0, 20)}, {700, kP9}},
       {{Part(kP40, 0, 20), 500}, {kP9, 700}}},
      {"length field claims more than comes", {{0, WrongLength(kP9, 0x40)}},
       {{WrongLength(kP9, 0x40), 500}}},
      {"first byte late but within the reply time-out", {{450, kP12}}, {{kP12, 450}}},
      {"nothing comes", {}, {{{}, 500}}},
      {"1030 bytes at 9600 bit/s: slower than 500 ms", Trickle(kP1030, 10, 10),
       {{kP1030, 1020}}, -1, 9600},
      // A slow adapter or a busy instrument: the port runs at 115200 bit/s, the bytes come at
      // 19200. The packet is read to its end, not cut at the port's line time.
      {"1030 bytes at 19200 bit/s behind a port at 115200", Trickle(kP1030, 10, 5), {{kP1030, 510}}},
      {"a slow packet, then the next one whole", Then(Trickle(kP40, 4, 40), {400, kP9}),
       {{kP40, 360}, {kP9, 400}}},
      {"babbling port ends at the cap", babble, {{Bytes(131, 0x55), 1306}}, -1, 115200, false},
      {"exit during the wait for the first byte", {{400, kP9}}, {{{}, 200}}, 200},
      {"exit during a gap", {{0, Part(kP40, 0, 20)}, {200, Part(kP40, 20, 40)}}, {{{}, 50}}, 50},
  };
}

// A line on a fake clock: time moves only while the reader waits.
class ScriptedSource final : public ByteSource {
 public:
  ScriptedSource(std::vector<Piece> line, int exitAtMs) : line_(std::move(line)), exitAt_(exitAtMs) {}

  Arrival Receive(Bytes& into, milliseconds limit) override {
    const int nextPiece = next_ < line_.size() ? line_[next_].atMs : INT_MAX;
    const int exitAt = exitAt_ >= 0 ? exitAt_ : INT_MAX;
    const int due = std::min(nextPiece, exitAt);
    if (due > elapsed_ + limit.count()) {
      elapsed_ += static_cast<int>(limit.count());
      return Arrival::kSilence;
    }
    elapsed_ = std::max(elapsed_, due);
    if (exitAt <= nextPiece) return Arrival::kExit;
    const Bytes& bytes = line_[next_++].bytes;
    into.insert(into.end(), bytes.begin(), bytes.end());
    return Arrival::kBytes;
  }
  Clock::time_point Now() override { return Clock::time_point() + milliseconds(elapsed_); }
  int Elapsed() const { return elapsed_; }

 private:
  std::vector<Piece> line_;
  std::size_t next_ = 0;
  int exitAt_;
  int elapsed_ = 0;
};

TEST(PacketGatherer, ScriptedLineTable) {
  for (const LineCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.line, c.exitAtMs);
    PacketGatherer gatherer;
    const ReplyLimits limits = SerialReplyLimits(500ms, 100ms, c.bitsPerSecond);
    for (const Read& want : c.reads) {
      Bytes got(4096);
      const auto outcome = gatherer.ReadPacket(source, got.data(), 4096, limits);
      got.resize(outcome.count);
      EXPECT_EQ(got, want.bytes);
      EXPECT_EQ(source.Elapsed(), want.endsAtMs);
    }
  }
}

TEST(PacketGatherer, EndReasonsAndBufferLimit) {
  const ReplyLimits limits = SerialReplyLimits(500ms, 100ms, 115200);
  PacketGatherer gatherer;
  Bytes got(4096);
  {
    ScriptedSource source({{0, Join(kP9, Part(kP12, 0, 5))}}, -1);
    EXPECT_EQ(gatherer.ReadPacket(source, got.data(), 4096, limits).end,
              PacketGatherer::End::kPacket);
    EXPECT_EQ(gatherer.Held(), 5u);  // the start of the next packet waits for the next read
    gatherer.Discard();
    EXPECT_EQ(gatherer.Held(), 0u);
  }
  {
    ScriptedSource source({{0, kP40}}, -1);
    const auto outcome = gatherer.ReadPacket(source, got.data(), 16, limits);
    EXPECT_EQ(outcome.count, 16u);
    EXPECT_EQ(outcome.end, PacketGatherer::End::kFull);
    gatherer.Discard();
  }
  {
    // A packet that keeps trickling in ends at its own cap, counted from its first bytes.
    const Bytes big = Packet(4000);
    ScriptedSource source(Trickle(big, 4, 50), -1);
    const auto outcome = gatherer.ReadPacket(source, got.data(), 4096, limits);
    EXPECT_EQ(outcome.end, PacketGatherer::End::kCapped);
    EXPECT_EQ(source.Elapsed(), 5000);
    EXPECT_EQ(outcome.count, 4u * 101);
  }
  {
    // Without the packet rule a read takes everything until the line falls silent.
    ScriptedSource source({{0, kP9}, {50, kP12}}, -1);
    const auto outcome = gatherer.ReadUntilSilence(source, got.data(), 4096, limits);
    EXPECT_EQ(outcome.count, 21u);
    EXPECT_EQ(outcome.end, PacketGatherer::End::kSilence);
    EXPECT_EQ(source.Elapsed(), 150);
  }
  {
    // What is held is handed out first and at once.
    ScriptedSource source({{0, Join(kP9, kP12)}, {1000, kP9}}, -1);
    ASSERT_EQ(gatherer.ReadPacket(source, got.data(), 4096, limits).count, 9u);
    const auto outcome = gatherer.ReadAvailable(source, got.data(), 4096, 0ms);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + outcome.count), kP12);
    EXPECT_EQ(source.Elapsed(), 0);
  }
}

// The later packets of a burst: the next packet's first byte is waited for briefly, but one that
// has begun may pause for as long as its command waits for a reply, and never past the packet's
// own cap.
TEST(PacketGatherer, BegunPacketPausesUpToItsOwnLimitNotTheFirstByteWait) {
  using End = PacketGatherer::End;
  struct Case {
    const char* name;
    int pauseMs;
    std::vector<Piece> line;
    Bytes want;
    int endsAtMs;
    End end;
  };
  const Bytes half = Part(kP40, 0, 20);
  const Case cases[] = {
      {"nothing comes", 500, {}, {}, 100, End::kSilence},
      {"first byte after its wait", 500, {{200, kP9}}, {}, 100, End::kSilence},
      {"half, a 400 ms pause, the rest", 500, {{0, half}, {400, Part(kP40, 20, 40)}}, kP40, 400,
       End::kPacket},
      {"half, then silent past the pause", 500, {{0, half}, {600, Part(kP40, 20, 40)}}, half, 500,
       End::kSilence},
      {"a pause longer than the packet's cap", 8000, {{0, half}}, half, 5000, End::kCapped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyLimits limits = SerialReplyLimits(100ms, 100ms, 115200);
    limits.pause = milliseconds(c.pauseMs);
    ScriptedSource source(c.line, -1);
    PacketGatherer gatherer;
    Bytes got(4096);
    const auto outcome = gatherer.ReadPacket(source, got.data(), 4096, limits);
    got.resize(outcome.count);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(source.Elapsed(), c.endsAtMs);
    // The bytes are dated when they came, not when the read gave up on the rest.
    const std::optional<ByteArrival> arrival = gatherer.LastArrival(&source);
    if (c.line.empty() || c.line.front().atMs > c.endsAtMs) {
      EXPECT_FALSE(arrival.has_value());
    } else {
      ASSERT_TRUE(arrival.has_value());
      int lastPiece = 0;
      for (const Piece& piece : c.line) {
        if (piece.atMs <= c.endsAtMs) lastPiece = piece.atMs;
      }
      EXPECT_EQ(arrival->at, ByteSource::Clock::time_point() + milliseconds(lastPiece));
    }
  }
}

std::size_t BytesSentBy(const std::vector<Piece>& line, std::int64_t ms) {
  std::size_t sent = 0;
  for (const Piece& piece : line) {
    if (piece.atMs <= ms) sent += piece.bytes.size();
  }
  return sent;
}

// The same table through CSerialEx on a pseudo-terminal: the test plays the instrument on the
// master side in real time.
class PtyLine {
 public:
  PtyLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slavePath_ = ::ptsname(master_);
    keep_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PtyLine() {
    if (keep_ >= 0) ::close(keep_);
    if (master_ >= 0) ::close(master_);
  }
  bool Ok() const { return master_ >= 0 && keep_ >= 0; }
  const std::string& SlavePath() const { return slavePath_; }
  void Send(const Bytes& bytes) const {
    if (!bytes.empty()) (void)!::write(master_, bytes.data(), bytes.size());
  }

 private:
  int master_ = -1;
  int keep_ = -1;
  std::string slavePath_;
};

// One run of a case through the port. The instrument and the exit event keep to the script
// only as well as the machine lets them: a run where either came late, or a read ended long
// after its time, shows the machine's load rather than the reader, and is not judged.
struct PtyRun {
  bool judged = true;
  std::vector<std::string> faults;
};

// How late a piece or the exit event may come, and a read end, for the run to be judged: well
// inside the 100 ms gap that ends a reply.
constexpr int kScriptSlackMs = 30;
constexpr int kReadSlackMs = 50;

PtyRun RunOnPty(const LineCase& c) {
  PtyRun run;
  PtyLine pty;
  ExitEvent exitEvent;
  CSerialEx port(false);
  port.SetExitEvent(&exitEvent);
  if (!pty.Ok() || port.Open(pty.SlavePath(), c.bitsPerSecond) != 1) {
    run.faults.push_back("no pseudo-terminal");
    return run;
  }
  const auto start = Clock::now();
  std::atomic<std::int64_t> lateMs{0};
  const auto late = [&](int plannedMs) {
    const auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count() - plannedMs;
    std::int64_t seen = lateMs.load();
    while (ms > seen && !lateMs.compare_exchange_weak(seen, ms)) {
    }
  };
  std::thread instrument([&] {
    for (const Piece& piece : c.line) {
      std::this_thread::sleep_until(start + milliseconds(piece.atMs));
      if (c.exitAtMs >= 0 && piece.atMs > c.exitAtMs) break;
      pty.Send(piece.bytes);
      late(piece.atMs);
    }
  });
  std::thread exitSetter([&] {
    if (c.exitAtMs < 0) return;
    std::this_thread::sleep_until(start + milliseconds(c.exitAtMs));
    exitEvent.Set();
    late(c.exitAtMs);
  });
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    const Read& want = c.reads[i];
    Bytes got(4096);
    got.resize(port.Read(got.data(), 4096, false, true));
    const auto tookMs = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    const std::string read = "read " + std::to_string(i) + ": ";
    if (c.exactOnPty) {
      if (got != want.bytes) {
        run.faults.push_back(read + std::to_string(got.size()) + " bytes, not the " + std::to_string(want.bytes.size()) +
                             " expected");
      }
    } else if (got.empty() || got.front() != want.bytes.front() || got.size() < want.bytes.size() / 2 ||
               got.size() > std::max(want.bytes.size() + 1, BytesSentBy(c.line, tookMs))) {
      // A reader that the machine's load made late has seen the bytes sent until then.
      run.faults.push_back(read + std::to_string(got.size()) + " bytes, about " + std::to_string(want.bytes.size()) +
                           " expected");
    }
    if (tookMs < want.endsAtMs - 5) {
      run.faults.push_back(read + "ended at " + std::to_string(tookMs) + " ms, before " + std::to_string(want.endsAtMs));
    }
    if (tookMs > want.endsAtMs + kReadSlackMs) run.judged = false;
  }
  exitSetter.join();
  instrument.join();
  if (lateMs.load() > kScriptSlackMs) run.judged = false;
  return run;
}

// Runs each case until one run keeps to its script, then judges that run; a machine too busy
// to keep to the script within the guard fails, saying so.
TEST(PacketGathererOnPty, LineTable) {
  for (const LineCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto giveUp = Clock::now() + kHangGuard;
    PtyRun run;
    int runs = 0;
    do {
      run = RunOnPty(c);
      ++runs;
    } while (!run.judged && Clock::now() < giveUp);
    EXPECT_TRUE(run.judged) << "no run of " << runs << " kept to the script";
    for (const std::string& fault : run.faults) ADD_FAILURE() << fault << " (run " << runs << ")";
  }
}

}  // namespace
