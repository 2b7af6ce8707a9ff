/*
 * Draws and drives a scrolling grid of items, kStep pixels apart from a kLeft, kTop origin, in
 * columns_ columns that resizeEvent recomputes from the width. An item's viewport position is its
 * item position minus the vertical scroll value. Mouse and arrow keys change the items' selected
 * flags, the selection mark and the focus item, then emit ItemChanged only when the selection or
 * the mark moved. Painting draws each visible item's image from the attached image list, its
 * number label, and its selection and focus frames. Between SetRedraw(false) and SetRedraw(true),
 * work on the scroll range and repaints waits.
 */
#include "ui/thumbnail_list.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "ui/image_list.h"

namespace visograft {

namespace {
constexpr int kCell = ImageList::kCellSize;

bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return false;
  }
}
}  // namespace

ThumbnailList::ThumbnailList(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Black behind the thumbnails, set once for the life of the list.
  QPalette colours = viewport()->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Window, Qt::black);
  viewport()->setPalette(colours);
  viewport()->setAutoFillBackground(true);
  // A wheel or arrow step on the scroll bar moves a quarter of a row, 17 pixels.
  verticalScrollBar()->setSingleStep(kStep / 4);
}

QPoint ThumbnailList::ItemPosition(int index, int columns) {
  // Zero or negative columns count as one, so the modulo and division never divide by zero. With 6
  // columns, item 13 stands at (24 + 68, 4 + 136) = (92, 140).
  columns = std::max(columns, 1);
  return {kLeft + kStep * (index % columns), kTop + kStep * (index / columns)};
}

int ThumbnailList::Columns() const {
  // The scroll bar's room is kept whether it shows or not, so that its coming and going never
  // changes the columns.
  const int usable = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
  // (usable - kLeft + kStep - kCell) / kStep counts the columns whose cells end within the usable
  // width. The last column needs only kCell pixels, not a whole step.
  return std::max(1, (usable - kLeft + (kStep - kCell)) / kStep);
}

void ThumbnailList::SetImageList(const ImageList* images) {
  images_ = images;
  viewport()->update();
}

void ThumbnailList::DeleteAllItems() {
  items_.clear();
  // The mark and the focus go with the items, so the next arrow key starts again from the first
  // item, or from the last for End.
  selectionMark_ = -1;
  focusItem_ = -1;
  UpdateScrollRange();
  viewport()->update();
}

// Items are appended, so an item's index is its insertion order.
void ThumbnailList::InsertItem(int image, int data) {
  Item item;
  item.image = image;
  item.data = data;
  items_.push_back(item);
  ItemsChanged();
}

void ThumbnailList::SetItemMarked(int index, bool marked) {
  if (!ValidIndex(index) || items_[size_t(index)].marked == marked) return;
  items_[size_t(index)].marked = marked;
  // Only the cell and a 3-pixel border around it are repainted. That border is as far out as the
  // focus frame reaches.
  if (redraw_) viewport()->update(ItemViewportRect(index).adjusted(-3, -3, 3, 3));
}

bool ThumbnailList::IsItemMarked(int index) const { return ValidIndex(index) && items_[size_t(index)].marked; }

void ThumbnailList::SetRedraw(bool on) {
  redraw_ = on;
  // With updates disabled the viewport does not paint at all. Turning them back on runs
  // ItemsChanged, which sets the range and asks for one repaint.
  viewport()->setUpdatesEnabled(on);
  if (on) ItemsChanged();
}

void ThumbnailList::ItemsChanged() {
  // The scroll range looks at every item: while a rebuild has drawing off, it waits for the end.
  if (!redraw_) return;
  UpdateScrollRange();
  viewport()->update();
}

QPoint ThumbnailList::ItemPositionOf(int index) const {
  // This uses the columns_ of the last resize, not the static default.
  return ValidIndex(index) ? ItemPosition(index, columns_) : QPoint();
}

// A bad index gives 0 here, and -1 from ItemImage.
int ThumbnailList::ItemData(int index) const { return ValidIndex(index) ? items_[size_t(index)].data : 0; }

int ThumbnailList::ItemImage(int index) const { return ValidIndex(index) ? items_[size_t(index)].image : -1; }

