// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace clipvane::test {

// Answers every dialog at once from a script and records what was asked. Each test
// makes its own instance, so no script outlives the test that wrote it.
class ScriptedDialogs : public Dialogs {
public:
    // Which fields are filled depends on the kind: openFiles and pickFolder leave text empty,
    // while openFolder leaves title empty and puts its folder in text.
    struct Call {
        QString kind; // "message", "question", "input", "openFiles", "pickFolder", "openFolder"
        QString title;
        QString text;
        QString extra; // preset, filter, initial folder, or the icon's name
    };

    // All kinds share this one list, in the order asked, so a test can check the order between
    // different dialogs.
    QList<Call> calls;
    // Answers are taken from the front of the queue for their kind. With true and false queued
    // here, the first question gets true, the second false and a third the fallback, false.
    QQueue<bool> questionAnswers;
    // A queued std::nullopt gives the same reply as an empty queue; a queued empty string does
    // not.
    QQueue<std::optional<QString>> inputAnswers;
    QQueue<QStringList> openFilesAnswers;
    QQueue<QString> pickFolderAnswers;

    void message(const QString& title, const QString& text, Icon icon) override {
        const char* name = icon == Icon::Warning       ? "warning"
                           : icon == Icon::Information ? "information"
                                                       : "none";
        calls.append({QStringLiteral("message"), title, text, QString::fromLatin1(name)});
    }
    bool question(const QString& title, const QString& text) override {
        calls.append({QStringLiteral("question"), title, text, {}});
        // The emptiness check must come first, since dequeue() requires a queue that is not empty.
        return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
    }
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& preset) override {
        // The preset is only recorded: an unscripted input returns std::nullopt, not the preset.
        calls.append({QStringLiteral("input"), title, prompt, preset});
        return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
    }
    QStringList openFiles(const QString& title, const QString& filter) override {
        calls.append({QStringLiteral("openFiles"), title, {}, filter});
        return openFilesAnswers.isEmpty() ? QStringList() : openFilesAnswers.dequeue();
    }
    QString pickFolder(const QString& title, const QString& initialFolder) override {
        calls.append({QStringLiteral("pickFolder"), title, {}, initialFolder});
        return pickFolderAnswers.isEmpty() ? QString() : pickFolderAnswers.dequeue();
    }
    void openFolder(const QString& folder) override {
        calls.append({QStringLiteral("openFolder"), {}, folder, {}});
    }

    // Returns copies in the order asked, so later dialogs do not show up in a list already taken.
    // A kind that matches no call exactly gives an empty list.
    QList<Call> callsOf(const QString& kind) const {
        QList<Call> result;
        for (const Call& call : calls)
            if (call.kind == kind)
                result.append(call);
        return result;
    }
};

} // namespace clipvane::test
