// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ResultCheck.h"

#include "core/LocalName.h"
#include "engine/LibAv.h"
#include "engine/MediaFacts.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace clipvane {

namespace {

// The library's own messages would land among the program's output; its return values
// say everything needed here.
void QuietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { Av().av_log_set_level(AV_LOG_QUIET); });
}

QString Seconds(qint64 us) {
    return QString::number(std::llround(static_cast<double>(us) / 1e6)) + QStringLiteral(" s");
}

// What a format carries as moving pictures: one whose only picture codec is a cover
// picture (MP3's PNG) carries sound only, and so does M4A, MP4's form for sound.
bool CarriesVideo(const AVOutputFormat* format) {
    if (format->video_codec == AV_CODEC_ID_NONE || qstrcmp(format->name, "ipod") == 0)
        return false;
    const bool coverOnly =
        format->audio_codec != AV_CODEC_ID_NONE &&
        (format->video_codec == AV_CODEC_ID_PNG || format->video_codec == AV_CODEC_ID_MJPEG);
    return !coverOnly;
}

// Whether the file holds a tag: in its own tags, or in those of a stream (Ogg keeps a
// file's tags in its sound stream's). Keys are matched regardless of case, as Matroska
// writes them in capitals.
bool HasTag(const AVFormatContext* context, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (Av().av_dict_get(context->metadata, key, nullptr, 0))
            return true;
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (context->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE &&
                Av().av_dict_get(context->streams[i]->metadata, key, nullptr, 0))
                return true;
    }
    return false;
}

const AVOutputFormat* MuxerNamed(const QString& format) {
    return format.isEmpty() ? nullptr
                            : Av().av_guess_format(format.toUtf8().constData(), nullptr, nullptr);
}

} // namespace

MediaHeader MediaHeader::read(const QString& path) {
    QuietLibrary();
    MediaHeader header;
    // As with sources: the name is a local path, whatever it looks like, and nothing in
    // the file may make the library open another one.
    const QByteArray url = "file:" + LocalNameBytes(path);
    AVDictionary* options = nullptr;
    Av().av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* context = nullptr;
    const int opened = Av().avformat_open_input(&context, url.constData(), nullptr, &options);
    Av().av_dict_free(&options);
    if (opened < 0)
        return header;
    // Reads the first packets of each stream, enough for the kinds and, where the header
    // lacks it, the length; nothing is decoded beyond what that needs.
    if (Av().avformat_find_stream_info(context, nullptr) < 0 || context->nb_streams == 0) {
        Av().avformat_close_input(&context);
        return header;
    }
    header.readable = true;
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        header.durationUs = Av().av_rescale(context->duration, 1000000, AV_TIME_BASE);
    header.durationGuessed = LengthIsGuessed(context);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
                header.hasVideo = true;
            break;
        case AVMEDIA_TYPE_AUDIO:
            header.hasAudio = true;
            break;
        case AVMEDIA_TYPE_SUBTITLE: {
            const AVCodecDescriptor* desc = Av().avcodec_descriptor_get(stream->codecpar->codec_id);
            if (desc && (desc->props & AV_CODEC_PROP_TEXT_SUB) != 0)
                ++header.textSubtitles;
            else
                ++header.pictureSubtitles;
            break;
        }
        default:
            break;
        }
    }
    header.chapters = static_cast<int>(context->nb_chapters);
    header.creationTime = HasTag(context, {"creation_time", "date"});
    header.location = HasTag(context, {"location", "com.apple.quicktime.location.ISO6709"});
    header.title = HasTag(context, {"title"});
    Av().avformat_close_input(&context);
    return header;
}

qint64 MediaHeader::picturesAndSoundUs() const {
    if ((hasVideo && videoDurationUs < 0) || (hasAudio && audioDurationUs < 0))
        return -1;
    return std::max(hasVideo ? videoDurationUs : -1, hasAudio ? audioDurationUs : -1);
}

