// SPDX-License-Identifier: GPL-3.0-or-later
// "Add All" over a generated tree of 100,000 files in 10,000 folders, against
// `find <root> -type f` on the same tree in the same run. Prints the median over the rounds
// of the ratio of their times, the peak memory of a walk run alone in a child process, and
// the longest time the walk went without letting the event loop run. The same again with a
// typed extension, which has every name matched against its pattern, against
// `find <root> -type f -iname <pattern>`. Beside each ratio of wall-clock times it prints
// the ratio of processor times, which the load of a busy machine sways less.

#include "batch/FolderWalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace clipvane;

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubFoldersEach = 99; // 100 + 100 * 99 = 10,000 folders
constexpr int kFilesPerFolder = 10; // 100,000 files
constexpr int kRounds = 9;

bool MakeFiles(const QByteArray& folder) {
    for (int i = 0; i < kFilesPerFolder; ++i) {
        const QByteArray file = folder + "/clip" + QByteArray::number(i) + ".avi";
        const int fd = open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

bool MakeTree(const QString& root) {
    const QByteArray base = QFile::encodeName(root);
    for (int top = 0; top < kTopFolders; ++top) {
        const QByteArray topFolder = base + "/folder" + QByteArray::number(top);
        if (mkdir(topFolder.constData(), 0755) != 0 || !MakeFiles(topFolder))
            return false;
        for (int sub = 0; sub < kSubFoldersEach; ++sub) {
            const QByteArray subFolder = topFolder + "/part" + QByteArray::number(sub);
            if (mkdir(subFolder.constData(), 0755) != 0 || !MakeFiles(subFolder))
                return false;
        }
    }
    return true;
}

long PeakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The pattern "Add All" looks for when the answer is "*" (every file).
const QString kEveryFile = QStringLiteral("*.*");

// One walk as "Add All" does it, yielding to the event loop as the window does. Returns the
// number of rows; stallMs gets the longest gap between yields.
qsizetype Walk(const QString& root, const QString& pattern, double* stallMs) {
    QElapsedTimer sinceYield;
    qint64 longest = 0;
    sinceYield.start();
    // The window lets its events run at most every 10 ms of a walk.
    const WalkHooks hooks{ThrottledYield(
                              [&] {
                                  longest = std::max(longest, sinceYield.nsecsElapsed());
                                  QCoreApplication::processEvents();
                                  sinceYield.restart();
                              },
                              std::chrono::milliseconds(10)),
                          {}};
    const qsizetype rows = FolderTreeRows(root, pattern, hooks).size();
    longest = std::max(longest, sinceYield.nsecsElapsed());
    if (stallMs)
        *stallMs = double(longest) / 1e6;
    return rows;
}

// The wall-clock time of one side of a round, and the processor time it took: on a busy
// machine a side also waits for a processor, which the second figure leaves out.
struct Time {
    double wallMs = 0;
    double cpuMs = 0;
};

double CpuMs(int who) {
    struct rusage usage;
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Time FindTime(const QString& root, const QString& pattern) {
    QStringList arguments{root, QStringLiteral("-type"), QStringLiteral("f")};
    if (pattern != kEveryFile)
        arguments << QStringLiteral("-iname") << pattern;
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    const double cpuBefore = CpuMs(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"), arguments);
    find.waitForFinished(-1);
    return {double(timer.nsecsElapsed()) / 1e6, CpuMs(RUSAGE_CHILDREN) - cpuBefore};
}

Time WalkTime(const QString& root, const QString& pattern) {
    const double cpuBefore = CpuMs(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    Walk(root, pattern, nullptr);
    return {double(timer.nsecsElapsed()) / 1e6, CpuMs(RUSAGE_SELF) - cpuBefore};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Rounds {
    std::vector<double> find;
    std::vector<double> walk;
    std::vector<double> ratio;
    std::vector<double> cpuRatio;
};

// Each round times the two back to back and keeps their ratio, so that the load of other
// programs on the machine, which drifts, weighs on both sides of each ratio; the order
// alternates from round to round.
Rounds TimeRounds(const QString& root, const QString& pattern) {
    // Warm the cache with one run of each.
    FindTime(root, pattern);
    WalkTime(root, pattern);
    Rounds rounds;
    for (int round = 0; round < kRounds; ++round) {
        const bool findFirst = round % 2 == 0;
        const Time first = findFirst ? FindTime(root, pattern) : WalkTime(root, pattern);
        const Time second = findFirst ? WalkTime(root, pattern) : FindTime(root, pattern);
        const Time& find = findFirst ? first : second;
        const Time& walk = findFirst ? second : first;
        rounds.find.push_back(find.wallMs);
        rounds.walk.push_back(walk.wallMs);
        rounds.ratio.push_back(walk.wallMs / find.wallMs);
        rounds.cpuRatio.push_back(walk.cpuMs / find.cpuMs);
    }
    return rounds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    // Child mode: one walk alone, so that its peak memory is the walk's own.
    if (args.size() == 3 && args[1] == QLatin1String("--walk-once")) {
        double stall = 0;
        const qsizetype rows = Walk(args[2], kEveryFile, &stall);
        std::printf("%lld %.3f %ld\n", static_cast<long long>(rows), stall, PeakResidentKb());
        return 0;
    }

    QTemporaryDir dir;
    if (!dir.isValid() || !MakeTree(dir.path())) {
        std::fprintf(stderr, "bench_walk: cannot make the tree in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QString root = dir.path();

    const Rounds every = TimeRounds(root, kEveryFile);
    // The extension a user types when "Add All" asks for one; every file of the tree has it.
    const Rounds typed = TimeRounds(root, AddAllPattern(QStringLiteral("avi")));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--walk-once"), root});
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 3 ||
        figures[0].toLongLong() != kTopFolders * (1 + kSubFoldersEach) * kFilesPerFolder) {
        std::fprintf(stderr, "bench_walk: the walk did not list every file (%s)\n",
                     figures.value(0).constData());
        return 1;
    }

    std::printf("walk-rounds: %d\n", kRounds);
    std::printf("walk-ms: %.1f\n", Median(every.walk));
    std::printf("find-ms: %.1f\n", Median(every.find));
    std::printf("walk-vs-find-ratio: %.2f\n", Median(every.ratio));
    std::printf("walk-vs-find-cpu-ratio: %.2f\n", Median(every.cpuRatio));
    std::printf("walk-typed-ms: %.1f\n", Median(typed.walk));
    std::printf("find-typed-ms: %.1f\n", Median(typed.find));
    std::printf("walk-typed-vs-find-ratio: %.2f\n", Median(typed.ratio));
    std::printf("walk-typed-vs-find-cpu-ratio: %.2f\n", Median(typed.cpuRatio));
    std::printf("walk-peak-mb: %.1f\n", figures[2].toDouble() / 1024.0);
    std::printf("walk-longest-stall-ms: %.1f\n", figures[1].toDouble());
    return 0;
}
