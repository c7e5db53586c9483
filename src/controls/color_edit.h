#pragma once

#include <QColor>
#include <QLineEdit>

// The edit field of the views whose values are checked before use. It paints its own text and
// background colours in every state (enabled, disabled, read-only alike), so that a value that
// failed its check shows red on light yellow until the check passes again; a disabled field
// shows its value greyed and is never marked.
class CColorEdit : public QLineEdit {
  Q_OBJECT

 public:
  static const QColor kNormalText;
  static const QColor kNormalBackground;
  static const QColor kInvalidText;
  static const QColor kInvalidBackground;

  explicit CColorEdit(QWidget* parent = nullptr);

  void SetTextColor(const QColor& colour);
  void SetBkColor(const QColor& colour);
  QColor TextColor() const { return textColour_; }
  QColor BkColor() const { return backgroundColour_; }

  // Red on light yellow; a disabled field keeps its disabled look.
  void MarkInvalid();
  // Black on white; a disabled field keeps its disabled look.
  void ClearInvalidMark();
  // The disabled look again, for a disabled field only (pages call it after enabling changes).
  void RefreshDisabledLook();

 protected:
  // Enabling or disabling replaces whatever look the field had, an invalid mark included.
  void changeEvent(QEvent* event) override;

 private:
  void ApplyColours();
  void ShowNormalLook();
  void ShowDisabledLook();

  QColor textColour_ = kNormalText;
  QColor backgroundColour_ = kNormalBackground;
};
