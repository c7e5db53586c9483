/*
 * Moves the device time between a byte record, the PC clock and a pair of date and time editors.
 * Each method needs both editors and otherwise does nothing or gives an empty result.
 */
#include "views/device_clock.h"

#include <QDateEdit>
#include <QTimeEdit>

#include "protocol/check_valid.h"

void DeviceClock::SetDeviceTimeFromRecord(const Record& record) const {
  if (date_ == nullptr || time_ == nullptr || CheckRtcRecord(record) != 0) return;
  // The year is stored high byte first: 0x07 and 0xE8 give 2024. Both values are checked before
  // either editor changes, so a bad record never leaves a half-updated time.
  const QDate date(record[0] << 8 | record[1], record[2], record[3]);
  const QTime time(record[4], record[5], record[6]);
  if (!date.isValid() || !time.isValid()) return;
  date_->setDate(date);
  time_->setTime(time);
}

void DeviceClock::SetDeviceTimeToNow() const {
  if (date_ == nullptr || time_ == nullptr) return;
  const QDateTime now = now_();
  date_->setDate(now.date());
  // Rebuilt from whole seconds to drop the milliseconds, which the record cannot hold.
  time_->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

DeviceClock::Record DeviceClock::ToRecord() const {
  if (date_ == nullptr || time_ == nullptr) return {};
  const QDate date = date_->date();
  const QTime time = time_->time();
  // Must keep the byte order SetDeviceTimeFromRecord reads.
  return {static_cast<std::uint8_t>(date.year() >> 8), static_cast<std::uint8_t>(date.year() & 0xFF),
          static_cast<std::uint8_t>(date.month()),     static_cast<std::uint8_t>(date.day()),
          static_cast<std::uint8_t>(time.hour()),      static_cast<std::uint8_t>(time.minute()),
          static_cast<std::uint8_t>(time.second())};
}

void DeviceClock::ResetDeviceTime() const {
  if (date_ == nullptr || time_ == nullptr) return;
  date_->setDate(QDate(1970, 1, 1));
  time_->setTime(QTime(0, 0, 0));
}

void DeviceClock::EnableTimePickers(bool enabled) const {
  if (date_ == nullptr || time_ == nullptr) return;
  date_->setEnabled(enabled);
  time_->setEnabled(enabled);
}

QString DeviceClock::DeviceTimeText() const {
  if (date_ == nullptr || time_ == nullptr) return {};
  return QDateTime(date_->date(), time_->time()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
