// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MediaFacts.h"

#include "core/LocalName.h"
#include "engine/LibAv.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane {

namespace {

// A file that opens but holds no stream at all is damaged; one that the demuxers do not
// recognise is no media file.
const char* const kNotMedia = "not a video or sound file";
const char* const kNoStreams = "damaged: no streams found";

struct FormatCloser {
    void operator()(AVFormatContext* context) const { Av().avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;

QString ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

QString NameOrEmpty(const char* name) {
    return name ? QString::fromLatin1(name) : QString();
}

double RateOf(AVRational rate) {
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

// How long a stream lasts from its first moment to its last, in seconds; 0 when the file
// does not say. Matroska keeps no length per stream, but its writers note one in the
// stream's DURATION tag: FFmpeg notes where the stream ends, so a stream that starts late
// (pictures that begin after the sound) lasts that much less.
double StreamSeconds(const AVStream* stream) {
    if (stream->time_base.den <= 0)
        return 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (const AVDictionaryEntry* tag = Av().av_dict_get(stream->metadata, "DURATION", nullptr, 0)) {
        int64_t us = 0;
        if (Av().av_parse_time(&us, tag->value, 1) == 0 && us > 0) {
            double seconds = static_cast<double>(us) / 1e6;
            if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
                seconds -= static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
            return seconds > 0 ? seconds : 0;
        }
    }
    return 0;
}

// Degrees to turn clockwise so that the picture stands upright, from the display matrix
// (the same reading FFmpeg's own autorotation makes).
int RotationOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = Av().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    int32_t values[9];
    std::memcpy(values, matrix, sizeof values);
    const double angle = Av().av_display_rotation_get(values);
    if (std::isnan(angle))
        return 0;
    // av_display_rotation_get answers counter-clockwise; round to the nearest quarter turn.
    const long quarter = std::lround(-angle / 90.0);
    return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

MediaFacts::StreamKind KindOf(AVMediaType type) {
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return MediaFacts::StreamKind::Video;
    case AVMEDIA_TYPE_AUDIO:
        return MediaFacts::StreamKind::Audio;
    case AVMEDIA_TYPE_SUBTITLE:
        return MediaFacts::StreamKind::Subtitle;
    case AVMEDIA_TYPE_DATA:
        return MediaFacts::StreamKind::Data;
    case AVMEDIA_TYPE_ATTACHMENT:
        return MediaFacts::StreamKind::Attachment;
    default:
        return MediaFacts::StreamKind::Other;
    }
}

void TakeVideo(MediaFacts& facts, const AVFormatContext* context, AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    facts.hasVideo = true;
    facts.videoStream = stream->index;
    facts.width = par->width;
    facts.height = par->height;
    const AVRational sar =
        Av().av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(context), stream, nullptr);
    if (sar.num > 0 && sar.den > 0) {
        AVRational reduced;
        Av().av_reduce(&reduced.num, &reduced.den, sar.num, sar.den, 1 << 20);
        facts.sarNum = reduced.num;
        facts.sarDen = reduced.den;
    }
    facts.rotation = RotationOf(stream);
    const auto format = static_cast<AVPixelFormat>(par->format);
    if (const AVPixFmtDescriptor* desc = Av().av_pix_fmt_desc_get(format)) {
        facts.pixelFormat = QString::fromLatin1(desc->name);
        facts.bitDepth = desc->comp[0].depth;
        facts.chromaShiftW = desc->log2_chroma_w;
        facts.chromaShiftH = desc->log2_chroma_h;
    }
    facts.colorPrimaries = NameOrEmpty(Av().av_color_primaries_name(par->color_primaries));
    facts.colorTransfer = NameOrEmpty(Av().av_color_transfer_name(par->color_trc));
    facts.colorSpace = NameOrEmpty(Av().av_color_space_name(par->color_space));
    facts.colorRange = NameOrEmpty(Av().av_color_range_name(par->color_range));
    if (par->color_primaries == AVCOL_PRI_UNSPECIFIED)
        facts.colorPrimaries.clear();
    if (par->color_trc == AVCOL_TRC_UNSPECIFIED)
        facts.colorTransfer.clear();
    if (par->color_space == AVCOL_SPC_UNSPECIFIED)
        facts.colorSpace.clear();
    if (par->color_range == AVCOL_RANGE_UNSPECIFIED)
        facts.colorRange.clear();
    if (par->color_trc == AVCOL_TRC_ARIB_STD_B67)
        facts.transfer = MediaFacts::Transfer::Hlg;
    else if (par->color_trc == AVCOL_TRC_SMPTE2084)
        facts.transfer = MediaFacts::Transfer::Pq;
    switch (par->field_order) {
    case AV_FIELD_PROGRESSIVE:
        facts.fieldOrder = MediaFacts::FieldOrder::Progressive;
        break;
    case AV_FIELD_TT:
    case AV_FIELD_TB:
        facts.fieldOrder = MediaFacts::FieldOrder::TopFirst;
        break;
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        facts.fieldOrder = MediaFacts::FieldOrder::BottomFirst;
        break;
    default:
        facts.fieldOrder = MediaFacts::FieldOrder::Unknown;
        break;
    }
    // Until the pictures are looked at, the flag is all there is to go by.
    if (facts.fieldOrder == MediaFacts::FieldOrder::TopFirst ||
        facts.fieldOrder == MediaFacts::FieldOrder::BottomFirst) {
        facts.scan = MediaFacts::Scan::Interlaced;
        facts.topFieldFirst = facts.fieldOrder == MediaFacts::FieldOrder::TopFirst;
    }
    facts.frameRate = RateOf(stream->r_frame_rate);
    facts.averageFrameRate = RateOf(stream->avg_frame_rate);
    // The base rate is the finest step between frames; a constant-rate clip's average is
    // the same (up to rounding of its last frame), a variable one's falls well below it.
    if (facts.frameRate > 0 && facts.averageFrameRate > 0) {
        const double larger = std::max(facts.frameRate, facts.averageFrameRate);
        facts.variableFrameRate =
            std::abs(facts.frameRate - facts.averageFrameRate) / larger > 0.05;
    }
}

QString TagOf(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* tag = Av().av_dict_get(metadata, key, nullptr, 0);
    return tag ? QString::fromUtf8(tag->value) : QString();
}

// The tags that say when and where a file was taken, and its title. A file can hold any
// text under a key, so a time and a place are taken only in their standard forms: they
// are handed on to the result's writer, and nothing else may ride along with them.
void TakeTags(MediaFacts& facts, const AVFormatContext* raw) {
    static const QRegularExpression time(QStringLiteral(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,9})?Z?$"));
    static const QRegularExpression place(
        QStringLiteral("^[+-][0-9]{1,3}(\\.[0-9]+)?[+-][0-9]{1,3}(\\.[0-9]+)?"
                       "([+-][0-9]+(\\.[0-9]+)?)?(CRS[A-Za-z0-9_:]+)?/?$"));
    QString created = TagOf(raw->metadata, "creation_time");
    if (created.isEmpty() && facts.hasVideo)
        created = TagOf(raw->streams[facts.videoStream]->metadata, "creation_time");
    // Writers that know no time write the epoch's first second: no time was kept there.
    if (time.match(created).hasMatch() && !created.startsWith(QLatin1String("1970-01-01")) &&
        !created.startsWith(QLatin1String("1904-01-01")))
        facts.creationTime = created;
    const QString own = TagOf(raw->metadata, "location");
    const QString apple = TagOf(raw->metadata, "com.apple.quicktime.location.ISO6709");
    if (place.match(own).hasMatch()) {
        facts.location = own;
        facts.locationIsOwnKey = true;
    } else if (place.match(apple).hasMatch()) {
        facts.location = apple;
    }
    facts.title = TagOf(raw->metadata, "title").left(1024);
    facts.chapters = static_cast<int>(raw->nb_chapters);
}

MediaRead Examine(AVFormatContext* raw) {
    MediaRead read;
    if (Av().avformat_find_stream_info(raw, nullptr) < 0 && raw->nb_streams == 0) {
        read.reason = QString::fromLatin1(kNoStreams);
        return read;
    }
    if (raw->nb_streams == 0) {
        read.reason = QString::fromLatin1(kNoStreams);
        return read;
    }

    MediaFacts facts;
    facts.container = NameOrEmpty(raw->iformat ? raw->iformat->name : nullptr);
    if (raw->duration != AV_NOPTS_VALUE && raw->duration > 0)
        facts.durationSeconds = static_cast<double>(raw->duration) / AV_TIME_BASE;
    facts.durationGuessed = LengthIsGuessed(raw);

    int firstAudio = -1;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        AVStream* stream = raw->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        MediaFacts::Stream s;
        s.index = stream->index;
        s.kind = KindOf(par->codec_type);
        s.codec = NameOrEmpty(Av().avcodec_get_name(par->codec_id));
        s.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
        s.attachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        // A language tag is three letters (ISO 639-2), or "und" for none.
        const QString language = TagOf(stream->metadata, "language").left(8);
        if (language.size() >= 2 && language != QLatin1String("und") &&
            std::all_of(language.cbegin(), language.cend(), [](QChar c) { return c.isLetter(); }))
            s.language = language.toLower();
        if (s.kind == MediaFacts::StreamKind::Audio) {
            s.channels = par->ch_layout.nb_channels;
            s.sampleRate = std::max(0, par->sample_rate);
            char layout[128] = {};
            if (Av().av_channel_layout_describe(&par->ch_layout, layout, sizeof layout) > 0)
                s.channelLayout = QString::fromLatin1(layout);
            if (firstAudio < 0)
                firstAudio = s.index;
            if (s.isDefault && facts.defaultAudioStream < 0)
                facts.defaultAudioStream = s.index;
        } else if (s.kind == MediaFacts::StreamKind::Subtitle) {
            const AVCodecDescriptor* desc = Av().avcodec_descriptor_get(par->codec_id);
            s.textSubtitle = desc && (desc->props & AV_CODEC_PROP_TEXT_SUB) != 0;
        } else if (s.kind == MediaFacts::StreamKind::Video && !s.attachedPicture &&
                   !facts.hasVideo && par->width > 0 && par->height > 0) {
            TakeVideo(facts, raw, stream);
        }
        facts.streams.append(s);
    }
    if (facts.defaultAudioStream < 0)
        facts.defaultAudioStream = firstAudio;
    if (facts.hasVideo)
        facts.videoDurationSeconds = StreamSeconds(raw->streams[facts.videoStream]);
    if (facts.defaultAudioStream >= 0)
        facts.audioDurationSeconds = StreamSeconds(raw->streams[facts.defaultAudioStream]);
    TakeTags(facts, raw);
    if (!facts.hasVideo && !facts.hasAudio()) {
        read.reason = QString::fromLatin1(kNotMedia);
        return read;
    }
    read.facts = std::move(facts);
    return read;
}

// Whether a demuxer claims the first bytes firmly: such a file is media that cannot be
// read (an MP4 whose index was never written, a cut download), not some other file.
bool LooksLikeMedia(const QByteArray& head) {
    if (head.isEmpty())
        return false;
    QByteArray padded = head;
    padded.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = reinterpret_cast<unsigned char*>(padded.data());
    probe.buf_size = static_cast<int>(head.size());
    int score = 0;
    const AVInputFormat* format = Av().av_probe_input_format3(&probe, 1, &score);
    return format && score >= AVPROBE_SCORE_MAX / 2;
}

// The library reports on the process's error output; a file it cannot read is told to the
// user in the reason instead, so its own lines would only be noise beside the run's output.
void QuietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { Av().av_log_set_level(AV_LOG_QUIET); });
}