MediaHeader MediaHeader::of(const MediaFacts& facts) {
    MediaHeader header;
    header.readable = true;
    if (facts.durationSeconds > 0)
        header.durationUs = std::llround(facts.durationSeconds * 1e6);
    header.durationGuessed = facts.durationGuessed;
    header.hasVideo = facts.hasVideo;
    header.hasAudio = facts.hasAudio();
    if (facts.videoDurationSeconds > 0)
        header.videoDurationUs = std::llround(facts.videoDurationSeconds * 1e6);
    if (facts.audioDurationSeconds > 0)
        header.audioDurationUs = std::llround(facts.audioDurationSeconds * 1e6);
    header.chapters = facts.chapters;
    for (const MediaFacts::Stream& stream : facts.streamsOf(MediaFacts::StreamKind::Subtitle))
        ++(stream.textSubtitle ? header.textSubtitles : header.pictureSubtitles);
    header.creationTime = !facts.creationTime.isEmpty();
    header.location = !facts.location.isEmpty();
    header.title = !facts.title.isEmpty();
    return header;
}

QString CheckResult(const MediaHeader& source, const MediaHeader& result, const QString& format,
                    bool stillImage) {
    if (!result.readable)
        return QStringLiteral("the result cannot be read as a video or sound file");
    if (stillImage)
        return {};
    if (const AVOutputFormat* muxer = MuxerNamed(format)) {
        if (source.hasVideo && CarriesVideo(muxer) && !result.hasVideo)
            return QStringLiteral("the result holds no pictures, though the source has them");
        if (source.hasAudio && muxer->audio_codec != AV_CODEC_ID_NONE && !result.hasAudio)
            return QStringLiteral("the result holds no sound, though the source has it");
    }
    if (!result.hasVideo && !result.hasAudio)
        return QStringLiteral("the result holds neither pictures nor sound");
    // The sound can run on after the last picture, or the pictures after the sound: a
    // result of one of them lasts as long as that stream, not as the whole source.
    qint64 expected = source.durationUs;
    if (source.hasVideo && source.hasAudio && result.hasVideo != result.hasAudio) {
        expected = result.hasVideo ? source.videoDurationUs : source.audioDurationUs;
    } else if (const qint64 media = source.picturesAndSoundUs(); media > 0 && media < expected) {
        // The file can run on past its pictures and sound: a subtitle track whose last
        // line comes later, which a result without subtitles does not keep.
        expected = media;
    }
    if (expected > 0 && !source.durationGuessed && result.durationUs >= 0) {
        const qint64 tolerance =
            std::max<qint64>(1000000, static_cast<qint64>(std::llround(expected * 0.02)));
        if (result.durationUs < expected - tolerance)
            return QStringLiteral("the result is %1 long, the source %2: the source is damaged "
                                  "or ends early")
                .arg(Seconds(result.durationUs), Seconds(expected));
    }
    return {};
}

QStringList NotKept(const MediaHeader& source, const MediaHeader& result) {
    QStringList lost;
    if (source.chapters > 0 && result.chapters == 0)
        lost << QStringLiteral("chapters");
    // Only text subtitles can be written anew; a result holds them as text. A result of
    // sound alone has no pictures for subtitles to go with.
    if (result.hasVideo && source.textSubtitles > result.textSubtitles)
        lost << QStringLiteral("subtitles");
    if (result.hasVideo && source.pictureSubtitles > 0 &&
        source.textSubtitles + source.pictureSubtitles >
            result.textSubtitles + result.pictureSubtitles)
        lost << QStringLiteral("picture subtitles");
    if (source.creationTime && !result.creationTime)
        lost << QStringLiteral("the time it was taken");
    if (source.location && !result.location)
        lost << QStringLiteral("the place it was taken");
    if (source.title && !result.title)
        lost << QStringLiteral("the title");
    return lost;
}

QString NothingToConvert(const MediaHeader& source, const QString& format, bool stillImage) {
    const AVOutputFormat* muxer = MuxerNamed(format);
    if (muxer == nullptr)
        return {};
    // What FFmpeg picks from a source on its own: a stream of each kind the format has a
    // codec for. With none of them the transcoder would start, write nothing and fail in
    // its own words.
    const bool pictures = stillImage || CarriesVideo(muxer);
    const bool sound = !stillImage && muxer->audio_codec != AV_CODEC_ID_NONE;
    if ((pictures && source.hasVideo) || (sound && source.hasAudio))
        return {};
    if (sound && !pictures)
        return QStringLiteral("the source has no sound, and the format chosen holds sound only");
    if (pictures && !sound)
        return QStringLiteral(
            "the source has no moving pictures, and the format chosen holds pictures only");
    return QStringLiteral("the source holds neither pictures nor sound");
}

} // namespace clipvane
