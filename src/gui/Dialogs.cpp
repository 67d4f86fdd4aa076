// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Dialogs.h"

#include "core/LocalName.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <QUrl>

namespace clipvane {

QtDialogs::QtDialogs(QWidget* owner)
    : m_owner(owner) {}

namespace {

// A box is as wide as its text and buttons; one with a short text ("Done.") would be so
// narrow that the title bar cuts its title. The box keeps room for the title and for
// the title bar's buttons beside it.
void makeRoomForTitle(QMessageBox& box, const QString& title) {
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int width = metrics.horizontalAdvance(title) + 8 * metrics.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

std::unique_ptr<QMessageBox> QtDialogs::messageBox(const QString& title, const QString& text,
                                                   Icon icon, bool yesNo) const {
    const auto boxIcon = icon == Icon::Warning       ? QMessageBox::Warning
                         : icon == Icon::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon;
    auto box = std::make_unique<QMessageBox>(
        boxIcon, title, ShownLocalName(text),
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_owner);
    makeRoomForTitle(*box, title);
    return box;
}

void QtDialogs::message(const QString& title, const QString& text, Icon icon) {
    messageBox(title, text, icon, false)->exec();
}

bool QtDialogs::question(const QString& title, const QString& text) {
    return messageBox(title, text, Icon::None, true)->exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::inputText(const QString& title, const QString& prompt,
                                            const QString& preset) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(m_owner, title, prompt, QLineEdit::Normal, preset, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

// The dialogs answer with URLs, which keep the bytes of a name that is not UTF-8 where the
// desktop's own dialog gives them.
QStringList QtDialogs::openFiles(const QString& title, const QString& filter) {
    QStringList paths;
    for (const QUrl& url : QFileDialog::getOpenFileUrls(m_owner, title, QUrl(), filter, nullptr, {},
                                                        {QStringLiteral("file")})) {
        const QString path = LocalNameOfFileUrl(url);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QString QtDialogs::pickFolder(const QString& title, const QString& initialFolder) {
    return LocalNameOfFileUrl(
        QFileDialog::getExistingDirectoryUrl(m_owner, title, LocalFileUrl(initialFolder),
                                             QFileDialog::ShowDirsOnly, {QStringLiteral("file")}));
}

void QtDialogs::openFolder(const QString& folder) {
    QDesktopServices::openUrl(LocalFileUrl(folder));
}

} // namespace clipvane
