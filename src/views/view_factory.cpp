/*
 * Turns a view slot into a new view under the given parent. An installed replacement factory is
 * asked first and decides alone; otherwise a chain of slot tests picks the class. Setting the
 * factory affects only later calls, as views already built are untouched.
 */
#include "views/view_factory.h"

#include "views/dlg_gx600.h"
#include "views/dlg_gx610.h"
#include "views/dlg_gx670.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/placeholder_view.h"
#include "views/station/dlg_gx800.h"
#include "views/station/dlg_gx800_t1u.h"
#include "views/udisk/dlg_gx483_udisk.h"
#include "views/udisk/dlg_gx920_udisk.h"

// Indexed by the slot's value, so the order must follow ViewSlot: kGX920Second is 6 and finds
// "CDlgGX920Second".
const std::array<const char*, kViewCount> kViewNames = {
    "CDlgGX800", "CDlgGX600", "CDlgGX610",      "CDlgGX680",      "CDlgGX900",      "CDlgGX920",
    "CDlgGX920Second", "CDlgGX670", "CDlgRQ130", "CDlgGX920UDisk", "CDlgGX483UDisk", "CDlgGX800T1U",
};

namespace {

DeviceViewFactory& Factory() {
  static DeviceViewFactory factory;
  return factory;
}

}  // namespace

void SetDeviceViewFactory(DeviceViewFactory factory) { Factory() = std::move(factory); }

DeviceView* CreateDeviceView(ViewSlot slot, QWidget* parent) {
  if (Factory()) return Factory()(slot, parent);
  if (slot == ViewSlot::kGX800) return new CDlgGX800(parent);
  if (slot == ViewSlot::kGX600) return new CDlgGX600(parent);
  if (slot == ViewSlot::kGX610) return new CDlgGX610(parent);
  if (slot == ViewSlot::kGX670) return new CDlgGX670(parent);
  if (slot == ViewSlot::kGX680) return new CDlgGX680(parent);
  if (slot == ViewSlot::kGX900) return new CDlgGX900(parent);
  if (slot == ViewSlot::kRQ130) return new CDlgRQ130(parent);
  if (slot == ViewSlot::kGX920) return new CDlgGX920(parent, kViewNames[static_cast<int>(slot)]);
  // Same class as for kGX920; only the name passed in differs.
  if (slot == ViewSlot::kGX920Second) return new CDlgGX920(parent, kViewNames[static_cast<int>(slot)]);
  if (slot == ViewSlot::kGX483UDisk) return new CDlgGX483UDisk(parent);
  if (slot == ViewSlot::kGX800T1U) return new CDlgGX800T1U(parent);
  if (slot == ViewSlot::kGX920UDisk) return new CDlgGX920UDisk(parent);
  // Every slot has its view above; a value beyond them names none.
  const auto index = static_cast<std::size_t>(slot);
  // kCount is 12, equal to the table's size, so it gives an empty name; a negative value converts
  // to a huge index and does too.
  return new PlaceholderView(QString::fromLatin1(index < kViewNames.size() ? kViewNames[index] : ""), parent);
}
