#pragma once

#include <QWidget>

#include <vector>

class MultiGas;
class PidGas;
class Product;
class ViewHost;

// The bump test and calibration event host (three event pages in an inner tab) as the
// multi-gas and photo-ionisation views use it; blank until the real page lands.
class BumpCalPage : public QWidget {
 public:
  using QWidget::QWidget;

  // The main window's prompts and dialogs for the pages' exports and certificates.
  virtual void SetHost(ViewHost* /*host*/) {}
  virtual void AttachGX900(MultiGas* /*product*/) {}
  virtual void AttachGX680(PidGas* /*product*/) {}
  // Family 14 uses all three pages, family 22 pages 0 and 2.
  virtual void AttachGX920(Product* /*product*/) {}
  virtual void ResetPages() {}
  virtual void ClearView() {}
  // kind: 11 for the multi-gas view, 10 for the photo-ionisation view.
  virtual void SetUnitsAndFlag(int /*height*/, int /*width*/, int /*kind*/) {}
  // The host's gas-library selector (the photo-ionisation view passes its own).
  virtual void SetConfigBuffer(const void* /*buffer*/) {}
  // The display-unit code of each sensor, and of one sensor when it changes.
  virtual void SetSensorSettings(std::vector<int> /*unitCodes*/) {}
  virtual void SetSensorSetting(int /*sensorIndex*/, int /*unitCode*/) {}
  virtual void FillEvents() {}
  virtual void SetTabCaption() {}
  virtual void SetModelFamily(int /*family*/) {}
  virtual void SetGridSize(int /*height*/, int /*width*/) {}
};