bool ThumbnailList::IsSelected(int index) const { return ValidIndex(index) && items_[size_t(index)].selected; }

std::vector<int> ThumbnailList::SelectedItems() const {
  std::vector<int> selected;
  for (int i = 0; i < ItemCount(); ++i)
    if (items_[size_t(i)].selected) selected.push_back(i);
  return selected;
}

QRect ThumbnailList::ItemRect(int index) const {
  return ValidIndex(index) ? QRect(ItemPosition(index, columns_), QSize(kCell, kCell)) : QRect();
}

QRect ThumbnailList::ItemViewportRect(int index) const {
  // Item coordinates are shifted up by the scroll value; there is no horizontal offset, as that
  // scroll bar is always off.
  return ItemRect(index).translated(0, -verticalScrollBar()->value());
}

int ThumbnailList::ItemAt(QPoint viewportPoint) const {
  // The point is moved into item coordinates, then divided by the step. At scroll 0 with 6
  // columns, (100, 150) gives column (100-24)/68 = 1 and row (150-4)/68 = 2, so index 13. It is a
  // hit only inside that cell's kCell square.
  const QPoint point = viewportPoint + QPoint(0, verticalScrollBar()->value());
  if (point.x() < kLeft || point.y() < kTop) return -1;
  const int column = (point.x() - kLeft) / kStep, row = (point.y() - kTop) / kStep;
  // Without this check, a point right of the last column would map to an item of the next row.
  if (column >= columns_) return -1;
  const int index = row * columns_ + column;
  // The empty rect of an index past the last item contains no point, and the gap of kStep - kCell
  // around a cell misses too.
  return ItemRect(index).contains(point) ? index : -1;
}

void ThumbnailList::SelectItem(int index) {
  if (!ValidIndex(index)) return;
  SelectOnly(index);
  EnsureVisible(index);
  viewport()->update();
  emit ItemChanged();
}

void ThumbnailList::SelectOnly(int index) {
  // SelectOnly(-1) clears every item's flag and leaves the mark and the focus where they were.
  for (int i = 0; i < ItemCount(); ++i) items_[size_t(i)].selected = (i == index);
  if (ValidIndex(index)) {
    selectionMark_ = index;
    focusItem_ = index;
  }
}

void ThumbnailList::UpdateScrollRange() {
  // The content ends kTop below the bottom of the last item's cell; the range is the part of that
  // past the viewport's height, or zero when everything fits. With 30 items in 6 columns, item 29
  // is in row 4, at y = 4 + 272 = 276.
  const int bottom = items_.empty() ? 0 : ItemPosition(ItemCount() - 1, columns_).y() + kCell + kTop;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, bottom - viewport()->height()));
  bar->setPageStep(std::max(1, viewport()->height()));
}

void ThumbnailList::EnsureVisible(int index) {
  const QRect rect = ItemRect(index);
  QScrollBar* bar = verticalScrollBar();
  // The list scrolls only as far as needed. Scrolling up leaves the cell kTop below the top edge,
  // and scrolling down leaves it kTop above the bottom edge. A cell already in view leaves the
  // scroll alone.
  if (rect.top() - kTop < bar->value()) bar->setValue(rect.top() - kTop);
  else if (rect.bottom() + kTop > bar->value() + viewport()->height())
    bar->setValue(rect.bottom() + kTop - viewport()->height() + 1);
}

void ThumbnailList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // The whole viewport is filled black on each paint, so cells of removed items never linger.
  painter.fillRect(viewport()->rect(), Qt::black);
  const int scroll = verticalScrollBar()->value();
  const QColor highlight = palette().color(QPalette::Highlight);
  for (int i = 0; i < ItemCount(); ++i) {
    const QRect rect = ItemRect(i).translated(0, -scroll);
    // Cells outside the viewport are skipped without drawing, though every item is still walked.
    if (!rect.intersects(viewport()->rect())) continue;
    const Item& item = items_[size_t(i)];
    // With no image list attached, only labels and frames are drawn.
    if (images_) painter.drawImage(rect.topLeft(), images_->Image(item.image));
    PaintLabel(painter, rect, item);
    if (item.selected) {
      QColor veil = highlight;
      // A translucent veil of the highlight colour covers the thumbnail, then a 2-pixel frame is
      // drawn just outside it.
      veil.setAlpha(110);
      painter.fillRect(rect, veil);
      painter.setPen(QPen(highlight, 2));
      painter.drawRect(rect.adjusted(-2, -2, 1, 1));
    }
    // The dotted focus frame shows only while the list has keyboard focus. It is drawn outside the
    // selection frame.
    if (i == focusItem_ && hasFocus()) {
      painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
      painter.drawRect(rect.adjusted(-3, -3, 2, 2));
    }
  }
}

