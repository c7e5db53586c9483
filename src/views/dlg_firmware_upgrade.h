#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "model/firmware/model_upgrade_devices.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_bridge.h"

class FmUnpackager;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class Sleeper;
class UpgradeThread;

// The firmware upgrade dialog: the user picks a package file for the selected instrument, sees
// the package's model and version, starts the upgrade and reads its one result, after which
// the dialog closes itself. The upgrade runs on a worker thread whose messages reach the dialog
// through its own bridge; while it runs, nothing closes the dialog, and the dialog joins the
// worker before it is destroyed.
class CDlgFirmwareUpgrade : public QDialog {
  Q_OBJECT

 public:
  // Control ids.
  static constexpr int kBrowseId = 1055;
  static constexpr int kUpgradeId = 1057;
  static constexpr int kProgressId = 1059;
  static constexpr int kPathId = 1013;
  static constexpr int kModelId = 1016;
  static constexpr int kVersionId = 1020;
  static constexpr int kModelLabelId = 1369;
  static constexpr int kVersionLabelId = 1370;
  static constexpr int kStatusBarId = 0xE801;
  static constexpr int kPaneCount = 3;
  static constexpr std::uint32_t kNoProductId = 0xEEEEEEEE;

  // Message-box styles of a result.
  static constexpr int kStyleError = 0x10;
  static constexpr int kStyleWarning = 0x30;
  static constexpr int kStyleInformation = 0x40;
  static constexpr int kStyleFailed = 0x50;

  struct ResultMessage {
    QString text;
    int style;
  };
  // The message the user sees for a result code and the worker's text.
  static ResultMessage MessageFor(std::uint16_t code, const QString& text);
  static Prompt::Icon IconOf(int style);

  CDlgFirmwareUpgrade(Prompt& prompt, QWidget* parent = nullptr);
  ~CDlgFirmwareUpgrade() override;

  void SetProductId(std::uint32_t id) { productId_ = id; }
  void SetProducts(const UpgradeProducts& products);
  // The model family (1 to 26) of a product id.
  static int GetProductFamily(std::uint32_t id);
  // The process's package reader.
  static FmUnpackager& GetFirmwarePackage();
  // Tests give their own waits.
  void SetSleeper(Sleeper* sleeper) { sleeper_ = sleeper; }

  bool IsBusy() const { return busy_; }
  // The run's end left the instrument with half an image in a flash part (none ran: false).
  bool LeftIncomplete() const;
  // The run ended with the success code (none ran: false).
  bool Upgraded() const;
  QLabel* Pane(int index) const { return panes_[static_cast<std::size_t>(index)]; }

  void OnBnClickedBrowse();
  void OnBnClickedUpgrade();

  // Closing: refused while busy.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class BridgeSink;

  void Build();
  void LayOutPanes();
  void NameInstrument();
  Product* Attached() const;
  std::uint32_t GetAttachedProductId() const;
  void ShowBusy();
  // 0x464: the one result of a run or of Browse's check; shows it and ends the dialog.
  void OnUpgradeResult(std::uint16_t code, const QString& text);
  void OnUpgradeProgress(int position);
  // Whether the detector in its boot loader is the one whose held settings have this serial
  // number: the user's yes.
  bool AskIsTheDetector(const QString& serialNumber);
  void OnShowProductName(std::uint32_t id);
  void OnShowStep(const std::string& from, const std::string& to);
  void OnShowSensorSlot(int slot);
  void JoinWorker();

  Prompt& prompt_;
  std::uint32_t productId_ = kNoProductId;
  UpgradeProducts products_{};
  bool busy_ = false;
  bool upgraded_ = false;
  Sleeper* sleeper_ = nullptr;

  QPushButton* browse_ = nullptr;
  QPushButton* upgrade_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLineEdit* path_ = nullptr;
  QLineEdit* model_ = nullptr;
  QLineEdit* version_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  std::array<QLabel*, kPaneCount> panes_{};

  UiBridge bridge_;
  UpgradeDevices devices_;
  std::unique_ptr<BridgeSink> sink_;
  std::unique_ptr<UpgradeThread> run_;
  std::thread worker_;
};
