/*
 * Paints the selected face enlarged in a black pane under a white title line, and when an original
 * is set, draws it captioned beside or above the replacement. ShowFace only stores the title and
 * images and asks for a repaint; Arrange works out scale and orientation from the widget's current
 * size whenever it is needed, so a resize needs no bookkeeping. paintEvent and Render share Draw,
 * so an image rendered off screen matches the screen.
 */
#include "ui/face_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace visograft {

namespace {

constexpr int kMargin = 8;
constexpr int kMaxScale = 4;
constexpr int kGap = 2;  // between the two faces
constexpr double kMinScale = 0.25;

}  // namespace

FaceView::FaceView(QWidget* parent) : QWidget(parent) {
  setObjectName("IDC_FACE_VIEW");
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::black);
  colours.setColor(QPalette::WindowText, Qt::white);
  setPalette(colours);
}

void FaceView::ShowFace(const QString& title, const QImage& face, const QImage& original) {
  title_ = title;
  face_ = face;
  // With no face the original is dropped too, so ShowsOriginal is false.
  original_ = face.isNull() ? QImage() : original;
  update();
}

FaceView::Layout FaceView::Arrange() const {
  if (face_.isNull()) return {};
  const int line = fontMetrics().height();
  const int faces = ShowsOriginal() ? 2 : 1;
  // At least 1 texel keeps the divisions below away from zero.
  const double w = std::max(face_.width(), 1), h = std::max(face_.height(), 1);
  const double roomW = width() - 2 * kMargin, roomH = height() - 2 * kMargin - line;
  // Side by side or one above the other, whichever gives the faces more screen pixels. The two
  // faces carry a caption line each.
  const int caption = ShowsOriginal() ? line : 0;
  // Example in the 272-pixel pane, 400 high, 16-pixel lines, two 64-texel faces: beside gives
  // min(254/128, 352/64) = 1.98, kept fractional; stacked gives min(256/64, 336/128) = 2.62,
  // floored to 2, which wins.
  auto fit = [&](bool sideBySide) {
    const double across = sideBySide ? (roomW - (faces - 1) * kGap) / (faces * w) : roomW / w;
    const double down = sideBySide ? (roomH - caption) / h : (roomH - faces * caption) / (faces * h);
    // Never below a quarter of a screen pixel a texel, never above 4.
    const double scale = std::clamp(std::min(across, down), kMinScale, double(kMaxScale));
    // Whole multiples of a texel where there is room for twice the face: every texel the same.
    return scale >= 2 ? std::floor(scale) : scale;
  };
  const double stacked = fit(false), beside = fit(true);
  // On a tie the faces are stacked.
  return beside > stacked ? Layout{beside, true} : Layout{stacked, false};
}

double FaceView::Scale() const { return Arrange().scale; }

void FaceView::Draw(QPainter& painter) const {
  painter.fillRect(rect(), Qt::black);
  painter.setPen(Qt::white);
  const int line = fontMetrics().height();
  painter.drawText(QRect(kMargin, kMargin / 2, width() - 2 * kMargin, line), Qt::AlignLeft | Qt::AlignVCenter, title_);
  if (face_.isNull()) return;
  const Layout layout = Arrange();
  const QSize size(qRound(face_.width() * layout.scale), qRound(face_.height() * layout.scale));
  struct Shown {
    const QImage* image;
    const char* caption;
  };
  std::vector<Shown> shown;
  if (ShowsOriginal()) shown = {{&original_, "Original"}, {&face_, "Replacement"}};
  else shown = {{&face_, nullptr}};
  // Drawing starts just below the title line.
  QPoint at(kMargin, kMargin / 2 + line);
  for (const Shown& one : shown) {
    if (one.caption) {
      painter.drawText(QRect(at, QSize(size.width(), line)), Qt::AlignLeft | Qt::AlignVCenter, one.caption);
      at.ry() += line;
    }
    // Hard pixels: every texel a block of scale x scale.
    painter.drawImage(QRect(at, size), *one.image);
    // Side by side, the next face starts back at the top row, so both captions line up.
    if (layout.sideBySide) at = QPoint(at.x() + size.width() + kGap, kMargin / 2 + line);
    else at.ry() += size.height();
  }
}

QImage FaceView::Render() const {
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setFont(font());
  Draw(painter);
  return image;
}

void FaceView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter);
}

}  // namespace visograft
