// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace clipvane {

// Every modal interaction of the window goes through this interface, so that tests can
// answer it from a script instead of blocking on a real dialog.
class Dialogs {
public:
    enum class Icon { None, Information, Warning };

    virtual ~Dialogs() = default;

    // A message box with an OK button.
    virtual void message(const QString& title, const QString& text, Icon icon) = 0;
    // A Yes/No question without an icon; true for Yes.
    virtual bool question(const QString& title, const QString& text) = 0;
    // A one-line input box; no value when the user cancels.
    virtual std::optional<QString> inputText(const QString& title, const QString& prompt,
                                             const QString& preset) = 0;
    // A multi-selection open-file dialog; empty when cancelled.
    virtual QStringList openFiles(const QString& title, const QString& filter) = 0;
    // A folder picker opened at the initial folder; empty when cancelled.
    virtual QString pickFolder(const QString& title, const QString& initialFolder) = 0;
    // Asks the desktop to show a folder in the file manager.
    virtual void openFolder(const QString& folder) = 0;
};

// The real dialogs, owned by the given window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner);

    // The window needs its dialogs when it is made; it becomes their owner afterwards.
    void setOwner(QWidget* owner) { m_owner = owner; }

    void message(const QString& title, const QString& text, Icon icon) override;
    bool question(const QString& title, const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& preset) override;
    QStringList openFiles(const QString& title, const QString& filter) override;
    QString pickFolder(const QString& title, const QString& initialFolder) override;
    void openFolder(const QString& folder) override;

    // The box that message() or question() shows, made but not shown, so that its look
    // can be checked without a modal dialog.
    std::unique_ptr<QMessageBox> messageBox(const QString& title, const QString& text, Icon icon,
                                            bool yesNo) const;

private:
    QWidget* m_owner;
};

} // namespace clipvane
