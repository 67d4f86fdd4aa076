// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SizeEstimate.h"

#include "engine/ConverterSettings.h"
#include "engine/MediaFacts.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileRow.h"
#include "profiles/ProfileTable.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace clipvane {

namespace {

// Bits a second, known within bounds.
struct Rate {
    double low = 0;
    double high = 0;
};

Rate Fixed(double value) {
    return {value, value};
}

Rate Scaled(const Rate& rate, double by) {
    return {rate.low * by, rate.high * by};
}

double NumberOf(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0 ? value : 0;
}

// FFmpeg's own encoders of the MPEG family share one rate control, which lets the bits a
// short clip spends run over its rate by up to the bit-rate tolerance (4000 kbit unless
// the profile gives one): measured on clips of 2 to 30 seconds, it runs over by about
// 550 kbit in the first second and 400 kbit more for every time the length grows by e.
bool UsesFfmpegRateControl(const QString& encoder) {
    static const QStringList encoders{
        QStringLiteral("mpeg4"),      QStringLiteral("msmpeg4v2"), QStringLiteral("msmpeg4"),
        QStringLiteral("wmv1"),       QStringLiteral("wmv2"),      QStringLiteral("h261"),
        QStringLiteral("h263"),       QStringLiteral("h263p"),     QStringLiteral("flv"),
        QStringLiteral("rv10"),       QStringLiteral("rv20"),      QStringLiteral("mpeg1video"),
        QStringLiteral("mpeg2video"), QStringLiteral("mjpeg"),     QStringLiteral("svq1")};
    return encoders.contains(encoder);
}

double StartOverrunBits(double seconds, bool ownTolerance) {
    if (ownTolerance)
        return 0;
    return std::min(4000e3, 550e3 + 400e3 * std::log(std::max(seconds, 1.0)));
}

// Bits per pixel of the encoders that encode by quality, on plain test pictures (the low
// end) and on detailed pictures in motion, a zoom into a fractal and a picture with film
// grain (the high end); measured at 640x480 and 1280x720 with the carried FFmpeg. A
// smaller picture takes a little more per pixel.
Rate QualityBitsPerPixel(const QString& encoder) {
    if (encoder == QLatin1String("libx264"))
        return {0.05, 0.45};
    if (encoder == QLatin1String("libx265"))
        return {0.03, 0.2};
    if (encoder == QLatin1String("libvpx-vp9") || encoder == QLatin1String("libvpx"))
        return {0.05, 0.4};
    if (encoder == QLatin1String("libsvtav1") || encoder == QLatin1String("libaom-av1") ||
        encoder == QLatin1String("librav1e"))
        return {0.025, 0.25};
    // The finest fixed quantiser of the MPEG family (the same-quality switch).
    return {0.35, 2.8};
}

// ProRes 422 HQ's published data rates, per pixel of each frame: 63 Mbit/s for standard
// definition, 110 for 720p and 220 for 1080p at 29.97; prores_ks spends up to those on
// detailed pictures and less than half on plain ones.
Rate ProResBitsPerPixel(double pixels) {
    const double sd = 720.0 * 486.0;
    const double hd = 1280.0 * 720.0;
    const double fullHd = 1920.0 * 1080.0;
    double nominal = 3.54;
    if (pixels <= sd) {
        nominal = 6.0;
    } else if (pixels <= hd) {
        nominal = 6.0 + (4.0 - 6.0) * std::log(pixels / sd) / std::log(hd / sd);
    } else if (pixels <= fullHd) {
        nominal = 4.0 + (3.54 - 4.0) * std::log(pixels / hd) / std::log(fullHd / hd);
    }
    return {0.4 * nominal, 1.1 * nominal};
}

// The encoders' own rates when the profile names none, in bits a second.
double DefaultSoundRate(const QString& encoder, int channels, int sampleRate) {
    const int ch = std::max(1, channels);
    if (encoder == QLatin1String("libmp3lame"))
        return (sampleRate >= 32000 ? 64e3 : 32e3) * std::min(ch, 2);
    if (encoder == QLatin1String("mp2") || encoder == QLatin1String("mp2fixed"))
        return 192e3 * std::min(ch, 2);
    if (encoder == QLatin1String("ac3") || encoder == QLatin1String("ac3_fixed") ||
        encoder == QLatin1String("eac3"))
        return 96e3 * ch;
    if (encoder == QLatin1String("wmav1") || encoder == QLatin1String("wmav2"))
        return 64e3 * ch;
    if (encoder == QLatin1String("libopus"))
        return 64e3 * ch - 32e3 * (ch / 2);
    if (encoder == QLatin1String("libvorbis"))
        return 56e3 * ch;
    return 64e3 * ch;
}

// How many bits of each sample a lossless encoder keeps: 16 for a 16-bit source, 24 for
// anything finer or decoded to floating point (AAC, MP3, Opus).
Rate LosslessBits(const MediaFacts::Stream& sound) {
    const QString& codec = sound.codec;
    if (codec == QLatin1String("pcm_s16le") || codec == QLatin1String("pcm_s16be") ||
        codec == QLatin1String("pcm_u8") || codec == QLatin1String("pcm_s8"))
        return Fixed(16);
    if (codec == QLatin1String("flac") || codec == QLatin1String("alac") ||
        codec == QLatin1String("wavpack"))
        return {16, 24};
    return Fixed(24);
}

Rate SoundRate(const ProfileOutput& out, const TargetNeeds& needs,
               const MediaFacts::Stream& sound) {
    const QString& encoder = out.audioEncoder;
    if (encoder.isEmpty() || out.audioCopied)
        return {};
    const bool amr = encoder == QLatin1String("libopencore_amrnb");
    int channels = static_cast<int>(NumberOf(out.channels));
    if (channels == 0)
        channels =
            needs.keepsChannels ? std::max(1, sound.channels) : std::clamp(sound.channels, 1, 2);
    if (amr)
        channels = 1;
    int sampleRate = static_cast<int>(NumberOf(out.sampleRate));
    if (sampleRate == 0)
        sampleRate = sound.sampleRate > 0 ? sound.sampleRate : 44100;
    if (encoder == QLatin1String("libopus") && out.sampleRate.isEmpty())
        sampleRate = 48000;
    if (amr)
        sampleRate = 8000;
    if ((encoder == QLatin1String("wmav1") || encoder == QLatin1String("wmav2")) &&
        out.sampleRate.isEmpty())
        sampleRate = std::min(sampleRate, 48000);

    if (encoder.startsWith(QLatin1String("pcm_"))) {
        static const QRegularExpression digits(QStringLiteral("([0-9]+)"));
        const QRegularExpressionMatch bits = digits.match(encoder);
        const double perSample = bits.hasMatch() ? bits.captured(1).toDouble() : 16;
        return Fixed(perSample * channels * sampleRate);
    }
    if (encoder == QLatin1String("flac") || encoder == QLatin1String("alac")) {
        // Measured from 0.26 of the samples' bits (a tone) to 0.7 (noise); music lies
        // between.
        const Rate bits = LosslessBits(sound);
        return {0.2 * bits.low * channels * sampleRate, 0.75 * bits.high * channels * sampleRate};
    }
    if (amr)
        return Fixed(12.2e3);
    const double named = NumberOf(out.audioBitrate) * 1000.0;
    // LAME by quality: a steady tone needs 40 kb/s, full music up to 260.
    if (encoder == QLatin1String("libmp3lame") && needs.switches.contains(QLatin1String("-q:a")))
        return Scaled({40e3, 260e3}, std::min(channels, 2) / 2.0);
    const double rate = named > 0 ? named : DefaultSoundRate(encoder, channels, sampleRate);
    // Opus and Vorbis vary their rate with the sound: noise took a third of the rate, a
    // pure tone a fifth more.
    if (encoder == QLatin1String("libopus") || encoder == QLatin1String("libvorbis"))
        return {0.3 * rate, 1.25 * rate};
    return Fixed(rate);
}

// Bytes the container adds to every packet it holds, and its share beyond that (MPEG
// program streams pack into 2 kB units with headers, ASF into fixed-size packets).
struct Container {
    double perPacket = 0;
    double share = 0;
    double fixed = 0;
};

Container ContainerOf(const ProfileOutput& out, const QString& forced) {
    const QString kind = forced.isEmpty()
                             ? QFileInfo(QStringLiteral("clip") + out.extension).suffix().toLower()
                             : forced;
    if (kind == QLatin1String("avi"))
        return {24, 0, 10e3};
    if (kind == QLatin1String("mpg") || kind == QLatin1String("mpeg") ||
        kind == QLatin1String("vob"))
        return {0, 0.03, 2e3};
    if (kind == QLatin1String("wmv") || kind == QLatin1String("asf") ||
        kind == QLatin1String("wma"))
        return {0, 0.03, 5e3};
    if (kind == QLatin1String("rm") || kind == QLatin1String("ra"))
        return {20, 0.01, 2e3};
    if (kind == QLatin1String("flv"))
        return {15, 0, 1e3};
    if (kind == QLatin1String("mp4") || kind == QLatin1String("mov") ||
        kind == QLatin1String("3gp") || kind == QLatin1String("3g2") ||
        kind == QLatin1String("m4a"))
        return {10, 0, 2e3};
    if (kind == QLatin1String("mkv") || kind == QLatin1String("webm") ||
        kind == QLatin1String("mka"))
        return {12, 0, 2e3};
    if (kind == QLatin1String("ogg") || kind == QLatin1String("opus") ||
        kind == QLatin1String("oga"))
        return {2, 0.01, 4e3};
    if (kind == QLatin1String("wav"))
        return {0, 0, 80};
    return {0, 0.005, 1e3};
}

// Sound packets a second: an encoder's frame of samples goes in one packet.
double SoundPacketsPerSecond(const QString& encoder, int sampleRate) {
    double samples = 1024;
    if (encoder == QLatin1String("libmp3lame") || encoder == QLatin1String("mp2"))
        samples = 1152;
    else if (encoder == QLatin1String("ac3"))
        samples = 1536;
    else if (encoder == QLatin1String("libopencore_amrnb"))
        samples = 160;
    else if (encoder == QLatin1String("libopus"))
        samples = 960;
    else if (encoder.startsWith(QLatin1String("wmav")))
        samples = 2048;
    return (sampleRate > 0 ? sampleRate : 44100) / samples;
}

struct Picture {
    double width = 0;
    double height = 0;
    double rate = 0;
    // The share of the frame the picture fills: a picture of another shape is fitted
    // inside the profile's frame with black bars, which cost next to nothing.
    double filled = 1;
};

bool ParsedSize(const QString& size, double& width, double& height) {
    static const QRegularExpression wxh(QStringLiteral("^([0-9]+)x([0-9]+)$"));
    const QRegularExpressionMatch match = wxh.match(size);
    if (!match.hasMatch())
        return false;
    width = match.captured(1).toDouble();
    height = match.captured(2).toDouble();
    return width > 0 && height > 0;
}

// The result's picture as the converter makes it: the profile's frame, or the source's
// picture as shown, brought inside the target's largest frame (turned for a standing
// picture), never enlarged; at the profile's rate, or the source's brought within the
// target's highest.
Picture PictureOf(const ProfileOutput& out, const TargetNeeds& needs, const MediaFacts& f) {
    Picture p;
    const double shownShape = f.displayAspect();
    if (ParsedSize(out.size, p.width, p.height)) {
        double frameShape = 0;
        const QStringList aspect = out.aspectRatio.split(QLatin1Char(':'));
        if (aspect.size() == 2 && NumberOf(aspect[0]) > 0 && NumberOf(aspect[1]) > 0)
            frameShape = NumberOf(aspect[0]) / NumberOf(aspect[1]);
        if (frameShape <= 0)
            frameShape = p.width / p.height;
        if (shownShape > 0)
            p.filled = std::min(shownShape, frameShape) / std::max(shownShape, frameShape);
    } else {
        const double uprightH = f.rotation % 180 == 0 ? f.height : f.width;
        const double shown = f.displayAspect() > 0 ? f.displayAspect() : 4.0 / 3.0;
        const FittedFrame fitted =
            FitInsideTarget(uprightH > 0 ? uprightH : 240, shown, needs, out.gif);
        p.width = fitted.width;
        p.height = fitted.height;
        constexpr double fullHd = 1920.0 * 1080.0;
        if (out.extension.compare(QLatin1String(".rm"), Qt::CaseInsensitive) == 0 &&
            p.width * p.height > fullHd) {
            const double shrink = std::sqrt(fullHd / (p.width * p.height));
            p.width *= shrink;
            p.height *= shrink;
        }
    }
    const double stored = std::max(f.frameRate, f.averageFrameRate);
    if (out.gif) {
        const double gifRate = needs.gifFrameRate > 0 ? needs.gifFrameRate : 2.0;
        p.rate = needs.gifFrameRate > 0 && stored > 0 ? std::min(gifRate, stored) : gifRate;
        return p;
    }
    // The rate of the pictures once they are whole: a film's pulldown taken out gives four
    // of every five, an interlaced source one picture per field where the target keeps
    // its rate and plays twice it.
    double own = stored;
    if (f.scan == MediaFacts::Scan::Telecined)
        own = stored * 4 / 5;
    else if (f.scan == MediaFacts::Scan::Interlaced && needs.picturePerField &&
             out.frameRate.isEmpty() &&
             (needs.highestFrameRate <= 0 || stored * 2 <= needs.highestFrameRate * 1.001))
        own = stored * 2;
    const double source = own > 0 ? own : 25.0;
    p.rate = NumberOf(out.frameRate);
    // The profile's rate as a ceiling: a slower source keeps its own.
    if (p.rate > 0 && needs.rateIsCeiling && own > 0)
        p.rate = std::min(p.rate, own);
    if (p.rate == 0) {
        p.rate = source;
        const double highest = needs.highestFrameRate;
        if (highest > 0 && source > highest * 1.001) {
            double every = std::ceil(source / highest - 1e-6);
            if (needs.halvesFrameRate) {
                every = 1;
                while (source / every > highest * 1.001)
                    every *= 2;
            }
            p.rate = source / every;
        }
    }
    return p;
}

Rate VideoRate(const ProfileOutput& out, const ProfileRow& row, const Picture& picture,
               double seconds) {
    const QString& encoder = out.videoEncoder;
    const double pixelsPerSecond = picture.width * picture.height * picture.filled * picture.rate;
    if (encoder == QLatin1String("prores_ks") || encoder == QLatin1String("prores") ||
        encoder == QLatin1String("prores_aw"))
        return Scaled(ProResBitsPerPixel(picture.width * picture.height), pixelsPerSecond);
    // By quality, a smaller picture takes a little more per pixel, a larger one a little
    // less; the MPEG family's finest quantiser spends the same on any size.
    const double pixels = std::max(1.0, picture.width * picture.height);
    const double perPixelScale = std::clamp(std::pow(307200.0 / pixels, 0.2), 0.6, 1.5);
    if (out.bestQuality)
        return Scaled(QualityBitsPerPixel(encoder), pixelsPerSecond);
    const double named = NumberOf(out.videoBitrate) * 1000.0;
    const bool byQuality =
        encoder == QLatin1String("libx264") || encoder == QLatin1String("libx265") ||
        encoder.startsWith(QLatin1String("libvpx")) || encoder == QLatin1String("libsvtav1") ||
        encoder == QLatin1String("libaom-av1");
    if (named == 0 && byQuality)
        return Scaled(QualityBitsPerPixel(encoder), pixelsPerSecond * perPixelScale);
    // FFmpeg's default rate is 200 kbit/s.
    const double target = named > 0 ? named : 200e3;
    const bool ffmpegRateControl = UsesFfmpegRateControl(encoder);
    if (!ffmpegRateControl && encoder != QLatin1String("libxvid"))
        return Fixed(target);
    const bool ownTolerance = !row.valueOf(ProfileSetting::VideoBitrateTolerance).isEmpty();
    const double high = ffmpegRateControl ? target + StartOverrunBits(seconds, ownTolerance) /
                                                         std::max(seconds, 0.1)
                                          : target;
    // A rate above what the finest quantiser spends on a plain picture depends on the
    // picture: it may never be reached. A small frame costs the quantiser more per pixel.
    const double finestScale = std::clamp(std::pow(307200.0 / pixels, 0.15), 1.0, 1.5);
    const double finest = QualityBitsPerPixel(encoder).low * pixelsPerSecond * finestScale;
    if (finest >= 0.9 * high)
        return Fixed(high);
    return {std::max(finest, 0.5 * target), high};
}

qint64 Bytes(double bits) {
    return static_cast<qint64>(std::llround(std::max(0.0, bits) / 8.0));
}

// "1.2", "14", "850": one decimal below 10, none above.
QString Figure(double value) {
    return value < 9.95 ? QString::number(value, 'f', 1) : QString::number(std::llround(value));
}

struct Scaled1000 {
    double value;
    QString unit;
};

Scaled1000 InUnits(double bytes) {
    if (bytes >= 1e12 * 0.995)
        return {bytes / 1e12, QStringLiteral("TB")};
    if (bytes >= 1e9 * 0.995)
        return {bytes / 1e9, QStringLiteral("GB")};
    if (bytes >= 1e6 * 0.995)
        return {bytes / 1e6, QStringLiteral("MB")};
    if (bytes >= 1e3)
        return {bytes / 1e3, QStringLiteral("kB")};
    return {bytes, QStringLiteral("bytes")};
}

} // namespace

