#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controls/datalog_grid_model.h"
#include "controls/grid_ctrl.h"
#include "datalog/datalog_session_group.h"

class GasLib;
class MultiLineHeaderView;
struct MultiGasSensorRecord;

// One multi-gas datalog session as a read-only table: "Start Time", then per sensor one
// READING column (oxygen and LEL sensors) or READING, STEL and TWA, under a two-line header
// that groups each sensor's columns below its name and unit. Values arrive raw and are
// converted by the sensor's class. The owner, for every session: SetSensorList, RemoveAll,
// DeleteAllColumns, RemoveAllHeaderItems, SetChannelValue, BuildHeader, AddDatalogRow per row,
// AdjustLayout. A right click is reported by RightClicked before the grid handles it.
class CMultiLineHeaderGridCtrl : public CGridCtrl {
  Q_OBJECT

 public:
  static constexpr int kControlId = 1;
  static constexpr int kStartTimeText = 188;
  static constexpr char kLayoutSection[] = "MultiLineHeaderGrid";
  static constexpr std::uint32_t kUnitPpm = 2;
  static constexpr std::uint32_t kUnitPercent = 3;
  static constexpr std::uint32_t kUnitLel = 4;
  static constexpr int kDefaultDecimals = 3;

  // The layout is kept in registryFile (the application's by default).
  explicit CMultiLineHeaderGridCtrl(QWidget* parent = nullptr,
                 const std::filesystem::path& registryFile = AppRegistry::DefaultPath());
  ~CMultiLineHeaderGridCtrl() override;

  // The gas library of the owner; kept for naming, not owned.
  void SetSensorList(GasLib* library) { library_ = library; }
  void SetChannelValue(const MultiGasSensorRecord* records, int count);
  void BuildHeader(std::vector<DatalogSessionChannel> sensors);
  void AddDatalogRow(const DatalogSampleRow& row);
  // Every sample of a session; the grid shares the session's columns rather than copying them.
  void AddSessionRows(const DatalogSampleColumns& samples);
  // Shows the rows added since the last call and applies the kept layout to new columns.
  void AdjustLayout();
  void RemoveAll();
  void DeleteAllColumns();
  void RemoveAllHeaderItems();
  void SetHeaderLineCount(int lines);
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Date order by a POSIX locale name instead of the environment's.
  void SetDateLocale(std::string localeName) { model_->SetDateLocale(std::move(localeName)); }

  std::uint16_t GetSensorDecimals(std::uint32_t instrumentId) const;
  static std::uint32_t GetSensorUnit(std::uint32_t instrumentId);
  // The instrument id of a session's sensor code, as the sensor-class checks take it.
  static std::uint32_t SensorClassId(std::uint16_t code);

  MultiLineHeaderView* Header() const { return header_; }
  DatalogGridModel& Model() { return *model_; }
  const std::vector<DatalogSessionChannel>& SensorList() const { return sensors_; }

 signals:
  // A right click at (x, y) in the grid's coordinates, before the grid handles it.
  void RightClicked(int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void OnUserColumnWidth(int column, int baseWidth) override;

 private:
  GridLayoutStore::Layout& KeptLayout();

  DatalogGridModel* model_;
  MultiLineHeaderView* header_;
  GasLib* library_ = nullptr;
  const MultiGasSensorRecord* records_ = nullptr;
  int recordCount_ = 0;
  std::vector<DatalogSessionChannel> sensors_;
  // The layout restored once at creation, with what the user changed since; every session's
  // columns get it by index.
  std::optional<GridLayoutStore::Layout> layout_;
  bool columnsNew_ = false;
  bool readOnly_ = true;
};
