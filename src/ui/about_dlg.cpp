/*
 * Builds the fixed-size About dialog, placing a banner picture, five centred text lines and a
 * default OK button at rectangles given in dialog units. Font and fixed size are set before any
 * child is placed, because Line reads the parent's width and each label's size hint depends on the
 * font it inherits.
 */
#include "ui/about_dlg.h"

#include <QLabel>
#include <algorithm>
#include <QPixmap>
#include <QPushButton>

#include "ui/dialog_units.h"

namespace visograft {

namespace {

// Fonts here are wider than the dialog font the layout was made for: a line that would be cut
// grows to its text's width about the same centre, within the dialog.
QLabel* Line(QWidget* parent, const char* text, QRect where) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  const int needed = label->sizeHint().width();
  if (needed > where.width()) {
    // Example: the first line's box is DluRect(18, 67, 115, 8), 173 pixels wide from x 27, in a
    // 221-pixel dialog; text needing 200 pixels keeps width 200, its centre 113 gives left 13, and
    // the clamp to 0..21 leaves it there.
    const int width = std::min(needed, parent->width());
    const int left = std::clamp(where.center().x() - width / 2, 0, parent->width() - width);
    where = QRect(left, where.top(), width, std::max(where.height(), label->sizeHint().height()));
  }
  label->setGeometry(where);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The font is set on the dialog before the labels exist so they inherit it.
  QFont font = this->font();
  font.setPointSize(kDialogFontPoints);
  setFont(font);
  setFixedSize(DluSize(147, 159));

  auto* banner = new QLabel(this);
  banner->setObjectName("IDB_BANNER");
  banner->setPixmap(QPixmap(":/visograft/banner.bmp"));
  banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  banner->setGeometry(DluRect(29, 9, 83, 48));

  Line(this, "Combined Visograft V1.0 BETA", DluRect(18, 67, 115, 8));
  Line(this, "(PJ64 and Console)", DluRect(42, 77, 64, 8));
  Line(this, "Faces of two N64 games", DluRect(30, 92, 88, 8));
  Line(this, "Save them, paint your own", DluRect(16, 105, 114, 9));
  Line(this, "and put them in the game.", DluRect(16, 116, 114, 9));

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("IDOK");
  ok->setDefault(true);
  ok->setGeometry(DluRect(50, 134, 50, 16));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace visograft
