// SPDX-License-Identifier: GPL-3.0-or-later
// What the built-in profiles for today's players make, next to a plain FFmpeg conversion
// of the same clip: how close the pictures stay to the source, how large the file is and
// how long the conversion takes.
//
// The clip is made here: twelve seconds of 1920x1080 at 30 pictures a second, a slow pan
// across a detailed fractal picture with a test panel moving over it and a light grain
// that changes every picture, as a camera's clip has; the sound a tone with pink noise.
// It is stored as a phone stores it: H.264 of some 20 Mb/s and AAC sound in MP4.
//
// today-baseline-ssim: the SSIM ("All") against the source of
// `ffmpeg -i clip -c:v libx264 -preset fast -crf 22 -c:a aac out.mp4`.
// today-<kind>-ssim, today-<kind>-size-ratio, today-<kind>-time-ratio: the same for the
// clip converted by `clipvane --convert --profile <name>` (the program starting, reading
// the source, the conversion and the check of its result), the whole file's size and the
// whole run's time over the baseline's, for h264 "MP4 H.264 (plays everywhere)", h265
// "MP4 H.265 (half the size)" and av1 "MKV AV1 (smallest)". The program's own part of a
// run (starting, loading FFmpeg's libraries to read the source, the check) is a fixed
// cost of about a tenth of a second, which weighs on a short clip converted on many cores
// far more than on a film: the clip is long enough that a conversion takes a few seconds
// there too.
//
// Each profile is compared on its own, in rounds of four runs (base, profile, profile,
// base, every other round the other way round), so that both sides of a comparison run
// beside each other and never beside another profile's heavier encoder; each time ratio
// is the median over its rounds.
#include "BenchClip.h"
#include "support/RunToEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

using namespace clipvane;

namespace {

constexpr int kSeconds = 12;

struct Kind {
    const char* key;
    QString profile;
    // H.264's time is held to within a tenth of the baseline's, which takes more rounds
    // on a shared machine; on two cores a round of AV1 takes some twenty seconds.
    int rounds;
};

const std::array<Kind, 3> kKinds = {{
    {"h264", QStringLiteral("MP4 H.264 (plays everywhere)"), 5},
    {"h265", QStringLiteral("MP4 H.265 (half the size)"), 3},
    {"av1", QStringLiteral("MKV AV1 (smallest)"), 3},
}};

// Writes the clip described above to path; false, with FFmpeg's reason, when it cannot.
bool MakeCameraClip(const QString& path) {
    const QString seconds = QString::number(kSeconds);
    // One picture of the fractal half as large again as the clip, held, so the crop can
    // pan across it: 90 pixels a second across and 40 down.
    const QString still =
        QStringLiteral("mandelbrot=size=2880x1620:rate=1:start_scale=0.3:end_scale=0.3:"
                       "start_x=-0.743643887037151:start_y=0.13182590420533:maxiter=2000,"
                       "trim=end_frame=1,loop=loop=-1:size=1,fps=30,trim=duration=%1")
            .arg(seconds);
    const QString graph =
        QStringLiteral("[0:v]crop=1920:1080:x='t*90':y='t*40'[pan];"
                       "[pan][1:v]overlay=x='192+t*120':y='324+sin(t)*216',noise=alls=2:allf=t,"
                       "format=yuv420p[v];"
                       "[2:a][3:a]amix=inputs=2,aformat=channel_layouts=stereo[a]");
    return test::RunToEnd(
        QStringLiteral(CLIPVANE_FFMPEG),
        {"-nostdin",
         "-hide_banner",
         "-v",
         "error",
         "-y",
         "-f",
         "lavfi",
         "-i",
         still,
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("testsrc2=size=640x360:rate=30:duration=%1").arg(seconds),
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("sine=frequency=220:sample_rate=48000:duration=%1").arg(seconds),
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("anoisesrc=color=pink:amplitude=0.1:sample_rate=48000:duration=%1")
             .arg(seconds),
         "-filter_complex",
         graph,
         "-map",
         "[v]",
         "-map",
         "[a]",
         "-c:v",
         "libx264",
         "-preset",
         "veryfast",
         "-crf",
         "14",
         "-c:a",
         "aac",
         "-b:a",
         "192k",
         path},
        -1);
}

// The baseline conversion of clip to result, in nanoseconds; -1 when it fails.
qint64 Baseline(const QString& clip, const QString& result) {
    QElapsedTimer clock;
    clock.start();
    const bool ok = test::RunToEnd(QStringLiteral(CLIPVANE_FFMPEG),
                                   {"-nostdin", "-y", "-i", clip, "-c:v", "libx264", "-preset",
                                    "fast", "-crf", "22", "-c:a", "aac", result},
                                   -1);
    const qint64 elapsed = clock.nsecsElapsed();
    return ok ? elapsed : -1;
}

// One `clipvane --convert` of clip with profile into folder, which is made for it, in
// nanoseconds; -1 unless it ends well with one result in the folder.
qint64 Product(const QString& profile, const QString& clip, const QString& folder) {
    QDir().mkpath(folder);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(CLIPVANE_PROGRAM),
                  {"--convert", "--quiet", "--profile", profile, "--output-folder", folder,
                   "--jobs", "1", clip});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "clipvane with \"%s\" failed: %s\n", qPrintable(profile),
                     process.readAllStandardError().constData());
        return -1;
    }
    const qint64 elapsed = clock.nsecsElapsed();
    if (QDir(folder).entryList(QDir::Files).size() != 1) {
        std::fprintf(stderr, "clipvane with \"%s\" left no single result in %s\n",
                     qPrintable(profile), qPrintable(folder));
        return -1;
    }
    return elapsed;
}

