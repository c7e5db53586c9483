#pragma once

// Recording stand-ins for the event and datalog pages that the formaldehyde page hosts: while
// an object of this lives, the views get pages that write each call into one shared log.
#include <string>
#include <vector>

#include "model/hcho/hcho_gas.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/page_factory.h"

class RecordingEventsPage : public EventsPage {
 public:
  RecordingEventsPage(std::vector<std::string>& log, QWidget* parent) : EventsPage(parent), log_(log) {}
  void AttachGX670(HchoGas* product, int layout) override {
    product_ = product;
    log_.push_back("events.AttachGX670(" + std::to_string(layout) + ")");
  }
  void ClearView() override { log_.push_back("events.ClearView"); }
  void LoadEvents(int unitId) override {
    log_.push_back("events.LoadEvents(" + std::to_string(unitId) + ")");
    if (product_ != nullptr) samplesLoaded = product_->GetSamplingRecords().size();
  }
  // The sampling records the attached product held at the last LoadEvents.
  std::size_t samplesLoaded = 0;

 private:
  std::vector<std::string>& log_;
  HchoGas* product_ = nullptr;
};

class RecordingDatalogPage : public DatalogPage {
 public:
  RecordingDatalogPage(std::vector<std::string>& log, QWidget* parent) : DatalogPage(parent), log_(log) {}
  void AttachGX670(HchoGas* product) override {
    product_ = product;
    log_.push_back("datalog.AttachGX670");
  }
  void SetGasLibrary(GasLib* /*library*/) override { log_.push_back("datalog.SetGasLibrary"); }
  void ClearView() override { log_.push_back("datalog.ClearView"); }
  void FillTreeFromProduct() override {
    log_.push_back("datalog.FillTreeFromProduct");
    Count();
  }
  void FillTreeFiltered(int filter) override {
    log_.push_back("datalog.FillTreeFiltered(" + std::to_string(filter) + ")");
    Count();
  }
  void SetBrowsingEnabled(bool enabled) override {
    log_.push_back("datalog.SetBrowsingEnabled(" + std::to_string(enabled ? 1 : 0) + ")");
  }
  void SetViewMode(int mode) override {
    log_.push_back("datalog.SetViewMode(" + std::to_string(mode) + ")");
    DatalogPage::SetViewMode(mode);
  }
  // The datalog sessions the attached product held at the last fill of the tree.
  std::size_t sessionsShown = 0;

 private:
  void Count() {
    if (product_ != nullptr) sessionsShown = product_->GetDatalogSessions().size();
  }

  std::vector<std::string>& log_;
  HchoGas* product_ = nullptr;
};

// Installs the recording pages in the page factory and gives the previous ones back at the end.
class Gx670LogPageFakes {
 public:
  explicit Gx670LogPageFakes(std::vector<std::string>& log) : saved_(Pages()) {
    Pages().events = [&log](QWidget* parent) -> EventsPage* { return new RecordingEventsPage(log, parent); };
    Pages().datalog = [&log](QWidget* parent) -> DatalogPage* { return new RecordingDatalogPage(log, parent); };
  }
  ~Gx670LogPageFakes() { Pages() = saved_; }
  Gx670LogPageFakes(const Gx670LogPageFakes&) = delete;
  Gx670LogPageFakes& operator=(const Gx670LogPageFakes&) = delete;

 private:
  PageFactory saved_;
};
