#include "model/multi_gas/multi_gas_stel_twa.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "protocol/instrument_id.h"

namespace {

using Sessions = std::vector<DatalogSessionGroup>;
// Exposure sums in 1/65536 of a reading unit times seconds, exact: a window's sum then does not
// depend on what has left it (a floating-point running sum loses small readings once a large
// one has passed through).
__extension__ using Wide = __int128;
constexpr int kFractionBits = 16;
constexpr double kUnitsPerReading = 65536.0;
// A reading this large saturates every window it covers for one second, so a larger one changes
// no result; the cap keeps a reading in 63 bits of units.
constexpr double kReadingCap = 4294967296.0 * StelTwaWorker::kTwaWindow;

std::int64_t ReadingUnits(float reading) {
  if (!(reading > 0)) return 0;  // NaN and negative readings count as 0
  return static_cast<std::int64_t>(std::min(static_cast<double>(reading), kReadingCap) * kUnitsPerReading);
}

std::uint32_t AverageOf(Wide sum, std::uint32_t window) {
  if (sum <= 0) return 0;
  const Wide whole = sum >> kFractionBits;  // floor(floor(x / a) / b) = floor(x / (a b))
  const Wide average = whole <= std::numeric_limits<std::uint64_t>::max()
                           ? static_cast<std::uint64_t>(whole) / window  // no 128-bit division
                           : whole / window;
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  return average >= kMax ? kMax : static_cast<std::uint32_t>(average);
}

// Floor and ceiling of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// The exposure of a set of readings up to each time x_q = offset + step x q (q < count). A reading
// u covering (a, b] adds the ramp u x (x - a) from x = a on and takes back u x (x - b) from x = b
// on; each ramp is booked at the first grid time it reaches, so the readings may come in any
// order and cost one step each, plus one step per grid time.
class RampGrid {
 public:
  // No reading ends after `latest`, which bounds the grid times that get a ramp.
  RampGrid(std::int64_t offset, std::int64_t step, std::size_t count, std::int64_t latest)
      : offset_(offset), step_(step), count_(count), changes_(std::min(count, FirstIndexFrom(latest) + 1)) {}

  void AddReading(std::int64_t from, std::int64_t to, std::int64_t units) {
    AddRamp(from, units);
    AddRamp(to, -units);
  }

  // The exposure at x_q; called for q = 0, 1, 2, ... in order.
  Wide Next(std::size_t q) {
    if (q < changes_.size()) {
      slope_ += changes_[q].slope;
      constant_ += changes_[q].constant;
    }
    return slope_ * (offset_ + step_ * static_cast<std::int64_t>(q)) + constant_;
  }

 private:
  struct Change {
    Wide slope = 0;
    Wide constant = 0;
  };

  void AddRamp(std::int64_t from, Wide units) {
    const std::size_t q = FirstIndexFrom(from);
    if (q >= changes_.size()) return;
    changes_[q].slope += units;
    changes_[q].constant -= units * from;
  }

  // The first q with x_q >= time (count_ when none).
  std::size_t FirstIndexFrom(std::int64_t time) const {
    if (time <= offset_) return 0;
    if (step_ == 0) return count_;
    const std::int64_t q = CeilDiv(time - offset_, step_);
    return static_cast<std::uint64_t>(q) >= count_ ? count_ : static_cast<std::size_t>(q);
  }

  std::int64_t offset_;
  std::int64_t step_;
  std::size_t count_;
  std::vector<Change> changes_;  // of the slope and the constant at each grid time
  Wide slope_ = 0;
  Wide constant_ = 0;
};

// The rows [first, end) of a series that cover some time in (from, to]: row r covers
// (firstTime + interval x (r - 1), firstTime + interval x r].
std::pair<std::size_t, std::size_t> RowsCovering(std::int64_t firstTime, std::int64_t interval, std::size_t count,
                                                 std::int64_t from, std::int64_t to) {
  const auto rows = static_cast<std::int64_t>(count);
  if (interval <= 0 || rows == 0 || to <= from) return {0, 0};
  const std::int64_t first = std::clamp<std::int64_t>(FloorDiv(from - firstTime, interval) + 1, 0, rows);
  const std::int64_t end = std::clamp<std::int64_t>(CeilDiv(to - firstTime, interval) + 1, 0, rows);
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(std::max(first, end))};
}

struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const LocalDate&) const = default;
};

LocalDate LocalDateOf(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (localtime_r(&t, &parts) == nullptr) return {};
  return {parts.tm_year, parts.tm_mon, parts.tm_mday};
}

