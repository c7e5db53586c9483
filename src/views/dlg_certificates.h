#pragma once

#include <string>

#include "report/certificate_report_reader.h"
#include "report/certificate_settings.h"
#include "views/certificate_dialog.h"

// The certificate of a docking or calibration station's report (kinds 0, 1, 2 and 6): the
// report is read when the dialog starts and its values put on the page.
class CDlgCertificates : public CCertificateDialog {
  Q_OBJECT

 public:
  // The dialog keeps its own copy of the report text.
  CDlgCertificates(int kind, std::string reportText, Prompt* prompt, QWidget* parent = nullptr,
                   const std::string& localeName = {});

  // Message 0x818: the layout of the kind, the people fields, the report, the editable cells.
  void OnLoadReport(int kind);
  // Reads the report and puts what it holds on the controls.
  void ParseReport(const std::string& text, int kind);

  // What the report gave; printing reads the flags and lists.
  const CertificateContent& Content() const { return reader_.Content(); }
  bool IsBumpReport() const { return Content().IsBumpReport; }
  bool HasBuzzerResult() const { return Content().HasBuzzerResult; }
  bool HasLedResult() const { return Content().HasLedResult; }

  bool SaveFieldsToSettings() override;
  CertificatePageData PageData() const override;

 private:
  void ShowBuzzerAndLed(const CertificateContent& content);
  void FillMonitorKitList(const ContentList& content);
  // The LED row takes the hidden buzzer row's place.
  void ShiftLedRowUp();

  std::string reportText_;
  StoreCertificateSettings settings_;
  CertificateReportReader reader_;
};
