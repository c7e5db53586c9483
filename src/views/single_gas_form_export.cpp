// The datalog export of the flat single-gas views: the model's alarm records as a CSV file.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "datalog/default_datalog_tables.h"
#include "model/single_gas/datalog_csv.h"
#include "model/single_gas/single_gas.h"
#include "platform/atomic_file.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "views/single_gas_form.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kExportDatalogCommand = 32771;
constexpr int kOpenFailedText = 189;
constexpr int kExportedText = 190;

const DatalogTables& ExportTables() {
  static const DefaultDatalogTables tables;
  return tables;
}

}  // namespace

DatalogCsvFormat CDlgSingleGasForm::DatalogFormat() const {
  DatalogCsvFormat format;
  if (product_ == nullptr) return format;
  format.unitId = static_cast<std::uint8_t>(product_->GetMeasurementUnit());
  format.decimals = product_->GetDecimalPlaces();
  format.gasId = gasId_;
  return format;
}

std::string CDlgSingleGasForm::GetTotalAlarmTimeText() const {
  if (product_ == nullptr) return FormatTotalAlarmTime(0);
  return FormatTotalAlarmTime(DatalogAlarmSeconds(MakeEventLogSource(*product_).records, DatalogFormat(), ExportTables()));
}

void CDlgSingleGasForm::OnTabStripMenu(const QPoint& position) {
  auto* menu = new QMenu(this);
  menu->setObjectName("151");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* action = menu->addAction(UiText(kExportDatalogCommand));
  action->setObjectName(QString::number(kExportDatalogCommand));
  action->setData(kExportDatalogCommand);
  connect(action, &QAction::triggered, this, &CDlgSingleGasForm::OnExportDatalog);
  menu->popup(tabs_->tabBar()->mapToGlobal(position));
}

void CDlgSingleGasForm::OnExportDatalog() {
  if (product_ == nullptr || Host() == nullptr) return;
  Prompt& prompt = Host()->GetPrompt();
  std::string folder;
  if (!GetSettingsStore().GetEventFolder(folder) || folder.empty()) folder = GetCommonUtils().EventFolder().string();
  QString path = prompt.ChooseSaveFile(this, {}, QDir(QString::fromStdString(folder)).filePath(QStringLiteral("*.csv")),
                                       QStringLiteral("Text Files (*.csv);;All Files (*.*)"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  const LocalTime now = exportNow_ ? exportNow_() : LocalNow();
  const std::string bytes =
      WriteDatalogCsv(MakeEventLogSource(*product_), DatalogFormat(), now, ExportTables(),
                      [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); });
  if (!WriteFileAtomically(path.toStdString(), std::string_view(bytes))) {
    prompt.ShowMessage(this, UiText(kOpenFailedText) + QStringLiteral(" '") + path + QStringLiteral("'"),
                       Prompt::Icon::kError, Prompt::Buttons::kOk);
    return;
  }
  (void)GetSettingsStore().SetEventFolder(path.toStdString());
  prompt.ShowMessage(this, UiText(kExportedText), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
}
