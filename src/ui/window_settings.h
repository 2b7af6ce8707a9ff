// What the window remembers from one run to the next: its size and place, whether the larger
// view is open, the save states loaded last, and for each kind of file the folder and the
// picture type its dialog was last left in. An INI file, by default
// $XDG_CONFIG_HOME/visograft/visograft.ini (~/.config/... without it).
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace visograft {

class WindowSettings {
 public:
  static constexpr int kRecentFiles = 8;

  explicit WindowSettings(const QString& path);
  static QString DefaultPath();

  QByteArray WindowGeometry() const;
  void SetWindowGeometry(const QByteArray& geometry);
  bool LargerView() const;
  void SetLargerView(bool shown);

  // Newest first, at most kRecentFiles.
  QStringList RecentFiles() const;
  // Puts path first, once.
  void AddRecentFile(const QString& path);
  void RemoveRecentFile(const QString& path);

  // The folder and the name filter a dialog for this kind of file was left in; empty when none.
  QString LastFolder(const QString& kind) const;
  QString LastFilter(const QString& kind) const;
  void RememberDialog(const QString& kind, const QString& folder, const QString& filter);

 private:
  QSettings settings_;
};

}  // namespace visograft
