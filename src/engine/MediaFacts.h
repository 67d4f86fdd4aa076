// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace clipvane {

// What one source file holds, as far as the conversion needs to know it.
struct MediaFacts {
    enum class StreamKind { Video, Audio, Subtitle, Data, Attachment, Other };
    enum class Transfer { Sdr, Hlg, Pq };
    // How the pictures were taken: whole frames, two fields a frame apart in time, or a
    // film of 24 pictures a second spread over 30 interlaced frames (3:2 pulldown).
    enum class Scan { Progressive, Interlaced, Telecined };
    // What the file says of its fields; many files say nothing, or the wrong thing.
    enum class FieldOrder { Unknown, Progressive, TopFirst, BottomFirst };

    struct Stream {
        int index = 0; // the stream's number in the file (what "-map 0:N" names)
        StreamKind kind = StreamKind::Other;
        QString codec;
        bool isDefault = false;       // the file marks it as the one to play
        bool attachedPicture = false; // cover art: a picture, not the film
        // Audio
        int channels = 0;
        int sampleRate = 0;    // samples a second, 0 when the file does not say
        QString channelLayout; // FFmpeg's name for it, e.g. "stereo", "5.1(side)"
        // Subtitle: text (can become another text format) or pictures (cannot)
        bool textSubtitle = false;
        QString language; // ISO 639-2 as the file tags it ("eng"), empty when untagged
    };

    QList<Stream> streams;
    QString container;          // the demuxer's short name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    double durationSeconds = 0; // 0 when the file does not say
    // The length was not read from the file but guessed: from the bit rate and the
    // file's size (a sound file with a varying rate and no index), or from the first and
    // the last time stamp of an MPEG program or transport stream, whose stamps can jump
    // anywhere between (a broadcast recording, clips joined end to end).
    bool durationGuessed = false;
    // How long the main picture and the default audio track last on their own, 0 when
    // the file does not say. They can differ from the file's length and from each other
    // (sound that runs on after the last picture).
    double videoDurationSeconds = 0;
    double audioDurationSeconds = 0;

    // The main picture (the first video stream that is not cover art), when there is one.
    bool hasVideo = false;
    int videoStream = -1; // its index
    int width = 0;
    int height = 0;
    int sarNum = 1; // shape of one stored pixel; 1:1 when the file does not say
    int sarDen = 1;
    int rotation =
        0; // degrees the picture must be turned clockwise to stand upright: 0, 90, 180, 270
    QString pixelFormat; // e.g. "yuv420p10le"
    int bitDepth = 8;
    int chromaShiftW = 1;   // log2 of the horizontal chroma subsampling (1 for 4:2:0 and 4:2:2)
    int chromaShiftH = 1;   // log2 of the vertical one (1 for 4:2:0, 0 for 4:2:2 and 4:4:4)
    QString colorPrimaries; // FFmpeg's names: "bt2020", "bt709", ... empty when unknown
    QString colorTransfer;  // "arib-std-b67" (HLG), "smpte2084" (PQ), ... empty when unknown
    QString colorSpace;     // matrix coefficients: "bt2020nc", "bt709", ...
    QString colorRange;     // "tv" or "pc", empty when unknown
    Transfer transfer = Transfer::Sdr;
    double frameRate = 0;        // the stream's base rate (r_frame_rate)
    double averageFrameRate = 0; // frames over duration (avg_frame_rate)
    bool variableFrameRate = false;
    FieldOrder fieldOrder = FieldOrder::Unknown;
    // What the pictures are: from the file's own flag, or from a look at the pictures
    // (LookAtPictures) where the flag cannot be trusted. topFieldFirst: the field order
    // of interlaced or telecined pictures.
    Scan scan = Scan::Progressive;
    bool topFieldFirst = true;
    bool scanLooked = false; // the pictures were looked at

    // The audio track a player would play: the one marked default, else the first.
    int defaultAudioStream = -1;

    // What people keep their videos for, beside the pictures and sound.
    int chapters = 0;
    // When it was taken, as ISO 8601 in UTC ("2024-07-01T10:20:30.000000Z"); empty when
    // the file does not say, or says it in a form that is not a time.
    QString creationTime;
    // Where it was taken, as ISO 6709 ("+48.8577+002.2950+035.000/"); empty when the file
    // does not say. locationIsOwnKey: the file holds it under the plain "location" key,
    // which every format's writer copies on its own (a phone that records the place
    // under its maker's key only needs it copied by name).
    QString location;
    bool locationIsOwnKey = false;
    QString title;

    // The picture as it is shown: stored size times the pixel shape, turned upright.
    double displayAspect() const;
    bool isPlainVideo() const; // 8-bit 4:2:0, square pixels, upright, SDR, constant rate
    bool hasAudio() const { return defaultAudioStream >= 0; }
    const Stream* stream(int index) const;
    QList<Stream> streamsOf(StreamKind kind) const;
};

// How reading a source ended: the facts, or why the file cannot be converted, in words
// a person understands.
struct MediaRead {
    std::optional<MediaFacts> facts;
    QString reason;
};

// Reads the streams and their properties with FFmpeg's own demuxing library (libavformat),
// the same code the transcoder will read the file with. The library gives structured
// values; the transcoder's text report would have to be parsed, a file name or a tag
// written into the file could forge lines in it, and it would cost a process start per
// file. Only the header and the first packets needed to know the streams are read.
MediaRead ReadMediaFacts(const QString& path);

// The same from bytes in memory (what the fuzz target feeds).
MediaRead ReadMediaFactsFromBytes(const QByteArray& bytes);

} // namespace clipvane
