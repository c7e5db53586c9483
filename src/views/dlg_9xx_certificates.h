#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "model/multi_gas/multi_gas_record.h"
#include "report/certificate_settings.h"
#include "report/record_certificate.h"
#include "views/certificate_dialog.h"

// The certificate of a multi-gas or photo-ionisation instrument's bump tests or calibrations
// (kinds 3, 4 and 5), filled from copies of the instrument's records once the dialog shows.
class CDlg9XXCertificates : public CCertificateDialog {
  Q_OBJECT

 public:
  // The instrument's serial and model texts and its sensor records are copied.
  CDlg9XXCertificates(int kind, std::vector<DatalogBumpRecord> records, std::string serial, std::string model,
                      std::vector<MultiGasSensorRecord> sensors, std::uint8_t gasLibraryVersion, Prompt* prompt,
                      QWidget* parent = nullptr, const std::string& localeName = {});
  CDlg9XXCertificates(int kind, std::vector<DatalogCalibrationRecord> records, std::string serial, std::string model,
                      std::vector<MultiGasSensorRecord> sensors, std::uint8_t gasLibraryVersion, Prompt* prompt,
                      QWidget* parent = nullptr, const std::string& localeName = {});

  // Message 0x818: the layout, the people fields, the records, the editable bottle cells.
  void OnLoadRecords(int kind);

  bool IsBumpCertificate() const { return isBumpCertificate_; }
  int GasListCount() const { return gasListCount_; }

  bool SaveFieldsToSettings() override;
  CertificatePageData PageData() const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CDlg9XXCertificates(int kind, bool bump, std::string serial, std::string model,
                      std::vector<MultiGasSensorRecord> sensors, Prompt* prompt, QWidget* parent,
                      const std::string& localeName);
  void ShowRecordContent(const CertificateContent& content);

  std::vector<DatalogBumpRecord> bumpRecords_;
  std::vector<DatalogCalibrationRecord> calibrationRecords_;
  std::string serial_;
  std::string model_;
  std::vector<MultiGasSensorRecord> sensors_;
  bool isBumpCertificate_;
  int gasListCount_ = RecordCertificate::kMaxGasLists;
  bool loadPosted_ = false;
  StoreCertificateSettings settings_;
  RecordCertificate filler_;
};