void ThumbnailList::PaintLabel(QPainter& painter, const QRect& cell, const Item& item) const {
  // The face number in the top left corner, small, on a dark patch that keeps it readable on
  // any face.
  QFont small = font();
  small.setPixelSize(9);
  painter.setFont(small);
  const QString number = QString::number(item.data);
  // The patch is the number's width plus 2 pixels on each side, and one line of the 9-pixel font
  // high, pinned to the cell's top-left corner.
  const QRect text = painter.fontMetrics().boundingRect(number).adjusted(-2, 0, 2, 0);
  const QRect patch(cell.topLeft(), QSize(text.width(), painter.fontMetrics().height()));
  painter.fillRect(patch, QColor(0, 0, 0, 170));
  painter.setPen(Qt::white);
  painter.drawText(patch, Qt::AlignCenter, number);
  if (!item.marked) return;
  // A face not written yet: a folded corner in the top right.
  const QPoint corner = cell.topRight() + QPoint(1, 0);
  const QPoint fold[] = {corner, corner + QPoint(-12, 0), corner + QPoint(0, 12)};
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(255, 170, 0));
  painter.drawPolygon(fold, 3);
  // The brush is reset so that the later drawRect calls in paintEvent draw outlines only, not
  // orange fills.
  painter.setBrush(Qt::NoBrush);
}

bool ThumbnailList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int item = ItemAt(help->pos());
    // The text is asked of the tooltip source on each hover. Over a gap, or with no source, any
    // tooltip showing is hidden; the event is taken either way.
    if (item >= 0 && toolTipSource_) QToolTip::showText(help->globalPos(), toolTipSource_(item), viewport());
    else QToolTip::hideText();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void ThumbnailList::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const int hit = ItemAt(event->position().toPoint());
  // The selection and mark are kept so that ItemChanged fires only when one of them changed.
  const std::vector<int> before = SelectedItems();
  const int markBefore = selectionMark_;
  if (event->button() == Qt::LeftButton) {
    leftPressed_ = true;
    // A double click whose release went to a dialog it opened leaves nothing to swallow.
    swallowRelease_ = false;
    if (hit >= 0 && (event->modifiers() & Qt::ControlModifier)) {
      // Ctrl toggles the item and moves the mark and the focus to it, even when the toggle
      // deselects it.
      items_[size_t(hit)].selected = !items_[size_t(hit)].selected;
      selectionMark_ = focusItem_ = hit;
    } else if (hit >= 0 && (event->modifiers() & Qt::ShiftModifier) && selectionMark_ >= 0) {
      // Shift replaces the selection with the range from the mark to the hit, and the mark stays
      // as the anchor: with the mark at 3, a click on 7 selects items 3 to 7. With no mark, the
      // press falls to SelectOnly.
      const int low = std::min(selectionMark_, hit), high = std::max(selectionMark_, hit);
      for (int i = 0; i < ItemCount(); ++i) items_[size_t(i)].selected = (i >= low && i <= high);
      focusItem_ = hit;
    } else {
      // A press on empty space clears the selection; the mark stays where it was.
      SelectOnly(hit);
    }
  } else if (event->button() == Qt::RightButton) {
    rightPressed_ = true;
    // A right click on an already selected item keeps the whole selection. A right click elsewhere
    // selects only the hit, or nothing over empty space.
    if (hit < 0) SelectOnly(-1);
    else if (!items_[size_t(hit)].selected) SelectOnly(hit);
  } else {
    // Other buttons change nothing and emit nothing.
    return;
  }
  viewport()->update();
  if (SelectedItems() != before || selectionMark_ != markBefore) emit ItemChanged();
}

