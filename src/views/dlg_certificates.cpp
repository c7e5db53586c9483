/*
 * Puts a station's report on the certificate controls and hands the values back to the settings
 * and the page data. The constructor runs OnLoadReport for the kinds it accepts; that sets the
 * layout, loads the people fields and calls ParseReport, where reader_ interprets the text and the
 * content is spread over the controls. The kind decides which gas lists are used: kind 0 has the
 * single list 1465, the other kinds loaded here the two inlet lists. PageData takes its texts from
 * the controls but its flags from the reader's content.
 */
#include "views/dlg_certificates.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <span>

#include "report/certificate_text_ids.h"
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

using namespace certificate_text;

// Kind 6 is laid out like kinds 1 and 2, but SaveFieldsToSettings and PageData have no branch for
// it, so its gas lists are neither stored nor passed on.
constexpr int kCsvKind = 6;
// Row of the upper grid that holds the buzzer result.
constexpr int kBuzzerRow = 5;

}  // namespace

// reader_ is built from settings_, so settings_ has to stay declared before it in the class:
// members are initialised in declaration order, not in the order of this list.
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
  // Rows 0 and 3, the gas and the manufacturer, are the ones SaveFieldsToSettings stores for kinds
  // 0, 1 and 2. Kind 0 gets a span of one element, just kIdGasList; the other kinds get all three
  // lists, of which kIdGasList was hidden above.
  for (const int id : kind == 0 ? std::span<const int>(lists, 1) : std::span<const int>(lists)) {
    MarkEditableRows(*EditList(id), {0, 3});
  }
}

void CDlgCertificates::ParseReport(const std::string& text, int kind) {
  const CertificateContent& content = reader_.ParseReport(text, kind);
  ShowCommonContent(content);
  ShowBuzzerAndLed(content);
  // The lists are optional: where the report gave none, the control is left as it was. Inlet list
  // 0 goes to control 1468 and list 1 to 1469.
  if (content.sensorList) FillList(*SensorList(), *content.sensorList);
  if (content.gasList) FillList(*EditList(kIdGasList), *content.gasList);
  if (content.monitorKitList) FillMonitorKitList(*content.monitorKitList);
  if (content.missingPartsList) FillList(*EditList(kIdMissingParts), *content.missingPartsList);
  for (int bottle = 0; bottle < 2; ++bottle) {
    if (content.inletGasLists[bottle]) FillList(*EditList(bottle == 0 ? kIdInlet1 : kIdInlet2), *content.inletGasLists[bottle]);
  }
}

// An absent buzzerRowShown leaves the buzzer and LED controls untouched, while an absent
// ledRowShown counts as shown. For example, buzzerRowShown false, ledRowShown absent and
// ledRowMovesUp true hide the buzzer pair and show the LED pair in row 5.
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

// removeWidget takes the pair out of the grid without deleting or hiding it, so it can be added
// again at its new cells. The buzzer pair is not taken out, so it has to be hidden when the LED
// pair moves to its row.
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
  // The cast result is dereferenced at once, so control 1464 has to be a CGridListCtrlEx.
  FillList(*qobject_cast<CGridListCtrlEx*>(Control(kIdMonitorKit)), content, {label, choice});
}

bool CDlgCertificates::SaveFieldsToSettings() {
  SettingsStore& store = GetSettingsStore();
  bool saved = SavePeopleFields();
  const int kind = CertificateKind();
  // Expiry date and lot, rows 1 and 2, are stored only for kinds 4 and 5, which also have a gas
  // setting of their own. Each setter comes before && saved, so a failure does not keep the later
  // values from being stored.
  if (kind == 0) {
    saved = store.SetCalibrationGas(ListValue(kIdGasList, 0), 0) && saved;
    saved = store.SetManufacturer(ListValue(kIdGasList, 3), 0) && saved;
  } else if (kind == 1 || kind == 2) {
    for (int bottle = 0; bottle < 2; ++bottle) {
      const int list = bottle == 0 ? kIdInlet1 : kIdInlet2;
      saved = store.SetCalibrationGas(ListValue(list, 0), bottle) && saved;
      saved = store.SetManufacturer(ListValue(list, 3), bottle) && saved;
    }
  } else if (kind == 4 || kind == 5) {
    saved = store.SetGx9XXCalibrationGas(ListValue(kIdGasList, 0)) && saved;
    saved = store.SetExpireDate(ListValue(kIdGasList, 1)) && saved;
    saved = store.SetLotNo(ListValue(kIdGasList, 2)) && saved;
    saved = store.SetManufacturer(ListValue(kIdGasList, 3), 0) && saved;
  }
  return saved;
}

CertificatePageData CDlgCertificates::PageData() const {
  CertificatePageData page = CommonPageData();
  page.isBump = IsBumpReport();
  page.hasBuzzer = HasBuzzerResult();
  page.hasLed = HasLedResult();
  page.buzzerLabel = Label(kIdBuzzerLabel)->text();
  page.buzzer = Edit(kIdBuzzer)->text();
  page.ledLabel = Label(kIdLedLabel)->text();
  page.led = Edit(kIdLed)->text();
  // The order of the tables matters: for kinds 1 and 2 inlet 1 comes first, matching bottle index
  // 0 in the settings.
  const int kind = CertificateKind();
  if (kind == 0 || kind == 4 || kind == 5) {
    page.gasTables.push_back(TableOf(*EditList(kIdGasList)));
  } else if (kind == 1 || kind == 2) {
    page.gasTables = {TableOf(*EditList(kIdInlet1)), TableOf(*EditList(kIdInlet2))};
  }
  return page;
}
