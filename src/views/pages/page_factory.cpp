/*
 * Decides which concrete page class a view gets when it asks for a page. Pages() holds one shared
 * table of maker functions, filled on first use, and the Create functions call the matching maker
 * or fall back to a default class. Replacing or emptying an entry affects every later Create and
 * Has call, but not pages already made.
 */
#include "views/pages/page_factory.h"

#include "views/dlg_device_custom_gas.h"
#include "views/dlg_sensor.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/pages/dlg_device_events.h"
#include "views/pages/dlg_device_real_data.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx600_device_events.h"
#include "views/pages/dlg_gx610_device_alarms.h"
#include "views/pages/events_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/sensor_page.h"
#include "views/pages/single_gas_events_page.h"
#include "views/pages/user_gas_page.h"

namespace {

// Page is deduced from the maker's type. With an empty maker the base class itself is built, so it
// must be constructible from a parent widget alone.
template <class Page>
Page* Make(const std::function<Page*(QWidget*)>& made, QWidget* parent) {
  return made ? made(parent) : new Page(parent);
}

}  // namespace

PageFactory& Pages() {
  // Initialised once, on the first call. The reference is to the table itself, so a changed entry
  // stays changed until it is set back.
  static PageFactory factory = [] {
    PageFactory made;
    made.userGas = [](QWidget* parent) -> UserGasPage* { return new CDlgDeviceCustomGas(parent); };
    made.events = [](QWidget* parent) -> EventsPage* { return new CDlgDeviceEvents(parent); };
    made.liveReadings = [](QWidget* parent) -> LiveReadingsPage* { return new CDlgDeviceRealData(parent); };
    made.sensor = [](QWidget* parent) -> SensorPage* { return new CDlgSensor(parent); };
    made.datalog = [](QWidget* parent) -> DatalogPage* { return new CDlgDeviceDatalog(parent); };
    made.bumpCal = [](QWidget* parent) -> BumpCalPage* { return new CDlgEventBumpCal(parent); };
    // The two single-gas entries stay empty here; their Create functions supply the real pages
    // instead.
    return made;
  }();
  return factory;
}

// Tests the maker only and builds nothing. False does not stop CreateDatalogPage, which then
// returns the blank page.
bool HasDatalogPage() { return static_cast<bool>(Pages().datalog); }
bool HasEventsPage() { return static_cast<bool>(Pages().events); }
bool HasBumpCalPage() { return static_cast<bool>(Pages().bumpCal); }
bool HasLiveReadingsPage() { return static_cast<bool>(Pages().liveReadings); }
bool HasUserGasPage() { return static_cast<bool>(Pages().userGas); }
bool HasSensorPage() { return static_cast<bool>(Pages().sensor); }

DatalogPage* CreateDatalogPage(QWidget* parent) { return Make(Pages().datalog, parent); }
EventsPage* CreateEventsPage(QWidget* parent) { return Make(Pages().events, parent); }
BumpCalPage* CreateBumpCalPage(QWidget* parent) { return Make(Pages().bumpCal, parent); }
LiveReadingsPage* CreateLiveReadingsPage(QWidget* parent) { return Make(Pages().liveReadings, parent); }
UserGasPage* CreateUserGasPage(QWidget* parent) { return Make(Pages().userGas, parent); }
SensorPage* CreateSensorPage(QWidget* parent) { return Make(Pages().sensor, parent); }
// Does not use Make, whose fallback would be a plain SingleGasEventsPage; an empty entry here must
// still give the GX600 page.
SingleGasEventsPage* CreateGX600EventsPage(QWidget* parent) {
  return Pages().gx600Events ? Pages().gx600Events(parent) : new CDlgGX600DeviceEvents(parent);
}
SingleGasEventsPage* CreateGX610AlarmsPage(QWidget* parent) {
  return Pages().gx610Alarms ? Pages().gx610Alarms(parent) : new CDlgGX610DeviceAlarms(parent);
}
