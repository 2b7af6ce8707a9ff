// The list of thumbnails: one item per face, each showing one image of an attached image list
// on black, with its face number and a mark for a face not written yet, laid out in as many
// columns as the list's width takes. Selection, a selection mark and the notifications of a
// desktop list view (click, double click, right click, key down, item changed), and the menu key.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <functional>
#include <vector>

namespace visograft {

class ImageList;

class ThumbnailList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kColumns = 6;  // at the window's first size
  static constexpr int kStep = 68;
  static constexpr int kLeft = 24;
  static constexpr int kTop = 4;

  explicit ThumbnailList(QWidget* parent = nullptr);

  // Where item i stands in the list's item coordinates with that many columns, 68 pixels apart.
  static QPoint ItemPosition(int index, int columns = kColumns);
  // The columns the list's width takes now: at least one.
  int Columns() const;

  void SetImageList(const ImageList* images);
  void DeleteAllItems();
  // Appends an item that shows image `image` and carries `data`, the face number it shows.
  void InsertItem(int image, int data);
  // Painting stays off between SetRedraw(false) and SetRedraw(true); the list paints once then.
  void SetRedraw(bool on);
  // Whether item i carries the mark of a face not written yet.
  void SetItemMarked(int index, bool marked);
  bool IsItemMarked(int index) const;
  // The tooltip of an item, asked when the user rests the pointer on it.
  void SetToolTipSource(std::function<QString(int index)> source) { toolTipSource_ = std::move(source); }

  int ItemCount() const { return int(items_.size()); }
  QPoint ItemPositionOf(int index) const;
  int ItemData(int index) const;
  int ItemImage(int index) const;
  bool IsSelected(int index) const;
  std::vector<int> SelectedItems() const;
  // The item the user selected last since the items were made, or -1.
  int SelectionMark() const { return selectionMark_; }
  // Selects item index alone, as a click would, and scrolls it into view; ItemChanged follows.
  void SelectItem(int index);
  // The item under a point of the viewport, or -1.
  int ItemAt(QPoint viewportPoint) const;
  // Where item i shows in the viewport now (its 64 x 64 icon).
  QRect ItemViewportRect(int index) const;
  void EnsureVisible(int index);

 signals:
  void Clicked();
  void DoubleClicked();
  void RightClicked();
  // The menu key or Shift+F10: the face menu, opened from the keyboard.
  void MenuKeyPressed();
  void KeyDown();
  void ItemChanged();

 protected:
  bool viewportEvent(QEvent* event) override;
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
    bool selected = false;
    bool marked = false;
  };

  bool ValidIndex(int index) const { return index >= 0 && index < ItemCount(); }
  QRect ItemRect(int index) const;  // in item coordinates
  void SelectOnly(int index);
  void UpdateScrollRange();
  void ItemsChanged();
  int Neighbour(int from, int key) const;
  void PaintLabel(class QPainter& painter, const QRect& cell, const Item& item) const;

  const ImageList* images_ = nullptr;
  std::vector<Item> items_;
  std::function<QString(int)> toolTipSource_;
  int columns_ = kColumns;
  int selectionMark_ = -1;
  int focusItem_ = -1;
  bool leftPressed_ = false;
  bool rightPressed_ = false;
  bool swallowRelease_ = false;
  bool redraw_ = true;
};

}  // namespace visograft
