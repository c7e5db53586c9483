#pragma once

#include <cstdint>
#include <optional>

#include "views/view_factory.h"

class CVorneDlg;

// The view whose template the Save and Load buttons write or read for an instrument of the
// view family code; none for codes without templates. subType is the family-17 detector's
// model sub-type.
std::optional<ViewSlot> TemplateViewFor(std::uint32_t code, int subType);

// The Save and Load buttons: they choose the view by the selected item and bracket its work
// with the busy count, the current-operation code and the button states.
class TemplateDispatch {
 public:
  explicit TemplateDispatch(CVorneDlg& dlg) : dlg_(dlg) {}

  void OnBnClickedSave();
  void OnBnClickedLoad();

 private:
  // Common start; the selected code and drive (disk items) when there is a selection.
  bool Begin(std::uint32_t& code, std::uint32_t& channel);
  std::optional<ViewSlot> InstrumentView(std::uint32_t code);
  void LoadDisk(std::uint32_t tag, char drive);
  void Finish();

  CVorneDlg& dlg_;
};
