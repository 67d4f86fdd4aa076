// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ConverterSettings.h"

#include "engine/LibAv.h"
#include "engine/MediaFacts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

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

// Containers that hold no picture: only the sound is fitted to them.
bool IsSoundOnlyOutput(const ConverterSettings& s) {
    static const QStringList soundOnly{
        QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("m4a"),
        QStringLiteral("aac"),  QStringLiteral("ogg"),  QStringLiteral("oga"),
        QStringLiteral("flac"), QStringLiteral("wma"),  QStringLiteral("amr"),
        QStringLiteral("ac3"),  QStringLiteral("opus"), QStringLiteral("mka")};
    const QString forced = s.ForceFormat.trimmed().toLower();
    if (!forced.isEmpty())
        return soundOnly.contains(forced);
    return soundOnly.contains(QFileInfo(s.DestFile).suffix().toLower());
}

// Containers with a text subtitle format of their own, and the codec it is written with.
QString TextSubtitleCodecFor(const ConverterSettings& s) {
    const QString forced = s.ForceFormat.trimmed().toLower();
    const QString kind = forced.isEmpty() ? QFileInfo(s.DestFile).suffix().toLower() : forced;
    static const QStringList timedText{QStringLiteral("mp4"), QStringLiteral("m4v"),
                                       QStringLiteral("mov"), QStringLiteral("3gp"),
                                       QStringLiteral("3g2")};
    if (timedText.contains(kind))
        return QStringLiteral("mov_text");
    if (kind == QLatin1String("mkv") || kind == QLatin1String("matroska"))
        return QStringLiteral("srt");
    if (kind == QLatin1String("webm"))
        return QStringLiteral("webvtt");
    return QString();
}

// The text subtitles Matroska holds as they are.
bool MatroskaHoldsSubtitle(const QString& codec) {
    return codec == QLatin1String("subrip") || codec == QLatin1String("ass") ||
           codec == QLatin1String("ssa") || codec == QLatin1String("webvtt") ||
           codec == QLatin1String("text");
}

// The frame the profile asks for, when it names one FFmpeg understands ("320x240", "vga").
bool FrameSizeOf(const QString& size, int& width, int& height) {
    const QByteArray text = size.trimmed().toUtf8();
    return !text.isEmpty() && Av().av_parse_video_size(&width, &height, text.constData()) >= 0 &&
           width > 0 && height > 0;
}

// The display shape the profile's -aspect switch gives the frame, when it gives one.
double AspectSwitchValue(const QString& aspect) {
    const QString text = aspect.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool ok = false;
    if (colon > 0) {
        bool okDen = false;
        const double num = text.left(colon).toDouble(&ok);
        const double den = text.mid(colon + 1).toDouble(&okDen);
        return ok && okDen && num > 0 && den > 0 ? num / den : 0;
    }
    const double value = text.toDouble(&ok);
    return ok && value > 0 ? value : 0;
}

int EvenAtLeastTwo(double value) {
    return std::max(2, static_cast<int>(std::lround(value / 2.0)) * 2);
}

// Whether the video encoder takes 8-bit 4:2:0. An encoder of RGB or lossless pictures
// (png, ffv1 with other formats) is left to choose; the JPEG encoders want the full-range
// form of 4:2:0, which FFmpeg picks by itself. Without a codec the container's default
// encoder is used, and every one of those takes it.
bool TakesYuv420(const ConverterSettings& s) {
    const QString name = VideoEncoderFor(SplitAtBlanks(s.VideoCodec).value(0), s.DestFile);
    if (name.isEmpty())
        return true;
    if (name.contains(QLatin1String("jpeg")))
        return false;
    const QByteArray latin = name.toLatin1();
    const AVCodec* encoder = Av().avcodec_find_encoder_by_name(latin.constData());
    if (!encoder) {
        const AVCodecDescriptor* desc = Av().avcodec_descriptor_get_by_name(latin.constData());
        encoder = desc ? Av().avcodec_find_encoder(desc->id) : nullptr;
    }
    if (!encoder || !encoder->pix_fmts)
        return encoder != nullptr;
    for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
        if (*format == AV_PIX_FMT_YUV420P)
            return true;
    return false;
}

