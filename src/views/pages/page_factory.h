#pragma once

#include <functional>

class BumpCalPage;
class DatalogPage;
class EventsPage;
class LiveReadingsPage;
class QWidget;
class SensorPage;
class SingleGasEventsPage;
class UserGasPage;

// Where the views get the pages they host. Each page issue registers its real page here when it
// lands; until then a view gets the blank base class. Tests may install their own.
struct PageFactory {
  std::function<DatalogPage*(QWidget* parent)> datalog;
  std::function<EventsPage*(QWidget* parent)> events;
  std::function<BumpCalPage*(QWidget* parent)> bumpCal;
  std::function<LiveReadingsPage*(QWidget* parent)> liveReadings;
  std::function<UserGasPage*(QWidget* parent)> userGas;
  std::function<SensorPage*(QWidget* parent)> sensor;
  // The GX600 view's event pages and the GX610 view's alarm page; the real pages by default.
  std::function<SingleGasEventsPage*(QWidget* parent)> gx600Events;
  std::function<SingleGasEventsPage*(QWidget* parent)> gx610Alarms;
};

// The factory in use; an empty function of it makes the blank page.
PageFactory& Pages();

// True when a real page of that kind is registered. A multi-gas host leaves out the tab of a
// page that has none and calls nothing on it; without a sensor page a configuration page shows
// no sensor tabs and gives the sensor records back as read.
bool HasDatalogPage();
bool HasEventsPage();
bool HasBumpCalPage();
bool HasLiveReadingsPage();
bool HasUserGasPage();
bool HasSensorPage();

DatalogPage* CreateDatalogPage(QWidget* parent);
EventsPage* CreateEventsPage(QWidget* parent);
BumpCalPage* CreateBumpCalPage(QWidget* parent);
LiveReadingsPage* CreateLiveReadingsPage(QWidget* parent);
UserGasPage* CreateUserGasPage(QWidget* parent);
SensorPage* CreateSensorPage(QWidget* parent);
SingleGasEventsPage* CreateGX600EventsPage(QWidget* parent);
SingleGasEventsPage* CreateGX610AlarmsPage(QWidget* parent);
