// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace clipvane {

// The owner may be null at first: main builds the window from this object, then sets it as owner.
QtDialogs::QtDialogs(QWidget* owner)
    : m_owner(owner)
{
}

void QtDialogs::message(const QString& title, const QString& text, Icon icon)
{
    // An icon other than Warning or Information gives a box without one.
    const auto boxIcon = icon == Icon::Warning       ? QMessageBox::Warning
                         : icon == Icon::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, m_owner);
    box.exec();
}

bool QtDialogs::question(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No,
                    m_owner);
    // Escape or closing the box counts as No, so only Yes returns true.
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::inputText(const QString& title, const QString& prompt,
                                            const QString& preset)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(m_owner, title, prompt, QLineEdit::Normal, preset, &ok);
    // Keeps Cancel apart from an empty answer, which is returned as an empty string.
    if (!ok)
        return std::nullopt;
    return answer;
}

QStringList QtDialogs::openFiles(const QString& title, const QString& filter)
{
    // Cancelling gives an empty list.
    return QFileDialog::getOpenFileNames(m_owner, title, QString(), filter);
}

QString QtDialogs::pickFolder(const QString& title, const QString& initialFolder)
{
    // Cancelling gives a null string.
    return QFileDialog::getExistingDirectory(m_owner, title, initialFolder);
}

void QtDialogs::openFolder(const QString& folder)
{
    // fromLocalFile keeps characters such as # and % in the path instead of reading them as URL
    // syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace clipvane
