// SPDX-License-Identifier: GPL-3.0-or-later
// What a whole batch run through the window costs on top of the transcoder itself: 20
// one-second clips are converted by the window's run (progress, per-row event pass,
// placing and removing the transcoder) and by starting the same ffmpeg argument vectors
// one after another with QProcess. The two alternate (loop, run, run, loop) so that
// neither side gains from the machine warming up, over several rounds; the median of the
// rounds' ratios is printed.
//
// window-jobs-speedup: the 16 five-second 1280x720 clips of cli-jobs-speedup converted to
// "AVI (MPEG4-XviD-Best Quality)" by the window's run with "Files at once" at 1 and at 2,
// in the same run: the time of one at once over the time of two.
#include "BenchClip.h"
#include "core/Settings.h"
#include "engine/ConverterSettings.h"
#include "engine/TranscoderFolder.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"
#include "support/RunToEnd.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace clipvane;
using clipvane::test::part;

namespace {

constexpr int kClips = 20;
// Many rounds, as for cli-overhead-ratio: a round's ratio lands anywhere from 0.92 to 1.09,
// and the median of 11 moved by a percent and more from one bench run to another.
constexpr int kRounds = 25;
const QString kProfile = QStringLiteral("AVI (MPEG4-DivX-Compatible)");
const QString kJobsProfile = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");
// A round of the side-by-side comparison takes about three minutes.
constexpr int kJobsRounds = 3;

// The texts of the messages shown, in order.
QStringList MessagesOf(const test::ScriptedDialogs& dialogs) {
    QStringList texts;
    for (const test::ScriptedDialogs::Call& call : dialogs.callsOf(QStringLiteral("message")))
        texts << call.text;
    return texts;
}

qint64 Run(Form1& window, test::ScriptedDialogs& dialogs, const QString& folder) {
    // The run places the carried transcoder itself, as it does for a user.
    QFile::remove(TranscoderPath());
    part<QLineEdit>(window, "Text2")->setText(folder);
    dialogs.calls.clear();
    QElapsedTimer clock;
    clock.start();
    part<QPushButton>(window, "PushButton5")->click();
    const qint64 elapsed = clock.nsecsElapsed();
    return MessagesOf(dialogs) == QStringList{QStringLiteral("Done.")} ? elapsed : -1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("TEMP", QFile::encodeName(dir.path()));

    const QStringList clips = bench::MakeBenchClips(dir.path(), kClips);
    if (clips.isEmpty())
        return 1;
    test::ScriptedDialogs dialogs;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    Form1 window(dialogs, settings, dir.path());
    window.Form_Load();
    window.show();
    part<FormatFrames>(window, "FormatFrames")->selectProfile(kProfile);
    part<QRadioButton>(window, "Option3")->setChecked(true);
    for (const QString& clip : clips)
        part<JobListArea>(window, "ListView1")->append(clip);

    // One untimed conversion first, so neither side pays for a cold cache.
    const QString warm = dir.filePath(QStringLiteral("warm"));
    QDir().mkpath(warm);
    if (bench::Loop(bench::ArgumentsFor(kProfile, clips.mid(0, 1), warm)) < 0)
        return 1;

    // Several rounds, each the whole comparison; the median round ratio is printed.
    std::vector<bench::Round> rounds;
    for (int round = 0; round < kRounds; ++round) {
        QStringList folders;
        for (const char* name : {"loop1", "run1", "run2", "loop2"}) {
            folders << dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(round));
            QDir().mkpath(folders.last());
        }
        bench::Round timed;
        timed.base1 = bench::Loop(bench::ArgumentsFor(kProfile, clips, folders[0]));
        timed.side1 = Run(window, dialogs, folders[1]);
        timed.side2 = Run(window, dialogs, folders[2]);
        timed.base2 = bench::Loop(bench::ArgumentsFor(kProfile, clips, folders[3]));
        if (!timed.ok()) {
            std::fprintf(stderr, "a conversion failed: %s\n",
                         qPrintable(MessagesOf(dialogs).join(QLatin1Char('\n'))));
            return 1;
        }
        // Both sides must have made the same files.
        for (int i = 0; i < kClips; ++i) {
            const QString name = QStringLiteral("clip%1.avi").arg(i);
            for (const QString& folder : std::as_const(folders))
                if (QFileInfo(folder + QLatin1Char('/') + name).size() <= 0) {
                    std::fprintf(stderr, "missing %s in %s\n", qPrintable(name),
                                 qPrintable(folder));
                    return 1;
                }
        }
        rounds.push_back(timed);
    }
    QTextStream out(stdout);
    bench::PrintMedianRatio(out, "run-overhead-ratio", rounds);

    const QStringList largeClips = bench::MakeJobsClips(dir.path());
    if (largeClips.isEmpty())
        return 1;
    part<JobListArea>(window, "ListView1")->clearRows();
    for (const QString& clip : largeClips)
        part<JobListArea>(window, "ListView1")->append(clip);
    part<FormatFrames>(window, "FormatFrames")->selectProfile(kJobsProfile);
    auto* filesAtOnce = window.findChild<QSpinBox*>(QStringLiteral("FilesAtOnce"));
    if (filesAtOnce == nullptr || filesAtOnce->maximum() < 2) {
        std::fprintf(stderr, "window-jobs-speedup needs two cores\n");
        return 1;
    }
    const auto runWith = [&](int files, const QString& name, int round) {
        const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(name).arg(round));
        QDir().mkpath(folder);
        filesAtOnce->setValue(files);
        return Run(window, dialogs, folder);
    };
    // Here the base is the side with two at once: the ratio is how much longer one takes.
    std::vector<bench::Round> jobs;
    for (int round = 0; round < kJobsRounds; ++round) {
        bench::Round timed;
        timed.side1 = runWith(1, QStringLiteral("one1"), round);
        timed.base1 = runWith(2, QStringLiteral("two1"), round);
        timed.base2 = runWith(2, QStringLiteral("two2"), round);
        timed.side2 = runWith(1, QStringLiteral("one2"), round);
        if (!timed.ok()) {
            std::fprintf(stderr, "a conversion failed: %s\n",
                         qPrintable(MessagesOf(dialogs).join(QLatin1Char('\n'))));
            return 1;
        }
        jobs.push_back(timed);
    }
    filesAtOnce->setValue(1);
    window.close();
    bench::PrintMedianRatio(out, "window-jobs-speedup", jobs);
    return 0;
}