// The encoder that writes the result's sound: the one the profile names, or else the one
// the container writes by default.
QString SoundEncoderFor(const ConverterSettings& s) {
    const QString named = SplitAtBlanks(s.AudioCodec).value(0);
    if (!named.isEmpty())
        return named;
    const QByteArray forced = SplitAtBlanks(s.ForceFormat).value(0).toUtf8();
    const QByteArray file = QFileInfo(s.DestFile).fileName().toUtf8();
    const AVOutputFormat* muxer = Av().av_guess_format(
        forced.isEmpty() ? nullptr : forced.constData(), file.constData(), nullptr);
    if (!muxer || muxer->audio_codec == AV_CODEC_ID_NONE)
        return {};
    const AVCodec* encoder = Av().avcodec_find_encoder(muxer->audio_codec);
    return encoder ? QString::fromLatin1(encoder->name) : QString();
}

// The highest sample rate an encoder takes that publishes no list of the rates it takes;
// FFmpeg fits the sound to an encoder with a list by itself. 0: no limit known.
int HighestSampleRateOf(const QString& encoder) {
    // Windows Media Audio refuses anything over 48 kHz ("sample rate is too high").
    if (encoder == QLatin1String("wmav1") || encoder == QLatin1String("wmav2"))
        return 48000;
    return 0;
}

// RealMedia holds no packet over 64 kB, and a key frame with more pixels than full HD
// outgrows that even at the coarsest quantiser: such pictures are brought down to as
// many pixels, their shape kept.
constexpr double kRealMediaPixels = 1920.0 * 1080.0;

bool EncodesGif(const ConverterSettings& s) {
    return IsGifOutput(s.DestFile) || s.ForceFormat.trimmed() == QLatin1String("gif") ||
           SplitAtBlanks(s.VideoCodec).value(0) == QLatin1String("gif");
}

// What the source needs beyond the profile's own switches, so that the result plays right
// on its target: video filters that run before the profile's (GIF) scaling, and output
// switches. Nothing is added for a source that already fits the profile.
struct SourceFit {
    QStringList filters;
    QStringList switches;
    // What makes whole pictures of interlaced or telecined ones: it runs before anything
    // else, on the fields as they are stored. Empty for progressive pictures.
    QString deinterlace;
};

// The rates MPEG-1 and MPEG-2 video can store; any other rate is refused.
const double kMpegRates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};

bool IsMpegVideo(const ConverterSettings& s) {
    const QString codec = SplitAtBlanks(s.VideoCodec).value(0);
    if (codec == QLatin1String("mpeg1video") || codec == QLatin1String("mpeg2video"))
        return true;
    const QString kind = QFileInfo(s.DestFile).suffix().toLower();
    return codec.isEmpty() && s.ForceFormat.isEmpty() &&
           (kind == QLatin1String("mpg") || kind == QLatin1String("mpeg") ||
            kind == QLatin1String("vob"));
}

// A rate as -r takes it: the NTSC family as its exact fraction, others to three places.
QString RateText(double rate) {
    for (const int base : {24, 30, 60, 120}) {
        const double ntsc = base * 1000.0 / 1001;
        if (std::abs(rate - ntsc) < 0.005)
            return QStringLiteral("%1/1001").arg(base * 1000);
    }
    return QString::number(rate, 'f', 3);
}

// The rate the format stores nearest to rate.
double StorableRate(const ConverterSettings& s, double rate) {
    if (!IsMpegVideo(s))
        return rate;
    double best = kMpegRates[0];
    for (const double candidate : kMpegRates)
        if (std::abs(candidate - rate) < std::abs(best - rate))
            best = candidate;
    return best;
}

