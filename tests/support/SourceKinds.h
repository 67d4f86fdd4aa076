// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/RunToEnd.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace clipvane::test {

// The kinds of source people convert today, each made small and short with the carried
// FFmpeg's own generators and encoders.
enum class SourceKind {
    Plain,         // 8-bit 4:2:0, square pixels, landscape, SDR, stereo: today's test clip
    Hlg10,         // x265 10-bit, BT.2020 with the HLG transfer
    Pq10,          // x265 10-bit, BT.2020 with the PQ transfer, made from SdrOfPq
    SdrOfPq,       // the SDR clip the PQ one is made from
    H264422,       // x264 10-bit 4:2:2
    Anamorphic,    // MPEG-2 360x240 with 32:27 pixels (shown 16:9)
    Vfr,           // variable frame rate: 30 fps, then 7.5, then 30 again
    Portrait,      // stored 240x320
    Rotated,       // stored 320x240, display matrix turns it a quarter clockwise
    Surround,      // 5.1 sound with the tone in the centre channel only
    TwoAudio,      // a silent 5.1 track, then the default stereo track with the tone
    Subtitled,     // a text subtitle track beside picture and sound (Matroska)
    Attached,      // the same with a font attached, as subtitled films often carry (Matroska)
    Extras,        // a data (time code) stream beside picture and sound (MOV)
    CoverArt,      // sound only, with a cover picture, as songs carry (MP3)
    Silent,        // pictures only, no sound track at all
    LateSubtitle,  // a subtitle line long after the pictures and sound end (Matroska)
    JoinedStreams, // two transport streams joined end to end: the time stamps jump
    LateStart,     // the pictures begin a second after the sound (Matroska)
    SoundGap,      // four seconds whose sound is missing from the first to the third (Matroska)
    LateSound,     // the sound begins a second after the pictures (Matroska)
    HighRate,      // sound recorded at 96 kHz
    Brief,         // a fifth of a second of picture and sound
    Still,         // a single picture (PNG)
    Huge,          // 3840x2160 (4K UHD)
    Fast,          // 60 pictures a second, as phones film
    PqTracks,      // PQ 10-bit with a silent 5.1 track, the default stereo one and a subtitle
    Tagged,        // a phone's clip: when and where it was taken, a title, two chapters and
                   // a text subtitle (MOV)
    // Television's and discs' pictures, each with a white bar that moves 24 pixels a
    // field across a black band in the lowest quarter (see BarShownTwice), above it
    // moving detail for the interlace detector.
    Tff576,        // 576i H.264 in MPEG-TS, top field first, 25 frames a second
    Bff480,        // 480i MPEG-2, bottom field first, 29.97 frames a second, shown 16:9
    Telecined,     // a 23.976 film carried as 29.97 interlaced MPEG-2 (3:2 pulldown)
    Progressive25, // 576p MPEG-2 at 25 pictures a second
    Progressive24, // 480p MPEG-2 at 23.976 pictures a second
    SaturatedHlg,  // HLG whose colours fill BT.2020, far outside what BT.709 shows
};

// When the Tagged clip was taken, and where (ISO 6709, as phones write it).
inline const char* const kTaggedTime = "2024-07-01T10:20:30.000000Z";
inline const char* const kTaggedPlace = "+48.8577+002.2950+035.000/";

constexpr int kSourceSeconds = 2;

// What each kind shows: its display aspect after pixel shape and rotation.
inline double DisplayAspectOf(SourceKind kind) {
    switch (kind) {
    case SourceKind::Anamorphic:
    case SourceKind::Huge:
        return 16.0 / 9.0;
    case SourceKind::Portrait:
    case SourceKind::Rotated:
        return 240.0 / 320.0;
    default:
        return 320.0 / 240.0;
    }
}