SizeRange SizeEstimate::forRow(const ProfileRow& row, const TargetNeeds& needs,
                               const MediaFacts& source) {
    const ProfileOutput out = ProfileDescription::outputOf(row);
    if (!out.refusal.isEmpty())
        return {};
    double seconds = source.durationSeconds;
    if (seconds <= 0)
        seconds = std::max(source.videoDurationSeconds, source.audioDurationSeconds);
    const Container container = ContainerOf(
        out, row.valueOf(ProfileSetting::ForceFormat).split(u' ', Qt::SkipEmptyParts).value(0));

    Rate streams;
    double packets = 0;
    const bool picture = source.hasVideo && !out.soundOnly;
    if (picture && out.gif) {
        const Picture p = PictureOf(out, needs, source);
        // Every frame is the picture's pixels as palette indices, packed by LZW: from
        // under a tenth of a byte a pixel for plain test pictures to four fifths for film
        // grain; one frame at least.
        const double frames = std::max(1.0, std::round(seconds * p.rate));
        const double pixels = p.width * p.height * p.filled;
        const double header = 1000;
        return {Bytes(8 * (header + frames * (0.07 * pixels + 100))),
                Bytes(8 * (header + frames * (0.8 * pixels + 100)))};
    }
    if (picture && !out.videoCopied && !out.videoEncoder.isEmpty()) {
        const Picture p = PictureOf(out, needs, source);
        const Rate video = VideoRate(out, row, p, seconds);
        streams.low += video.low;
        streams.high += video.high;
        packets += p.rate;
    }
    if (!out.gif && source.hasAudio()) {
        QList<MediaFacts::Stream> tracks;
        if (needs.everySoundTrack)
            tracks = source.streamsOf(MediaFacts::StreamKind::Audio);
        else if (const MediaFacts::Stream* sound = source.stream(source.defaultAudioStream))
            tracks = {*sound};
        for (const MediaFacts::Stream& track : std::as_const(tracks)) {
            const Rate sound = SoundRate(out, needs, track);
            streams.low += sound.low;
            streams.high += sound.high;
            if (sound.high > 0) {
                const int rate = NumberOf(out.sampleRate) > 0
                                     ? static_cast<int>(NumberOf(out.sampleRate))
                                     : track.sampleRate;
                packets += SoundPacketsPerSecond(out.audioEncoder, rate);
            }
        }
    }
    if (streams.high <= 0 || seconds <= 0)
        return {};
    const auto total = [&](double bitsPerSecond) {
        const double streamBits = bitsPerSecond * seconds;
        return Bytes(streamBits * (1 + container.share) +
                     8 * (container.fixed + container.perPacket * packets * seconds));
    };
    return {total(streams.low), total(streams.high)};
}

