#pragma once

#include <QDialog>

// The about box: version, suite name, copyright, web link and the supported devices. Its texts
// are filled each time it is shown, so they follow the interface language.
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillTexts();
};
