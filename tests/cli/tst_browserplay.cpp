// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>

#include "support/Browser.h"
#include "support/SourceKinds.h"

using namespace clipvane::test;

Q_DECLARE_METATYPE(clipvane::test::SourceKind)

namespace {

const QString kXvid = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");

struct Kind {
    SourceKind kind;
    const char* name;
};

// The sources people most often put on a web page: a plain clip, a phone's upright one
// (stored upright, and stored sideways with a display matrix), 10-bit HLG and PQ ones, and
// MPEG-2 with non-square pixels.
const Kind kKinds[] = {
    {SourceKind::Plain, "plain"},     {SourceKind::Portrait, "portrait"},
    {SourceKind::Rotated, "rotated"}, {SourceKind::Hlg10, "hlg10"},
    {SourceKind::Pq10, "pq10"},       {SourceKind::Anamorphic, "anamorphic"},
};

// The profiles whose results are meant to play in a web browser.
const char* const kWebProfiles[] = {
    "MP4 H.264 (plays everywhere)", "MP4 H.264 720p",     "MP4 H.264 480p (small)",
    "WebM VP9 (for the web)",       "MKV AV1 (smallest)",
};

// What ffprobe says of a file's first picture stream and its length.
struct Probed {
    double duration = 0;
    int width = 0; // the size shown: pixel shape and display matrix applied
    int height = 0;
    QString transfer;    // the transfer the picture is tagged with, e.g. "bt709", "arib-std-b67"
    QString description; // ffprobe's own words, for a failing check's message
};

Probed ProbeShown(const QString& file) {
    Probed probed;
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(CLIPVANE_FFPROBE),
                {"-v", "error", "-show_entries",
                 "format=format_name,duration:stream=codec_type,codec_name,profile,pix_fmt,"
                 "width,height,sample_aspect_ratio,color_transfer:stream_side_data=rotation",
                 "-of", "json", file});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return probed;
    const QJsonObject json = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    probed.description = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    probed.duration = json["format"]["duration"].toString().toDouble();
    for (const QJsonValue stream : json["streams"].toArray()) {
        if (stream["codec_type"].toString() != QStringLiteral("video"))
            continue;
        probed.transfer = stream["color_transfer"].toString();
        double width = stream["width"].toInt();
        double height = stream["height"].toInt();
        // A browser widens or heightens the picture by its pixel shape, whichever enlarges it.
        const QStringList shape = stream["sample_aspect_ratio"].toString().split(u':');
        if (shape.size() == 2 && shape[0].toInt() > 0 && shape[1].toInt() > 0) {
            const double aspect = shape[0].toDouble() / shape[1].toDouble();
            if (aspect > 1)
                width = std::round(width * aspect);
            else
                height = std::round(height / aspect);
        }
        int rotation = 0;
        for (const QJsonValue side : stream["side_data_list"].toArray())
            if (side.toObject().contains(QStringLiteral("rotation")))
                rotation = side["rotation"].toInt();
        if (std::abs(rotation) % 180 == 90)
            std::swap(width, height);
        probed.width = int(width);
        probed.height = int(height);
        break;
    }
    return probed;
}

} // namespace

// The results of the web profiles, converted by the program itself, play in a real web
// browser (headless chromium): their length and size are what they should be, and the
// middle frame is the picture, as FFmpeg decodes it from the result and from the source. A
// result browsers do not take is told apart.
class TestBrowserPlay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void webResultsPlay_data();
    void webResultsPlay();
    void oldAviIsRefused();

private:
    QString convert(const QString& profile, SourceKind kind);

    QTemporaryDir m_work;
    QHash<int, QString> m_sources;
    QStringList m_profiles;
    int m_conversions = 0;
};

void TestBrowserPlay::initTestCase() {
    if (BrowserProgram().isEmpty())
        QSKIP("chromium is not installed (tools/install-deps.sh installs it)");
    QVERIFY(m_work.isValid());
    for (const Kind& kind : kKinds) {
        const QString path =
            m_work.filePath(SourceFileName(kind.kind, QStringLiteral("source-") + kind.name));
        QVERIFY2(MakeSource(kind.kind, path), kind.name);
        m_sources.insert(int(kind.kind), path);
    }
    QProcess list;
    list.setStandardInputFile(QProcess::nullDevice());
    list.start(QStringLiteral(CLIPVANE_PROGRAM), {QStringLiteral("--list-profiles")});
    QVERIFY(list.waitForFinished(60000));
    QCOMPARE(list.exitCode(), 0);
    m_profiles = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Converts the source of that kind with the program, each in a folder of its own; the
// result's path, or empty after a failure the test has already reported.
QString TestBrowserPlay::convert(const QString& profile, SourceKind kind) {
    if (!m_profiles.contains(profile)) {
        qWarning("The program lists no profile \"%s\"", qPrintable(profile));
        return {};
    }
    const QString folder = m_work.filePath(QStringLiteral("out-%1").arg(++m_conversions));
    const QString temp = folder + QStringLiteral(".temp");
    if (!QDir().mkpath(folder) || !QDir().mkpath(temp))
        return {};
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), temp);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_work.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(environment);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(QStringLiteral(CLIPVANE_PROGRAM),
                  {"--convert", "--profile", profile, "--output-folder", folder, "--json",
                   "--quiet", m_sources.value(int(kind))});
    if (!program.waitForFinished(300000) || program.exitStatus() != QProcess::NormalExit) {
        qWarning("clipvane --convert did not end");
        program.kill();
        program.waitForFinished();
        return {};
    }
    const QByteArray out = program.readAllStandardOutput();
    const QJsonObject line = QJsonDocument::fromJson(out.trimmed()).object();
    if (program.exitCode() != 0 || line["status"].toString() != QStringLiteral("converted")) {
        qWarning("clipvane --convert failed (%d): %s %s", program.exitCode(), out.constData(),
                 program.readAllStandardError().constData());
        return {};
    }
    return line["output"].toString();
}

