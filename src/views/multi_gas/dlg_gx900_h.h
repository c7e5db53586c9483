#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "views/hold_follower.h"

class CGridListCtrlEx;
class MultiGas;
class Prompt;
class QPushButton;
class ViewHost;

// The instrument's own list of 16 user names: Read fetches it, Write sends the edited names
// (trimmed, upper case, 1 to 6 characters each), Reset sends USR01 to USR16. Each is an operation
// of the main window, held from the press until its end is shown, its exchange on a worker of
// the window; the buttons stay off meanwhile, while any operation holds the window, and (Write
// and Reset) until a Read succeeded.
class CDlgGX900H : public QWidget {
 public:
  static constexpr int kListId = 1354;
  static constexpr int kReadId = 1094;
  static constexpr int kWriteId = 1356;
  static constexpr int kResetId = 1357;
  static constexpr int kUserCount = 16;
  static constexpr int kNameColumn = 1;
  static constexpr int kMaxNameLength = 6;

  explicit CDlgGX900H(QWidget* parent = nullptr);
  ~CDlgGX900H() override;

  // The buttons follow the window's hold from then on.
  void SetViewHost(ViewHost* host);
  // Attach and detach change only the model; the rows and the buttons stay.
  void AttachProduct(MultiGas* product);
  void DetachProduct();
  // The main window's worker holds the instrument.
  void SetDeviceBusy(bool busy);

  void OnBnClickedRead();
  void OnBnClickedWrite();
  void OnBnClickedReset();

  QString NameAt(int row) const;
  void SetNameAt(int row, const QString& name);
  // True while an exchange of this page runs.
  bool IsExchanging() const { return exchanging_; }
  CGridListCtrlEx* List() const { return list_; }

 private:
  // Under the press's hold.
  void Read();
  void Write();
  void Reset();
  // Runs exchange on a worker of the window; done gets its result on the user-interface thread
  // before the worker ends.
  void StartExchange(std::function<bool(MultiGas&)> exchange, std::function<void(bool)> done);
  void FinishExchange(bool ok);
  void UpdateButtons();
  bool CanExchange() const;
  Prompt& GetPrompt();

  ViewHost* host_ = nullptr;
  MultiGas* product_ = nullptr;
  bool readDone_ = false;
  bool deviceBusy_ = false;
  bool exchanging_ = false;
  // While an operation holds the main window the buttons stay off.
  HoldFollower hold_;
  std::function<void(bool)> done_;
  std::unique_ptr<Prompt> ownPrompt_;

  CGridListCtrlEx* list_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* reset_ = nullptr;
};
