// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ConverterSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace clipvane {

namespace {

bool IsGifOutput(const QString& destFile) {
    return destFile.right(3).toLower() == QLatin1String("gif");
}

// A value is split at blanks exactly as an unquoted command line would split it; quotes
// are ordinary characters here, so no value can swallow the destination that follows.
QStringList SplitAtBlanks(const QString& value) {
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool IsPlainNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// The old switches counted bit rates in kbit/s and buffers in kilobytes; today's FFmpeg
// reads a bare number as bits. Only a plain number gains the unit, so "1.5M" or a typo
// reaches FFmpeg as typed.
void AppendWithUnit(QStringList& args, const QString& option, const QString& value,
                    const QString& unit) {
    args << option;
    QStringList parts = SplitAtBlanks(value);
    if (!parts.isEmpty() && IsPlainNumber(parts.first()))
        parts.first() += unit;
    args << parts;
}

void AppendSplit(QStringList& args, const QString& option, const QString& value) {
    args << option << SplitAtBlanks(value);
}

QString VideoEncoderFor(const QString& codec, const QString& destFile) {
    if (codec == QLatin1String("xvid"))
        return QStringLiteral("libxvid");
    if (codec == QLatin1String("h264"))
        return QStringLiteral("libx264");
    // FLV carries Sorenson's H.263 variant only; plain H.263 is refused by the muxer.
    if (codec == QLatin1String("h263") &&
        destFile.endsWith(QLatin1String(".flv"), Qt::CaseInsensitive))
        return QStringLiteral("flv");
    return codec;
}

// RealMedia, chosen by the destination's extension or by a forced format.
bool IsRealMediaOutput(const ConverterSettings& s) {
    return s.DestFile.endsWith(QLatin1String(".rm"), Qt::CaseInsensitive) ||
           s.ForceFormat.trimmed() == QLatin1String("rm");
}

// A frame size that can stand inside a filter graph without changing its structure.
bool IsFilterSafeSize(const QString& size) {
    static const QRegularExpression safe(QStringLiteral("^[0-9A-Za-z]+$"));
    return safe.match(size).hasMatch();
}

// Paths are handed over absolute: a relative name holding ":" would be read as a protocol,
// and one starting with "-" as an option. QFileInfo takes a name starting with ":" for one
// of Qt's resources and leaves one holding a NUL as it is (the process would receive it cut
// at the NUL), so those are made absolute by hand: whatever FFmpeg receives is a path.
QString AbsolutePath(const QString& path) {
    if (path.isEmpty())
        return path;
    const bool resourceLike = path.startsWith(QLatin1Char(':'));
    const qsizetype nul = path.indexOf(QChar(0));
    if (!resourceLike && nul < 0)
        return QFileInfo(path).absoluteFilePath();
    if (!resourceLike && QDir::isAbsolutePath(path.left(nul)))
        return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

} // namespace

QString BuildCommandLine(const ConverterSettings& s, bool overWrite,
                         const QString& shortTranscoderPath) {
    QString switches;
    if (overWrite)
        switches += QLatin1String("-y ");
    const auto text = [&switches](const char* option, const QString& value) {
        if (!value.isEmpty())
            switches += QLatin1String(option) + value + QLatin1Char(' ');
    };
    const auto flag = [&switches](const char* option, bool on) {
        if (on)
            switches += QLatin1String(option) + QLatin1Char(' ');
    };
    text("-b ", s.VideoBitrate);
    text("-r ", s.VideoFrameRate);
    text("-s ", s.VideoSize);
    text("-vcodec ", s.VideoCodec);
    text("-vtag ", s.VideoFourCCTag);
    text("-aspect ", s.VideoAspectRatio);
    text("-bt ", s.VideoBitrateTolerance);
    text("-f ", s.ForceFormat);
    text("-target ", s.TargetFormat);
    text("-bufsize ", s.RateControlBuffer);
    text("-g ", s.GroupOfPictureSize);
    text("-qscale ", s.VideoQuantiserScale);
    text("-maxrate ", s.MaxVideoBitrate);
    flag("-deinterlace", s.DeInterlace);
    flag("-sameq", s.SameQuality);
    text("-acodec ", s.AudioCodec);
    text("-atag ", s.AudioFourCCTag);
    text("-ab ", s.AudioBitrate);
    text("-ar ", s.AudioSamples);
    text("-ac ", s.AudioChannels);

    QString line = shortTranscoderPath + QLatin1String(" -i ") + QLatin1Char('"') + s.SourceFile +
                   QLatin1Char('"') + QLatin1Char(' ') + switches;
    if (IsGifOutput(s.DestFile))
        line += QLatin1String(" -pix_fmt rgb24 ") + QLatin1String(" -loop_output 0 ") +
                QLatin1String(" -r 2 ");
    line += QLatin1Char('"') + s.DestFile + QLatin1Char('"');
    return line;
}

QStringList BuildTranscoderArguments(const ConverterSettings& s, bool overWrite,
                                     const WriteTarget* target) {
    const bool gif = IsGifOutput(s.DestFile);
    const QString source = AbsolutePath(s.SourceFile);
    const QString dest = AbsolutePath(s.DestFile);

    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                     QStringLiteral("-i"), source};
    QStringList filters;
    if (overWrite)
        args << QStringLiteral("-y");
    if (!s.VideoBitrate.isEmpty())
        AppendWithUnit(args, QStringLiteral("-b:v"), s.VideoBitrate, QStringLiteral("k"));
    if (!s.VideoFrameRate.isEmpty())
        AppendSplit(args, QStringLiteral("-r"), s.VideoFrameRate);
    if (!s.VideoSize.isEmpty()) {
        // For a GIF the palette must be computed on the final pictures, so the scaling
        // happens inside the filter graph, before the palette is made.
        if (gif && IsFilterSafeSize(s.VideoSize))
            filters << QStringLiteral("scale=s=") + s.VideoSize;
        else
            AppendSplit(args, QStringLiteral("-s"), s.VideoSize);
    }
    if (!s.VideoCodec.isEmpty()) {
        QStringList parts = SplitAtBlanks(s.VideoCodec);
        if (!parts.isEmpty())
            parts.first() = VideoEncoderFor(parts.first(), s.DestFile);
        args << QStringLiteral("-c:v") << parts;
    }
    if (!s.VideoFourCCTag.isEmpty())
        AppendSplit(args, QStringLiteral("-vtag"), s.VideoFourCCTag);
    if (!s.VideoAspectRatio.isEmpty())
        AppendSplit(args, QStringLiteral("-aspect"), s.VideoAspectRatio);
    if (!s.VideoBitrateTolerance.isEmpty())
        AppendWithUnit(args, QStringLiteral("-bt"), s.VideoBitrateTolerance, QStringLiteral("k"));
    if (!s.ForceFormat.isEmpty())
        AppendSplit(args, QStringLiteral("-f"), s.ForceFormat);
    if (!s.TargetFormat.isEmpty())
        AppendSplit(args, QStringLiteral("-target"), s.TargetFormat);
    if (!s.RateControlBuffer.isEmpty())
        AppendWithUnit(args, QStringLiteral("-bufsize"), s.RateControlBuffer,
                       QStringLiteral("KiB"));
    if (!s.GroupOfPictureSize.isEmpty())
        AppendSplit(args, QStringLiteral("-g"), s.GroupOfPictureSize);
    if (!s.VideoQuantiserScale.isEmpty())
        AppendSplit(args, QStringLiteral("-q:v"), s.VideoQuantiserScale);
    if (!s.MaxVideoBitrate.isEmpty())
        AppendWithUnit(args, QStringLiteral("-maxrate"), s.MaxVideoBitrate, QStringLiteral("k"));
    // RealMedia cannot hold a video packet over 64 kB, and at the same-quality scale a key
    // frame of an HD source is larger. A rate-control buffer under that size caps every
    // frame; the ceiling rate is high enough (a full buffer per frame up to 200 frames a
    // second) that frames which fit keep their quality.
    if (IsRealMediaOutput(s) && s.RateControlBuffer.isEmpty() && s.MaxVideoBitrate.isEmpty())
        args << QStringLiteral("-maxrate:v") << QStringLiteral("100M")
             << QStringLiteral("-bufsize:v") << QStringLiteral("500k");
    // yadif is motion-adaptive, so progressive pictures pass almost untouched; it runs
    // before any scaling so that it sees whole fields.
    if (s.DeInterlace)
        filters.prepend(QStringLiteral("yadif"));
    // The highest-quality fixed quantiser; standing last, it wins over any other -q:v.
    if (s.SameQuality)
        args << QStringLiteral("-q:v") << QStringLiteral("2");
    if (!s.AudioCodec.isEmpty())
        AppendSplit(args, QStringLiteral("-acodec"), s.AudioCodec);
    if (!s.AudioFourCCTag.isEmpty())
        AppendSplit(args, QStringLiteral("-atag"), s.AudioFourCCTag);
    if (!s.AudioBitrate.isEmpty())
        AppendWithUnit(args, QStringLiteral("-b:a"), s.AudioBitrate, QStringLiteral("k"));
    if (!s.AudioSamples.isEmpty())
        AppendSplit(args, QStringLiteral("-ar"), s.AudioSamples);
    if (!s.AudioChannels.isEmpty())
        AppendSplit(args, QStringLiteral("-ac"), s.AudioChannels);

    if (gif) {
        args << QStringLiteral("-loop") << QStringLiteral("0") << QStringLiteral("-r")
             << QStringLiteral("2");
        // The GIF always ends up at 2 frames per second (the last -r wins), so thin the
        // pictures before the palette: the palette branch holds every frame until the
        // end of the clip, and fewer, final-size frames keep that small.
        filters << QStringLiteral("fps=2")
                << QStringLiteral("split[pictures][forpalette];[forpalette]palettegen["
                                  "palette];[pictures][palette]paletteuse");
    }
    if (!filters.isEmpty())
        args << QStringLiteral("-vf") << filters.join(QLatin1Char(','));
    if (target == nullptr) {
        args << dest;
        return args;
    }
    // The descriptor's path tells FFmpeg nothing about the format, and a still image is
    // written once, in place: no number pattern in a name can make it a sequence. Its
    // encoder is the one its extension calls for, standing last so that it wins over a
    // video codec meant for films (a ".png" holding MPEG-4 data would open nowhere).
    if (target->format.stillImage) {
        if (!target->format.imageEncoder.isEmpty())
            args << QStringLiteral("-c:v") << target->format.imageEncoder;
        args << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-update")
             << QStringLiteral("1");
    }
    if (s.ForceFormat.isEmpty() && !target->format.muxer.isEmpty())
        args << QStringLiteral("-f") << target->format.muxer;
    args << target->path;
    return args;
}

} // namespace clipvane
