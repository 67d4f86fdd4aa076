// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Failure.h"
#include "engine/Avc.h"
#include "engine/ConverterSettings.h"
#include "profiles/Catalogue.h"
#include "profiles/ConvertFLV.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ProfileCases.h"
#include "support/ActWhen.h"
#include "support/FakePid.h"
#include "support/NullProgress.h"
#include "support/RecordedArguments.h"
#include "support/ScopedEnv.h"

using namespace clipvane;
using namespace clipvane::test;

namespace {

// One title and text pair as handed to a callback, kept so a test can check it after the call has
// returned.
struct Shown {
    QString title;
    QString text;
};

// The path a transcoder opens an inherited descriptor by.
bool IsDescriptorPath(const QString& path) {
    // Anchored at both ends, so "/proc/self/fd/7" matches while a longer path that merely contains
    // it does not. The number is left open because it can differ from run to run.
    static const QRegularExpression descriptor(QStringLiteral("^/proc/self/fd/[0-9]+$"));
    return descriptor.match(path).hasMatch();
}

// Creates an empty file, or empties one that is there. QVERIFY2 returns only from this helper, so
// after a failure the test is marked as failed but the calling function still carries on.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

// ConvertFLV end to end with a transcoder that records its arguments: what reaches the
// converter and the transcoder, where the result goes, and how each kind of end is told.
class TestConvertFLV : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, and init() and cleanup() around each test function
    // and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data is not a test of its own; it supplies the rows for the function with
    // the same name.
    void fullArgumentVectors_data();
    void fullArgumentVectors();
    void everyProfile_data();
    void everyProfile();
    void unknownProfile_data();
    void unknownProfile();
    void nameWithoutDotIsItsOwnBase();
    void hiddenSourceIsNotOverwritten();
    void noFreeNameConvertsNothing();
    void missingTranscoderIsARefusal();
    void failingStepIsReportedAndSkipped();
    void converterDestroyedMidRun();

private:
    ConvertResult convert(const QString& source, const QString& profile);
    QString switchesOf(const QString& commandLine) const;
    QStringList recordedArguments() const;

    QTemporaryDir m_transcoderDir;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_sources;
    QString m_out;
    ProfileFormValues m_values;
    // The converter is given pointers to this timer and to m_progress. Both are declared before
    // m_avc, so they are destroyed after it.
    QTimer m_timer;
    NullProgress m_progress;
    std::unique_ptr<Avc> m_avc;
    QList<Shown> m_messages;
    QList<Shown> m_reports;
};

void TestConvertFLV::initTestCase() {
    QVERIFY(m_transcoderDir.isValid());
    // The copy has to be called "ffmpeg.exe", the name the converter looks for and quotes when it
    // cannot find it.
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/fake_record"),
                        m_transcoderDir.filePath("ffmpeg.exe")));
    // The converter finds the transcoder through TEMP. Tests that need another transcoder, or
    // none, override the variable for a single call and leave this setting in place for the rest.
    qputenv("TEMP", QFile::encodeName(m_transcoderDir.path()));
    qputenv("CLIPVANE_FAKE_RECORD", QFile::encodeName(m_transcoderDir.filePath("argv.json")));
}

void TestConvertFLV::init() {
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    m_sources = m_work->filePath("sources");
    m_out = m_work->filePath("out");
    QVERIFY(QDir().mkpath(m_sources));
    QVERIFY(QDir().mkpath(m_out));
    // Starting again from fresh values undoes the Option3 and Option4 changes that some tests
    // make.
    m_values = firstStartValues();
    // Option3 sends results to the folder in Text2. Tests that want them beside the source clear
    // it and set Option4 instead.
    m_values.Option3 = true;
    m_values.Text2 = m_out;
    // With a new converter each time, lastCommandLine() starts out empty, which the tests that
    // expect no conversion depend on.
    m_avc = std::make_unique<Avc>(&m_timer, &m_progress);
    m_messages.clear();
    m_reports.clear();
    // A record left by an earlier row would make a transcoder that never started look as if it had
    // run. The result is ignored because there is often no file to remove.
    QFile::remove(m_transcoderDir.filePath("argv.json"));
}

