/*
 * Shows the certificate of an instrument's bump tests or calibrations and hands its values on to
 * the settings and the page data. Both public constructors delegate to the private one and then
 * keep one type of record. The first showEvent queues OnLoadRecords, which has filler_ turn the
 * records into a CertificateContent that ShowRecordContent puts on the controls. gasListCount_
 * links the later steps: ShowRecordContent sets it, and the marking of editable rows,
 * SaveFieldsToSettings and PageData go no further than that many bottle lists. Until the load has
 * run it holds its initial maximum.
 */
#include "views/dlg_9xx_certificates.h"

#include <QLabel>
#include <QMetaObject>

#include "report/certificate_text_ids.h"
#include "controls/edit_list_ctrl.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/ui_text.h"

namespace {

using namespace certificate_text;

// Bottle n uses the control at index n, so this array needs at least
// RecordCertificate::kMaxGasLists entries: ShowRecordContent indexes it up to that limit.
constexpr int kGasListIds[] = {1468, 1469, 1473};
constexpr int kIdSpareGrid = 1470;
constexpr int kIdSpareList = 1471;

bool IsRecordKind(int kind) { return kind >= 3 && kind <= 5; }

}  // namespace

CDlg9XXCertificates::CDlg9XXCertificates(int kind, bool bump, std::string serial, std::string model,
                                         std::vector<MultiGasSensorRecord> sensors, Prompt* prompt, QWidget* parent,
                                         const std::string& localeName)
    : CCertificateDialog(kind, false, prompt, localeName, parent),
      serial_(std::move(serial)),
      model_(std::move(model)),
      sensors_(std::move(sensors)),
      isBumpCertificate_(bump),
      settings_(GetSettingsStore()),
      filler_(settings_, localeName) {
  for (const int id : {kIdSpareGrid, kIdSpareList}) {
    Control(id)->setEnabled(false);
    Control(id)->hide();
  }
}

CDlg9XXCertificates::CDlg9XXCertificates(int kind, std::vector<DatalogBumpRecord> records, std::string serial,
                                         std::string model, std::vector<MultiGasSensorRecord> sensors,
                                         std::uint8_t /*gasLibraryVersion*/, Prompt* prompt, QWidget* parent,
                                         const std::string& localeName)
    : CDlg9XXCertificates(kind, true, std::move(serial), std::move(model), std::move(sensors), prompt, parent,
                          localeName) {
  // A delegating constructor can have no member initialisers of its own, so the records are moved
  // in here, after the shared constructor has run.
  bumpRecords_ = std::move(records);
}

CDlg9XXCertificates::CDlg9XXCertificates(int kind, std::vector<DatalogCalibrationRecord> records, std::string serial,
                                         std::string model, std::vector<MultiGasSensorRecord> sensors,
                                         std::uint8_t /*gasLibraryVersion*/, Prompt* prompt, QWidget* parent,
                                         const std::string& localeName)
    : CDlg9XXCertificates(kind, false, std::move(serial), std::move(model), std::move(sensors), prompt, parent,
                          localeName) {
  calibrationRecords_ = std::move(records);
}

void CDlg9XXCertificates::showEvent(QShowEvent* event) {
  CCertificateDialog::showEvent(event);
  // The records fill the page once it shows.
  if (loadPosted_) return;
  loadPosted_ = true;
  const int kind = CertificateKind();
  // Queued, so the load runs from the event loop after this show event has returned. With this as
  // the context object, Qt drops the call if the dialog is destroyed first. A later show finds
  // loadPosted_ set and does not load again, which would overwrite what the user typed.
  if (IsRecordKind(kind)) QMetaObject::invokeMethod(this, [this, kind] { OnLoadRecords(kind); }, Qt::QueuedConnection);
}

void CDlg9XXCertificates::OnLoadRecords(int kind) {
  SetButtonTexts();
  if (!IsRecordKind(kind)) return;
  ApplyCommonLayout();
  for (const int id : kGasListIds) Control(id)->show();
  for (const int id : {kIdSpareGrid, kIdSpareList}) {
    Control(id)->setEnabled(false);
    Control(id)->hide();
  }
  LoadUserFields();
  // The vector that holds records picks both the filler method and the two headings. With both
  // empty, nothing is filled, no heading is set here and gasListCount_ keeps its value.
  if (!bumpRecords_.empty()) {
    ShowRecordContent(filler_.FillFromRecords(bumpRecords_, serial_, model_));
    Label(1393)->setText(UiText(kTitleBump));
    Label(1309)->setText(UiText(kTestResultHeading));
  } else if (!calibrationRecords_.empty()) {
    ShowRecordContent(filler_.FillFromRecords2(calibrationRecords_, kind, serial_, model_, sensors_));
    Label(1393)->setText(UiText(kTitleCalibration));
    Label(1309)->setText(UiText(kCalibrationResultHeading));
  }
  for (int list = 0; list < gasListCount_; ++list) MarkEditableRows(*EditList(kGasListIds[list]), {0, 1, 2, 3});
}

void CDlg9XXCertificates::ShowRecordContent(const CertificateContent& content) {
  ShowCommonContent(content);
  if (content.sensorList) FillList(*SensorList(), *content.sensorList);
  gasListCount_ = content.gasListCount;
  for (int list = 0; list < RecordCertificate::kMaxGasLists; ++list) {
    // A list is shown only if its bottle is present and its index is below the count. With a count
    // of 2 and only bottles 0 and 2 present, list 0 is filled, list 1 is hidden for want of a
    // bottle and list 2 because of its index.
    const auto& bottle = content.inletGasLists[list];
    if (bottle && list < gasListCount_) {
      FillList(*EditList(kGasListIds[list]), *bottle);
    } else {
      Control(kGasListIds[list])->hide();
    }
  }
}

bool CDlg9XXCertificates::SaveFieldsToSettings() {
  bool saved = SavePeopleFields();
  if (!IsRecordKind(CertificateKind())) return saved;
  SettingsStore& store = GetSettingsStore();
  // Only the bottles the dialog shows: the others keep what was stored.
  for (int bottle = 0; bottle < gasListCount_ && bottle < RecordCertificate::kMaxGasLists; ++bottle) {
    const int list = kGasListIds[bottle];
    // The setter stands to the left of && so that it runs even after an earlier one failed; one
    // failure is enough to make the result false. Rows 0 to 3 hold the gas, expiry date, lot and
    // manufacturer.
    saved = store.SetCalibrationGas(ListValue(list, 0), bottle) && saved;
    saved = store.SetExpireDateN(ListValue(list, 1), bottle) && saved;
    saved = store.SetLotN(ListValue(list, 2), bottle) && saved;
    saved = store.SetManufacturer(ListValue(list, 3), bottle) && saved;
  }
  return saved;
}

CertificatePageData CDlg9XXCertificates::PageData() const {
  CertificatePageData page = CommonPageData();
  page.recordDialog = true;
  page.isBump = isBumpCertificate_;
  for (int bottle = 0; bottle < gasListCount_ && bottle < RecordCertificate::kMaxGasLists; ++bottle) {
    page.gasTables.push_back(TableOf(*EditList(kGasListIds[bottle])));
  }
  return page;
}