// Position of the sensor in the session's channel list, or -1 (also when the session has no
// value column for it).
int PositionOf(const DatalogSessionGroup& session, std::uint16_t sensorId) {
  const std::size_t channels = std::min(session.channels.size(), session.samples.ChannelCount());
  for (std::size_t k = 0; k < channels; ++k) {
    if (session.channels[k].sensorId == sensorId) return static_cast<int>(k);
  }
  return -1;
}

// The older sessions that began on the same local day as `s`, up to the first that began on
// another. A session without rows has no day and is passed over.
std::vector<std::size_t> SameDaySessions(const Sessions& sessions, std::size_t s) {
  std::vector<std::size_t> same;
  const LocalDate day = LocalDateOf(sessions[s].samples.Time(0));
  for (std::size_t j = s + 1; j < sessions.size(); ++j) {
    if (sessions[j].samples.Empty()) continue;
    if (!(LocalDateOf(sessions[j].samples.Time(0)) == day)) break;
    same.push_back(j);
  }
  return same;
}

// Exposure limits do not apply to oxygen or to the explosive range.
bool HasNoExposureLimit(std::uint16_t sensorId) {
  const std::uint32_t full = InstrumentId::kBareSensorBase | sensorId;
  return InstrumentId::IsO2Sensor(full) || InstrumentId::IsLelSensor(full);
}

// A session's readings as the floats it holds (the instrument's unsigned number), rows [first, end).
ExposureSeries ReadingsOf(const DatalogSessionGroup& session, std::size_t channel, std::size_t first,
                          std::size_t end, std::vector<float>& buffer) {
  buffer.resize(end - first);
  for (std::size_t q = first; q < end; ++q) buffer[q - first] = static_cast<float>(session.samples.Value(q, channel));
  return {session.samples.Time(0) + static_cast<std::int64_t>(session.interval) * static_cast<std::int64_t>(first),
          session.interval, buffer};
}

}  // namespace

// ---- the averages ----

void StelTwaWorker::TimeWeightedAverages(std::span<const ExposureSeries> history, const ExposureSeries& own,
                                         std::uint32_t window, std::span<std::uint32_t> averages) {
  const std::size_t rows = std::min(own.readings.size(), averages.size());
  if (window == 0) {
    std::fill(averages.begin(), averages.begin() + static_cast<std::ptrdiff_t>(rows), 0);
    return;
  }
  if (rows == 0) return;
  const std::int64_t w = window;
  const std::int64_t step = std::max<std::int32_t>(own.interval, 0);
  const std::int64_t last = step * static_cast<std::int64_t>(rows - 1);
  // Times relative to the first row. The history's exposure in the window up to x_q is its
  // exposure up to x_q less its exposure up to x_q - W.
  struct Rows {
    std::int64_t firstTime;
    std::size_t first;
    std::size_t end;
  };
  std::vector<Rows> rowsOf(history.size());
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < history.size(); ++i) {
    const ExposureSeries& series = history[i];
    const std::int64_t firstTime = series.firstTime - own.firstTime;
    const auto [first, end] = RowsCovering(firstTime, series.interval, series.readings.size(), -w, last);
    rowsOf[i] = {firstTime, first, end};
    if (first < end) latest = std::max(latest, firstTime + std::int64_t{series.interval} * static_cast<std::int64_t>(end - 1));
  }
  RampGrid upTo(0, step, rows, latest);
  RampGrid before(-w, step, rows, latest);
  for (std::size_t i = 0; i < history.size(); ++i) {
    const ExposureSeries& series = history[i];
    for (std::size_t r = rowsOf[i].first; r < rowsOf[i].end; ++r) {
      const std::int64_t units = ReadingUnits(series.readings[r]);
      if (units == 0) continue;
      const std::int64_t to = rowsOf[i].firstTime + std::int64_t{series.interval} * static_cast<std::int64_t>(r);
      upTo.AddReading(to - series.interval, to, units);
      before.AddReading(to - series.interval, to, units);
    }
  }
  // The session's own rows lie on the grid: row q covers (x_q - step, x_q]. The window (x_q - W,
  // x_q] holds rows q - L + 1 .. q, L = ceil(W / step), less the first L x step - W seconds of the
  // oldest of them.
  const std::size_t lag = step == 0 ? 0 : static_cast<std::size_t>(CeilDiv(w, step));
  const std::int64_t cut = static_cast<std::int64_t>(lag) * step - w;
  std::vector<std::int64_t> units(rows);
  for (std::size_t q = 0; q < rows; ++q) units[q] = ReadingUnits(own.readings[q]);
  Wide sum = 0;     // readings of rows 0 .. q
  Wide lagged = 0;  // readings of rows 0 .. q - L
  for (std::size_t q = 0; q < rows; ++q) {
    Wide ownExposure = 0;
    if (step > 0) {
      sum += units[q];
      if (q >= lag) lagged += units[q - lag];
      ownExposure = (sum - lagged) * step;
      if (q + 1 >= lag) ownExposure -= static_cast<Wide>(units[q + 1 - lag]) * cut;
    }
    averages[q] = AverageOf(ownExposure + upTo.Next(q) - before.Next(q), window);
  }
}

