// The larger view of the selected face: enlarged with hard pixels to fill its pane (four times
// where there is room), and with the face as the load found it beside the replacement while the
// replacement is not written.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace visograft {

class FaceView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPaneWidth = 4 * 64 + 16;  // a 64-texel face four times, and margins

  explicit FaceView(QWidget* parent = nullptr);

  // The face alone (original null), or the original beside the replacement. A null face: none.
  void ShowFace(const QString& title, const QImage& face, const QImage& original = QImage());
  void Clear() { ShowFace(QString(), QImage()); }

  const QString& Title() const { return title_; }
  bool ShowsOriginal() const { return !original_.isNull(); }
  // The scale the faces are drawn at now: screen pixels a texel, a whole number from 2 up.
  double Scale() const;
  // What is drawn, for tests and for the screen alike.
  QImage Render() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout {
    double scale = 1;
    bool sideBySide = false;
  };
  Layout Arrange() const;
  void Draw(class QPainter& painter) const;

  QString title_;
  QImage face_;
  QImage original_;
};

}  // namespace visograft
