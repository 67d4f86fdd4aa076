// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/OutputFormat.h"

#include "core/LocalName.h"
#include "engine/LibAv.h"

#include <QFileInfo>

namespace clipvane {

namespace {

// The muxers that write through the file FFmpeg opens for them write one file. Those
// marked AVFMT_NOFILE open what they need themselves: playlists with their segments
// (hls, dash, segment, ...), image sequences numbered from a pattern in the name, copies
// to several places (tee). Only the image muxer can be held to one file, by writing a
// single picture in place.
bool IsImageMuxer(const AVOutputFormat* format) {
    return qstrcmp(format->name, "image2") == 0;
}

QString Describe(const AVOutputFormat* format) {
    return format->long_name != nullptr ? QString::fromUtf8(format->long_name)
                                        : QString::fromUtf8(format->name);
}

} // namespace

OutputFormat OutputFormat::forDestination(const QString& destFile, const QString& forcedFormat) {
    OutputFormat result;
    const QString forced = forcedFormat.trimmed().section(u' ', 0, 0);
    const QString name = QFileInfo(destFile).fileName();
    const AVOutputFormat* format = nullptr;
    if (!forced.isEmpty()) {
        // An unknown forced format is passed on as it stands, for FFmpeg to refuse.
        format = Av().av_guess_format(forced.toUtf8().constData(), nullptr, nullptr);
        if (format == nullptr)
            return result;
    } else {
        format = Av().av_guess_format(nullptr, LocalNameBytes(name).constData(), nullptr);
        if (format == nullptr) {
            const qsizetype dot = name.lastIndexOf(u'.');
            result.refusal =
                dot < 0 ? QStringLiteral("the result's name has no extension to tell its format")
                        : QStringLiteral("no file format is known for the extension \"%1\"")
                              .arg(name.mid(dot));
            return result;
        }
        result.muxer = QString::fromUtf8(format->name).section(u',', 0, 0);
    }
    if ((format->flags & AVFMT_NOFILE) == 0)
        return result;
    if (!IsImageMuxer(format)) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString what =
            forced.isEmpty() && dot >= 0
                ? QStringLiteral("the extension \"%1\"").arg(name.mid(dot))
                : QStringLiteral("the format \"%1\"").arg(QString::fromUtf8(format->name));
        result.refusal = QStringLiteral("%1 (%2) writes several files or none; Clipvane "
                                        "writes exactly one result file per source")
                             .arg(what, Describe(format));
        return result;
    }
    result.stillImage = true;
    const AVCodecID codec = Av().av_guess_codec(format, nullptr, LocalNameBytes(name).constData(),
                                                nullptr, AVMEDIA_TYPE_VIDEO);
    if (const AVCodec* encoder = Av().avcodec_find_encoder(codec))
        result.imageEncoder = QString::fromUtf8(encoder->name);
    return result;
}

} // namespace clipvane