bool StelTwaWorker::ComputeSessionStelTwa(std::vector<DatalogSessionGroup>& sessions, int s,
                                          const std::atomic<bool>* stop) {
  if (s < 0 || static_cast<std::size_t>(s) >= sessions.size()) return true;
  DatalogSessionGroup& session = sessions[static_cast<std::size_t>(s)];
  if (session.channels.empty() || session.samples.Empty()) return true;
  const std::vector<std::size_t> sameDay = SameDaySessions(sessions, static_cast<std::size_t>(s));
  const std::int64_t t0 = session.samples.Time(0);
  const std::int64_t lastRow = t0 + static_cast<std::int64_t>(session.interval) *
                                        static_cast<std::int64_t>(session.samples.Size() - 1);
  const std::size_t channels = std::min(session.channels.size(), session.samples.ChannelCount());
  session.samples.AllocateExposure();

  std::vector<float> ownReadings;
  std::vector<std::vector<float>> historyReadings(sameDay.size());
  std::vector<ExposureSeries> history;
  for (std::size_t k = 0; k < channels; ++k) {
    if (stop != nullptr && stop->load()) return false;
    const std::uint16_t sensorId = session.channels[k].sensorId;
    const std::span<std::uint32_t> stelColumn = session.samples.StelColumn(k);
    const std::span<std::uint32_t> twaColumn = session.samples.TwaColumn(k);
    if (HasNoExposureLimit(sensorId)) {
      std::fill(stelColumn.begin(), stelColumn.end(), 0);
      std::fill(twaColumn.begin(), twaColumn.end(), 0);
      continue;
    }
    // Only the older rows that reach into some row's 8-hour window are read.
    history.clear();
    for (std::size_t i = 0; i < sameDay.size(); ++i) {
      const DatalogSessionGroup& older = sessions[sameDay[i]];
      const int p = PositionOf(older, sensorId);
      if (p < 0) continue;
      const auto [first, end] =
          RowsCovering(older.samples.Time(0), older.interval, older.samples.Size(), t0 - kTwaWindow, lastRow);
      if (first < end) history.push_back(ReadingsOf(older, static_cast<std::size_t>(p), first, end, historyReadings[i]));
    }
    const ExposureSeries own = ReadingsOf(session, k, 0, session.samples.Size(), ownReadings);
    TimeWeightedAverages(history, own, kStelWindow, stelColumn);
    TimeWeightedAverages(history, own, kTwaWindow, twaColumn);
  }
  return true;
}

// ---- the worker ----

StelTwaWorker::~StelTwaWorker() {
  Cleanup();
  // A view still inside WaitSessionComputed uses the lock and the condition below.
  std::unique_lock lock(stateLock_);
  wake_.wait(lock, [this] { return waiters_ == 0; });
}

void StelTwaWorker::Start(std::vector<DatalogSessionGroup>& sessions) {
  std::lock_guard control(controlLock_);
  StopAndReset();
  {
    // Everything a view reads is set before the thread exists.
    std::lock_guard lock(stateLock_);
    sessions_ = &sessions;
    count_ = sessions.size();
    ++run_;
    running_ = true;
  }
  thread_ = std::thread([this] { Run(); });
}

void StelTwaWorker::Cleanup() {
  std::lock_guard control(controlLock_);
  StopAndReset();
}

void StelTwaWorker::StopAndReset() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(stateLock_);
    Notify(kNoWorker);
    sessions_ = nullptr;
    count_ = 0;
    ++run_;
    running_ = false;
    walkDone_ = false;
    computing_ = -1;
    sessionRequested_ = false;
    requestedSession_ = -1;
    nextInOrder_ = 0;
    computed_.clear();
  }
  stop_ = false;
  wake_.notify_all();
}