// The one file a product run left in folder.
QString ResultIn(const QString& folder) {
    return QDir(folder).filePath(QDir(folder).entryList(QDir::Files).value(0));
}

// The SSIM "All" of result against source. The pictures are paired by their order, each
// stamped with its number: paired by time stamps, or by stamps made from each file's
// frame rate, some meet their neighbours, as Matroska rounds stamps to milliseconds and
// MP4 does not, and the two files' rates can be read a little apart.
std::optional<double> Ssim(const QString& result, const QString& source) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(CLIPVANE_FFMPEG),
                  {"-nostdin", "-hide_banner", "-i", result, "-i", source, "-lavfi",
                   "[0:v]settb=1,setpts=N,format=yuv420p[a];"
                   "[1:v]settb=1,setpts=N,format=yuv420p[b];[a][b]ssim",
                   "-f", "null", "-"});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "the SSIM of %s could not be measured: %s\n", qPrintable(result),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    static const QRegularExpression all(QStringLiteral("SSIM .* All:([0-9.]+)"));
    const QRegularExpressionMatch match =
        all.match(QString::fromUtf8(process.readAllStandardError()));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "no SSIM for %s\n", qPrintable(result));
        return std::nullopt;
    }
    return match.captured(1).toDouble();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("TEMP", QFile::encodeName(dir.path()));
    QTextStream out(stdout);

    const QString clip = dir.filePath(QStringLiteral("camera.mp4"));
    if (!MakeCameraClip(clip)) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }

    // One untimed conversion of each side first, so neither pays for a cold cache.
    if (Baseline(clip, dir.filePath(QStringLiteral("warm.mp4"))) < 0 ||
        Product(kKinds[0].profile, clip, dir.filePath(QStringLiteral("warm"))) < 0)
        return 1;

    std::array<std::vector<bench::Round>, kKinds.size()> rounds;
    std::array<QString, kKinds.size()> results;
    QString baseResult;
    for (size_t k = 0; k < kKinds.size(); ++k) {
        const Kind& kind = kKinds[k];
        for (int round = 0; round < kind.rounds; ++round) {
            const auto folder = [&](const char* side, int pass) {
                return dir.filePath(QStringLiteral("%1-%2-%3-%4")
                                        .arg(QLatin1String(kind.key), QLatin1String(side))
                                        .arg(round)
                                        .arg(pass));
            };
            const auto base = [&](int pass) {
                QDir().mkpath(folder("base", pass));
                return Baseline(clip, folder("base", pass) + QStringLiteral("/camera.mp4"));
            };
            const auto product = [&](int pass) {
                return Product(kind.profile, clip, folder("profile", pass));
            };
            bench::Round timed;
            if (round % 2 == 0) {
                timed.base1 = base(1);
                timed.side1 = product(1);
                timed.side2 = product(2);
                timed.base2 = base(2);
            } else {
                timed.side1 = product(1);
                timed.base1 = base(1);
                timed.base2 = base(2);
                timed.side2 = product(2);
            }
            if (!timed.ok())
                return 1;
            rounds[k].push_back(timed);
            if (round == 0) {
                results[k] = ResultIn(folder("profile", 1));
                if (k == 0)
                    baseResult = folder("base", 1) + QStringLiteral("/camera.mp4");
            }
        }
    }

    const std::optional<double> baseSsim = Ssim(baseResult, clip);
    if (!baseSsim)
        return 1;
    out << "today-baseline-ssim: " << QString::number(*baseSsim, 'f', 4) << Qt::endl;
    const double baseSize = static_cast<double>(QFileInfo(baseResult).size());
    for (size_t k = 0; k < kKinds.size(); ++k) {
        const std::optional<double> ssim = Ssim(results[k], clip);
        if (!ssim)
            return 1;
        const QString prefix = QStringLiteral("today-%1-").arg(QLatin1String(kKinds[k].key));
        out << prefix << "ssim: " << QString::number(*ssim, 'f', 4) << Qt::endl;
        out << prefix << "size-ratio: "
            << QString::number(static_cast<double>(QFileInfo(results[k]).size()) / baseSize, 'f', 3)
            << Qt::endl;
        bench::PrintMedianRatio(out, qPrintable(prefix + QStringLiteral("time-ratio")), rounds[k]);
    }
    return 0;
}
