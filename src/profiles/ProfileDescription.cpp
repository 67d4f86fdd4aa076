// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfileDescription.h"

#include "engine/CarriedFormats.h"
#include "engine/ConverterSettings.h"
#include "engine/LibAv.h"
#include "engine/OutputFormat.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileRow.h"
#include "profiles/ProfileTable.h"
#include "profiles/TodayProfiles.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace clipvane {

namespace {

QString FirstWord(const QString& value) {
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
}

bool IsPlainNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// The containers the converter writes the sound alone into.
bool IsSoundOnlyKind(const QString& kind) {
    static const QStringList soundOnly{
        QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("m4a"),
        QStringLiteral("aac"),  QStringLiteral("ogg"),  QStringLiteral("oga"),
        QStringLiteral("flac"), QStringLiteral("wma"),  QStringLiteral("amr"),
        QStringLiteral("ac3"),  QStringLiteral("opus"), QStringLiteral("mka")};
    return soundOnly.contains(kind);
}

// The encoder the carried FFmpeg writes a stream with when the row names none: the
// container's default, as the ffmpeg program picks it.
QString DefaultEncoder(const QString& forced, const QString& resultName, AVMediaType type) {
    const QByteArray format = forced.toUtf8();
    const QByteArray file = resultName.toUtf8();
    const AVOutputFormat* muxer = Av().av_guess_format(
        format.isEmpty() ? nullptr : format.constData(), file.constData(), nullptr);
    if (muxer == nullptr)
        return {};
    const AVCodecID id = type == AVMEDIA_TYPE_VIDEO ? muxer->video_codec : muxer->audio_codec;
    if (id == AV_CODEC_ID_NONE)
        return {};
    const AVCodec* encoder = Av().avcodec_find_encoder(id);
    return encoder != nullptr ? QString::fromLatin1(encoder->name) : QString();
}

// Encoders whose fixed quantiser (-q:v) decides the size when they are given one: FFmpeg's
// own encoders of the MPEG family, its JPEG encoders, XviD and Theora.
bool HonoursQuantiser(const QString& encoder) {
    static const QStringList encoders{
        QStringLiteral("mpeg4"),      QStringLiteral("libxvid"),    QStringLiteral("msmpeg4v2"),
        QStringLiteral("msmpeg4"),    QStringLiteral("wmv1"),       QStringLiteral("wmv2"),
        QStringLiteral("h261"),       QStringLiteral("h263"),       QStringLiteral("h263p"),
        QStringLiteral("flv"),        QStringLiteral("rv10"),       QStringLiteral("rv20"),
        QStringLiteral("mpeg1video"), QStringLiteral("mpeg2video"), QStringLiteral("mjpeg"),
        QStringLiteral("ljpeg"),      QStringLiteral("snow"),       QStringLiteral("libtheora"),
        QStringLiteral("svq1")};
    return encoders.contains(encoder);
}

bool IsLossless(const QString& encoder) {
    return encoder.startsWith(QLatin1String("pcm_")) || encoder == QLatin1String("flac") ||
           encoder == QLatin1String("alac") || encoder == QLatin1String("wavpack") ||
           encoder == QLatin1String("tta") || encoder == QLatin1String("truehd") ||
           encoder == QLatin1String("mlp") || encoder == QLatin1String("s302m");
}

// "22.05 kHz" for "22050", "8 kHz" for "8000"; a value that is no number as it stands.
QString SampleRateText(const QString& rate) {
    bool ok = false;
    const double hz = rate.toDouble(&ok);
    if (!ok || hz <= 0)
        return rate + QStringLiteral(" Hz");
    return QString::number(hz / 1000.0, 'f', 3)
               .remove(QRegularExpression(QStringLiteral("\\.?0+$"))) +
           QStringLiteral(" kHz");
}

QString ChannelsText(const QString& channels) {
    if (channels == QLatin1String("1"))
        return QStringLiteral("mono");
    if (channels == QLatin1String("2"))
        return QStringLiteral("stereo");
    return channels + QStringLiteral(" channels");
}

// A bit rate as the row gives it, in kbit/s for a plain number (as the converter hands it
// on), or as typed ("1.5M").
QString BitrateText(const QString& rate) {
    return IsPlainNumber(rate) ? rate + QStringLiteral(" kb/s") : rate + QStringLiteral(" b/s");
}

// The modes of AMR narrowband in kbit/s; the encoder takes the one nearest the rate asked.
QString AmrModeText(const QString& rate) {
    static const double modes[] = {4.75, 5.15, 5.9, 6.7, 7.4, 7.95, 10.2, 12.2};
    bool ok = false;
    const double asked = rate.toDouble(&ok);
    if (!ok)
        return QString();
    double best = modes[0];
    for (const double mode : modes)
        if (std::abs(mode - asked) < std::abs(best - asked))
            best = mode;
    return QString::number(best, 'g', 4) + QStringLiteral(" kb/s");
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString VideoPart(const ProfileOutput& out, const TargetNeeds& needs) {
    if (out.videoCopied)
        return QStringLiteral("the source's video as it is");
    // "Flash video (Sorenson H.263)" says "video" already.
    const QString codec = ProfileDescription::videoCodecName(out.videoEncoder);
    QString text = codec.contains(QLatin1String(" video")) ? codec + QLatin1Char(' ')
                                                           : codec + QStringLiteral(" video ");
    QString sizeBound;
    if (needs.largestWidth > 0 && needs.largestHeight > 0)
        sizeBound = QStringLiteral(" up to %1x%2").arg(needs.largestWidth).arg(needs.largestHeight);
    else if (needs.largestWidth > 0)
        sizeBound = QStringLiteral(" up to %1 pixels wide").arg(needs.largestWidth);
    else if (out.extension.compare(QLatin1String(".rm"), Qt::CaseInsensitive) == 0)
        sizeBound = QStringLiteral(" up to full HD's pixels");
    QString rateBound;
    if (needs.highestFrameRate > 0)
        rateBound = QStringLiteral(" up to %1 a second").arg(needs.highestFrameRate);
    // A rate that is the target's ceiling leaves a slower source its own.
    const QString rate = out.frameRate.isEmpty() ? QString()
                         : needs.rateIsCeiling
                             ? QStringLiteral("up to %1 a second").arg(out.frameRate)
                             : QStringLiteral("%1 a second").arg(out.frameRate);
    if (!out.size.isEmpty() && !rate.isEmpty())
        text += out.size + QStringLiteral(" at ") + rate;
    else if (!out.size.isEmpty())
        text += out.size + QStringLiteral(" at the source's frame rate") + rateBound;
    else if (!rate.isEmpty())
        text += QStringLiteral("at the source's size") + sizeBound + QStringLiteral(", ") + rate;
    else if (sizeBound.isEmpty())
        text += QStringLiteral("at the source's size and frame rate") + rateBound;
    else
        text += QStringLiteral("at the source's size") + sizeBound +
                QStringLiteral(" and frame rate") + rateBound;
    if (out.bestQuality)
        text += QStringLiteral(", best quality");
    else if (!out.videoBitrate.isEmpty())
        text += QStringLiteral(", ") + BitrateText(out.videoBitrate);
    return text;
}

QString SoundPart(const ProfileOutput& out, const TargetNeeds& needs) {
    if (out.audioCopied)
        return QStringLiteral("the source's sound as it is");
    if (out.audioEncoder.isEmpty())
        return QStringLiteral("no sound");
    const QString& encoder = out.audioEncoder;
    const bool amr =
        encoder == QLatin1String("libopencore_amrnb") || encoder == QLatin1String("amr_nb");
    QString text = ProfileDescription::soundCodecName(encoder) + QStringLiteral(" sound");
    if (encoder.startsWith(QLatin1String("pcm_"))) {
        static const QRegularExpression bits(QStringLiteral("([0-9]+)"));
        const QRegularExpressionMatch match = bits.match(encoder);
        if (match.hasMatch())
            text += QLatin1Char(' ') + match.captured(1) +
                    (encoder.contains(QLatin1String("_f")) ? QStringLiteral("-bit float")
                                                           : QStringLiteral("-bit"));
    } else if (IsLossless(encoder)) {
        text += QStringLiteral(", lossless");
    } else if (amr) {
        const QString mode = AmrModeText(out.audioBitrate);
        if (!mode.isEmpty())
            text += QLatin1Char(' ') + mode;
    } else if (!out.audioBitrate.isEmpty()) {
        text += QLatin1Char(' ') + BitrateText(out.audioBitrate);
    }

    QString rate;
    if (!out.sampleRate.isEmpty())
        rate = SampleRateText(out.sampleRate);
    else if (amr)
        rate = QStringLiteral("8 kHz");
    else if (encoder == QLatin1String("libopus"))
        rate = QStringLiteral("48 kHz");
    QString channels;
    if (!out.channels.isEmpty())
        channels = ChannelsText(out.channels);
    else if (amr)
        channels = QStringLiteral("mono");
    const QString sourceChannels =
        needs.keepsChannels ? QStringLiteral("channels") : QStringLiteral("channels up to stereo");
    QString rateAndChannels;
    if (!rate.isEmpty() && !channels.isEmpty())
        rateAndChannels = rate + QLatin1Char(' ') + channels;
    else if (!rate.isEmpty())
        rateAndChannels = rate + QStringLiteral(", the source's ") + sourceChannels;
    else if (!channels.isEmpty())
        rateAndChannels = QStringLiteral("the source's sample rate, ") + channels;
    else
        rateAndChannels = QStringLiteral("the source's sample rate and ") + sourceChannels;
    return text + QStringLiteral(", ") + rateAndChannels;
}

QString GifPart(const ProfileOutput& out, const TargetNeeds& needs) {
    QString pictures;
    if (!out.size.isEmpty())
        pictures = out.size + QStringLiteral(" pictures");
    else if (needs.largestWidth > 0)
        pictures =
            QStringLiteral("the source's pictures at most %1 pixels wide").arg(needs.largestWidth);
    else
        pictures = QStringLiteral("the source's pictures at its size");
    const QString rate = needs.gifFrameRate > 0
                             ? QStringLiteral("up to %1 a second").arg(needs.gifFrameRate)
                             : QStringLiteral("2 a second");
    return pictures + QStringLiteral(", ") + rate + QStringLiteral(", looping; no sound");
}

QString ExtensionText(const QString& extension) {
    return extension.isEmpty() ? QStringLiteral("results without an extension")
                               : extension + QStringLiteral(" files");
}

} // namespace

ProfileOutput ProfileDescription::outputOf(const ProfileRow& row) {
    ProfileOutput out;
    out.extension = row.extension;
    const QString resultName = QStringLiteral("clip") + row.extension;
    const QString forced = FirstWord(row.valueOf(ProfileSetting::ForceFormat));
    out.refusal = OutputFormat::forDestination(resultName, forced).refusal;
    const QString videoCodec = FirstWord(row.valueOf(ProfileSetting::VideoCodec));
    const QString audioCodec = FirstWord(row.valueOf(ProfileSetting::AudioCodec));
    const QString kind = forced.isEmpty() ? QFileInfo(resultName).suffix().toLower() : forced;
    out.gif = resultName.right(3).toLower() == QLatin1String("gif") ||
              forced == QLatin1String("gif") || videoCodec == QLatin1String("gif");
    out.soundOnly = !out.gif && IsSoundOnlyKind(kind);
    out.size = FirstWord(row.valueOf(ProfileSetting::VideoSize));
    out.aspectRatio = FirstWord(row.valueOf(ProfileSetting::VideoAspectRatio));
    out.frameRate = FirstWord(row.valueOf(ProfileSetting::VideoFrameRate));
    out.videoBitrate = FirstWord(row.valueOf(ProfileSetting::VideoBitrate));
    out.audioBitrate = FirstWord(row.valueOf(ProfileSetting::AudioBitrate));
    out.sampleRate = FirstWord(row.valueOf(ProfileSetting::AudioSamples));
    out.channels = FirstWord(row.valueOf(ProfileSetting::AudioChannels));
    if (!out.refusal.isEmpty())
        return out;

    if (out.gif) {
        out.videoEncoder =
            videoCodec.isEmpty() ? QStringLiteral("gif") : VideoEncoderFor(videoCodec, resultName);
    } else if (!out.soundOnly) {
        if (videoCodec == QLatin1String("copy")) {
            out.videoCopied = true;
        } else if (!videoCodec.isEmpty()) {
            const QString asked = VideoEncoderFor(videoCodec, resultName);
            const QString found = CarriedFormats::videoEncoderName(asked);
            out.videoEncoder = found.isEmpty() ? asked : found;
        } else {
            out.videoEncoder = DefaultEncoder(forced, resultName, AVMEDIA_TYPE_VIDEO);
        }
    }
    if (!out.gif) {
        if (audioCodec == QLatin1String("copy")) {
            out.audioCopied = true;
        } else if (!audioCodec.isEmpty()) {
            const QString found = CarriedFormats::audioEncoderName(audioCodec);
            out.audioEncoder = found.isEmpty() ? audioCodec : found;
        } else {
            out.audioEncoder = DefaultEncoder(forced, resultName, AVMEDIA_TYPE_AUDIO);
        }
    }
    out.bestQuality =
        row.assigns(ProfileSetting::SameQuality) && HonoursQuantiser(out.videoEncoder);
    return out;
}

QString ProfileDescription::videoCodecName(const QString& encoder) {
    static const QHash<QString, QString> names{
        {QStringLiteral("mpeg4"), QStringLiteral("MPEG-4")},
        {QStringLiteral("libxvid"), QStringLiteral("MPEG-4 (XviD)")},
        {QStringLiteral("libx264"), QStringLiteral("H.264")},
        {QStringLiteral("libx264rgb"), QStringLiteral("H.264 RGB")},
        {QStringLiteral("libx265"), QStringLiteral("H.265")},
        {QStringLiteral("mpeg1video"), QStringLiteral("MPEG-1")},
        {QStringLiteral("mpeg2video"), QStringLiteral("MPEG-2")},
        {QStringLiteral("wmv1"), QStringLiteral("Windows Media 7")},
        {QStringLiteral("wmv2"), QStringLiteral("Windows Media 8")},
        {QStringLiteral("msmpeg4"), QStringLiteral("Microsoft MPEG-4 v3")},
        {QStringLiteral("msmpeg4v2"), QStringLiteral("Microsoft MPEG-4 v2")},
        {QStringLiteral("rv10"), QStringLiteral("RealVideo 1")},
        {QStringLiteral("rv20"), QStringLiteral("RealVideo 2")},
        {QStringLiteral("flv"), QStringLiteral("Flash video (Sorenson H.263)")},
        {QStringLiteral("h261"), QStringLiteral("H.261")},
        {QStringLiteral("h263"), QStringLiteral("H.263")},
        {QStringLiteral("h263p"), QStringLiteral("H.263+")},
        {QStringLiteral("mjpeg"), QStringLiteral("Motion JPEG")},
        {QStringLiteral("gif"), QStringLiteral("GIF")},
        {QStringLiteral("libtheora"), QStringLiteral("Theora")},
        {QStringLiteral("libvpx"), QStringLiteral("VP8")},
        {QStringLiteral("libvpx-vp9"), QStringLiteral("VP9")},
        {QStringLiteral("libaom-av1"), QStringLiteral("AV1")},
        {QStringLiteral("libsvtav1"), QStringLiteral("AV1")},
        {QStringLiteral("librav1e"), QStringLiteral("AV1")},
        {QStringLiteral("prores"), QStringLiteral("ProRes")},
        {QStringLiteral("prores_aw"), QStringLiteral("ProRes")},
        {QStringLiteral("prores_ks"), QStringLiteral("ProRes")},
        {QStringLiteral("dvvideo"), QStringLiteral("DV")},
        {QStringLiteral("ffv1"), QStringLiteral("FFV1 (lossless)")},
        {QStringLiteral("huffyuv"), QStringLiteral("HuffYUV (lossless)")},
        {QStringLiteral("ffvhuff"), QStringLiteral("HuffYUV (lossless)")},
        {QStringLiteral("png"), QStringLiteral("PNG")},
        {QStringLiteral("rawvideo"), QStringLiteral("uncompressed")},
        {QStringLiteral("svq1"), QStringLiteral("Sorenson Video 1")},
        {QStringLiteral("cinepak"), QStringLiteral("Cinepak")},
        {QStringLiteral("qtrle"), QStringLiteral("QuickTime Animation")},
        {QStringLiteral("snow"), QStringLiteral("Snow")},
    };
    if (const auto found = names.constFind(encoder); found != names.constEnd())
        return *found;
    const QByteArray name = encoder.toUtf8();
    const AVCodec* codec = Av().avcodec_find_encoder_by_name(name.constData());
    if (codec != nullptr && codec->long_name != nullptr)
        return QString::fromUtf8(codec->long_name);
    return Quoted(encoder);
}

QString ProfileDescription::soundCodecName(const QString& encoder) {
    static const QHash<QString, QString> names{
        {QStringLiteral("libmp3lame"), QStringLiteral("MP3")},
        {QStringLiteral("mp3"), QStringLiteral("MP3")},
        {QStringLiteral("aac"), QStringLiteral("AAC")},
        {QStringLiteral("libfdk_aac"), QStringLiteral("AAC")},
        {QStringLiteral("mp2"), QStringLiteral("MP2")},
        {QStringLiteral("mp2fixed"), QStringLiteral("MP2")},
        {QStringLiteral("ac3"), QStringLiteral("AC-3")},
        {QStringLiteral("ac3_fixed"), QStringLiteral("AC-3")},
        {QStringLiteral("eac3"), QStringLiteral("E-AC-3")},
        {QStringLiteral("wmav1"), QStringLiteral("Windows Media Audio 1")},
        {QStringLiteral("wmav2"), QStringLiteral("Windows Media Audio 2")},
        {QStringLiteral("libopencore_amrnb"), QStringLiteral("AMR-NB")},
        {QStringLiteral("amr_nb"), QStringLiteral("AMR-NB")},
        {QStringLiteral("libopus"), QStringLiteral("Opus")},
        {QStringLiteral("opus"), QStringLiteral("Opus")},
        {QStringLiteral("libvorbis"), QStringLiteral("Vorbis")},
        {QStringLiteral("vorbis"), QStringLiteral("Vorbis")},
        {QStringLiteral("flac"), QStringLiteral("FLAC")},
        {QStringLiteral("alac"), QStringLiteral("Apple Lossless")},
        {QStringLiteral("pcm_alaw"), QStringLiteral("A-law")},
        {QStringLiteral("pcm_mulaw"), QStringLiteral("\u00b5-law")},
    };
    if (const auto found = names.constFind(encoder); found != names.constEnd())
        return *found;
    if (encoder.startsWith(QLatin1String("pcm_")))
        return QStringLiteral("PCM");
    if (encoder.startsWith(QLatin1String("adpcm_")))
        return QStringLiteral("ADPCM");
    const QByteArray name = encoder.toUtf8();
    const AVCodec* codec = Av().avcodec_find_encoder_by_name(name.constData());
    if (codec != nullptr && codec->long_name != nullptr)
        return QString::fromUtf8(codec->long_name);
    return Quoted(encoder);
}

QString ProfileDescription::ofRow(const ProfileRow& row, const TargetNeeds& needs) {
    const ProfileOutput out = outputOf(row);
    if (!out.refusal.isEmpty())
        return QStringLiteral("Cannot make ") + ExtensionText(out.extension) +
               QStringLiteral(": ") + out.refusal;
    const QString head =
        QStringLiteral("Makes ") + ExtensionText(out.extension) + QStringLiteral(": ");
    if (out.gif) {
        if (out.videoEncoder != QLatin1String("gif"))
            return QStringLiteral("Cannot make ") + ExtensionText(out.extension) +
                   QStringLiteral(" with ") + videoCodecName(out.videoEncoder) +
                   QStringLiteral(" video: a GIF holds GIF pictures only");
        return head + GifPart(out, needs);
    }
    if (out.soundOnly)
        return head + SoundPart(out, needs);
    QStringList parts;
    if (out.videoCopied || !out.videoEncoder.isEmpty())
        parts << VideoPart(out, needs);
    parts << SoundPart(out, needs);
    return head + parts.join(QStringLiteral("; "));
}

QString ProfileDescription::of(const QString& profile, const ProfileFormValues& values) {
    if (const TodayProfile* today = TodayProfiles::find(profile))
        return today->makes;
    // A preset made from one of today's profiles and left as it was makes what that
    // profile makes; one changed since is worded from its boxes, by the profile's needs.
    if (profile == Catalogue::customFormat() && !values.BasedOn.isEmpty()) {
        const TodayProfile* base = TodayProfiles::find(values.BasedOn);
        if (base && ProfileTable::boxesFor(values.BasedOn, values) == values)
            return base->makes;
    }
    const std::optional<ProfileRow> row = ProfileTable::rowFor(profile, values);
    if (!row)
        return QString();
    return ofRow(*row, ProfileTable::targetNeedsFor(profile, values));
}

} // namespace clipvane