void TestConvertFLV::cleanup() {
    // The converter goes before the folder it worked in. After converterDestroyedMidRun() the
    // pointer is already null, and resetting it again does nothing.
    m_avc.reset();
    m_work.reset();
}

// Runs one conversion with the current m_values and collects both kinds of message in the member
// lists. m_avc must be set on entry, though it may be destroyed while the call is running.
ConvertResult TestConvertFLV::convert(const QString& source, const QString& profile) {
    ConvertFLVMessages messages;
    messages.showMessage = [this](const QString& title, const QString& text) {
        m_messages.append({title, text});
    };
    messages.reportError = [this](const QString& title, const QString& text) {
        m_reports.append({title, text});
    };
    return ConvertFLV(source, profile, m_values, *m_avc, messages);
}

// The part of the command line between the quoted source and the quoted destination.
QString TestConvertFLV::switchesOf(const QString& commandLine) const {
    // The first quote followed by a space closes the source, and adding 2 steps over both. From -i
    // "a.flv" -y -b 360 "o.avi" the result is "-y -b 360 " with its trailing space, which is why
    // the expected strings end in one.
    const qsizetype afterSource = commandLine.indexOf(QStringLiteral("\" ")) + 2;
    // The search starts one character before the closing quote of the destination, so it stops at
    // the opening one.
    const qsizetype beforeDest = commandLine.lastIndexOf(u'"', commandLine.size() - 2);
    return commandLine.mid(afterSource, beforeDest - afterSource);
}

// The argument vector the transcoder was started with, empty when it did not run.
QStringList TestConvertFLV::recordedArguments() const {
    return RecordedArguments(m_transcoderDir.filePath("argv.json"));
}

// Two profiles spelled out to the last argument the transcoder receives.
void TestConvertFLV::fullArgumentVectors_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments"); // between the source and the destination
    QTest::addColumn<QString>("muxer");         // the format the destination's name fixes

    // Shows how switches are rewritten for the transcoder: "-b 400" becomes "-b:v 400k", "h264"
    // becomes "libx264" and "-bufsize 128" becomes "128KiB". The closing profile and level
    // arguments have no counterpart in the switches.
    QTest::newRow("Sony PSP (PSP AVC)")
        << "Sony PSP (PSP AVC)"
        << "-y -b 400 -r 29.97 -s 368x208 -vcodec h264 -bufsize 128 -g 250 -qscale 25 "
           "-maxrate 1500 -acodec aac -ab 128 -ar 48000 -ac 2 "
        << "clip.avi"
        << QStringList{"-y",      "-b:v",       "400k",    "-r",       "29.97",  "-s",
                       "368x208", "-c:v",       "libx264", "-bufsize", "128KiB", "-g",
                       "250",     "-q:v",       "25",      "-maxrate", "1500k",  "-acodec",
                       "aac",     "-b:a",       "128k",    "-ar",      "48000",  "-ac",
                       "2",       "-profile:v", "main",    "-level:v", "3.0"}
        << "avi";
    // A contrast to the row above: "-bt 60" gains a unit, the codec names pass through unchanged,
    // and no profile or level is added.
    QTest::newRow("3GP (for Mobile)")
        << "3GP (for Mobile)"
        << "-y -b 120 -r 11 -s 176x144 -vcodec h263 -bt 60 -acodec amr_nb -ab 48 -ar 8000 -ac 1 "
        << "clip.3gp" << QStringList{"-y",   "-b:v", "120k", "-r",  "11",      "-s",     "176x144",
                                     "-c:v", "h263", "-bt",  "60k", "-acodec", "amr_nb", "-b:a",
                                     "48k",  "-ar",  "8000", "-ac", "1"}
        << "3gp";
}

