// The list of thumbnails: items placed by the program, each showing one image of an attached
// image list on black, with selection, a selection mark and the notifications of a desktop
// list view (click, double click, right click, key down, item changed).
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <vector>

namespace visograft {

class ImageList;

class ThumbnailList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kColumns = 6;
  static constexpr int kStep = 68;
  static constexpr int kLeft = 24;
  static constexpr int kTop = 4;

  explicit ThumbnailList(QWidget* parent = nullptr);

  // Where item i stands in the list's item coordinates: six to a row, 68 pixels apart.
  static QPoint ItemPosition(int index);

  void SetImageList(const ImageList* images);
  void DeleteAllItems();
  // Appends an item that shows image `image` and carries `data`.
  void InsertItem(int image, int data);
  void SetItemPosition(int index, QPoint position);
  // Painting stays off between SetRedraw(false) and SetRedraw(true); the list paints once then.
  void SetRedraw(bool on);

  int ItemCount() const { return int(items_.size()); }
  QPoint ItemPositionOf(int index) const;
  int ItemData(int index) const;
  int ItemImage(int index) const;
  bool IsSelected(int index) const;
  std::vector<int> SelectedItems() const;
  // The item the user selected last since the items were made, or -1.
  int SelectionMark() const { return selectionMark_; }
  // The item under a point of the viewport, or -1.
  int ItemAt(QPoint viewportPoint) const;
  // Where item i shows in the viewport now (its 64 x 64 icon).
  QRect ItemViewportRect(int index) const;

 signals:
  void Clicked();
  void DoubleClicked();
  void RightClicked();
  void KeyDown();
  void ItemChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Item {
    int image = -1;
    int data = 0;
    QPoint position;
    bool selected = false;
  };

  bool ValidIndex(int index) const { return index >= 0 && index < ItemCount(); }
  QRect ItemRect(int index) const;  // in item coordinates
  void SelectOnly(int index);
  void UpdateScrollRange();
  void ItemsChanged();
  void EnsureVisible(int index);
  int Neighbour(int from, int key) const;

  const ImageList* images_ = nullptr;
  std::vector<Item> items_;
  int selectionMark_ = -1;
  int focusItem_ = -1;
  bool leftPressed_ = false;
  bool rightPressed_ = false;
  bool swallowRelease_ = false;
  bool redraw_ = true;
};

}  // namespace visograft
