// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace clipvane {

// Text for one line of the command line's output, with every control character written as
// an escape: "\n", "\r", "\t", "\\" for a backslash and "\xHH" for the other C0 controls,
// DEL and the C1 controls (U+0080..U+009F). A file name then can neither end the line early
// (and forge a line of its own, such as "converted: ..."), nor move the cursor or change
// the terminal's state; and the escaped form tells every name apart.
QString EscapedForTerminal(QStringView text);

} // namespace clipvane
