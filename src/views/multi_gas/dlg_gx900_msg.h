#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include <optional>
#include <string>
#include <string_view>

class QLabel;

// A small modal notice with an icon, a title line and a text that closes itself: accepted when
// its timer fires, rejected when the user closes it. Run it through Prompt::RunModal.
class CDlgGX900Msg : public QDialog {
  Q_OBJECT

 public:
  // Control ids of the two lines.
  static constexpr int kTitleId = 1174;
  static constexpr int kMessageLineId = 1183;
  static constexpr int kDefaultTimeoutMs = 5000;
  // The 8-bit members hold at most this many bytes.
  static constexpr std::size_t kTitleBytes = 31;
  static constexpr std::size_t kTextBytes = 125;

  // Title and text in the legacy 8-bit code page; longer ones are cut on a character boundary.
  CDlgGX900Msg(std::string_view title, std::string_view text, QWidget* parent = nullptr);
  explicit CDlgGX900Msg(QWidget* parent = nullptr);

  // Shown at once; set before the window opens, they replace the stored and the default texts.
  void SetTitleText(const QString& text);
  void SetMessageText(const QString& text);
  // Milliseconds from the opening of the window; takes effect when it opens.
  void SetTimeout(int milliseconds) { timeout_ = milliseconds; }
  int Timeout() const { return timeout_; }

  const std::string& StoredTitle() const { return title_; }
  const std::string& StoredText() const { return text_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Build();
  // The stored 8-bit title and text into their lines, unless a setter already put a text there.
  void ShowStoredTexts();

  std::string title_;
  std::string text_;
  int timeout_ = kDefaultTimeoutMs;
  bool titleSet_ = false;
  bool textSet_ = false;
  QLabel* titleLine_ = nullptr;
  QLabel* textLine_ = nullptr;
  QTimer timer_;
};
