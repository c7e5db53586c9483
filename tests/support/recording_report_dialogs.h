/*
 * Answers dialog requests at once, without showing a window. A certificate is complete in one
 * call: its entry is stored and certificateResult returned. A summary takes two stages:
 * MakeSummary appends an entry with the filter values, and the dialog it returns fills in the rest
 * of that entry as the page calls its setters and DoModal.
 */
#pragma once

// A ReportDialogOpener for tests: records every certificate and summary a page asks for, with
// what it was given, and answers with the results the test sets.
//
//   RecordingReportDialogs dialogs;   // or RecordingViewHost::dialogs
//   dialogs.summaryResult = 0;
//   ... drive the page ...
//   ASSERT_EQ(dialogs.certificates.size(), 1u);
//   EXPECT_EQ(dialogs.certificates[0].kind, 2);
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "views/report_dialog_opener.h"

class RecordingReportDialogs : public ReportDialogOpener {
 public:
  struct Certificate {
    int kind;
    std::string text;
  };
  struct Summary {
    std::int16_t days = 0;
    std::int16_t filterId = 0;
    // Tells SetSource called with nullopt from SetSource not called, as source is empty in both
    // cases.
    bool sourceSet = false;
    std::optional<std::filesystem::path> source;
    Product* product = nullptr;
    std::optional<std::string> folder;
    bool ran = false;
  };

  int RunCertificate(int kind, const std::string& reportText, QWidget*) override {
    certificates.push_back({kind, reportText});
    return certificateResult;
  }
  // A certificate of an instrument's records: bumps or calibrations, the other list empty.
  struct RecordCertificate {
    int kind;
    std::vector<DatalogBumpRecord> bumps;
    std::vector<DatalogCalibrationRecord> calibrations;
    RecordCertificateInstrument instrument;
  };

  int RunRecordCertificate(int kind, std::vector<DatalogBumpRecord> records,
                           const RecordCertificateInstrument& instrument, QWidget*) override {
    // The braces follow the member order of RecordCertificate, so the empty list is the
    // calibrations here and the bumps in the overload below.
    recordCertificates.push_back({kind, std::move(records), {}, instrument});
    return certificateResult;
  }
  int RunRecordCertificate(int kind, std::vector<DatalogCalibrationRecord> records,
                           const RecordCertificateInstrument& instrument, QWidget*) override {
    recordCertificates.push_back({kind, {}, std::move(records), instrument});
    return certificateResult;
  }
  std::unique_ptr<DatalogSummaryDialog> MakeSummary(std::int16_t days, std::int16_t filterId, QWidget*) override {
    summaries.push_back({});
    summaries.back().days = days;
    summaries.back().filterId = filterId;
    // The dialog gets the index of its entry, 0 for the first summary, because a later push_back
    // may move the entries and leave a reference dangling.
    return std::make_unique<Dialog>(*this, summaries.size() - 1);
  }

  std::vector<Certificate> certificates;
  std::vector<RecordCertificate> recordCertificates;
  std::vector<Summary> summaries;
  int certificateResult = 1;
  int summaryResult = 1;

 private:
  class Dialog : public DatalogSummaryDialog {
   public:
    Dialog(RecordingReportDialogs& owner, std::size_t index) : owner_(owner), index_(index) {}
    void SetSource(std::optional<std::filesystem::path> diskFolder) override {
      Get().sourceSet = true;
      Get().source = std::move(diskFolder);
    }
    void SetProduct(Product* station) override { Get().product = station; }
    void SetFolder(const std::string& folder) override { Get().folder = folder; }
    int DoModal() override {
      Get().ran = true;
      // Read when the dialog runs, so a test can still change the answer after MakeSummary.
      return owner_.summaryResult;
    }

   private:
    Summary& Get() { return owner_.summaries[index_]; }
    // The opener must outlive its dialogs, and summaries must not be cleared while one is in use,
    // since index_ would then lie past the end.
    RecordingReportDialogs& owner_;
    std::size_t index_;
  };
};
