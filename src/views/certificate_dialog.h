#pragma once

#include <QDialog>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "report/certificate_content.h"
#include "views/certificate_page.h"

class CEditListCtrl;
class CGridColumnTrait;
class CGridListCtrlEx;
class CListCtrl;
class LogoBox;
class Prompt;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QVBoxLayout;

// What the two certificate dialogs share: the page of controls (title, date, people, instrument
// information, result, sensor list, gas bottle lists), the logo box, the status bar with the
// logo hint, the people fields from the settings, the exit button, and Enter and Escape, which
// never close the dialog. Each control carries its numeric id as its object name.
class CCertificateDialog : public QDialog {
  Q_OBJECT

 public:
  // Message 0x818: load the certificate of the report kind.
  static constexpr int kLoadCertificateMessage = 0x818;
  // Language 4 (Chinese) writes dates year first.
  static constexpr int kChineseLanguage = 4;

  // Width of status pane 1 for a dialog window w pixels wide.
  static int StatusPaneWidth(int windowWidth);

  int CertificateKind() const { return kind_; }
  int LanguageId() const { return languageId_; }
  QString StatusHint() const;

  // Fills the people fields from the settings (calibrated by, title, approved by, title).
  void LoadUserFields();
  void OnExitButton();
  // Print: the print dialog, the fields saved once it is confirmed, one A4 page, and the dialog
  // closes when the page went out; a printer that fails shows its message and keeps it open.
  void OnPrintCertificate();
  // Stores the people fields and the bottle values shown; true when every store succeeded.
  virtual bool SaveFieldsToSettings() = 0;
  // What the page prints, as the dialog shows it now.
  virtual CertificatePageData PageData() const = 0;

 protected:
  // withResultRows: the buzzer and LED rows (1313, 1315, 1486, 1487), which only the report
  // dialog has. localeName decides LanguageId (empty: the environment's).
  CCertificateDialog(int kind, bool withResultRows, Prompt* prompt, const std::string& localeName, QWidget* parent);

  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The layout every kind starts from: date and fixed fields disabled, people fields enabled,
  // the next calibration row hidden.
  void ApplyCommonLayout();
  // Puts a content's texts on the controls: date, title, headings, result, brand, model, serial.
  void ShowCommonContent(const CertificateContent& content);
  // Fills a list from a content list; the columns keep their width shares when the list resizes.
  // A grid list takes the traits of its columns (owned by the list from then on).
  void FillList(CListCtrl& list, const ContentList& content, std::vector<CGridColumnTrait*> traits = {});
  // Column 1 of these rows holds the list's only editable cells.
  static void MarkEditableRows(CEditListCtrl& list, std::initializer_list<int> rows);
  void SetButtonTexts();
  // The four people fields; true when every store succeeded.
  bool SavePeopleFields();
  // Column 1 of a list's row (empty beyond its rows).
  std::string ListValue(int listId, int row) const;
  // The page texts both dialogs share.
  CertificatePageData CommonPageData() const;
  static CertificatePageData::Table TableOf(const CListCtrl& list);
  QString CellText(const ContentCell& cell) const;
  static QString FromAnsi(const std::string& text);

  QLineEdit* Edit(int id) const;
  QLabel* Label(int id) const;
  CEditListCtrl* EditList(int id) const;
  CListCtrl* SensorList() const { return sensorList_; }
  QGridLayout* UpperGrid() const { return upperGrid_; }
  QDateTimeEdit* DatePicker() const { return datePicker_; }
  QWidget* Control(int id) const;

 private:
  void BuildTitleRow(QVBoxLayout* page);
  void BuildUpperBlock(QVBoxLayout* page, bool withResultRows);
  void BuildLists(QVBoxLayout* page, bool withResultRows);
  void BuildButtons(QVBoxLayout* page);
  void BuildStatusBar(QVBoxLayout* page);
  QLabel* AddLabel(int id, int textId);
  QLineEdit* AddEdit(int id);
  void ApplyColumnShares(CListCtrl& list);
  void KeepColumnsWhole(CListCtrl& list);

  int kind_;
  int languageId_;
  Prompt* prompt_;
  LogoBox* logo_ = nullptr;
  QDateTimeEdit* datePicker_ = nullptr;
  QGridLayout* upperGrid_ = nullptr;
  CListCtrl* sensorList_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* statusPane0_ = nullptr;
  QLabel* statusPane1_ = nullptr;
  std::map<int, QWidget*> controls_;
  // The width shares of each filled list's columns, by list viewport.
  std::map<QObject*, std::pair<CListCtrl*, std::vector<double>>> shares_;
};
