// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Settings.h"
#include "gui/Form1.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace clipvane::test {

// One main window on its own settings file and program folder, answered by scripted
// dialogs. Each test makes its own, so nothing carries over between tests.
class WindowHarness {
public:
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Form1> window;

    WindowHarness() { QDir().mkpath(programFolder()); }
    ~WindowHarness() {
        window.reset();
        settings.reset();
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QString programFolder() const { return dir.filePath(QStringLiteral("program")); }

    // Stores a value before the window starts, as an earlier run would have.
    void preset(const QString& key, const QString& value) {
        QSettings store(settingsFile(), QSettings::IniFormat);
        store.setValue(QStringLiteral("Clipvane/") + key, value);
    }

    Form1& start(std::function<void(Form1&)> beforeLoad = {}) {
        settings = std::make_unique<Settings>(settingsFile());
        window = std::make_unique<Form1>(dialogs, *settings, programFolder());
        if (beforeLoad)
            beforeLoad(*window);
        window->Form_Load();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return *window;
    }

    // Closes the window as the user would and starts the program again on the same store.
    Form1& restart() {
        window->close();
        window.reset();
        settings.reset();
        dialogs.calls.clear();
        return start();
    }

    // The value as it stands in the file on disk (not in any in-memory cache), or no
    // value when the key is not there.
    std::optional<QString> onDisk(const QString& key) const {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return std::nullopt;
        const QString text = QString::fromUtf8(file.readAll());
        const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                          QStringLiteral("=(.*)$"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1);
    }

    template <typename T> T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    QList<ScriptedDialogs::Call> reports() const {
        return dialogs.callsOf(QStringLiteral("message"));
    }
};

} // namespace clipvane::test