SourceFit FitToSource(const ConverterSettings& s, const MediaFacts& f, const TargetNeeds& needs) {
    SourceFit fit;
    const bool gif = EncodesGif(s);
    const bool picture = f.hasVideo && !IsSoundOnlyOutput(s);

    // A song's cover picture is no film. Left to itself FFmpeg takes it as the video and
    // encodes one still that keeps the cover's marks, which MP4, MOV, 3GP and RealMedia
    // refuse, or a stream no player expects. Such a source gives the sound alone, as one
    // without a cover does; formats for sound only keep the cover their own way.
    const bool coverOnly = !f.hasVideo && !f.streamsOf(MediaFacts::StreamKind::Video).isEmpty();
    if (coverOnly && !gif && !IsSoundOnlyOutput(s))
        fit.switches << QStringLiteral("-vn");
    // A sound format that keeps a song's cover gets it copied as it is, marked as the
    // cover; a film's pictures stay out of it (an M4A would otherwise get them as video).
    bool coverKept = false;
    if (needs.keepsCoverPicture && IsSoundOnlyOutput(s)) {
        if (f.hasVideo) {
            fit.switches << QStringLiteral("-vn");
        } else if (coverOnly && f.hasAudio()) {
            const int cover = f.streamsOf(MediaFacts::StreamKind::Video).first().index;
            fit.switches << QStringLiteral("-map")
                         << QStringLiteral("0:%1").arg(f.defaultAudioStream)
                         << QStringLiteral("-map") << QStringLiteral("0:%1").arg(cover)
                         << QStringLiteral("-c:v") << QStringLiteral("copy")
                         << QStringLiteral("-disposition:v:0") << QStringLiteral("attached_pic");
            coverKept = true;
        }
    }
    // A source of more than 8 bits or with HDR that the target keeps as it is.
    const bool deep = f.bitDepth > 8 || f.transfer != MediaFacts::Transfer::Sdr;
    const bool keepDeep = picture && needs.keepsHdr && deep;

    // The rate of the pictures once they are whole: a film keeps its 24000/1001 after
    // the pulldown is taken out, an interlaced picture becomes one per frame or per field.
    const double sourceRate = std::max(f.frameRate, f.averageFrameRate);
    double rate = sourceRate;
    if (picture && !gif && f.scan == MediaFacts::Scan::Telecined) {
        // fieldmatch puts each film frame's two fields back together, bwdif mends the
        // few frames that match no neighbour (a cut), decimate drops the repeated one of
        // every five.
        fit.deinterlace = QStringLiteral("fieldmatch=order=%1:combmatch=full,bwdif=mode=send_frame:"
                                         "deint=interlaced,decimate")
                              .arg(f.topFieldFirst ? QStringLiteral("tff") : QStringLiteral("bff"));
        rate = sourceRate > 0 ? sourceRate * 4 / 5 : 0;
    } else if (picture && f.scan != MediaFacts::Scan::Progressive) {
        // bwdif, before any scaling, which would blend the two fields' moments into one
        // picture. A target that keeps the source's rate and plays twice it gets each
        // field as a picture of its own, the motion as smooth as it was filmed.
        const bool perField =
            !gif && needs.picturePerField && s.VideoFrameRate.isEmpty() && sourceRate > 0 &&
            (needs.highestFrameRate <= 0 || sourceRate * 2 <= needs.highestFrameRate * 1.001);
        fit.deinterlace =
            QStringLiteral("bwdif=mode=%1:parity=%2:deint=all")
                .arg(perField ? QStringLiteral("send_field") : QStringLiteral("send_frame"),
                     f.topFieldFirst ? QStringLiteral("tff") : QStringLiteral("bff"));
        if (perField)
            rate = sourceRate * 2;
    }

    if (picture) {
        // HDR: zscale makes the light linear (SDR white at 100 cd/m2), turns BT.2020 into
        // BT.709 primaries, tonemap brings the brighter-than-white part into range and
        // zscale writes BT.709 gamma. Measured against the SDR clip a PQ and an HLG test
        // clip were made from (signalstats): mobius with its knee at half of SDR white
        // keeps mid-tones within 1% and the bright areas equal, and rolls off highlights
        // instead of clipping them; hable, the usual choice for films mastered at
        // 1000 cd/m2, darkened SDR-range content by 30% and reinhard by 9%. desat=0 keeps
        // the colours: the default desaturation washed them out.
        if (f.transfer != MediaFacts::Transfer::Sdr && !keepDeep) {
            const QString transfer = f.transfer == MediaFacts::Transfer::Pq
                                         ? QStringLiteral("smpte2084")
                                         : QStringLiteral("arib-std-b67");
            const QString primaries =
                f.colorPrimaries.isEmpty() ? QStringLiteral("bt2020") : f.colorPrimaries;
            const QString matrix =
                f.colorSpace.isEmpty() ? QStringLiteral("bt2020nc") : f.colorSpace;
            // BT.2020 holds colours BT.709 cannot show: after the change of primaries they
            // have components below 0 or above 1, and turned into YUV as they are they
            // land outside the legal range, which every player clips its own way. They
            // are clipped in RGB (the 16-bit integer form holds 0 to 1 only), where a
            // colour keeps its hue, before the matrix makes YUV of them.
            fit.filters << QStringLiteral("zscale=tin=%1:pin=%2:min=%3:t=linear:npl=100")
                               .arg(transfer, primaries, matrix)
                        << QStringLiteral("format=gbrpf32le") << QStringLiteral("zscale=p=bt709")
                        << QStringLiteral("tonemap=tonemap=mobius:param=0.5:desat=0")
                        << QStringLiteral("zscale=t=bt709") << QStringLiteral("format=gbrp16le")
                        << QStringLiteral("zscale=m=bt709:r=tv")
                        << QStringLiteral("format=yuv420p");
            // The pictures are BT.709 SDR now; the tags say so rather than what the
            // source was.
            fit.switches << QStringLiteral("-color_primaries") << QStringLiteral("bt709")
                         << QStringLiteral("-color_trc") << QStringLiteral("bt709")
                         << QStringLiteral("-colorspace") << QStringLiteral("bt709")
                         << QStringLiteral("-color_range") << QStringLiteral("tv");
        }
        // Kept HDR says what it is: the tags are the source's, so that a player knows
        // the transfer (HLG or PQ) and the wide primaries.
        if (keepDeep && f.transfer != MediaFacts::Transfer::Sdr) {
            fit.switches << QStringLiteral("-color_primaries")
                         << (f.colorPrimaries.isEmpty() ? QStringLiteral("bt2020")
                                                        : f.colorPrimaries)
                         << QStringLiteral("-color_trc")
                         << (f.transfer == MediaFacts::Transfer::Pq
                                 ? QStringLiteral("smpte2084")
                                 : QStringLiteral("arib-std-b67"))
                         << QStringLiteral("-colorspace")
                         << (f.colorSpace.isEmpty() ? QStringLiteral("bt2020nc") : f.colorSpace);
        }

        // Shape: FFmpeg has already turned the picture upright by its display matrix
        // (and does not copy the matrix to the result), so the picture shown is the
        // stored one times its pixel shape, turned. It is fitted inside the profile's
        // frame with black bars and square pixels; the profile's own -s then finds the
        // size it asks for and -aspect stays true.
        const double shown = f.displayAspect();
        int frameW = 0;
        int frameH = 0;
        const bool squarePixels = f.sarNum == f.sarDen;
        const int uprightW = f.rotation % 180 == 0 ? f.width : f.height;
        const int uprightH = f.rotation % 180 == 0 ? f.height : f.width;
        if (shown > 0 && FrameSizeOf(s.VideoSize, frameW, frameH)) {
            double frameShape = AspectSwitchValue(s.VideoAspectRatio);
            if (frameShape <= 0)
                frameShape = static_cast<double>(frameW) / frameH;
            if (std::abs(shown - frameShape) / frameShape > 0.01) {
                // The picture's share of the frame, in the frame's own pixels (which the
                // -aspect switch may shape other than square).
                const double pixelShape = frameShape * frameH / frameW;
                int w = frameW;
                int h = frameH;
                if (shown > frameShape)
                    h = std::min(frameH, EvenAtLeastTwo(frameW * pixelShape / shown));
                else
                    w = std::min(frameW, EvenAtLeastTwo(frameH * shown / pixelShape));
                fit.filters << QStringLiteral("scale=%1:%2").arg(w).arg(h)
                            << QStringLiteral("setsar=1")
                            << QStringLiteral("pad=%1:%2:(ow-iw)/2:(oh-ih)/2:black")
                                   .arg(frameW)
                                   .arg(frameH);
            } else if (!squarePixels) {
                fit.filters << QStringLiteral("scale=%1:%2").arg(frameW).arg(frameH)
                            << QStringLiteral("setsar=1");
            }
        } else if (shown > 0 && s.VideoSize.isEmpty()) {
            // "Same as input": the shape as shown, in square pixels and, for 4:2:0, even
            // sizes. The height stays; the width follows the shape.
            const FittedFrame fitted = FitInsideTarget(uprightH, shown, needs, gif);
            int w = fitted.width;
            int h = fitted.height;
            if (IsRealMediaOutput(s) && static_cast<double>(w) * h > kRealMediaPixels) {
                const double factor = std::sqrt(kRealMediaPixels / (static_cast<double>(w) * h));
                w = EvenAtLeastTwo(w * factor);
                h = EvenAtLeastTwo(h * factor);
            }
            // RealVideo takes sizes in steps of four only; the shape stays, to a pixel.
            if (IsRealMediaOutput(s)) {
                w = std::max(4, static_cast<int>(std::lround(w / 4.0)) * 4);
                h = std::max(4, static_cast<int>(std::lround(h / 4.0)) * 4);
            }
            if (!squarePixels || w != uprightW || h != uprightH)
                fit.filters << QStringLiteral("scale=%1:%2").arg(w).arg(h)
                            << QStringLiteral("setsar=1");
        }

        // Time: a device that plays so many pictures a second at most gets every second,
        // third, ... picture of a faster source (a phone's 60 or 120 fps), so that motion
        // stays even. rate is that of the whole pictures (a film's, or one per field).
        const double highest = needs.highestFrameRate;
        double resultRate = s.VideoFrameRate.isEmpty() ? rate : s.VideoFrameRate.toDouble();
        if (!gif && s.VideoFrameRate.isEmpty() && highest > 0 && rate > highest * 1.001) {
            double every = std::ceil(rate / highest - 1e-6);
            if (needs.halvesFrameRate) {
                every = 1;
                while (rate / every > highest * 1.001)
                    every *= 2;
            }
            resultRate = rate / every;
            fit.switches << QStringLiteral("-r") << QString::number(resultRate, 'f', 3);
        } else if (!gif && s.VideoFrameRate.isEmpty() && rate > 0 && rate != sourceRate) {
            // Whole pictures at a rate of their own (a film's, or one per field) are
            // written at that rate, not at the stored frames' rate.
            fit.switches << QStringLiteral("-r") << RateText(rate);
        }
        // A profile's own rate is a ceiling: a slower source keeps its rate (a film its
        // 23.976, a European one its 25), as near as the format stores it, rather than
        // having pictures shown twice to make up the difference.
        bool ownRate = false;
        const double profileRate = SplitAtBlanks(s.VideoFrameRate).value(0).toDouble(&ownRate);
        if (!gif && needs.rateIsCeiling && ownRate && profileRate > 0 && rate > 0 &&
            rate < profileRate * 0.999) {
            resultRate = StorableRate(s, rate);
            if (resultRate < profileRate * 0.999)
                fit.switches << QStringLiteral("-r") << RateText(resultRate);
            else
                resultRate = profileRate;
        }
        // A GIF target with a rate of its own keeps a slower source's.
        if (gif && needs.gifFrameRate > 0)
            resultRate = rate > 0 ? std::min(rate, needs.gifFrameRate) : needs.gifFrameRate;
        fit.switches << (resultRate > 30.001 ? needs.switchesAbove30 : needs.switchesUpTo30);

        // Pixels: 8-bit 4:2:0 is what every player and device decodes; 10-bit or 4:2:2
        // would make x264 write High 10 or High 4:2:2. GIF makes its own palette.
        // A target of its own depth or sampling gets it; one that keeps a deep source's
        // depth writes it so.
        if (keepDeep && !needs.deepPixelFormat.isEmpty()) {
            fit.switches << QStringLiteral("-pix_fmt") << needs.deepPixelFormat;
        } else if (!gif && !needs.pixelFormat.isEmpty()) {
            fit.switches << QStringLiteral("-pix_fmt") << needs.pixelFormat;
        } else if (!gif && TakesYuv420(s) && f.pixelFormat != QLatin1String("yuv420p") &&
                   f.pixelFormat != QLatin1String("yuvj420p")) {
            fit.switches << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        }
        if (keepDeep)
            fit.switches << needs.deepSwitches;
    }

    // Streams: FFmpeg by itself takes the audio track with the most channels and, for
    // MP4 or Matroska, any subtitle, which fails for picture subtitles. When the source
    // holds more than one picture and one sound, the streams are named: the main
    // picture, the track the source marks as default, and the first text subtitle where
    // the container holds text. Data streams, attachments and picture subtitles stay out.
    const QList<MediaFacts::Stream> audio = f.streamsOf(MediaFacts::StreamKind::Audio);
    const QList<MediaFacts::Stream> subtitles = f.streamsOf(MediaFacts::StreamKind::Subtitle);
    const QList<MediaFacts::Stream> videos = f.streamsOf(MediaFacts::StreamKind::Video);
    if (!coverKept && (audio.size() > 1 || !subtitles.isEmpty() || videos.size() > 1)) {
        if (picture)
            fit.switches << QStringLiteral("-map") << QStringLiteral("0:%1").arg(f.videoStream);
        // A GIF holds pictures only: naming a sound track for it would fail the muxer.
        if (f.hasAudio() && !gif) {
            fit.switches << QStringLiteral("-map")
                         << QStringLiteral("0:%1").arg(f.defaultAudioStream);
            // The other tracks follow the default one, which stays the one played.
            if (needs.everySoundTrack && audio.size() > 1) {
                for (const MediaFacts::Stream& track : audio)
                    if (track.index != f.defaultAudioStream)
                        fit.switches << QStringLiteral("-map")
                                     << QStringLiteral("0:%1").arg(track.index);
                fit.switches << QStringLiteral("-disposition:a") << QStringLiteral("0")
                             << QStringLiteral("-disposition:a:0") << QStringLiteral("default");
            }
        }
        // Every text subtitle, in the container's own text format; Matroska keeps the
        // ones it holds as they are (styled ASS stays styled).
        const QString subtitleCodec = picture ? TextSubtitleCodecFor(s) : QString();
        if (!subtitleCodec.isEmpty()) {
            int kept = 0;
            for (const MediaFacts::Stream& sub : subtitles) {
                if (!sub.textSubtitle)
                    continue;
                const bool asItIs =
                    subtitleCodec == QLatin1String("srt") && MatroskaHoldsSubtitle(sub.codec);
                fit.switches << QStringLiteral("-map") << QStringLiteral("0:%1").arg(sub.index)
                             << QStringLiteral("-c:s:%1").arg(kept++)
                             << (asItIs ? QStringLiteral("copy") : subtitleCodec);
            }
        }
    }

    // Sound: a 5.1 track is mixed down to stereo when the profile names no channel count
    // (most of its targets play two at most); FFmpeg's mix keeps the centre, where the
    // dialogue is, in both channels.
    const MediaFacts::Stream* sound = f.stream(f.defaultAudioStream);
    if (sound && sound->channels > 2 && s.AudioChannels.isEmpty() && !needs.keepsChannels)
        fit.switches << QStringLiteral("-ac") << QStringLiteral("2");
    // A studio or high-resolution recording (88.2 or 96 kHz) is brought down to a rate
    // the encoder takes when the profile names none.
    if (sound && !gif && s.AudioSamples.isEmpty()) {
        const int highest = HighestSampleRateOf(SoundEncoderFor(s));
        if (highest > 0 && sound->sampleRate > highest)
            fit.switches << QStringLiteral("-ar") << QString::number(highest);
    }
    // Sound in step with the pictures: FFmpeg writes the sound it decodes back to back, so
    // a gap in the source's sound (a recording that lost it for a while) brought all that
    // follows early, and sound that starts after the pictures played from the first
    // picture on in AVI; a sound file came out short. The gaps and the late start are
    // filled with silence instead. A track copied as it is cannot be filtered.
    if (f.hasAudio() && !gif && SplitAtBlanks(s.AudioCodec).value(0) != QLatin1String("copy"))
        fit.switches << QStringLiteral("-af") << QStringLiteral("aresample=async=1:first_pts=0");

    // When and where it was taken. FFmpeg copies the source's tags by itself, all but the
    // time it was made, which it drops; and a place kept only under a phone maker's own
    // key is written by no other format's writer. Both are named, in their standard forms
    // (MediaFacts takes nothing else), so that every format that holds them keeps them.
    if (!f.creationTime.isEmpty())
        fit.switches << QStringLiteral("-metadata")
                     << QStringLiteral("creation_time=") + f.creationTime;
    if (!f.location.isEmpty() && !f.locationIsOwnKey)
        fit.switches << QStringLiteral("-metadata") << QStringLiteral("location=") + f.location;
    return fit;
}

} // namespace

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

