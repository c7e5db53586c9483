#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Copies a folder of station report files, moving the dates of their "Time:" lines by whole days
// so that the newest falls on yesterday. The pages' Last-days filter then lists the same reports
// on whatever day the tests run, and the reports keep their order and spacing.
inline void CopyReportFolderDatedRecently(const std::filesystem::path& from, const std::filesystem::path& to) {
  static constexpr char kKey[] = "Time:";
  static constexpr int kStampSize = 19;  // yyyy-MM-dd hh:mm:ss
  const auto stampAt = [](const std::string& text, std::size_t at) {
    return QDateTime::fromString(QString::fromLatin1(text.substr(at, kStampSize)), "yyyy-MM-dd hh:mm:ss");
  };
  const auto stamps = [](const std::string& text) {
    std::vector<std::size_t> at;
    for (std::size_t p = text.find(kKey); p != std::string::npos; p = text.find(kKey, p + 1)) at.push_back(p + 5);
    return at;
  };
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  std::optional<QDate> newest;
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::size_t at : stamps(text)) {
      const QDateTime stamp = stampAt(text, at);
      if (stamp.isValid() && (!newest || stamp.date() > *newest)) newest = stamp.date();
    }
    files.emplace_back(to / entry.path().filename(), std::move(text));
  }
  const qint64 shift = newest ? newest->daysTo(QDate::currentDate().addDays(-1)) : 0;
  for (auto& [path, text] : files) {
    for (std::size_t at : stamps(text)) {
      const QDateTime stamp = stampAt(text, at);
      if (stamp.isValid()) text.replace(at, kStampSize, stamp.addDays(shift).toString("yyyy-MM-dd hh:mm:ss").toStdString());
    }
    std::ofstream(path, std::ios::binary) << text;
  }
}