void TestConvertFLV::fullArgumentVectors() {
    QFETCH(QString, profile);
    QFETCH(QString, switches);
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, muxer);

    const QString source = m_sources + "/clip.flv";
    touch(source);
    const ConvertResult result = convert(source, profile);
    QCOMPARE(result.kind, ConvertResult::Kind::Converted);
    const QString destination = m_out + u'/' + name;
    QCOMPARE(result.destination, destination);
    QCOMPARE(switchesOf(m_avc->lastCommandLine()), switches);
    // The transcoder writes through the descriptor it inherited, in the format the
    // destination's name asks for; the command line text still names the destination.
    const QStringList recorded = recordedArguments();
    // Has to come before last(), which must not be called on an empty list.
    QVERIFY(!recorded.isEmpty());
    QVERIFY2(IsDescriptorPath(recorded.last()), qPrintable(recorded.last()));
    const QStringList expected = QStringList({"-nostdin", "-hide_banner", "-i", source}) +
                                 arguments + QStringList({"-f", muxer, recorded.last()});
    // The last argument is compared with itself, since its number cannot be known beforehand; the
    // pattern check above is what tests it.
    QCOMPARE(recorded, expected);
    // The transcoder was given only a descriptor, so a file under this name shows that the output
    // ended up at the destination.
    QVERIFY(QFileInfo(destination).isFile());
}

// Every profile through the whole chain: the command line the converter builds, the
// arguments the transcoder receives, and the numbered destination.
void TestConvertFLV::everyProfile_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("switches");

    QStringList covered;
    for (const ProfileCase& entry : profileCases()) {
        covered << QString::fromUtf8(entry.profile);
        QTest::newRow(entry.profile)
            << QString::fromUtf8(entry.profile) << QString::fromUtf8(entry.extension)
            << QString::fromUtf8(entry.switches);
    }
    // Compares names and order together, so a profile that is added, dropped or moved in the
    // catalogue fails here until the table follows.
    QCOMPARE(covered, Catalogue::profiles());
}

void TestConvertFLV::everyProfile() {
    QFETCH(QString, profile);
    QFETCH(QString, extension);
    QFETCH(QString, switches);

    // The extra dot and the space are deliberate test input: only the part after the last dot
    // counts as the extension, so the base name is "My Clip.part2".
    const QString source = m_sources + "/My Clip.part2.flv";
    touch(source);
    // The plain name is taken, so the result is numbered.
    touch(m_out + "/My Clip.part2" + extension);
    const ConvertResult result = convert(source, profile);
    QCOMPARE(result.kind, ConvertResult::Kind::Converted);
    // The number is appended to the base without a separator, starting at 0: "part2" and "0" give
    // "part20".
    const QString destination = m_out + "/My Clip.part20" + extension;
    QCOMPARE(result.destination, destination);
    QCOMPARE(result.outcome.kind, ConversionOutcome::Kind::Finished);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_reports.isEmpty());

    // Each piece brings its own spaces, hence the doubled ones. They appear in the command line
    // text but not in the table, so the settings read back from the table do not hold them.
    const QString gifPieces =
        extension == ".gif" ? QStringLiteral(" -pix_fmt rgb24  -loop_output 0  -r 2 ") : QString();
    const QString line = m_avc->lastCommandLine();
    QVERIFY2(line.contains(QStringLiteral(" -i \"") + source + QStringLiteral("\" -y ")),
             qPrintable(line));
    QVERIFY2(line.endsWith(u'"' + destination + u'"'), qPrintable(line));
    // The space after the switches is added only if there are some, so a row with an empty list
    // would expect just "-y ".
    QCOMPARE(switchesOf(line),
             QStringLiteral("-y ") + switches + (switches.isEmpty() ? "" : " ") + gifPieces);

    // Builds the expected settings from the handwritten switches, apart from the profile code
    // under test. The arguments are then made by BuildTranscoderArguments() itself, so this checks
    // the settings; the literal spelling of arguments is pinned down in fullArgumentVectors().
    ConverterSettings expected = settingsFromSwitches(switches);
    expected.SourceFile = source;
    expected.DestFile = destination;
    const QStringList recorded = recordedArguments();
    QVERIFY(!recorded.isEmpty());
    QVERIFY2(IsDescriptorPath(recorded.last()), qPrintable(recorded.last()));
    // Reuses the recorded descriptor path, which cannot be predicted, and works out the format
    // from the destination name and any forced format.
    WriteTarget target;
    target.path = recorded.last();
    target.format = OutputFormat::forDestination(destination, expected.ForceFormat);
    // The device's H.264 limits come after the settings' own switches.
    QCOMPARE(recorded, BuildTranscoderArguments(expected, true, nullptr,
                                                ProfileTable::targetNeedsFor(profile), &target));

    // Results beside the source; the FLV profile meets the source itself there.
    m_values.Option3 = false;
    m_values.Option4 = true;
    // The first result went to m_out, so this folder holds only "My Clip.part2.flv". An FLV result
    // finds that name taken and becomes "part20", while every other extension finds the plain name
    // free.
    const QString beside = m_sources + (extension == ".flv" ? "/My Clip.part20" : "/My Clip.part2");
    QCOMPARE(convert(source, profile).destination, beside + extension);
}

