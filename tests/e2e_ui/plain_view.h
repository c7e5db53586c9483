#pragma once

// A device view that only holds the model object the window gives it: for window tests that
// look at what an operation did to the instrument and the status, not at a family's pages.
#include "model/product/product.h"
#include "views/device_view.h"
#include "views/view_factory.h"

class PlainView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  void AttachProduct(Product* station, Product* device) override { product_ = device != nullptr ? device : station; }
  Product* GetProduct() const override { return product_; }
  // The view operation state a download keeps in its family's view.
  void SetDatalogOption(int state) override { state_ = state; }
  int GetDatalogOption() const override { return state_; }
  // For WindowSimRig::Open.
  static DeviceView* Make(ViewSlot, QWidget* parent) { return new PlainView(parent); }

 private:
  Product* product_ = nullptr;
  int state_ = 0;
};

// A view with nothing edited: it applies nothing, so no setting is pending, and a Write sends
// what the family writes of the configuration read.
class UneditedView final : public PlainView {
 public:
  using PlainView::PlainView;
  bool ApplyToProduct(std::string&) override { return true; }
  static DeviceView* Make(ViewSlot, QWidget* parent) { return new UneditedView(parent); }
};
