#pragma once

// Fake data pages and model records the multi-gas view tests share: the pages record what the
// view asks of them in one call log.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <QStringList>
#include <QTabBar>
#include <vector>

#include "model/multi_gas/multi_gas.h"
#include "support/model_read_state.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/page_factory.h"
#include "views/pages/user_gas_page.h"

namespace multi_gas_view_fakes {

inline MultiGasSensorRecord Sensor(std::uint32_t id) {
  MultiGasSensorRecord record;
  record.enabled = 1;
  record.moduleId = record.sensorId = id;
  return record;
}

using Texts = std::vector<std::string>;

struct CallLog {
  Texts calls;
  void Log(const std::string& what) { calls.push_back(what); }
};

class FakeUserGasPage : public UserGasPage {
 public:
  FakeUserGasPage(QWidget* parent, CallLog& log) : UserGasPage(parent), log_(log) {}
  void MergeSensorGasSelection(SensorGasSelection s) override {
    selection = s;
    log_.Log("merge");
  }
  void DisableButtons() override { log_.Log("user gas off"); }
  void EnableButtons() override { log_.Log("user gas on"); }
  SensorGasSelection selection;

 private:
  CallLog& log_;
};

class FakeLivePage : public LiveReadingsPage {
 public:
  FakeLivePage(QWidget* parent, CallLog& log) : LiveReadingsPage(parent), log_(log) {}
  bool IsReading() const override { return reading; }
  void ClickStartButton() override {
    log_.Log("stop reading");
    reading = false;
  }
  void SetActiveFlag() override { log_.Log("live busy"); }
  void ClearActiveFlag() override { log_.Log("live free"); }
  bool reading = false;

 private:
  CallLog& log_;
};

class FakeBumpCalPage : public BumpCalPage {
 public:
  FakeBumpCalPage(QWidget* parent, CallLog& log) : BumpCalPage(parent), log_(log) {}
  void SetSensorSetting(int sensor, int unit) override { log_.Log("unit " + std::to_string(sensor) + " " + std::to_string(unit)); }

 private:
  CallLog& log_;
};

// Installs fake data pages for the view's lifetime; kinds in `missing` have none.
struct FakePages {
  explicit FakePages(CallLog& log, std::vector<std::string> missing = {}) : kept(Pages()) {
    TestApp();
    const auto has = [&](const char* kind) { return std::find(missing.begin(), missing.end(), kind) == missing.end(); };
    PageFactory& pages = Pages();
    pages.userGas = has("userGas") ? std::function<UserGasPage*(QWidget*)>([&log](QWidget* p) -> UserGasPage* {
      return new FakeUserGasPage(p, log);
    })
                                   : nullptr;
    pages.liveReadings = has("live") ? std::function<LiveReadingsPage*(QWidget*)>([&log](QWidget* p) -> LiveReadingsPage* {
      return new FakeLivePage(p, log);
    })
                                     : nullptr;
    pages.bumpCal = has("bumpCal") ? std::function<BumpCalPage*(QWidget*)>([&log](QWidget* p) -> BumpCalPage* {
      return new FakeBumpCalPage(p, log);
    })
                                   : nullptr;
    pages.datalog = [](QWidget* p) { return new DatalogPage(p); };
    pages.sensor = nullptr;
  }
  ~FakePages() { Pages() = kept; }
  PageFactory kept;
};

// What the view tests do with a family's view (the fixture's `view`): fill it from a model as a
// Read does, read its tabs, click one and find a control of its configuration page.
template <class Family>
struct ViewFixtureBase {
  void Refresh(Product& model) {
    View().AttachProduct(nullptr, &model);
    View().RefreshFromProduct();
  }
  QStringList Tabs() const {
    const auto& view = static_cast<const Family&>(*this).view;
    QStringList texts;
    for (int i = 0; i < view.TabBar()->count(); ++i) texts << view.TabBar()->tabText(i);
    return texts;
  }
  void ClickTab(int type) {
    const int index = View().FindTabIndex(type);
    ASSERT_LT(index, View().TabBar()->count());
    View().TabBar()->setCurrentIndex(index);  // as the user's click or key
  }
  template <class W = QWidget>
  W* Id(int id) {
    return FindById<W>(View().Config(), id);
  }
  FakeLivePage* Live() { return static_cast<FakeLivePage*>(View().LiveReadings()); }

 private:
  auto& View() { return static_cast<Family&>(*this).view; }
};


inline GasRecord Gas(std::uint16_t id, std::uint16_t name) {
  GasRecord gas{};
  gas.gasId = id;
  gas.name[0] = name;
  return gas;
}

// The identity texts a Read fills.
struct TestMultiGas : MultiGas {
  void SetVersion(const char* text) { std::strcpy(MutableVersionNumber(), text); }
  void SetSerial(const char* text) { std::strcpy(MutableProductSn(), text); }
};

// A pumped model object as a Read leaves it: the instrument id and firmware version given, CO
// and O2 sensors, no live-data switch, a 60 s datalog interval and password 1234. A family's
// test adds what its page needs.
struct ReadMultiGas {
  ReadMultiGas(std::uint32_t instrumentId, const char* version) : state(gas) {
    gas.SetInstrumentId(instrumentId);
    state.Sensors({Sensor(0xFFFE0001), Sensor(0xFFFE0003)});
    gas.SetVersion(version);
    gas.rtdEnableSupported_ = 0;
    gas.datalogInterval_ = 60;
    state.Password("1234");
  }
  // A CO and a PID sensor, and two user gases read with the ids given (named A and B).
  void InstallCoPidWithGases(std::uint16_t first, std::uint16_t second) {
    state.Sensors({Sensor(0xFFFE0001), Sensor(0xFFFE0006)});
    gas.customGases_[0] = Gas(first, 'A');
    gas.customGases_[1] = Gas(second, 'B');
    gas.customGasCount_ = 2;
    gas.customGasesRead_ = 1;
  }
  TestMultiGas gas;
  MultiGasReadState state;
};

}  // namespace multi_gas_view_fakes