void TestConvertFLV::unknownProfile_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("text");
    // "Zune" begins several real profile names, so this row shows that the whole name has to
    // match.
    QTest::newRow("unknown") << "Zune"
                             << "Error: Zune is not defined. Email Author.";
    // The empty name leaves two spaces in a row in the text.
    QTest::newRow("empty") << ""
                           << "Error:  is not defined. Email Author.";
    QTest::newRow("other case") << "custom format"
                                << "Error: custom format is not defined. Email Author.";
}

void TestConvertFLV::unknownProfile() {
    QFETCH(QString, profile);
    QFETCH(QString, text);

    const QString source = m_sources + "/clip.flv";
    touch(source);
    const ConvertResult result = convert(source, profile);
    QCOMPARE(result.kind, ConvertResult::Kind::UnknownProfile);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().title, QStringLiteral("Clipvane"));
    QCOMPARE(m_messages.first().text, text);
    QVERIFY(m_reports.isEmpty());
    // An empty command line and an empty output folder together show that the call ended before
    // any conversion began.
    QVERIFY(m_avc->lastCommandLine().isEmpty());
    QVERIFY(QDir(m_out).isEmpty());
}

void TestConvertFLV::nameWithoutDotIsItsOwnBase() {
    const QString source = m_sources + "/clip";
    touch(source);
    const ConvertResult result = convert(source, "AVI (MPEG4-XviD-Best Quality)");
    QCOMPARE(result.kind, ConvertResult::Kind::Converted);
    // Without a dot the whole file name serves as the base, and the extension is simply added.
    QCOMPARE(result.destination, m_out + "/clip.avi");
    QVERIFY(m_reports.isEmpty());
}

void TestConvertFLV::hiddenSourceIsNotOverwritten() {
    const QString source = m_sources + "/.clip.avi";
    touch(source);
    m_values.Option3 = false;
    m_values.Option4 = true;
    const ConvertResult result = convert(source, "AVI (MPEG4-DivX-Compatible)");
    // The last dot splits ".clip.avi" into ".clip" and ".avi", so the plain result name would be
    // the source itself. The leading dot matters because Qt's directory listings leave out hidden
    // files unless asked for them.
    QCOMPARE(result.destination, m_sources + "/.clip0.avi");
}

void TestConvertFLV::noFreeNameConvertsNothing() {
    const QString source = m_sources + "/clip.flv";
    touch(source);
    touch(m_out + "/clip.avi");
    // Together with the plain name this takes 32769 names, every one the converter may try, with
    // both 0 and 32767 included.
    for (int number = 0; number <= 32767; ++number)
        touch(m_out + "/clip" + QString::number(number) + ".avi");

    const ConvertResult result = convert(source, "Sony PSP (PSP AVC)");
    QCOMPARE(result.kind, ConvertResult::Kind::NoFreeName);
    QVERIFY(result.destination.isEmpty());
    QVERIFY(m_avc->lastCommandLine().isEmpty());
    QVERIFY(m_reports.isEmpty());

    // Nothing of the refused profile lingers in the converter for the next file.
    const ConvertResult next = convert(source, "iPOD Nano (MP3)");
    QCOMPARE(next.kind, ConvertResult::Kind::Converted);
    // The refused profile sets many switches, such as "-bufsize" and "-qscale", and any left over
    // in the same converter would show up here. The second call succeeds because only ".avi" names
    // are taken.
    QCOMPARE(switchesOf(m_avc->lastCommandLine()), QStringLiteral("-y -acodec mp3 "));
}

