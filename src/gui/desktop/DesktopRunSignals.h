// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QDBusConnection;

namespace clipvane {

// What the desktop hears of a run, over the session D-Bus: the run's progress and the
// files left on the program's icon (the LauncherEntry signal that docks and task bars
// read), and a notification when a run ends. Without a session bus, or with nobody
// listening, every call does nothing, at once and without a message.
class DesktopRunSignals : public QObject {
    Q_OBJECT
public:
    // The desktop entry the icon's progress is keyed by.
    static const QString kDesktopEntry;
    static const QString kLauncherPath;

    explicit DesktopRunSignals(QObject* parent = nullptr);

    // True when a session bus answered. The bus is reached when this is first asked, by
    // this or by the first message to the desktop.
    bool available() const;

    // fraction from 0 to 1 of the whole run; filesLeft counts the file being converted.
    void showProgress(double fraction, int filesLeft);
    void clearProgress();
    // Sends a desktop notification (title and one line of text); it never waits for the
    // notification service to answer.
    void notify(const QString& title, const QString& text);

private:
    void sendLauncherUpdate(const QVariantMap& properties);

    mutable std::optional<bool> m_connected; // unset until the bus is first needed
    bool m_showing = false;
    int m_lastPermille = -1;
    int m_lastFilesLeft = -1;
};

} // namespace clipvane
