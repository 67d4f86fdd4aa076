// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace clipvane {

struct MediaFacts;

// What the header of a media file tells: read with FFmpeg's own library, not from the
// transcoder's text report (which prints file names unescaped, so a name could forge
// it), and without decoding, so that checking a result costs little next to making it.
struct MediaHeader {
    bool readable = false;
    qint64 durationUs = -1; // -1: not known
    // The length was guessed (see MediaFacts::durationGuessed): no measure to hold a
    // result to.
    bool durationGuessed = false;
    bool hasVideo = false; // moving pictures (a cover picture does not count)
    bool hasAudio = false;
    // How long the pictures and the sound last on their own; -1: not known.
    qint64 videoDurationUs = -1;
    qint64 audioDurationUs = -1;

    // What people keep their files for beside the pictures and sound.
    int chapters = 0;
    int textSubtitles = 0;
    int pictureSubtitles = 0;
    bool creationTime = false; // when it was taken
    bool location = false;     // where it was taken
    bool title = false;

    // How long the pictures and the sound it has last, the longer of the two; -1 when
    // the length of one of them is not known.
    qint64 picturesAndSoundUs() const;

    static MediaHeader read(const QString& path);
    // The same, from what was read of a source before its conversion: a source is
    // read once.
    static MediaHeader of(const MediaFacts& facts);
};

// Why a result the transcoder finished is not the conversion of its source; empty when
// it is. The result must be readable, hold the kinds of stream the profile asked for
// that the source has, and not be shorter than the source's pictures and sound by more
// than a second or 2 %, whichever is larger. A result that carries only the pictures or
// only the sound of a source with both is held to the length of that stream (not checked
// when the source does not tell it). `format` is the muxer that wrote it (its short
// name); a still picture is checked for readability only.
QString CheckResult(const MediaHeader& source, const MediaHeader& result, const QString& format,
                    bool stillImage);

// What the source holds beside its pictures and sound that the result does not (its
// format has no place for it), in words for the user: "chapters", "subtitles", "picture
// subtitles", "the time it was taken", "the place it was taken", "the title". Empty when
// the result kept everything.
QStringList NotKept(const MediaHeader& source, const MediaHeader& result);

// Why a source cannot be converted to `format` at all, told before anything is written:
// it has none of the kinds of stream the format holds (sound for a format of sound only,
// moving pictures for an animated picture or a still). Empty when it has some of them, or
// when the format is not known here. A cover picture is no moving picture.
QString NothingToConvert(const MediaHeader& source, const QString& format, bool stillImage);

} // namespace clipvane