std::optional<SizeRange> SizeEstimate::forSource(const QString& profile,
                                                 const ProfileFormValues& values,
                                                 const MediaFacts& source) {
    const std::optional<ProfileRow> row = ProfileTable::rowFor(profile, values);
    if (!row)
        return std::nullopt;
    return forRow(*row, ProfileTable::targetNeedsFor(profile), source);
}

std::optional<SizeRange> SizeEstimate::forSources(const QString& profile,
                                                  const ProfileFormValues& values,
                                                  const QList<MediaFacts>& sources) {
    const std::optional<ProfileRow> row = ProfileTable::rowFor(profile, values);
    if (!row)
        return std::nullopt;
    const TargetNeeds needs = ProfileTable::targetNeedsFor(profile);
    SizeRange total;
    for (const MediaFacts& source : sources)
        total += forRow(*row, needs, source);
    return total;
}

QString SizeEstimate::bytesText(qint64 bytes) {
    const Scaled1000 scaled = InUnits(static_cast<double>(bytes));
    if (scaled.unit == QLatin1String("bytes"))
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    return Figure(scaled.value) + QLatin1Char(' ') + scaled.unit;
}

QString SizeEstimate::text(const SizeRange& total, int files) {
    const QString forFiles =
        files == 1 ? QStringLiteral(" for 1 file") : QStringLiteral(" for %1 files").arg(files);
    QString size = bytesText(total.high);
    if (total.isRange()) {
        const Scaled1000 low = InUnits(static_cast<double>(total.low));
        const Scaled1000 high = InUnits(static_cast<double>(total.high));
        const QString lowText = low.unit == high.unit ? Figure(low.value) : bytesText(total.low);
        // Bounds that round to the same figure are one figure.
        if (lowText != Figure(high.value))
            size = lowText + QStringLiteral("\u2013") + size;
    }
    return QStringLiteral("about ") + size + forFiles;
}

QString SizeEstimate::resultsText(qint64 resultBytes, qint64 sourceBytes) {
    if (sourceBytes <= 0)
        return bytesText(resultBytes);
    const double share =
        100.0 * static_cast<double>(resultBytes) / static_cast<double>(sourceBytes);
    const QString percent = share < 10 && share > 0 ? QString::number(share, 'f', 1)
                                                    : QString::number(std::llround(share));
    return bytesText(resultBytes) + QStringLiteral(", ") + percent +
           QStringLiteral(" % of the sources");
}

} // namespace clipvane
