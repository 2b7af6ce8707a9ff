// The About box: banner, program name and a few lines on what it does; OK closes it.
#pragma once

#include <QDialog>

namespace visograft {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace visograft
