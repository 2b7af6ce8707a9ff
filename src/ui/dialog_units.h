// The windows are laid out in dialog units of an 8-point font, as their templates give them: a
// horizontal unit is a quarter of the font's average character width (6 pixels), a vertical
// unit an eighth of its height (13 pixels).
#pragma once

#include <QRect>
#include <QSize>
#include <QtMath>

namespace visograft {

inline int DluX(int x) { return qRound(x * 6 / 4.0); }
inline int DluY(int y) { return qRound(y * 13 / 8.0); }
inline QRect DluRect(int x, int y, int width, int height) {
  return QRect(DluX(x), DluY(y), DluX(width), DluY(height));
}
inline QSize DluSize(int width, int height) { return QSize(DluX(width), DluY(height)); }

inline constexpr int kDialogFontPoints = 8;

}  // namespace visograft
