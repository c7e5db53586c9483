#pragma once

#include <QWidget>

#include <vector>

#include "datalog/datalog_session_group.h"

class GasLib;
class HchoGas;
class MultiGas;
class PidGas;
class Product;
class ViewHost;

// The datalog page that the instrument views host (a session tree and a record list), as the
// hosts and the main window use it. The real page derives from this; until it lands the host
// gets this blank one, which shows nothing and keeps only the view operation state.
class DatalogPage : public QWidget {
 public:
  using QWidget::QWidget;

  // The main window as the page may use it (its messages and the status pane).
  virtual void SetHost(ViewHost* /*host*/) {}
  // Binding to the host's product; each also adjusts the page's layout for that host.
  virtual void AttachGX900(MultiGas* /*product*/) {}
  virtual void AttachGX680(PidGas* /*product*/) {}
  virtual void AttachGX920(Product* /*product*/) {}
  virtual void AttachRQ130(MultiGas* /*product*/) {}
  virtual void AttachGX670(HchoGas* /*product*/) {}
  virtual void SetGasLibrary(GasLib* /*library*/) {}
  // Forgets every product, the session list and the selection.
  virtual void ResetProducts() {}
  // Empties the session tree, the record lists and the summary.
  virtual void ClearView() {}
  // Stores the sessions, sorted by session time, and rebuilds the view.
  virtual void SetSessions(std::vector<DatalogSessionGroup> /*sessions*/) {}
  virtual void FillTreeFromProduct() {}
  virtual void FillTreeFiltered(int /*filter*/) {}
  // The session tree and the record list, enabled or not together.
  virtual void SetBrowsingEnabled(bool /*enabled*/) {}

  // The view operation state (0 none, 1 running, 2 paused, 3 resumed or decoding, 4 ended).
  virtual void SetViewMode(int mode) { viewMode_ = mode; }
  virtual int GetViewMode() const { return viewMode_; }

 private:
  int viewMode_ = 0;
};