namespace detail {

// Turns the first track of an MP4 a quarter clockwise by writing its track header's
// display matrix (the carried FFmpeg has no switch for it).
inline bool WriteQuarterTurn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype tkhd = bytes.indexOf("tkhd");
    if (tkhd < 4)
        return false;
    const int version = static_cast<unsigned char>(bytes[tkhd + 4]);
    // type, version+flags, times, track id, reserved, duration, reserved, layer, group,
    // volume, reserved: then the nine 32-bit matrix values.
    const qsizetype matrix =
        tkhd + 4 + 4 + (version == 1 ? 8 + 8 + 4 + 4 + 8 : 4 + 4 + 4 + 4 + 4) + 8 + 2 + 2 + 2 + 2;
    const qint32 values[9] = {0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000};
    if (matrix + 36 > bytes.size())
        return false;
    for (int i = 0; i < 9; ++i) {
        const quint32 v = static_cast<quint32>(values[i]);
        for (int b = 0; b < 4; ++b)
            bytes[matrix + i * 4 + b] = static_cast<char>((v >> (24 - 8 * b)) & 0xff);
    }
    return file.seek(0) && file.write(bytes) == bytes.size();
}

inline QString Lavfi(const QString& graph) {
    return graph + QStringLiteral(":duration=%1").arg(kSourceSeconds);
}

} // namespace detail

