// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

namespace clipvane {

// The message a second start sends to the running window: a 4-byte big-endian length of
// the rest, then the line "clipvane-open 1\n", then each path in UTF-8 followed by a NUL
// byte (no path can hold one). Paths are absolute: the window's working folder is not the
// sender's.

// The largest message accepted, length field included.
inline constexpr qsizetype kHandOverLimit = 1024 * 1024;

// The reply of a window that took the paths.
inline constexpr QByteArrayView kHandOverReply = "ok\n";

// The message for paths (which must be absolute and hold no NUL).
QByteArray EncodeHandOver(const QStringList& paths);

// The whole size of the message whose first bytes are received (length field included),
// or nothing while fewer than the 4 bytes of the length field are there. A size above
// kHandOverLimit means the message must be refused unread.
std::optional<qint64> HandOverSize(QByteArrayView received);

// The paths of one complete message, in order, or nothing when it is malformed: a length
// field that disagrees with the size or exceeds the limit, another first line, a path that
// is empty, relative or not ended by NUL. A path is the bytes of a name, which need not be
// UTF-8 (LocalNameFromBytes).
std::optional<QStringList> DecodeHandOver(QByteArrayView message);

} // namespace clipvane
