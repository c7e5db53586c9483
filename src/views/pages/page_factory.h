#pragma once

#include <functional>

class BumpCalPage;
class DatalogPage;
class EventsPage;
class LiveReadingsPage;
class QWidget;
class SensorPage;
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
};

// The factory in use; an empty function of it makes the blank page.
PageFactory& Pages();

DatalogPage* CreateDatalogPage(QWidget* parent);
EventsPage* CreateEventsPage(QWidget* parent);
BumpCalPage* CreateBumpCalPage(QWidget* parent);
LiveReadingsPage* CreateLiveReadingsPage(QWidget* parent);
UserGasPage* CreateUserGasPage(QWidget* parent);
SensorPage* CreateSensorPage(QWidget* parent);
