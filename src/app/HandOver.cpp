// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOver.h"

#include "core/LocalName.h"

#include <QDir>
#include <QtEndian>

namespace clipvane {

namespace {

constexpr QByteArrayView kFirstLine = "clipvane-open 1\n";
constexpr qsizetype kLengthField = 4;

} // namespace

QByteArray EncodeHandOver(const QStringList& paths) {
    QByteArray body(kFirstLine.data(), kFirstLine.size());
    for (const QString& path : paths) {
        body += LocalNameBytes(path);
        body += '\0';
    }
    QByteArray message(kLengthField, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), message.data());
    return message + body;
}

std::optional<qint64> HandOverSize(QByteArrayView received) {
    if (received.size() < kLengthField)
        return std::nullopt;
    return kLengthField + qint64(qFromBigEndian<quint32>(received.data()));
}

std::optional<QStringList> DecodeHandOver(QByteArrayView message) {
    const std::optional<qint64> size = HandOverSize(message);
    if (!size || *size != message.size() || *size > kHandOverLimit)
        return std::nullopt;
    QByteArrayView rest = message.sliced(kLengthField);
    if (!rest.startsWith(kFirstLine))
        return std::nullopt;
    rest = rest.sliced(kFirstLine.size());
    QStringList paths;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\0');
        if (end <= 0)
            return std::nullopt;
        // A path's bytes need not be UTF-8: it is decoded keeping every byte.
        const QString path = LocalNameFromBytes(rest.first(end));
        // QDir counts a name starting with ":" (one of Qt's resources) as absolute; it
        // names nothing in the sender's file system.
        if (path.startsWith(QLatin1Char(':')) || !QDir::isAbsolutePath(path))
            return std::nullopt;
        paths.append(path);
        rest = rest.sliced(end + 1);
    }
    return paths;
}

} // namespace clipvane
