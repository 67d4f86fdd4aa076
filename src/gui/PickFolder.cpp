// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/PickFolder.h"

#include "core/PathHelpers.h"
#include "gui/Dialogs.h"

#include <QDir>

namespace clipvane {

QString PickFolder(Dialogs& dialogs, const QString& title, const QString& initialFolder) {
    QString folder = dialogs.pickFolder(title, initialFolder);
    if (folder.isEmpty())
        return folder;
    folder = QDir::toNativeSeparators(QDir::cleanPath(folder));
    const QChar separator = SeparatorOf();
    // Keep the separator of a root ("/" or "C:\") and cut it from every other folder.
    while (folder.size() > 1 && folder.endsWith(separator) &&
           !(folder.size() == 3 && folder.at(1) == QLatin1Char(':')))
        folder.chop(1);
    return folder;
}

} // namespace clipvane
