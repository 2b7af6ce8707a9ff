/*
 * Keeps what the window remembers in one INI file through a QSettings object, with each getter and
 * setter reading or writing a single fixed key at once. The recent-file list is stored newest
 * first and cut to kRecentFiles each time it is read or written. Dialog folders and filters are
 * stored per kind of file, each kind under its own pair of keys.
 */
#include "ui/window_settings.h"

#include <QDir>
#include <QStandardPaths>

namespace visograft {

namespace {

constexpr const char* kGeometry = "window/geometry";
constexpr const char* kLargerView = "window/largerView";
constexpr const char* kRecent = "recentFiles";

// For example, kind "state" and what "folder" give "dialogs/state/folder".
QString DialogKey(const QString& kind, const char* what) { return "dialogs/" + kind + "/" + what; }

}  // namespace

WindowSettings::WindowSettings(const QString& path) : settings_(path, QSettings::IniFormat) {}

QString WindowSettings::DefaultPath() {
  // The file sits in a visograft folder under Qt's generic configuration location.
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("visograft/visograft.ini");
}

QByteArray WindowSettings::WindowGeometry() const { return settings_.value(kGeometry).toByteArray(); }

void WindowSettings::SetWindowGeometry(const QByteArray& geometry) { settings_.setValue(kGeometry, geometry); }

// Gives false when the key was never written.
bool WindowSettings::LargerView() const { return settings_.value(kLargerView, false).toBool(); }

void WindowSettings::SetLargerView(bool shown) { settings_.setValue(kLargerView, shown); }

QStringList WindowSettings::RecentFiles() const {
  // Blank entries are dropped before the cut, so a hand-edited file with blanks or more than eight
  // names still gives at most kRecentFiles real paths.
  QStringList files = settings_.value(kRecent).toStringList();
  files.removeAll(QString());
  return files.mid(0, kRecentFiles);
}

void WindowSettings::AddRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  // Removing path first keeps it in the list only once. For example, [a, b, c] with b added
  // becomes [b, a, c]; with eight entries and a new path, the oldest one falls off at the cut.
  files.removeAll(path);
  files.prepend(path);
  settings_.setValue(kRecent, files.mid(0, kRecentFiles));
}

void WindowSettings::RemoveRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  files.removeAll(path);
  // No cut is needed here, because removing a path only shortens a list that RecentFiles has
  // already capped.
  settings_.setValue(kRecent, files);
}

QString WindowSettings::LastFolder(const QString& kind) const {
  return settings_.value(DialogKey(kind, "folder")).toString();
}

QString WindowSettings::LastFilter(const QString& kind) const {
  return settings_.value(DialogKey(kind, "filter")).toString();
}

void WindowSettings::RememberDialog(const QString& kind, const QString& folder, const QString& filter) {
  // An empty value keeps the one stored before rather than clearing it.
  if (!folder.isEmpty()) settings_.setValue(DialogKey(kind, "folder"), folder);
  if (!filter.isEmpty()) settings_.setValue(DialogKey(kind, "filter"), filter);
}

}  // namespace visograft