void ThumbnailList::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts only after a press seen here, so one whose press went elsewhere emits
  // nothing.
  if (event->button() == Qt::LeftButton && leftPressed_) {
    leftPressed_ = false;
    // The release that ends a double click is no click of its own.
    if (swallowRelease_) swallowRelease_ = false;
    else emit Clicked();
  } else if (event->button() == Qt::RightButton && rightPressed_) {
    rightPressed_ = false;
    emit RightClicked();
  }
}

void ThumbnailList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // Qt sends the second press of a double click here; for a button other than the left one, it
    // is handled as a plain press.
    mousePressEvent(event);
    return;
  }
  leftPressed_ = true;
  // A double click thus yields one Clicked, from its first press and release, then one
  // DoubleClicked.
  swallowRelease_ = true;
  emit DoubleClicked();
}

int ThumbnailList::Neighbour(int from, int key) const {
  if (ItemCount() == 0) return -1;
  // No item has had the focus since the items were made: End goes to the last item; Home and
  // the arrows, having nothing to step from, to the first.
  if (from < 0) return key == Qt::Key_End ? ItemCount() - 1 : 0;
  int to = from;
  switch (key) {
    case Qt::Key_Left: to = from - 1; break;
    case Qt::Key_Right: to = from + 1; break;
    case Qt::Key_Up: to = from - columns_; break;
    case Qt::Key_Down: to = from + columns_; break;
    // PageUp and PageDown move by as many whole rows as fit in the viewport, at least one. A
    // 300-pixel viewport with 6 columns gives 300/68 = 4 rows, 24 items.
    case Qt::Key_PageUp: to = from - columns_ * std::max(1, viewport()->height() / kStep); break;
    case Qt::Key_PageDown: to = from + columns_ * std::max(1, viewport()->height() / kStep); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = ItemCount() - 1; break;
    default: return from;
  }
  // Clamping makes Up on the top row land on item 0, rather than stay put. From item 2 with 6
  // columns, 2 - 6 = -4 becomes 0.
  return std::clamp(to, 0, ItemCount() - 1);
}

void ThumbnailList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // These are ignored rather than handled, so they reach the parent widgets.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->ignore();  // the window's own keys
      return;
    default: break;
  }
  // A modifier alone is no key of the list: Alt on its way to a menu must leave the status line
  // as it is.
  if (!IsModifierKey(event->key())) emit KeyDown();
  const bool menuKey = event->key() == Qt::Key_Menu ||
                       (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
  if (menuKey) {
    // Taken here, so that no context menu event follows for the same key.
    event->accept();
    emit MenuKeyPressed();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
      // Moves go from the focus item, not the mark; with no focus yet, Neighbour starts at the
      // first item, or at the last for End.
      const int to = Neighbour(focusItem_, event->key());
      // Neighbour gives -1 only when the list is empty.
      if (to < 0) return;
      const std::vector<int> before = SelectedItems();
      const int markBefore = selectionMark_;
      SelectOnly(to);
      EnsureVisible(to);
      viewport()->update();
      if (SelectedItems() != before || selectionMark_ != markBefore) emit ItemChanged();
      return;
    }
    // Every other key goes to the scroll area's own handling.
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

void ThumbnailList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const int columns = Columns();
  if (columns != columns_) {
    // The row at the top stays in view as the items flow into the new columns.
    const int topItem = (verticalScrollBar()->value() / kStep) * columns_;
    columns_ = columns;
    UpdateScrollRange();
    // This is set after the range is updated, so the new value is not clamped to the old range.
    if (ValidIndex(topItem)) verticalScrollBar()->setValue(ItemPosition(topItem, columns_).y() - kTop);
    viewport()->update();
    return;
  }
  // A height change keeps the columns but changes how much of the content overflows.
  UpdateScrollRange();
}

// The viewport is repainted rather than scrolled, since paintEvent offsets every cell by the
// scroll value itself.
void ThumbnailList::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace visograft