void StelTwaWorker::Run() {
  for (;;) {
    int session = -1;
    std::vector<DatalogSessionGroup>* sessions = nullptr;
    {
      std::lock_guard lock(stateLock_);
      session = stop_ ? -1 : NextSession();
      if (session < 0) {
        walkDone_ = true;
        Notify(kNoWorker);
        wake_.notify_all();
        return;
      }
      computing_ = session;
      sessions = sessions_;
    }
    ComputeAndRecord(*sessions, session);
    // No pause between sessions: a view's request is taken at the next one.
    std::this_thread::yield();
  }
}

int StelTwaWorker::NextSession() {
  if (sessionRequested_) {
    sessionRequested_ = false;
    if (requestedSession_ >= 0 && static_cast<std::size_t>(requestedSession_) < count_ &&
        !Contains(requestedSession_)) {
      return requestedSession_;
    }
  }
  while (nextInOrder_ < count_ && Contains(static_cast<int>(nextInOrder_))) ++nextInOrder_;
  return nextInOrder_ < count_ ? static_cast<int>(nextInOrder_) : -1;
}

void StelTwaWorker::ComputeSession(std::vector<DatalogSessionGroup>& sessions, int session) {
  if (session < 0 || static_cast<std::size_t>(session) >= sessions.size()) return;
  {
    std::lock_guard lock(stateLock_);
    computing_ = session;
  }
  ComputeAndRecord(sessions, session);
}

void StelTwaWorker::ComputeAndRecord(std::vector<DatalogSessionGroup>& sessions, int session) {
  bool complete = false;
  {
    std::lock_guard object(objectLock_);
    complete = ComputeSessionStelTwa(sessions, session, &stop_);
  }
  {
    std::lock_guard lock(stateLock_);
    if (complete && !Contains(session)) computed_.push_back(session);
    computing_ = -1;
    if (complete && notifySession_ == session) Notify(kComputed);
  }
  wake_.notify_all();
}

bool StelTwaWorker::Contains(int session) const {
  return std::find(computed_.begin(), computed_.end(), session) != computed_.end();
}

int StelTwaWorker::WaitSessionComputed(int session) {
  std::unique_lock lock(stateLock_);
  if (!running_ || session < 0 || static_cast<std::size_t>(session) >= count_) return kNoWorker;
  if (computing_ == session) return kComputing;
  if (Contains(session)) return kComputed;
  sessionRequested_ = true;
  requestedSession_ = session;
  const std::uint64_t run = run_;
  ++waiters_;
  wake_.wait(lock, [&] { return run_ != run || walkDone_ || Contains(session); });
  const int answer = run_ == run && Contains(session) ? kComputed : kNoWorker;
  --waiters_;
  if (waiters_ == 0) wake_.notify_all();
  return answer;
}

int StelTwaWorker::RequestSession(int session, std::function<void(int)> done) {
  std::lock_guard lock(stateLock_);
  notify_ = nullptr;
  notifySession_ = -1;
  if (!running_ || session < 0 || static_cast<std::size_t>(session) >= count_) return kNoWorker;
  if (Contains(session)) return kComputed;
  if (walkDone_) return kNoWorker;
  if (computing_ != session) {
    sessionRequested_ = true;
    requestedSession_ = session;
  }
  notifySession_ = session;
  notify_ = std::move(done);
  return kComputing;
}

void StelTwaWorker::DropRequest() {
  std::lock_guard lock(stateLock_);
  notify_ = nullptr;
  notifySession_ = -1;
}

void StelTwaWorker::Notify(int answer) {
  std::function<void(int)> done = std::move(notify_);
  notify_ = nullptr;
  notifySession_ = -1;
  if (done) done(answer);
}

bool StelTwaWorker::AllSessionsComputed() const {
  std::lock_guard lock(stateLock_);
  return running_ && computed_.size() == count_;
}

int StelTwaWorker::GetComputingSession() const {
  std::lock_guard lock(stateLock_);
  return computing_;
}

int StelTwaWorker::GetRequestedSession() const {
  std::lock_guard lock(stateLock_);
  return sessionRequested_ ? requestedSession_ : -1;
}

std::vector<int> StelTwaWorker::GetComputedSessions() const {
  std::lock_guard lock(stateLock_);
  return computed_;
}

bool StelTwaWorker::IsSessionComputed(int session) const {
  std::lock_guard lock(stateLock_);
  return Contains(session);
}
