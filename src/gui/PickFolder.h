// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

class Dialogs;

// Asks for a folder, opening the picker at the initial folder. Returns the chosen folder
// without a trailing separator (the root keeps its own), or the empty text on cancel.
QString PickFolder(Dialogs& dialogs, const QString& title, const QString& initialFolder);

} // namespace clipvane