// Writes a clip of the kind at path (its extension is chosen by the caller through
// SourceFileName) and tells whether it worked.
inline bool MakeSource(SourceKind kind, const QString& path) {
    const QString ffmpeg = QStringLiteral(CLIPVANE_FFMPEG);
    const QString seconds = QString::number(kSourceSeconds);
    QStringList head{"-nostdin", "-hide_banner", "-v", "error", "-y"};
    // The test picture at a size and rate of its own.
    const auto testPicture = [](const char* sizeAndRate) {
        return QStringList{"-f", "lavfi", "-i",
                           detail::Lavfi(QStringLiteral("testsrc2=") + QLatin1String(sizeAndRate))};
    };
    const QStringList picture = testPicture("size=320x240:rate=30");
    const QStringList tone{"-f", "lavfi", "-i",
                           detail::Lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000"))};
    const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast"};
    const QStringList aac{"-c:a", "aac", "-b:a", "96k", "-ac", "2"};
    // A picture with saturated colours and a bright area, for the colour checks.
    const QString bars = detail::Lavfi(QStringLiteral("smptehdbars=size=320x240:rate=30"));
    const QStringList x265{"-c:v",         "libx265",         "-preset", "ultrafast",
                           "-x265-params", "log-level=error", "-tag:v",  "hvc1"};

    // Picture and sound with a text subtitle track of the lines given (SubRip).
    const auto subtitled = [&](const QByteArray& lines) {
        const QString srt = path + QStringLiteral(".srt");
        QFile text(srt);
        if (!text.open(QIODevice::WriteOnly) || text.write(lines) != lines.size())
            return false;
        text.close();
        const bool made = RunToEnd(ffmpeg, head + picture + tone + QStringList{"-i", srt} + x264 +
                                               aac + QStringList{"-c:s", "srt", path});
        QFile::remove(srt);
        return made;
    };

    switch (kind) {
    case SourceKind::Plain:
        return RunToEnd(ffmpeg, head + picture + tone + x264 + QStringList{"-pix_fmt", "yuv420p"} +
                                    aac + QStringList{path});
    case SourceKind::SdrOfPq:
        return RunToEnd(ffmpeg, head + QStringList{"-f", "lavfi", "-i", bars} + x264 +
                                    QStringList{"-pix_fmt", "yuv420p", "-qp", "0",
                                                "-color_primaries", "bt709", "-color_trc", "bt709",
                                                "-colorspace", "bt709", path});
    case SourceKind::Hlg10:
    case SourceKind::Pq10: {
        const bool pq = kind == SourceKind::Pq10;
        // SDR white goes to 100 cd/m2, where a PQ master puts diffuse white of SDR content.
        const QString toHdr =
            QStringLiteral("zscale=tin=709:min=709:pin=709:rin=tv:t=%1:m=2020_ncl:p=2020:"
                           "r=tv:npl=100,format=yuv420p10le")
                .arg(pq ? QStringLiteral("smpte2084") : QStringLiteral("arib-std-b67"));
        return RunToEnd(ffmpeg, head + QStringList{"-f", "lavfi", "-i", bars} + tone +
                                    QStringList{"-vf", toHdr} + x265 +
                                    QStringList{"-color_primaries", "bt2020", "-color_trc",
                                                pq ? "smpte2084" : "arib-std-b67", "-colorspace",
                                                "bt2020nc"} +
                                    aac + QStringList{path});
    }
    case SourceKind::H264422:
        return RunToEnd(ffmpeg, head + picture + tone + x264 +
                                    QStringList{"-pix_fmt", "yuv422p10le"} + aac +
                                    QStringList{path});
    case SourceKind::Anamorphic:
        return RunToEnd(ffmpeg, head + testPicture("size=360x240:rate=30000/1001") + tone +
                                    QStringList{"-vf", "setsar=32/27", "-c:v", "mpeg2video", "-b:v",
                                                "1M", "-c:a", "mp2", "-ac", "2", path});
    case SourceKind::Vfr:
        return RunToEnd(ffmpeg,
                        head + picture + tone +
                            QStringList{"-vf", "select='lt(t,0.6)+gte(t,1.4)+not(mod(n,4))'",
                                        "-fps_mode", "vfr"} +
                            x264 + aac + QStringList{path});
    case SourceKind::Portrait:
        return RunToEnd(ffmpeg, head + testPicture("size=240x320:rate=30") + tone + x264 + aac +
                                    QStringList{path});
    case SourceKind::Rotated:
        return RunToEnd(ffmpeg, head + picture + tone + x264 + aac + QStringList{path}) &&
               detail::WriteQuarterTurn(path);
    case SourceKind::Surround:
        return RunToEnd(
            ffmpeg, head + picture +
                        QStringList{"-f", "lavfi", "-i",
                                    detail::Lavfi(QStringLiteral(
                                        "aevalsrc=0|0|0.5*sin(2*PI*440*t)|0|0|0:c=5.1:s=48000"))} +
                        x264 + QStringList{"-c:a", "aac", "-b:a", "192k", path});
    case SourceKind::TwoAudio:
        return RunToEnd(
            ffmpeg,
            head + picture +
                QStringList{"-f", "lavfi", "-i",
                            detail::Lavfi(
                                QStringLiteral("anullsrc=channel_layout=5.1:sample_rate=48000"))} +
                tone + x264 +
                QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:a", "aac", "-ac:a:1",
                            "2", "-disposition:a:0", "0", "-disposition:a:1", "default", path});
    case SourceKind::Subtitled:
        return subtitled("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n");
    case SourceKind::Attached: {
        // Matroska keeps any file as an attachment; its type is what the mimetype says.
        const QString subtitled = path + QStringLiteral(".subtitled.mkv");
        const QString font = path + QStringLiteral(".ttf");
        QFile file(font);
        if (!MakeSource(SourceKind::Subtitled, subtitled) || !file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(4096, '\1'));
        file.close();
        const bool made =
            RunToEnd(ffmpeg, head + QStringList{"-i", subtitled, "-map", "0", "-c", "copy",
                                                "-attach", font, "-metadata:s:t",
                                                "mimetype=application/x-truetype-font", path});
        QFile::remove(subtitled);
        QFile::remove(font);
        return made;
    }
    case SourceKind::Extras:
        return RunToEnd(ffmpeg, head + picture + tone + x264 + aac +
                                    QStringList{"-timecode", "00:00:00:00", path});
    case SourceKind::CoverArt:
        return RunToEnd(
            ffmpeg, head + tone +
                        QStringList{"-f", "lavfi", "-i",
                                    detail::Lavfi(QStringLiteral("color=red:size=64x64")), "-map",
                                    "0:a", "-map", "1:v", "-frames:v", "1", "-c:v", "png",
                                    "-disposition:v", "attached_pic", "-c:a", "libmp3lame", path});
    case SourceKind::LateSubtitle:
        return subtitled("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n"
                         "2\n00:00:50,000 --> 00:00:52,000\nLong after\n\n");
    case SourceKind::JoinedStreams: {
        // The second part's stamps start long before the first part's: as a recorder
        // that restarts its clock leaves them.
        QByteArray joined;
        for (const char* offset : {"5000", "100"}) {
            const QString part = path + QStringLiteral(".part.ts");
            QFile file(part);
            if (!RunToEnd(ffmpeg, head + picture + tone +
                                      QStringList{"-c:v", "mpeg2video", "-c:a", "mp2",
                                                  "-output_ts_offset", offset, part}) ||
                !file.open(QIODevice::ReadOnly))
                return false;
            joined += file.readAll();
            file.close();
            file.remove();
        }
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(joined) == joined.size();
    }
    case SourceKind::LateStart:
        return RunToEnd(
            ffmpeg,
            head + QStringList{"-itsoffset", "1"} + picture +
                QStringList{
                    "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=440:duration=%1").arg(kSourceSeconds + 1)} +
                x264 + aac + QStringList{path});
    case SourceKind::SoundGap:
        return RunToEnd(ffmpeg,
                        head +
                            QStringList{"-f", "lavfi", "-i",
                                        "testsrc2=size=320x240:rate=30:duration=4", "-f", "lavfi",
                                        "-i", "sine=frequency=440:sample_rate=48000:duration=4",
                                        "-af", "aselect='not(between(t,1,3))'"} +
                            x264 + aac + QStringList{path});
    case SourceKind::LateSound:
        return RunToEnd(ffmpeg, head + picture + QStringList{"-itsoffset", "1"} + tone + x264 +
                                    aac + QStringList{path});
    case SourceKind::Silent:
        return RunToEnd(ffmpeg, head + picture + x264 + QStringList{"-pix_fmt", "yuv420p", path});
    case SourceKind::HighRate:
        return RunToEnd(
            ffmpeg,
            head + picture +
                QStringList{"-f", "lavfi", "-i",
                            detail::Lavfi(QStringLiteral("sine=frequency=440:sample_rate=96000"))} +
                x264 + aac + QStringList{path});
    case SourceKind::Brief:
        return RunToEnd(ffmpeg, head +
                                    QStringList{"-f", "lavfi", "-i",
                                                "testsrc2=size=320x240:rate=30:duration=0.2", "-f",
                                                "lavfi", "-i", "sine=frequency=440:duration=0.2"} +
                                    x264 + aac + QStringList{path});
    case SourceKind::Still:
        return RunToEnd(ffmpeg, head + picture + QStringList{"-frames:v", "1", path});
    case SourceKind::Fast:
        return RunToEnd(ffmpeg, head + testPicture("size=320x240:rate=60") + tone + x264 + aac +
                                    QStringList{path});
    case SourceKind::PqTracks: {
        const QString pq = path + QStringLiteral(".pq.mp4");
        const QString srt = path + QStringLiteral(".srt");
        QFile text(srt);
        const QByteArray line("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n");
        if (!MakeSource(SourceKind::Pq10, pq) || !text.open(QIODevice::WriteOnly) ||
            text.write(line) != line.size())
            return false;
        text.close();
        const bool made = RunToEnd(
            ffmpeg, head + QStringList{"-i",
                                       pq,
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       detail::Lavfi(QStringLiteral(
                                           "anullsrc=channel_layout=5.1:sample_rate=48000")),
                                       "-i",
                                       srt,
                                       "-map",
                                       "0:v",
                                       "-map",
                                       "1:a",
                                       "-map",
                                       "0:a",
                                       "-map",
                                       "2:s",
                                       "-c:v",
                                       "copy",
                                       "-c:a",
                                       "aac",
                                       "-c:s",
                                       "srt",
                                       "-disposition:a:0",
                                       "0",
                                       "-disposition:a:1",
                                       "default",
                                       path});
        QFile::remove(pq);
        QFile::remove(srt);
        return made;
    }
    case SourceKind::Tagged: {
        const QString meta = path + QStringLiteral(".txt");
        const QString srt = path + QStringLiteral(".srt");
        QFile chapters(meta);
        QFile text(srt);
        const QByteArray info = QByteArrayLiteral(";FFMETADATA1\ntitle=Our holiday\n"
                                                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\n"
                                                  "END=1000\ntitle=Arrival\n[CHAPTER]\n"
                                                  "TIMEBASE=1/1000\nSTART=1000\nEND=2000\n"
                                                  "title=Beach\n");
        const QByteArray line("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n");
        if (!chapters.open(QIODevice::WriteOnly) || chapters.write(info) != info.size() ||
            !text.open(QIODevice::WriteOnly) || text.write(line) != line.size())
            return false;
        chapters.close();
        text.close();
        const bool made = RunToEnd(
            ffmpeg, head + picture + tone +
                        QStringList{"-i", meta, "-i", srt, "-map", "0:v", "-map", "1:a", "-map",
                                    "3:s", "-map_metadata", "2", "-map_chapters", "2"} +
                        x264 + aac +
                        QStringList{"-c:s", "mov_text", "-metadata",
                                    QStringLiteral("creation_time=") + QLatin1String(kTaggedTime),
                                    "-metadata",
                                    QStringLiteral("com.apple.quicktime.location.ISO6709=") +
                                        QLatin1String(kTaggedPlace),
                                    "-movflags", "use_metadata_tags", path});
        QFile::remove(meta);
        QFile::remove(srt);
        return made;
    }
    case SourceKind::Tff576:
    case SourceKind::Bff480:
    case SourceKind::Telecined:
    case SourceKind::Progressive25:
    case SourceKind::Progressive24: {
        const bool pal = kind == SourceKind::Tff576 || kind == SourceKind::Progressive25;
        const int width = 720;
        const int height = pal ? 576 : 480;
        // The pictures are made at the field rate (or the film's), then woven.
        const QString rate = kind == SourceKind::Tff576          ? QStringLiteral("50")
                             : kind == SourceKind::Bff480        ? QStringLiteral("60000/1001")
                             : kind == SourceKind::Progressive25 ? QStringLiteral("25")
                                                                 : QStringLiteral("24000/1001");
        const double perSecond = kind == SourceKind::Tff576          ? 50.0
                                 : kind == SourceKind::Bff480        ? 60000.0 / 1001
                                 : kind == SourceKind::Progressive25 ? 25.0
                                                                     : 24000.0 / 1001;
        const QString weave =
            kind == SourceKind::Tff576
                ? QStringLiteral(",tinterlace=mode=interleave_top,setfield=tff")
            : kind == SourceKind::Bff480    ? QStringLiteral(",tinterlace=mode=interleave_bottom,"
                                                                "setfield=bff,setsar=32/27")
            : kind == SourceKind::Telecined ? QStringLiteral(",telecine=first_field=top:pattern=23")
                                            : QString();
        const QString graph =
            QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4,crop=%5:%2:x='mod(t*300,%5)':"
                           "y=0,drawbox=x=0:y=ih*3/4:w=iw:h=ih/4:color=black:t=fill[back];"
                           "color=white:size=8x%6:rate=%3[bar];[back][bar]overlay=x='mod(t*%7,W-"
                           "40)':y=H*3/4:shortest=1,format=yuv420p%8")
                .arg(width * 2)
                .arg(height)
                .arg(rate)
                .arg(kSourceSeconds)
                .arg(width)
                .arg(height / 4)
                .arg(24 * perSecond, 0, 'f', 3)
                .arg(weave);
        QStringList codec{"-c:v", "mpeg2video", "-b:v", "8M", "-c:a", "mp2", "-ac", "2"};
        if (kind == SourceKind::Tff576)
            codec = x264 + QStringList{"-x264opts", "tff=1"} + aac + QStringList{"-f", "mpegts"};
        if (!weave.isEmpty())
            codec << "-flags"
                  << "+ildct+ilme";
        if (kind == SourceKind::Bff480)
            codec << "-top"
                  << "0";
        return RunToEnd(ffmpeg, head + QStringList{"-f", "lavfi", "-i", graph} + tone + codec +
                                    QStringList{path});
    }
    case SourceKind::SaturatedHlg:
        // The test card's colours taken as BT.2020 ones: its full red is BT.2020's red.
        return RunToEnd(ffmpeg,
                        head + QStringList{"-f", "lavfi", "-i", bars} + tone +
                            QStringList{"-vf", "format=gbrp,zscale=min=gbr:m=2020_ncl:r=tv:"
                                               "pin=2020:p=2020:tin=arib-std-b67:t=arib-std-b67,"
                                               "format=yuv420p10le"} +
                            x265 +
                            QStringList{"-color_primaries", "bt2020", "-color_trc", "arib-std-b67",
                                        "-colorspace", "bt2020nc"} +
                            aac + QStringList{path});
    case SourceKind::Huge:
        return RunToEnd(ffmpeg, head + testPicture("size=3840x2160:rate=30") + tone + x264 + aac +
                                    QStringList{path});
    }
    return false;
}

