// What the component costs on top of the transcoder itself: 20 one-second clips are each
// converted through ConvertMedia and by starting the same ffmpeg argument vector directly,
// alternating which goes first, and the ratio of the total times is printed.
#include "engine/Avc.h"
#include "engine/TranscoderFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace clipvane;

namespace {

constexpr int kClips = 20;

class NullSink : public ProgressTextSink {
public:
    void setProgressText(const QString&) override {}
};

// The settings of the "AVI (MPEG4-DivX-Compatible)" profile.
ConverterSettings AviSettings(const QString& source, const QString& dest) {
    ConverterSettings s;
    s.SourceFile = source;
    s.DestFile = dest;
    s.VideoSize = QStringLiteral("320x240");
    s.VideoFrameRate = QStringLiteral("29.97");
    s.VideoBitrate = QStringLiteral("360");
    s.VideoCodec = QStringLiteral("mpeg4");
    s.AudioChannels = QStringLiteral("2");
    s.AudioBitrate = QStringLiteral("48");
    s.AudioSamples = QStringLiteral("22050");
    s.SameQuality = true;
    s.DeInterlace = true;
    return s;
}

void Fill(Avc& avc, const ConverterSettings& s) {
    avc.SourceFile(s.SourceFile);
    avc.DestFile(s.DestFile);
    avc.VideoSize(s.VideoSize);
    avc.VideoFrameRate(s.VideoFrameRate);
    avc.VideoBitrate(s.VideoBitrate);
    avc.VideoCodec(s.VideoCodec);
    avc.AudioChannels(s.AudioChannels);
    avc.AudioBitrate(s.AudioBitrate);
    avc.AudioSamples(s.AudioSamples);
    avc.SameQuality(s.SameQuality);
    avc.DeInterlace(s.DeInterlace);
}

bool MakeClip(const QString& path, int index) {
    QProcess make;
    make.start(QStringLiteral(CLIPVANE_FFMPEG),
               {"-nostdin",
                "-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                QStringLiteral("testsrc=size=640x480:rate=30:duration=1"),
                "-f",
                "lavfi",
                "-i",
                QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=1").arg(220 + index),
                "-ac",
                "2",
                "-c:v",
                "mpeg4",
                "-q:v",
                "3",
                "-c:a",
                "pcm_s16le",
                path});
    return make.waitForFinished(-1) && make.exitStatus() == QProcess::NormalExit &&
           make.exitCode() == 0;
}

qint64 ThroughComponent(Avc& avc, const ConverterSettings& s) {
    QElapsedTimer clock;
    clock.start();
    Fill(avc, s);
    avc.ConvertMedia(true);
    const qint64 elapsed = clock.nsecsElapsed();
    return avc.lastOutcome().kind == ConversionOutcome::Kind::Finished ? elapsed : -1;
}

qint64 Direct(const QString& program, const ConverterSettings& s) {
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, BuildTranscoderArguments(s, true));
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    const qint64 elapsed = clock.nsecsElapsed();
    return ok ? elapsed : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("TEMP", QFile::encodeName(dir.path()));
    PlaceTranscoder();
    const QString program = TranscoderPath();

    QStringList clips;
    for (int i = 0; i < kClips; ++i) {
        clips << dir.filePath(QStringLiteral("clip%1.mkv").arg(i));
        if (!MakeClip(clips.last(), i)) {
            std::fprintf(stderr, "could not make clip %d\n", i);
            return 1;
        }
    }

    QTimer timer;
    NullSink sink;
    Avc avc(&timer, &sink);

    // One untimed pair first, so neither side pays for a cold cache.
    ThroughComponent(avc, AviSettings(clips.first(), dir.filePath("warm_a.avi")));
    Direct(program, AviSettings(clips.first(), dir.filePath("warm_b.avi")));

    qint64 component = 0;
    qint64 direct = 0;
    for (int i = 0; i < kClips; ++i) {
        const ConverterSettings viaAvc = AviSettings(clips[i], dir.filePath("a%1.avi").arg(i));
        const ConverterSettings viaProcess = AviSettings(clips[i], dir.filePath("d%1.avi").arg(i));
        qint64 a = 0;
        qint64 d = 0;
        if (i % 2 == 0) {
            a = ThroughComponent(avc, viaAvc);
            d = Direct(program, viaProcess);
        } else {
            d = Direct(program, viaProcess);
            a = ThroughComponent(avc, viaAvc);
        }
        if (a < 0 || d < 0) {
            std::fprintf(stderr, "conversion of clip %d failed\n", i);
            return 1;
        }
        component += a;
        direct += d;
    }

    QTextStream out(stdout);
    out << "convert-overhead-ratio: "
        << QString::number(static_cast<double>(component) / static_cast<double>(direct), 'f', 3)
        << Qt::endl;
    return 0;
}
