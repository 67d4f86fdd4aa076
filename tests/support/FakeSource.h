// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/RunToEnd.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace clipvane::test {

// A tiny real clip (one small frame and as much silence), made once per test program:
// every source of a run is read before the transcoder starts, so even the stand-in
// transcoders get real media, and a stand-in that finishes writes a copy of it as its
// result, which then passes the check every finished result gets.
inline QByteArray TinyClipBytes() {
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tiny.mkv"));
        if (!RunToEnd(QStringLiteral(CLIPVANE_FFMPEG),
                      {"-nostdin", "-hide_banner", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "color=size=64x48:rate=25:duration=0.04", "-f", "lavfi", "-i",
                       "anullsrc=sample_rate=8000:channel_layout=mono:duration=0.04", "-c:v",
                       "mpeg4", "-c:a", "pcm_s16le", path}))
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

// A source for fake_pace: a tiny real clip, with what fake_pace is to do with it written
// beside it (the file's name plus ".order") unless that is simply to finish.
inline bool WriteFakeSource(const QString& path, const QByteArray& order = "ok") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(TinyClipBytes()) <= 0)
        return false;
    if (order == "ok")
        return true;
    QFile orders(path + QStringLiteral(".order"));
    return orders.open(QIODevice::WriteOnly) && orders.write(order + '\n') > 0;
}

} // namespace clipvane::test