// How many of a file's pictures show the moving bar of the television kinds twice (two
// fields' moments woven or blended into one picture), and how many pictures it has:
// the lowest fifth of each picture is averaged into one row, where the bar is a bright
// run, or two runs for a doubled one.
struct BarCount {
    int pictures = 0;
    int twice = 0;
};

inline BarCount BarShownTwice(const QString& file) {
    QProcess decode;
    decode.setStandardInputFile(QProcess::nullDevice());
    decode.start(QStringLiteral(CLIPVANE_FFMPEG),
                 {"-v", "error", "-nostdin", "-i", file, "-map", "0:v:0", "-vf",
                  "crop=iw:ih/5:0:ih*4/5,scale=320:1:flags=area,format=gray", "-f", "rawvideo",
                  "-"});
    BarCount count;
    if (!decode.waitForFinished(120000))
        return count;
    const QByteArray rows = decode.readAllStandardOutput();
    for (qsizetype at = 0; at + 320 <= rows.size(); at += 320) {
        int runs = 0;
        bool inRun = false;
        for (qsizetype x = at; x < at + 320; ++x) {
            const bool bright = static_cast<unsigned char>(rows[x]) > 60;
            runs += bright && !inRun;
            inRun = bright;
        }
        ++count.pictures;
        count.twice += runs >= 2;
    }
    return count;
}

