// SPDX-License-Identifier: GPL-3.0-or-later
// How the job list's menu hands files to the desktop. CTest runs this twice: on a private
// session bus started by dbus-run-session (CLIPVANE_TEST_BUS set), where a file manager of
// the test's own answers ShowItems, and without a reachable bus, where the folder is
// opened instead. Opening goes through QDesktopServices, whose "file" URLs the test takes
// itself, so no real program is started.
#include "gui/desktop/FileOpener.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace clipvane;

// Takes the URLs QDesktopServices would have handed to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Stands in for the desktop's file manager.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

class TestFileOpener : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openGoesToTheDesktop();
    void showSelectsTheFileOrOpensItsFolder();

private:
    QTemporaryDir m_dir;
    QString m_file;
    UrlCatcher m_catcher;
};

void TestFileOpener::init() {
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("clip one.avi"));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    m_catcher.urls.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
}

void TestFileOpener::cleanup() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestFileOpener::openGoesToTheDesktop() {
    DesktopFileOpener opener;
    QVERIFY(opener.openFile(m_file));
    QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_file)});
}

void TestFileOpener::showSelectsTheFileOrOpensItsFolder() {
    const bool bus = qEnvironmentVariableIsSet("CLIPVANE_TEST_BUS");
    FileManager manager;
    if (bus) {
        QDBusConnection session = QDBusConnection::sessionBus();
        QVERIFY(session.isConnected());
        QVERIFY(session.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(session.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    DesktopFileOpener opener;
    opener.showInFolder(m_file);
    if (bus) {
        QTRY_COMPARE(manager.shown, QStringList{QUrl::fromLocalFile(m_file).toString()});
        QCOMPARE(m_catcher.urls, QList<QUrl>());
        QDBusConnection::sessionBus().unregisterService(
            QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::sessionBus().unregisterObject(
            QStringLiteral("/org/freedesktop/FileManager1"));
    }
    // Without a file manager on the bus (or without a bus) the folder opens.
    if (bus)
        opener.showInFolder(m_file);
    QTRY_COMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
}

QTEST_MAIN(TestFileOpener)
#include "tst_fileopener.moc"
