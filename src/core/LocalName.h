// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QUrl;

namespace clipvane {

// File names on Linux are bytes, most of them UTF-8 but not all (a name written under an
// old Latin-1 locale, or copied from an old disc). A name that is not valid UTF-8 is held
// in a QString without losing a byte: each byte that is not part of a valid UTF-8
// sequence stands as the lone surrogate U+DC80 to U+DCFF (0x80 to 0xFF). Valid UTF-8
// never decodes to those, so every name comes back as the bytes it was. Qt's own file
// classes encode such a name with replacement characters and miss the file; the file
// system calls that may meet one take their bytes from LocalNameBytes.

// The name of bytes, as above: the usual UTF-8 decoding for a valid name.
QString LocalNameFromBytes(QByteArrayView bytes);

// The bytes of a name from LocalNameFromBytes: the name's UTF-8 with each standing byte
// put back.
QByteArray LocalNameBytes(QStringView name);

// Whether the name holds a byte that is not valid UTF-8.
bool HoldsNonUtf8Bytes(QStringView name);

// The local path of a file URL, with the bytes its percent-encoding names (QUrl's own
// toLocalFile decodes them with replacement characters).
QString LocalNameOfFileUrl(const QUrl& url);

// The file URL of a local path, with its bytes percent-encoded as they are (QUrl's own
// fromLocalFile encodes a byte that is not UTF-8 as a replacement character).
QUrl LocalFileUrl(const QString& path);

// The name as a screen shows it: each byte that is not valid UTF-8 as U+FFFD.
QString ShownLocalName(const QString& name);

} // namespace clipvane
