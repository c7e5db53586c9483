// The datalog export of the flat single-gas views: the model's alarm records as a CSV file.
#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "datalog/default_datalog_tables.h"
#include "model/single_gas/datalog_csv.h"
#include "model/single_gas/single_gas.h"
#include "utils/kivrel/kvcommon.h"
#include "views/csv_export.h"
#include "views/single_gas_form.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// Offers the datalog export in a menu on the tab strip and totals the alarm time. The menu action
// leads to OnExportDatalog, which builds the whole CSV in memory and passes it to RunCsvExport
// with the host's prompt. The export and the total share DatalogFormat and one set of tables, so
// both read the records with the same unit, decimals and gas.
constexpr int kExportDatalogCommand = 32771;

const DatalogTables& ExportTables() {
  static const DefaultDatalogTables tables;
  return tables;
}

}  // namespace

DatalogCsvFormat CDlgSingleGasForm::DatalogFormat() const {
  DatalogCsvFormat format;
  // Without a model the format keeps its defaults.
  if (product_ == nullptr) return format;
  // The unit comes from the model, not from the combo, so a selection not yet applied does not
  // affect the export.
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
  // popup returns at once, so the menu must outlive this call; it deletes itself when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* action = menu->addAction(UiText(kExportDatalogCommand));
  action->setObjectName(QString::number(kExportDatalogCommand));
  action->setData(kExportDatalogCommand);
  connect(action, &QAction::triggered, this, &CDlgSingleGasForm::OnExportDatalog);
  menu->popup(tabs_->tabBar()->mapToGlobal(position));
}

void CDlgSingleGasForm::OnExportDatalog() {
  if (product_ == nullptr || Host() == nullptr) return;
  const LocalTime now = exportNow_ ? exportNow_() : LocalNow();
  const std::string bytes =
      WriteDatalogCsv(MakeEventLogSource(*product_), DatalogFormat(), now, ExportTables(),
                      [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); });
  // The sink callback holds a reference to the local bytes, so it must not be kept beyond this
  // call.
  RunCsvExport(Host()->GetPrompt(), this, EventFolderExport([&bytes](const CsvSink& sink) { return sink(bytes); }));
}
