/*
 * A negative id gives empty text instead of wrapping to a huge unsigned id.
 */
#include "vornedlg/ui_text.h"

#include "utils/kivrel/kvcommon.h"

QString UiText(int id) {
  return id < 0 ? QString() : QString::fromStdString(GetCommonUtils().LoadUiText(static_cast<unsigned>(id)));
}
