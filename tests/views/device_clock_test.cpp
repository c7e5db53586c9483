// The device clock every configuration page shares: records into the two editors, "now" from
// the injected clock, the editors back as a record or text, the reset and the enabling.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QTimeEdit>

#include "support/widget_test_app.h"
#include "views/device_clock.h"

namespace {

TEST(DeviceClock, RecordsNowAndBack) {
  TestApp();
  QDateEdit date;
  QTimeEdit time;
  DeviceClock clock(&date, &time);
  clock.SetNow([] { return QDateTime(QDate(2026, 12, 14), QTime(18, 30, 15, 999)); });

  clock.SetDeviceTimeFromRecord({0x07, 0xE9, 2, 28, 23, 59, 58});
  EXPECT_EQ(QDateTime(date.date(), time.time()), QDateTime(QDate(2025, 2, 28), QTime(23, 59, 58)));
  // Not a valid date and time: the editors keep what they show.
  for (const DeviceClock::Record& bad : {DeviceClock::Record{0x07, 0xE9, 13, 1, 0, 0, 0},
                                         DeviceClock::Record{0x07, 0xE9, 2, 29, 0, 0, 0},
                                         DeviceClock::Record{0x07, 0xE9, 1, 1, 24, 0, 0}}) {
    clock.SetDeviceTimeFromRecord(bad);
    EXPECT_EQ(QDateTime(date.date(), time.time()), QDateTime(QDate(2025, 2, 28), QTime(23, 59, 58)))
        << int(bad[2]) << "/" << int(bad[3]) << " " << int(bad[4]);
  }

  clock.SetDeviceTimeToNow();
  EXPECT_EQ(QDateTime(date.date(), time.time()), QDateTime(QDate(2026, 12, 14), QTime(18, 30, 15)));
  EXPECT_EQ(clock.ToRecord(), (DeviceClock::Record{0x07, 0xEA, 12, 14, 18, 30, 15}));

  // Reset, text and enabling, for the pages without a device.
  clock.ResetDeviceTime();
  EXPECT_EQ(clock.DeviceTimeText(), "1970-01-01 00:00:00");
  clock.EnableTimePickers(false);
  EXPECT_FALSE(date.isEnabled());
  EXPECT_FALSE(time.isEnabled());
  clock.EnableTimePickers(true);
  EXPECT_TRUE(date.isEnabled() && time.isEnabled());

  // A clock without editors does nothing.
  DeviceClock none;
  none.SetDeviceTimeToNow();
  none.SetDeviceTimeFromRecord({0x07, 0xE9, 1, 1, 0, 0, 0});
  EXPECT_EQ(none.ToRecord(), DeviceClock::Record{});
  none.ResetDeviceTime();
  none.EnableTimePickers(false);
  EXPECT_EQ(none.DeviceTimeText(), "");
}

}  // namespace
