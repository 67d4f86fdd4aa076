// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktop/DesktopRunSignals.h"

#include "core/LocalName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace clipvane {

const QString DesktopRunSignals::kDesktopEntry = QStringLiteral("clipvane.desktop");
const QString DesktopRunSignals::kLauncherPath = QStringLiteral("/com/clipvane/LauncherEntry");

namespace {

// Whether a session bus can be reached without starting one: its address is given, or
// the user's runtime folder holds the standard bus socket. Without either, the D-Bus
// library would try to launch a bus of its own, which a run must never wait for.
bool SessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

DesktopRunSignals::DesktopRunSignals(QObject* parent)
    : QObject(parent) {}

// Connecting starts the bus's thread and waits for the bus to answer. The window is built
// before it is first painted, and nothing is said to the desktop until a run starts, so
// the connection is made when it is first needed.
bool DesktopRunSignals::available() const {
    if (!m_connected)
        m_connected = SessionBusNamed() && QDBusConnection::sessionBus().isConnected();
    return *m_connected;
}

void DesktopRunSignals::showProgress(double fraction, int filesLeft) {
    // The icon shows a bar of a few dozen pixels: a tenth of a percent is change enough.
    const int permille = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000));
    if (m_showing && permille == m_lastPermille && filesLeft == m_lastFilesLeft)
        return;
    m_showing = true;
    m_lastPermille = permille;
    m_lastFilesLeft = filesLeft;
    sendLauncherUpdate({{QStringLiteral("progress"), permille / 1000.0},
                        {QStringLiteral("progress-visible"), true},
                        {QStringLiteral("count"), qint64(std::max(filesLeft, 0))},
                        {QStringLiteral("count-visible"), filesLeft > 0}});
}

void DesktopRunSignals::clearProgress() {
    if (!m_showing)
        return;
    m_showing = false;
    m_lastPermille = -1;
    m_lastFilesLeft = -1;
    sendLauncherUpdate({{QStringLiteral("progress"), 0.0},
                        {QStringLiteral("progress-visible"), false},
                        {QStringLiteral("count"), qint64(0)},
                        {QStringLiteral("count-visible"), false}});
}

void DesktopRunSignals::notify(const QString& title, const QString& text) {
    if (!available())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("clipvane")}};
    // The bus carries UTF-8 only: a name's byte that is not UTF-8 goes as U+FFFD.
    call << title << uint(0) << QStringLiteral("clipvane") << title << ShownLocalName(text)
         << QStringList() << hints << int(-1);
    // The answer, or the error when no notification service is there, is left unread:
    // the window never waits for it.
    QDBusConnection::sessionBus().send(call);
}

void DesktopRunSignals::sendLauncherUpdate(const QVariantMap& properties) {
    if (!available())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kLauncherPath, QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    signal << QStringLiteral("application://") + kDesktopEntry << properties;
    QDBusConnection::sessionBus().send(signal);
}

} // namespace clipvane
