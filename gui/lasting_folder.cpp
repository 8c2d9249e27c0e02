/*
 * Picks the folder for files a technician keeps. It tries the recorded start folder, then the
 * current directory, then documents, then home. RecordStartFolder fills the environment variable
 * that LastingFolder reads first.
 */
#include "gui/lasting_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brevan::gui {
namespace {

// A candidate qualifies only as an existing, writable directory that, once links are resolved, is
// neither the working folder nor inside it.
bool Usable(const QString& folder, const QString& workingFolder) {
  if (folder.isEmpty()) return false;
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isWritable()) return false;
  if (workingFolder.isEmpty()) return true;
  // Inside the working folder is inside what the next start deletes.
  const QString canonical = info.canonicalFilePath();
  const QString working = QFileInfo(workingFolder).canonicalFilePath();
  // An unresolvable working folder excludes nothing. The appended '/' keeps "/tmp/work2" from
  // counting as inside "/tmp/work".
  return working.isEmpty() ||
         (canonical != working && !canonical.startsWith(working + QLatin1Char('/')));
}

}  // namespace

void RecordStartFolder() {
  // A value already set wins, so later starts keep the first folder recorded.
  if (qEnvironmentVariableIsEmpty(kStartFolderVariable)) {
    qputenv(kStartFolderVariable, QDir::currentPath().toLocal8Bit());
  }
}

std::string LastingFolder(const std::string& workingFolder) {
  const QString working = QString::fromStdString(workingFolder);
  // An unset variable gives an empty string, which Usable rejects, so the current directory comes
  // next.
  for (const QString& folder : {qEnvironmentVariable(kStartFolderVariable), QDir::currentPath()}) {
    if (Usable(folder, working)) return QFileInfo(folder).absoluteFilePath().toStdString();
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // mkpath also succeeds when the folder already exists.
  if (!documents.isEmpty() && QDir().mkpath(documents)) return documents.toStdString();
  return QDir::homePath().toStdString();
}

}  // namespace brevan::gui