FittedFrame FitInsideTarget(double uprightHeight, double shape, const TargetNeeds& needs,
                            bool anySize) {
    int boxW = needs.largestWidth;
    int boxH = needs.largestHeight;
    if (needs.turnsForPortrait && shape < 1.0)
        std::swap(boxW, boxH);
    double factor = 1.0;
    if (boxW > 0 && uprightHeight * shape > boxW)
        factor = std::min(factor, boxW / (uprightHeight * shape));
    if (boxH > 0 && uprightHeight > boxH)
        factor = std::min(factor, boxH / uprightHeight);
    const double h = uprightHeight * factor;
    FittedFrame fitted;
    fitted.height = anySize ? std::max(1, static_cast<int>(std::lround(h))) : EvenAtLeastTwo(h);
    fitted.width =
        anySize ? std::max(1, static_cast<int>(std::lround(h * shape))) : EvenAtLeastTwo(h * shape);
    // Rounding up to an even size must not step over the bound.
    if (boxW > 0 && fitted.width > boxW)
        fitted.width = anySize ? boxW : boxW / 2 * 2;
    if (boxH > 0 && fitted.height > boxH)
        fitted.height = anySize ? boxH : boxH / 2 * 2;
    return fitted;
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
                                     const MediaFacts* facts, const TargetNeeds& targetNeeds,
                                     const WriteTarget* target) {
    const bool gif = IsGifOutput(s.DestFile);
    const SourceFit fit = facts ? FitToSource(s, *facts, targetNeeds) : SourceFit{};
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
    // The source's own fitting runs first (after deinterlacing), so that the profile's
    // GIF scaling and palette see the upright, SDR, correctly shaped picture.
    for (qsizetype i = fit.filters.size() - 1; i >= 0; --i)
        filters.prepend(fit.filters[i]);
    // Pictures known to be interlaced or telecined get the deinterlacer they need; where
    // the profile asks to deinterlace a source that looks progressive, yadif touches only
    // the frames that say they are interlaced, so that progressive ones keep their detail.
    if (!fit.deinterlace.isEmpty())
        filters.prepend(fit.deinterlace);
    else if (s.DeInterlace)
        filters.prepend(facts != nullptr ? QStringLiteral("yadif=deint=interlaced")
                                         : QStringLiteral("yadif"));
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
        // A target with a GIF rate of its own keeps a slower source's rate below it.
        QString gifRate = QStringLiteral("2");
        if (targetNeeds.gifFrameRate > 0) {
            double rate = targetNeeds.gifFrameRate;
            if (facts != nullptr) {
                const double own = std::max(facts->frameRate, facts->averageFrameRate);
                if (own > 0)
                    rate = std::min(rate, own);
            }
            gifRate = QString::number(rate, 'g', 6);
        }
        args << QStringLiteral("-loop") << QStringLiteral("0") << QStringLiteral("-r") << gifRate;
        // The GIF always ends up at its rate (the last -r wins), so thin the
        // pictures before the palette: the palette branch holds every frame until the
        // end of the clip, and fewer, final-size frames keep that small.
        // A clip shorter than one of the GIF's frames, or a single picture (which has no
        // length), would have its only frame rounded away at the end: for it the last
        // picture is passed on. A longer one keeps the rounding, and its length.
        const bool brief = facts != nullptr && facts->durationSeconds < 0.5;
        filters << (brief ? QStringLiteral("fps=%1:eof_action=pass").arg(gifRate)
                          : QStringLiteral("fps=%1").arg(gifRate))
                << QStringLiteral("split[pictures][forpalette];[forpalette]palettegen["
                                  "palette];[pictures][palette]paletteuse");
    }
    if (!filters.isEmpty())
        args << QStringLiteral("-vf") << filters.join(QLatin1Char(','));
    args << targetNeeds.switches << fit.switches;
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
