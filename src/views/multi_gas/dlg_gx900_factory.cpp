/*
 * Builds a grid of sensor rows whose edits and boxes carry numeric object names, then serves as
 * their access point. The constructor creates all widgets, disabled or read-only. Calibration
 * points are formatted into text on the way in, and serial numbers are read straight from the
 * edits on the way out, so the widgets are the only store.
 */
#include "views/multi_gas/dlg_gx900_factory.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include <algorithm>

#include "views/form_widgets.h"

namespace {

constexpr int kFirstVersionLabelId = 1370;

// A calibration box asks for room for its three lines, not for the text editor's large default.
class CalibrationBox : public QTextEdit {
 public:
  // Four line heights plus frame and margin: with a line spacing of 15 and a frame of 1 the height
  // is 60 + 2 + 8 = 70.
  QSize sizeHint() const override {
    const int lines = fontMetrics().lineSpacing() * 4 + 2 * frameWidth() + 8;
    return {fontMetrics().averageCharWidth() * 44, lines};
  }
  // The width may shrink to 20 characters, but the height stays at the hint, so a tight layout
  // cannot squeeze the lines away.
  QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 20, sizeHint().height()}; }
};

QLabel* TextLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

CDlgGX900Factory::CDlgGX900Factory(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  for (int row = 0; row < kRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    serials_[i] = Named(new QLineEdit, kSerialIds[i]);
    serials_[i]->setEnabled(false);
    versions_[i] = Named(new QLineEdit, kVersionIds[i]);
    versions_[i]->setReadOnly(true);
    versions_[i]->setEnabled(false);
    calibrationBoxes_[i] = Named(new CalibrationBox, kCalibrationIds[i]);
    calibrationBoxes_[i]->setReadOnly(true);
    calibrationBoxes_[i]->setAcceptRichText(false);
    calibrationBoxes_[i]->setLineWrapMode(QTextEdit::NoWrap);

    auto* serialLabel = Named(TextLabel(QStringLiteral("Sensor-%1 SN").arg(row + 1), serials_[i]), kSerialLabelIds[i]);
    auto* versionLabel = TextLabel(QStringLiteral("Version"), versions_[i]);
    if (row == 0) versionLabel->setObjectName(QString::number(kFirstVersionLabelId));
    auto* dataLabel = Named(TextLabel(QStringLiteral("Calibration data"), calibrationBoxes_[i]), kDataLabelIds[i]);
    dataLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Each sensor takes two grid rows: row 2 puts its edits in grid row 4 and its calibration box
    // in grid row 5, which takes the spare height.
    const int top = row * 2;
    grid->addWidget(serialLabel, top, 0);
    grid->addWidget(serials_[i], top, 1);
    grid->addWidget(versionLabel, top, 2);
    grid->addWidget(versions_[i], top, 3);
    grid->addWidget(dataLabel, top + 1, 0);
    grid->addWidget(calibrationBoxes_[i], top + 1, 1, 1, 3);
    grid->setRowStretch(top + 1, 1);
  }
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 1);
}

// A negative count is raised to 0 before the unsigned cast. Three points with a count of 5 show
// three lines; a count of -1 shows none and empties the box.
void CDlgGX900Factory::SetCalibrationPoints(std::span<const MultiGasCalibrationPoint> points, int count, int row) {
  if (row < 0 || row >= kRows) return;
  // Never past the points the model keeps for the sensor.
  const std::size_t shown = std::min(points.size(), static_cast<std::size_t>(std::max(count, 0)));
  QStringList lines;
  for (std::size_t k = 0; k < shown; ++k) {
    // The pair holds the concentration first and the counts second, the reverse of the text. A
    // first point of {100, 2500} reads "The 1 Cal Point:2500 counts at 100 ppb."
    lines << QStringLiteral("The %1 Cal Point:%2 counts at %3 ppb.")
                 .arg(k + 1)
                 .arg(static_cast<std::int32_t>(points[k].second))
                 .arg(static_cast<std::int32_t>(points[k].first));
  }
  calibrationBoxes_[static_cast<std::size_t>(row)]->setPlainText(lines.join(QLatin1Char('\n')));
}

void CDlgGX900Factory::GetSensorSerialText(QString& text, int row) const {
  if (row < 0 || row >= kRows) return;
  text = serials_[static_cast<std::size_t>(row)]->text();
}
