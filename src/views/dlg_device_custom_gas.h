#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "views/custom_gas_model.h"
#include "views/hold_follower.h"
#include "views/pages/user_gas_page.h"

class CEditListCtrl;
class Prompt;
class QPushButton;

// The user (custom) gas page: up to fifteen gases of the attached instrument by name,
// molecular weight and the correction factors its lamp or LEL/NDIR sensors need. Save checks
// the rows, stores them in the model and writes them to the instrument on a worker of the main
// window; Reset puts the default rows in and saves them. Both are operations of the window, held
// from the press until the write's end is shown, and are off while another operation holds it.
class CDlgDeviceCustomGas : public UserGasPage {
 public:
  static constexpr int kListId = 1122;
  static constexpr int kSaveButtonId = 1081;
  static constexpr int kResetButtonId = 1084;
  static constexpr int kMaxRows = 15;

  // CfColumns bits, in column order.
  static constexpr std::uint8_t kCf98 = 1;
  static constexpr std::uint8_t kCf106 = 2;
  static constexpr std::uint8_t kCf117 = 4;
  static constexpr std::uint8_t kCfLel = 8;

  explicit CDlgDeviceCustomGas(QWidget* parent = nullptr);
  ~CDlgDeviceCustomGas() override;

  void SetViewHost(ViewHost* host) override;
  void AttachPidGas(PidGas* product) override;
  void AttachMultiGas(MultiGas* product) override;
  void AttachMultiGasWithLink(Product* owner, MultiGas* product) override;
  // product must be a diffusion multi-gas instrument; anything else detaches.
  void AttachMulDiffuGas(Product* owner, Product* product) override;
  // Any model behind the adapter interface (the attach operations above wrap the real ones).
  void AttachModel(std::shared_ptr<CustomGasModel> model);
  void DetachProduct() override;

  void FillFromProduct() override;
  void SetSensorGasSelections(const MultiGasSensorRecord* sensors, int count) override;
  void MergeSensorGasSelection(SensorGasSelection selection) override;
  const std::vector<SensorGasSelection>& GetSensorGasSelections() const { return selections_; }

  int GetUserGasCount() const override;
  bool GetUserGas(int index, GasRecord& record) const override;
  void SetUserGasAt(int index, const GasRecord& record) override;
  void SetUserGas(const GasRecord& record) override;
  void Clear() override;
  void ClearList() override;
  void EnableButtons() override;
  void DisableButtons() override;
  void SetOnUserGasesSaved(std::function<void()> saved) override { onSaved_ = std::move(saved); }
  bool CommitOpenCell() override;

  std::uint8_t GetCfColumns() const { return cfColumns_; }
  bool IsSaving() const { return saving_; }
  CEditListCtrl* List() const { return list_; }

  // The columns a model's instrument needs (bits kCf98 .. kCfLel).
  static std::uint8_t CfColumnsFor(const CustomGasModel& model);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnBnClickedSaveUserGas();
  void OnBnClickedResetUserGas();
  // Under the press's hold.
  void Save();
  void ResetToDefaults();
  // A cell under the cursor below the smallest value: a correction factor becomes 1.
  void OnCfEdited(int row, int column);

  void RebuildCfColumns();
  void UpdateColumnWidths();
  void InsertRecordRow(int row, const GasRecord& record);
  // The record a row was made from, with the fields the row shows taken from its cells.
  GasRecord RowToRecord(int row) const;
  void SetDefaultRow(int row);
  // The first record that fails its checks, or none; the model is not touched.
  bool CheckSensorSelections(GasRecord& failed) const;
  bool CheckRows(int count, std::vector<GasRecord>& rows, GasRecord& failed) const;
  void StartWrite();
  void FinishWrite(bool written);
  void UpdateButtons();
  Prompt& GetPrompt();

  std::shared_ptr<CustomGasModel> model_;
  CEditListCtrl* list_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* reset_ = nullptr;
  int nameColumnWidth_ = 0;
  int valueColumnWidth_ = 0;
  std::function<void()> onSaved_;
  std::vector<SensorGasSelection> selections_;
  // Per row, the record it was made from: what the row does not show is written back from it.
  std::vector<GasRecord> rowRecords_;
  std::uint8_t cfColumns_ = 0;
  ViewHost* host_ = nullptr;
  std::unique_ptr<Prompt> ownPrompt_;
  bool buttonsWanted_ = true;
  bool saving_ = false;
  // While an operation holds the main window the buttons stay off.
  HoldFollower hold_;
};
