// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace clipvane {

// Text for one line of the command line's output, with every control character written as
// an escape: "\n", "\r", "\t", "\\" for a backslash and "\xHH" for each byte of the other
// C0 controls, DEL and the C1 controls (U+0085 is "\xc2\x85"), and for each byte of a file
// name that is not valid UTF-8 (LocalNameFromBytes). A file name then can neither end the
// line early (and forge a line of its own, such as "converted: ..."), nor move the cursor or
// change the terminal's state; and the escaped form tells every name apart: read as a
// shell reads $'...', it gives back the name's bytes.
QString EscapedForTerminal(QStringView text);

} // namespace clipvane
