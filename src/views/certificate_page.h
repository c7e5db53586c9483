#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

// What a certificate page shows, read from its dialog when printing: the texts of the controls
// as the operator left them, the flags of the report or records, the list rows, the logo.
struct CertificatePageData {
  // A list control: how many columns its header holds and its rows of cell texts.
  struct Table {
    int headerCount = 0;
    std::vector<QStringList> rows;
  };

  bool recordDialog = false;  // the instrument records' dialog (else a station report's)
  int kind = 0;
  bool chinese = false;
  QImage logo;
  QString title, date, assetId;
  QString peopleHeading, calibratedBy, calibratedTitle, approvedBy, approvedTitle;
  QString information, resultHeading, result, brand, serial, model;
  // Report dialog only.
  bool hasBuzzer = false, hasLed = false;
  QString buzzerLabel, buzzer, ledLabel, led;
  bool isBump = false;  // the report's IsBumpReport, or the records' IsBumpCertificate
  Table sensors;
  // The bottle lists printed: the kind 0 list, the two inlet lists, or the records' lists in use.
  std::vector<Table> gasTables;
};

// One A4 portrait page laid out in whole millimetres from the printable area's origin, each
// position scaled by dpi × 10 / 254 and truncated.
class CertificatePage {
 public:
  static constexpr int kTitlePoints = 14;
  static constexpr int kBodyPoints = 10;

  // Where the logo goes, in device pixels, by its aspect ratio.
  static QRect LogoRect(QSize logo, double scaleX, double scaleY);
  // The title's left edge in millimetres for an n-byte title.
  static int TitleLeft(int titleBytes, int dpiY);
  // Windows' MulDiv: a × b / c rounded half away from zero.
  static int MulDiv(int a, int b, int c);

  // Draws the page on a painter of a device of dpiX x dpiY.
  static void Draw(QPainter& painter, const CertificatePageData& page, int dpiX, int dpiY);
};
