#include "model/multi_gas/multi_gas_stel_twa.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <span>

#include "protocol/instrument_id.h"

namespace {

using Sessions = std::vector<DatalogSessionGroup>;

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

std::int64_t FirstRowTime(const DatalogSessionGroup& session) {
  return session.samples.Empty() ? 0 : session.samples.Time(0);
}

std::uint32_t ToU32(double x) {
  if (!(x > 0)) return 0;
  if (x >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(x);
}

// value x (time - time of the previous sample), truncated; a step backwards in time (a clock
// set back between sessions) adds nothing.
std::uint64_t StepProduct(const StelTwaSample& previous, const StelTwaSample& sample) {
  const double x = static_cast<double>(sample.value) * static_cast<double>(sample.time - previous.time);
  if (!(x > 0)) return 0;
  if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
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

// The oldest session that began on the same local day as `s` (s itself when none does).
int OldestSameDaySession(const Sessions& sessions, int s) {
  const LocalDate day = LocalDateOf(FirstRowTime(sessions[static_cast<std::size_t>(s)]));
  int d = s;
  for (std::size_t j = static_cast<std::size_t>(s) + 1; j < sessions.size(); ++j) {
    if (!(LocalDateOf(FirstRowTime(sessions[j])) == day)) break;
    d = static_cast<int>(j);
  }
  return d;
}

// Exposure limits do not apply to oxygen or to the explosive range.
bool HasNoExposureLimit(std::uint16_t sensorId) {
  const std::uint32_t full = InstrumentId::kBareSensorBase | sensorId;
  return InstrumentId::IsO2Sensor(full) || InstrumentId::IsLelSensor(full);
}

// Readings of the same day's older sessions that fall inside the windows before t0.
void AddPrehistory(const Sessions& sessions, int s, int d, std::uint16_t sensorId, std::int64_t t0,
                   StelTwaQueue& stel, StelTwaQueue& twa) {
  int m = s;
  for (int j = d; j > s; --j) {
    if (PositionOf(sessions[static_cast<std::size_t>(j)], sensorId) >= 0) {
      m = j;
      break;
    }
  }
  for (int j = m; j > s; --j) {
    const DatalogSessionGroup& older = sessions[static_cast<std::size_t>(j)];
    const int p = PositionOf(older, sensorId);
    if (p < 0) continue;
    std::int64_t t = FirstRowTime(older);
    for (std::size_t q = 0; q < older.samples.Size(); ++q) {
      const StelTwaSample sample{older.samples.Value(q, static_cast<std::size_t>(p)), older.interval, t};
      t += older.interval;
      if (t0 - sample.time < StelTwaWorker::kStelWindow) stel.Push(sample);
      if (t0 - sample.time < StelTwaWorker::kTwaWindow) twa.Push(sample);
    }
  }
}

}  // namespace

StelTwaWorker::~StelTwaWorker() { Cleanup(); }

void StelTwaWorker::Start(std::vector<DatalogSessionGroup>& sessions) {
  Cleanup();
  sessions_ = &sessions;
  const std::size_t count = sessions.size();
  {
    std::lock_guard lock(stateLock_);
    running_ = true;
    walkDone_ = false;
    stop_ = false;
  }
  thread_ = std::thread([this, count] { Run(count); });
}

void StelTwaWorker::Cleanup() {
  {
    std::lock_guard lock(stateLock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(stateLock_);
  running_ = false;
  walkDone_ = false;
  stop_ = false;
  computing_ = -1;
  sessionRequested_ = false;
  requestedSession_ = -1;
  computed_.clear();
}

void StelTwaWorker::Run(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    {
      std::unique_lock lock(stateLock_);
      // Nothing signals the wake-up but a stop, so every session begins with the pause.
      if (wake_.wait_for(lock, pause_, [this] { return stop_; })) return;
      if (Contains(static_cast<int>(i))) continue;
    }
    ComputeSession(*sessions_, static_cast<int>(i));
  }
  std::lock_guard lock(stateLock_);
  walkDone_ = true;
}

void StelTwaWorker::ComputeSession(std::vector<DatalogSessionGroup>& sessions, int session) {
  if (session < 0 || static_cast<std::size_t>(session) >= sessions.size()) return;
  {
    std::lock_guard lock(stateLock_);
    computing_ = session;
  }
  std::lock_guard object(objectLock_);
  ComputeSessionStelTwa(sessions, session);
  std::lock_guard lock(stateLock_);
  if (!Contains(session)) computed_.push_back(session);
  computing_ = -1;
}

bool StelTwaWorker::Contains(int session) const {
  return std::find(computed_.begin(), computed_.end(), session) != computed_.end();
}

int StelTwaWorker::WaitSessionComputed(int session) {
  std::unique_lock lock(stateLock_);
  if (!running_ || sessions_ == nullptr || session < 0 || static_cast<std::size_t>(session) >= sessions_->size()) {
    return kNoWorker;
  }
  if (computing_ == session) return kComputing;
  if (Contains(session)) return kComputed;
  sessionRequested_ = true;
  requestedSession_ = session;
  // The walk does not reorder for the request; a run that ends or passes without this session
  // (it was added after the run began) gives up instead of waiting for ever.
  while (!Contains(session)) {
    if (!running_ || walkDone_) return kNoWorker;
    lock.unlock();
    std::this_thread::sleep_for(pause_);
    lock.lock();
  }
  return kComputed;
}

bool StelTwaWorker::AllSessionsComputed() const {
  std::lock_guard lock(stateLock_);
  return running_ && sessions_ != nullptr && computed_.size() == sessions_->size();
}

int StelTwaWorker::GetComputingSession() const {
  std::lock_guard lock(stateLock_);
  return computing_;
}

bool StelTwaWorker::IsSessionComputed(int session) const {
  std::lock_guard lock(stateLock_);
  return Contains(session);
}

void StelTwaWorker::ComputeSessionStelTwa(std::vector<DatalogSessionGroup>& sessions, int s) {
  if (s < 0 || static_cast<std::size_t>(s) >= sessions.size()) return;
  DatalogSessionGroup& session = sessions[static_cast<std::size_t>(s)];
  if (session.channels.empty() || session.samples.Empty()) return;
  const int d = OldestSameDaySession(sessions, s);
  const std::int64_t t0 = session.samples.Time(0);
  const std::int32_t interval = session.interval;
  const std::size_t channels = std::min(session.channels.size(), session.samples.ChannelCount());
  session.samples.AllocateExposure();

  StelTwaQueue stel;
  StelTwaQueue twa;
  for (std::size_t k = 0; k < channels; ++k) {
    const std::uint16_t sensorId = session.channels[k].sensorId;
    const std::span<std::uint32_t> stelColumn = session.samples.StelColumn(k);
    const std::span<std::uint32_t> twaColumn = session.samples.TwaColumn(k);
    if (HasNoExposureLimit(sensorId)) {
      std::fill(stelColumn.begin(), stelColumn.end(), 0);
      std::fill(twaColumn.begin(), twaColumn.end(), 0);
      continue;
    }
    stel.Clear();
    twa.Clear();
    AddPrehistory(sessions, s, d, sensorId, t0, stel, twa);
    // Row times follow from the first row and the interval; the rows' own times are not used.
    for (std::size_t q = 0; q < session.samples.Size(); ++q) {
      const StelTwaSample sample{session.samples.Value(q, k), interval,
                                 t0 + static_cast<std::int64_t>(interval) * static_cast<std::int64_t>(q)};
      stel.Push(sample);
      stelColumn[q] = TimeWeightedAverage(stel, kStelWindow);
      twa.Push(sample);
      twaColumn[q] = TimeWeightedAverage(twa, kTwaWindow);
    }
  }
}

std::uint32_t StelTwaWorker::TimeWeightedAverage(StelTwaQueue& queue, std::uint32_t window) {
  if (queue.Size() == 0 || window == 0) return 0;
  if (queue.Size() == 1) {
    const StelTwaSample& only = queue.Front();
    return ToU32(static_cast<double>(only.value) * static_cast<double>(only.duration) / window);
  }
  while (queue.Size() > 1 && queue.Back().time - queue.Front().time > static_cast<std::int64_t>(window)) {
    queue.PopFront();
  }
  return ToU32(static_cast<double>(queue.StepSum()) / window);
}

// ---- the queue ----

void StelTwaQueue::Push(const StelTwaSample& sample) {
  if (!samples_.empty()) sum_ += StepProduct(samples_.back(), sample);
  samples_.push_back(sample);
}

// The new first sample's own step no longer counts.
void StelTwaQueue::PopFront() {
  if (samples_.size() >= 2) sum_ -= StepProduct(samples_[0], samples_[1]);
  samples_.pop_front();
  if (samples_.empty()) sum_ = 0;
}

void StelTwaQueue::Clear() {
  samples_.clear();
  sum_ = 0;
}