MediaRead OpenFailure(int error, const QByteArray& head = QByteArray()) {
    MediaRead read;
    if (error == AVERROR_INVALIDDATA)
        read.reason = QString::fromLatin1(LooksLikeMedia(head) ? kNoStreams : kNotMedia);
    else
        read.reason = QStringLiteral("cannot be read: ") + ErrorText(error);
    return read;
}

// Reading from memory for the fuzz target: a cursor over the bytes.
struct MemoryInput {
    const QByteArray* bytes = nullptr;
    qint64 position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const qint64 left = in->bytes->size() - in->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = static_cast<int>(std::min<qint64>(left, size));
    std::memcpy(buffer, in->bytes->constData() + in->position, static_cast<size_t>(n));
    in->position += n;
    return n;
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(opaque);
    if (whence == AVSEEK_SIZE)
        return in->bytes->size();
    qint64 target = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR)
        target = in->position + offset;
    else if ((whence & ~AVSEEK_FORCE) == SEEK_END)
        target = in->bytes->size() + offset;
    if (target < 0 || target > in->bytes->size())
        return AVERROR(EINVAL);
    in->position = target;
    return target;
}

} // namespace

double MediaFacts::displayAspect() const {
    if (width <= 0 || height <= 0)
        return 0;
    const double shown =
        static_cast<double>(width) * sarNum / (static_cast<double>(height) * sarDen);
    return rotation % 180 == 0 ? shown : 1.0 / shown;
}

