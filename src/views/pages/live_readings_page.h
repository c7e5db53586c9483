#pragma once

#include <QWidget>

class GasLib;
class MultiGas;
class PidGas;
class Product;
struct MultiGasSensorRecord;
class ViewHost;

// The live readings page as its hosts use it; blank until the real page lands. Its reading
// worker talks to the instrument; everything here runs on the user-interface thread.
class LiveReadingsPage : public QWidget {
 public:
  using QWidget::QWidget;

  virtual void SetHost(ViewHost* /*host*/) {}
  // The owner is not kept.
  virtual void AttachMultiGas(Product* /*owner*/, MultiGas* /*product*/) {}
  virtual void AttachPidGas(PidGas* /*product*/) {}
  virtual void SetGasLibrary(GasLib* /*library*/) {}
  virtual void ResetProducts() {}
  // Interval "2", the record folder from the settings, an empty reading list.
  virtual void InitDefaults() {}
  // The device-busy flag, set while another operation uses the instrument.
  virtual void SetActiveFlag() {}
  virtual void ClearActiveFlag() {}
  virtual bool IsReading() const { return false; }
  // As a click on Start/Stop: stops a running reading.
  virtual void ClickStartButton() {}
  // Interval, Browse, Start and Clear together.
  virtual void EnableControls(bool /*enable*/) {}
  // One reading column per installed sensor of the records.
  virtual void SetupColumns(const MultiGasSensorRecord* /*sensors*/, int /*count*/) {}
};
