// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop hears of a run over the session D-Bus. CTest runs this twice: on a
// private bus started by dbus-run-session (CLIPVANE_TEST_BUS set), where a notification
// service and a LauncherEntry listener of the test's own take the messages, and without
// a reachable bus, where everything must be silent.
#include "gui/areas/RunFixture.h"
#include "gui/areas/RunStatusLine.h"
#include "gui/desktop/DesktopRunSignals.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPushButton>
#include <QTest>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::RunFixture;

namespace {

bool BusExpected() {
    return qEnvironmentVariableIsSet("CLIPVANE_TEST_BUS");
}

QtMessageHandler g_previousHandler = nullptr;
QStringList g_messages;

void RecordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    g_messages << text;
    g_previousHandler(type, context, text);
}

} // namespace

// Stands in for the desktop's notification service.
class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;
    QStringList titles;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        Q_UNUSED(appName);
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(expireTimeout);
        titles << summary;
        bodies << body;
        return uint(bodies.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

namespace {

// Waits until the notification service has answered a call sent now on the window's own
// connection. The bus keeps the order of one connection's messages, and the service
// handles them in that order: once it has answered, it has seen every notification the
// window sent before.
bool NotificationsCaughtUp() {
    const QDBusPendingCall answer =
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities")));
    return QTest::qWaitFor([&] { return answer.isFinished(); }, 30000) && !answer.isError();
}

} // namespace

// Listens to the LauncherEntry signal as a dock does.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString app;
        double progress = 0.0;
        bool progressVisible = false;
        qint64 count = 0;
        bool countVisible = false;
    };
    QList<Update> updates;

public slots:
    void onUpdate(const QString& app, const QVariantMap& properties) {
        updates.append({app, properties.value("progress").toDouble(),
                        properties.value("progress-visible").toBool(),
                        properties.value("count").toLongLong(),
                        properties.value("count-visible").toBool()});
    }
};

class TestDesktopSignals : public QObject {
    Q_OBJECT
private slots:
    void init();
    void withoutABusNothingHappens();
    void notifiesOnlyWhenTheWindowIsInactive_data();
    void notifiesOnlyWhenTheWindowIsInactive();
    void iconProgressRisesThenClears();

private:
    // A second connection, as another program on the desktop would have.
    QDBusConnection desktop() const {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("desktop-side"));
    }
    void runThreeFiles(RunFixture& f, bool active);
};

void TestDesktopSignals::init() {
    if (BusExpected())
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
}

void TestDesktopSignals::withoutABusNothingHappens() {
    if (BusExpected())
        QSKIP("a bus is there in this run");
    g_messages.clear();
    g_previousHandler = qInstallMessageHandler(RecordMessage);
    {
        DesktopRunSignals desktopSignals;
        QVERIFY(!desktopSignals.available());
        desktopSignals.showProgress(0.5, 3);
        desktopSignals.notify(QStringLiteral("Clipvane"), QStringLiteral("1 file: 1 converted"));
        desktopSignals.clearProgress();
    }
    qInstallMessageHandler(g_previousHandler);
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));

    // A whole run in a window nobody looks at still ends as usual.
    RunFixture f;
    runThreeFiles(f, false);
    QCOMPARE(f.transcoded().size(), 3);
}

void TestDesktopSignals::runThreeFiles(RunFixture& f, bool active) {
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    for (const char* name : {"a.mpg", "b.mpg", "c.mpg"})
        f.addSource(QString::fromLatin1(name), "sleep 300");
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    if (!active) {
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QTRY_VERIFY(!w.isActiveWindow());
    } else {
        QApplication::setActiveWindow(&w);
        QTRY_VERIFY(w.isActiveWindow());
    }
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
}

void TestDesktopSignals::notifiesOnlyWhenTheWindowIsInactive_data() {
    QTest::addColumn<bool>("active");
    QTest::newRow("inactive: one notification") << false;
    QTest::newRow("active: none") << true;
}

void TestDesktopSignals::notifiesOnlyWhenTheWindowIsInactive() {
    QFETCH(bool, active);
    if (!BusExpected())
        QSKIP("needs the private session bus");
    Notifications service;
    QDBusConnection bus = desktop();
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    RunFixture f;
    runThreeFiles(f, active);
    QVERIFY(part<DesktopRunSignals>(f.h.window, "DesktopRunSignals")->available());
    const QString summary = part<RunStatusLine>(f.h.window, "RunStatusLine")->text();
    QVERIFY(summary.startsWith(QStringLiteral("3 files: 3 converted, 0 failed, 0 cancelled · ")));
    QVERIFY(NotificationsCaughtUp());
    if (active) {
        QVERIFY(service.bodies.isEmpty());
    } else {
        QCOMPARE(service.bodies, QStringList{summary});
        QCOMPARE(service.titles, QStringList{QStringLiteral("Clipvane")});
    }
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

void TestDesktopSignals::iconProgressRisesThenClears() {
    if (!BusExpected())
        QSKIP("needs the private session bus");
    LauncherListener listener;
    QVERIFY(desktop().connect(
        QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"), &listener, SLOT(onUpdate(QString, QVariantMap))));
    RunFixture f;
    runThreeFiles(f, true);
    QTRY_VERIFY(!listener.updates.isEmpty() && !listener.updates.last().progressVisible);

    QList<double> shown;
    QList<qint64> counts;
    for (const LauncherListener::Update& update : std::as_const(listener.updates)) {
        QCOMPARE(update.app, QStringLiteral("application://clipvane.desktop"));
        if (update.progressVisible) {
            shown << update.progress;
            counts << update.count;
        }
    }
    QCOMPARE(shown.size(), 3);
    QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
    QVERIFY(shown.first() < shown.last());
    QCOMPARE(counts, (QList<qint64>{3, 2, 1}));
    // Cleared at the end: no bar and no count on the icon.
    QVERIFY(!listener.updates.last().countVisible);
    QCOMPARE(listener.updates.size(), 4);
}

QTEST_MAIN(TestDesktopSignals)
#include "tst_desktopsignals.moc"