bool MediaFacts::isPlainVideo() const {
    return pixelFormat == QLatin1String("yuv420p") && sarNum == sarDen && rotation == 0 &&
           transfer == Transfer::Sdr && !variableFrameRate;
}

const MediaFacts::Stream* MediaFacts::stream(int index) const {
    for (const Stream& s : streams)
        if (s.index == index)
            return &s;
    return nullptr;
}

QList<MediaFacts::Stream> MediaFacts::streamsOf(StreamKind kind) const {
    QList<Stream> found;
    for (const Stream& s : streams)
        if (s.kind == kind)
            found.append(s);
    return found;
}

MediaRead ReadMediaFacts(const QString& path) {
    QuietLibrary();
    // By the name's own bytes, which need not be UTF-8.
    const QByteArray local = LocalNameBytes(QFileInfo(path).absoluteFilePath());
    struct stat info;
    if (::stat(local.constData(), &info) != 0)
        return OpenFailure(AVERROR(ENOENT));
    if (S_ISDIR(info.st_mode))
        return OpenFailure(AVERROR(EISDIR));
    // A pipe or a device could keep the reader waiting for ever; no media file is one.
    if (!S_ISREG(info.st_mode))
        return OpenFailure(AVERROR_INVALIDDATA);
    // The "file:" prefix and the protocol list keep a name such as "http:..." or
    // "concat:..." a local path: the library never fetches anything or reads other files
    // because of what the name says.
    const QByteArray url = "file:" + local;
    AVDictionary* options = nullptr;
    Av().av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int opened = Av().avformat_open_input(&raw, url.constData(), nullptr, &options);
    Av().av_dict_free(&options);
    if (opened < 0) {
        QFile file;
        const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
        const bool open =
            fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (fd >= 0 && !open)
            ::close(fd);
        return OpenFailure(opened, open ? file.read(4096) : QByteArray());
    }
    const FormatContext context(raw);
    return Examine(raw);
}

