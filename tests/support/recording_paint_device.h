#pragma once

// A paint device that keeps what is painted on it: lines, filled rectangles, texts and images,
// in device pixels, with the fill colour of each rectangle. A page drawn on it at 600 dpi can be
// turned back into millimetres (Mm) and compared with its layout.
#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QTextItem>

#include <cmath>
#include <vector>

class RecordingPaintEngine : public QPaintEngine {
 public:
  struct Text {
    QString text;
    QPointF at;  // the baseline start
  };
  struct Fill {
    QRectF rect;
    QColor colour;
  };

  RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& changed) override {
    if (changed.state() & QPaintEngine::DirtyBrush) brush_ = changed.brush();
  }
  void drawLines(const QLineF* drawn, int count) override {
    for (int i = 0; i < count; ++i) lines.push_back(drawn[i]);
  }
  void drawLines(const QLine* drawn, int count) override {
    for (int i = 0; i < count; ++i) lines.push_back(QLineF(drawn[i]));
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) fills.push_back({rects[i], brush_.color()});
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) fills.push_back({QRectF(rects[i]), brush_.color()});
  }
  void drawTextItem(const QPointF& at, const QTextItem& item) override { texts.push_back({item.text(), at}); }
  void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override { images.push_back(target); }
  void drawImage(const QRectF& target, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    images.push_back(target);
  }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

  std::vector<QLineF> lines;
  std::vector<Fill> fills;
  std::vector<Text> texts;
  std::vector<QRectF> images;

 private:
  QBrush brush_;
};

class RecordingPaintDevice : public QPaintDevice {
 public:
  static constexpr int kDpi = 600;

  QPaintEngine* paintEngine() const override { return &engine_; }
  RecordingPaintEngine& Engine() { return engine_; }
  // Device pixels back to millimetres (the page's scale is dpi × 10 / 254).
  static double Mm(double pixels) { return pixels / (kDpi * 10.0 / 254.0); }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return 4961;   // 210 mm
      case PdmHeight: return 7016;  // 297 mm
      case PdmWidthMM: return 210;
      case PdmHeightMM: return 297;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return kDpi;
      case PdmDepth: return 32;
      case PdmNumColors: return 0x7fffffff;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  mutable RecordingPaintEngine engine_;
};
