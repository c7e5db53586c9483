#pragma once

#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>

class QDateEdit;
class QTimeEdit;

// The device clock of a configuration page: its date editor (1197) and time editor (1213) and
// the PC clock read for "now". The single-gas, multi-gas and station pages share this one body.
class DeviceClock {
 public:
  // Year high byte, year low byte, month, day, hour, minute, second.
  using Record = std::array<std::uint8_t, 7>;
  using Now = std::function<QDateTime()>;

  DeviceClock() = default;
  DeviceClock(QDateEdit* date, QTimeEdit* time) : date_(date), time_(time) {}

  void SetEditors(QDateEdit* date, QTimeEdit* time) {
    date_ = date;
    time_ = time;
  }
  // Tests inject a fixed time; by default the PC's local time.
  void SetNow(Now now) { now_ = std::move(now); }
  QDateTime CurrentTime() const { return now_(); }

  // Both editors from the record; a record that is no valid date and time leaves them.
  void SetDeviceTimeFromRecord(const Record& record) const;
  // Both editors to the PC's local time, whole seconds.
  void SetDeviceTimeToNow() const;
  // The editors as a record.
  Record ToRecord() const;
  // Both editors to 1 January 1970 00:00:00, the clock of a page without a device.
  void ResetDeviceTime() const;
  // Disabled while the PC's time is sent instead of theirs.
  void EnableTimePickers(bool enabled) const;
  // The date editor's day and the time editor's time as "yyyy-MM-dd HH:mm:ss".
  QString DeviceTimeText() const;

 private:
  QDateEdit* date_ = nullptr;
  QTimeEdit* time_ = nullptr;
  Now now_ = [] { return QDateTime::currentDateTime(); };
};
