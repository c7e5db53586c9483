#pragma once

#include <QWidget>

class HchoGas;
class MultiGas;
class PidGas;
class ViewHost;

// The event log page (sampling records in the layout of the photo-ionisation and formaldehyde
// views) as its hosts use it; blank until the real page lands.
class EventsPage : public QWidget {
 public:
  using QWidget::QWidget;

  virtual void SetHost(ViewHost* /*host*/) {}
  // layout 1 is the sampling-record layout, 0 the three-column event layout.
  virtual void AttachGX670(HchoGas* /*product*/, int /*layout*/) {}
  virtual void AttachGX680(PidGas* /*product*/, int /*layout*/) {}
  virtual void AttachRQ130(MultiGas* /*product*/) {}
  virtual void ResetProducts() {}
  // Frees the records and empties the list.
  virtual void ClearView() {}
  // Fills the list from the attached product, readings in the unit given.
  virtual void LoadEvents(int /*unitId*/) {}
};
