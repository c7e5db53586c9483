#include "views/dlg_certificates.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <span>

#include "controls/edit_list_ctrl.h"
#include "controls/grid_column_trait_combo.h"
#include "controls/grid_column_trait_edit.h"
#include "controls/grid_list_ctrl_ex.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/ui_text.h"

namespace {

enum ControlId : int {
  kIdBuzzerLabel = 1313,
  kIdBuzzer = 1315,
  kIdMonitorKit = 1464,
  kIdGasList = 1465,
  kIdMissingParts = 1466,
  kIdInlet1 = 1468,
  kIdInlet2 = 1469,
  kIdSpareGrid = 1470,
  kIdSpareList = 1471,
  kIdLedLabel = 1486,
  kIdLed = 1487,
};

enum TextId : int { kYes = 633, kNo = 634 };

constexpr int kCsvKind = 6;
// Row of the upper grid that holds the buzzer result.
constexpr int kBuzzerRow = 5;

}  // namespace

CDlgCertificates::CDlgCertificates(int kind, std::string reportText, Prompt* prompt, QWidget* parent,
                                   const std::string& localeName)
    : CCertificateDialog(kind, true, prompt, localeName, parent),
      reportText_(std::move(reportText)),
      settings_(GetSettingsStore()),
      reader_(settings_, localeName) {
  SetButtonTexts();
  Label(kIdBuzzerLabel)->hide();
  Edit(kIdBuzzer)->hide();
  for (const int id : {kIdMonitorKit, kIdMissingParts}) {
    Control(id)->setEnabled(false);
    Control(id)->hide();
  }
  // The report is on the page before the dialog shows.
  if (kind == 0 || kind == 1 || kind == 2 || kind == kCsvKind) OnLoadReport(kind);
}

void CDlgCertificates::OnLoadReport(int kind) {
  SetButtonTexts();
  ApplyCommonLayout();
  if (kind == 0) {
    for (const int id : {kIdInlet1, kIdInlet2, kIdSpareGrid, kIdSpareList}) Control(id)->hide();
  } else {
    for (const int id : {kIdGasList, kIdMonitorKit, kIdMissingParts}) {
      Control(id)->setEnabled(false);
      Control(id)->hide();
    }
    Control(kIdInlet1)->show();
    Control(kIdInlet2)->show();
    for (const int id : {kIdSpareGrid, kIdSpareList}) {
      Control(id)->setEnabled(false);
      Control(id)->hide();
    }
  }
  LoadUserFields();
  ParseReport(reportText_, kind);
  const int lists[] = {kIdGasList, kIdInlet1, kIdInlet2};
  for (const int id : kind == 0 ? std::span<const int>(lists, 1) : std::span<const int>(lists)) {
    MarkEditableRows(*EditList(id), {0, 3});
  }
}

void CDlgCertificates::ParseReport(const std::string& text, int kind) {
  const CertificateContent& content = reader_.ParseReport(text, kind);
  ShowCommonContent(content);
  ShowBuzzerAndLed(content);
  if (content.sensorList) FillList(*SensorList(), *content.sensorList);
  if (content.gasList) FillList(*EditList(kIdGasList), *content.gasList);
  if (content.monitorKitList) FillMonitorKitList(*content.monitorKitList);
  if (content.missingPartsList) FillList(*EditList(kIdMissingParts), *content.missingPartsList);
  for (int bottle = 0; bottle < 2; ++bottle) {
    if (content.inletGasLists[bottle]) FillList(*EditList(bottle == 0 ? kIdInlet1 : kIdInlet2), *content.inletGasLists[bottle]);
  }
}

void CDlgCertificates::ShowBuzzerAndLed(const CertificateContent& content) {
  if (!content.buzzerRowShown) return;  // the reading stopped before the detector's results
  Edit(kIdBuzzer)->setText(FromAnsi(content.buzzer));
  Edit(kIdBuzzer)->setEnabled(false);
  Label(kIdBuzzerLabel)->setVisible(*content.buzzerRowShown);
  Edit(kIdBuzzer)->setVisible(*content.buzzerRowShown);

  Edit(kIdLed)->setText(CellText(content.led));
  const bool ledShown = content.ledRowShown.value_or(true);
  Label(kIdLedLabel)->setVisible(ledShown);
  Edit(kIdLed)->setVisible(ledShown);
  if (content.ledRowMovesUp) ShiftLedRowUp();
  Edit(kIdLed)->setEnabled(false);
}

void CDlgCertificates::ShiftLedRowUp() {
  QGridLayout* grid = UpperGrid();
  QLabel* label = Label(kIdLedLabel);
  QLineEdit* led = Edit(kIdLed);
  grid->removeWidget(label);
  grid->removeWidget(led);
  grid->addWidget(label, kBuzzerRow, 2);
  grid->addWidget(led, kBuzzerRow, 3);
}

void CDlgCertificates::FillMonitorKitList(const ContentList& content) {
  auto* label = new CGridColumnTraitEdit;
  label->GetColumnState().editable = false;
  auto* choice = new CGridColumnTraitCombo;
  choice->AddItem(UiText(kYes));
  choice->AddItem(UiText(kNo));
  choice->SetEditable(false);
  FillList(*qobject_cast<CGridListCtrlEx*>(Control(kIdMonitorKit)), content, {label, choice});
}