MediaRead ReadMediaFactsFromBytes(const QByteArray& bytes) {
    QuietLibrary();
    constexpr int kBufferSize = 4096;
    MemoryInput input{&bytes, 0};
    auto* buffer = static_cast<unsigned char*>(Av().av_malloc(kBufferSize));
    if (!buffer)
        return OpenFailure(AVERROR(ENOMEM));
    AVIOContext* io =
        Av().avio_alloc_context(buffer, kBufferSize, 0, &input, ReadMemory, nullptr, SeekMemory);
    if (!io) {
        Av().av_free(buffer);
        return OpenFailure(AVERROR(ENOMEM));
    }
    AVFormatContext* raw = Av().avformat_alloc_context();
    MediaRead read;
    if (!raw) {
        read = OpenFailure(AVERROR(ENOMEM));
    } else {
        raw->pb = io;
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary* options = nullptr;
        // Nothing named inside the bytes (a playlist, a reference) may open another file.
        Av().av_dict_set(&options, "protocol_whitelist", "none", 0);
        const int opened = Av().avformat_open_input(&raw, nullptr, nullptr, &options);
        Av().av_dict_free(&options);
        if (opened < 0) {
            read = OpenFailure(opened, bytes.left(4096));
        } else {
            const FormatContext context(raw);
            read = Examine(raw);
        }
    }
    Av().av_freep(&io->buffer);
    Av().avio_context_free(&io);
    return read;
}

} // namespace clipvane
