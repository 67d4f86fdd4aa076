// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktop/FileOpener.h"

#include "core/LocalName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace clipvane {

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// Long enough for a file manager to be started by the bus, short enough that a click
// without an answer still opens the folder soon.
constexpr int kShowItemsTimeoutMs = 5000;

void OpenFolderOf(const QString& path) {
    QDesktopServices::openUrl(LocalFileUrl(QFileInfo(path).absolutePath()));
}

} // namespace

bool DesktopFileOpener::openFile(const QString& path) {
    return QDesktopServices::openUrl(LocalFileUrl(path));
}

void DesktopFileOpener::showInFolder(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolderOf(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager,
        QStringLiteral("ShowItems"));
    call << QStringList{LocalFileUrl(path).toString()} << QString();
    // Never waited for: the window goes on at once, and the folder opens instead when the
    // call fails (no file manager on the bus, or none that can be started by it).
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             OpenFolderOf(path);
                         finished->deleteLater();
                     });
}

} // namespace clipvane