// A file name with the container each kind comes in.
inline QString SourceFileName(SourceKind kind, const QString& stem) {
    switch (kind) {
    case SourceKind::Anamorphic:
        return stem + QStringLiteral(".mpg");
    case SourceKind::Subtitled:
    case SourceKind::Attached:
    case SourceKind::LateSubtitle:
    case SourceKind::LateStart:
    case SourceKind::SoundGap:
    case SourceKind::LateSound:
        return stem + QStringLiteral(".mkv");
    case SourceKind::JoinedStreams:
        return stem + QStringLiteral(".ts");
    case SourceKind::PqTracks:
        return stem + QStringLiteral(".mkv");
    case SourceKind::Tff576:
        return stem + QStringLiteral(".ts");
    case SourceKind::Bff480:
    case SourceKind::Telecined:
    case SourceKind::Progressive25:
    case SourceKind::Progressive24:
        return stem + QStringLiteral(".mpg");
    case SourceKind::Extras:
    case SourceKind::Tagged:
        return stem + QStringLiteral(".mov");
    case SourceKind::CoverArt:
        return stem + QStringLiteral(".mp3");
    case SourceKind::Still:
        return stem + QStringLiteral(".png");
    default:
        return stem + QStringLiteral(".mp4");
    }
}

} // namespace clipvane::test