void TestConvertFLV::missingTranscoderIsARefusal() {
    QTemporaryDir empty;
    const QString source = m_sources + "/clip.flv";
    touch(source);
    // The lambda limits the changed TEMP to this one call; the variable is restored before the
    // checks and the later tests.
    const ConvertResult result = [&] {
        const ScopedEnv tempVariable("TEMP", QFile::encodeName(empty.path()));
        return convert(source, "Zune WMV");
    }();
    QCOMPARE(result.kind, ConvertResult::Kind::Refused);
    QCOMPARE(result.refusal, QStringLiteral("Unable to locate ffmpeg.exe"));
    // A refusal still reports the destination it had chosen, unlike NoFreeName, where the
    // destination is empty.
    QCOMPARE(result.destination, m_out + "/clip.wmv");
}

void TestConvertFLV::failingStepIsReportedAndSkipped() {
    // A message that cannot be shown is reported with the step that showed it, and the
    // call still ends as an unknown profile.
    ConvertFLVMessages messages;
    messages.showMessage = [](const QString&, const QString&) {
        throw Failure(QStringLiteral("No display"));
    };
    messages.reportError = [this](const QString& title, const QString& text) {
        m_reports.append({title, text});
    };
    // The source is never created here, since an unknown profile ends the call without needing it.
    const ConvertResult result =
        ConvertFLV(m_sources + "/clip.flv", QStringLiteral("Zune"), m_values, *m_avc, messages);
    QCOMPARE(result.kind, ConvertResult::Kind::UnknownProfile);
    QCOMPARE(m_reports.size(), 1);
    // Only the beginning is compared, so whatever follows the step's position is left open.
    QVERIFY2(m_reports.first().text.startsWith(
                 "No display\r\nin Clipvane2021/08/31.Form1.ConvertFLV at line 658"),
             qPrintable(m_reports.first().text));
}

void TestConvertFLV::converterDestroyedMidRun() {
    QTemporaryDir slowDir;
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/fake_sleep"),
                        slowDir.filePath("ffmpeg.exe")));
    const QString source = m_sources + "/clip.flv";
    touch(source);
    const QString pidFile = slowDir.filePath("pid");
    // Tells the slow transcoder where to write its process id. It is set before the call because
    // the child inherits the environment when it starts.
    const ScopedEnv pidVariable("CLIPVANE_FAKE_PID", QFile::encodeName(pidFile));

    // The window closing in the middle of a file destroys the converter.
    const ActWhen destroy(
        "the transcoder's process id", [&] { return StartedPid(pidFile) > 0; },
        [this] { m_avc.reset(); });
    const ConvertResult result = [&] {
        const ScopedEnv tempVariable("TEMP", QFile::encodeName(slowDir.path()));
        return convert(source, "Zune WMV");
    }();
    // Checked first, because without it a run that ended by itself could be mistaken for a
    // cancelled one.
    QVERIFY(destroy.acted());
    QVERIFY(!m_avc);
    // The two kinds answer different questions: the result says the file got as far as being
    // converted, the outcome says how that conversion ended.
    QCOMPARE(result.kind, ConvertResult::Kind::Converted);
    QCOMPARE(result.outcome.kind, ConversionOutcome::Kind::Cancelled);
}

// Starts a QCoreApplication, so the tests run without a display. The moc include that follows is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestConvertFLV)
#include "tst_convertflv.moc"