void TestBrowserPlay::webResultsPlay_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<SourceKind>("kind");
    for (const char* profile : kWebProfiles)
        for (const Kind& kind : kKinds)
            QTest::addRow("%s, %s", profile, kind.name) << QString::fromUtf8(profile) << kind.kind;
}

void TestBrowserPlay::webResultsPlay() {
    QFETCH(QString, profile);
    QFETCH(SourceKind, kind);
    QElapsedTimer clock;
    clock.start();
    const QString result = convert(profile, kind);
    QVERIFY(!result.isEmpty());
    const qint64 converted = clock.restart();

    const BrowserPlay play = PlayInBrowser(result);
    qInfo("converted in %lld ms, played in %lld ms", qlonglong(converted),
          qlonglong(clock.elapsed()));
    const Probed probed = ProbeShown(result);
    const QString said = QStringLiteral("%1\nffprobe: %2").arg(play.describe(), probed.description);
    QVERIFY2(play.failure.isEmpty(), qPrintable(play.failure));
    QVERIFY2(play.played(), qPrintable(said));

    const Probed source = ProbeShown(m_sources.value(int(kind)));
    QVERIFY2(std::abs(play.duration - source.duration) < 0.1, qPrintable(said));
    QVERIFY2(play.width == probed.width && play.height == probed.height, qPrintable(said));
    // Upright and in the source's shape, whatever size the profile fits it to.
    QVERIFY2(std::abs(double(play.width) / play.height / DisplayAspectOf(kind) - 1) < 0.02,
             qPrintable(said));

    // The picture, not a black, flat or grey frame a failed decoder leaves.
    QVERIFY2(play.frame.litFraction > 0.5, qPrintable(said));
    QVERIFY2(play.frame.lumaSpread > 20, qPrintable(said));
    QVERIFY2(play.frame.colourfulness > 20, qPrintable(said));
    // And the same picture FFmpeg decodes from the result at that time: its light and dark
    // areas where FFmpeg has them, and about as bright and as colourful.
    const std::optional<FrameLook> decoded =
        FfmpegFrameLook(result, play.shownAt, play.width, play.height);
    QVERIFY(decoded);
    // The source's frame at that time, as FFmpeg shows it upright: a result turned or
    // mirrored by mistake has its areas elsewhere.
    const std::optional<FrameLook> original =
        FfmpegFrameLook(m_sources.value(int(kind)), play.shownAt, play.width, play.height);
    QVERIFY(original);
    const double alike = Alike(play.frame, *decoded);
    const double alikeSource = Alike(play.frame, *original);
    const QString compared =
        QStringLiteral("%1\nffmpeg: mean %2, spread %3, colour %4, alike %5, alike the source %6")
            .arg(said)
            .arg(decoded->meanLuma, 0, 'f', 1)
            .arg(decoded->lumaSpread, 0, 'f', 1)
            .arg(decoded->colourfulness, 0, 'f', 1)
            .arg(alike, 0, 'f', 3)
            .arg(alikeSource, 0, 'f', 3);
    qInfo("%s", qPrintable(compared));
    QVERIFY2(alike > 0.95, qPrintable(compared));
    QVERIFY2(alikeSource > 0.95, qPrintable(compared));
    // FFmpeg gives an HLG or PQ picture's signal as it is; a browser maps it to the screen's
    // SDR with a curve of its own, so only an SDR result's brightness and colour are FFmpeg's.
    if (!probed.transfer.contains(QStringLiteral("arib-std-b67")) &&
        !probed.transfer.contains(QStringLiteral("smpte2084"))) {
        QVERIFY2(std::abs(play.frame.meanLuma - decoded->meanLuma) < 15, qPrintable(compared));
        QVERIFY2(std::abs(play.frame.colourfulness - decoded->colourfulness) < 15,
                 qPrintable(compared));
    }
}

// The check tells a file the browser does not play: an old profile's AVI is refused with
// "source not supported" and gives no metadata.
void TestBrowserPlay::oldAviIsRefused() {
    const QString result = convert(kXvid, SourceKind::Plain);
    QVERIFY(!result.isEmpty());
    // A file that is not there is refused with the same code.
    QVERIFY(QFileInfo(result).size() > 0);
    const BrowserPlay play = PlayInBrowser(result);
    QVERIFY2(play.failure.isEmpty(), qPrintable(play.failure));
    QVERIFY2(play.mediaError == 4, qPrintable(play.describe())); // MEDIA_ERR_SRC_NOT_SUPPORTED
    QVERIFY(!play.metadata);
    QVERIFY(!play.played());
}

QTEST_GUILESS_MAIN(TestBrowserPlay)
#include "tst_browserplay.moc"
