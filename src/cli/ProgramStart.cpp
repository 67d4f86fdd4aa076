// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgramStart.h"

#include "cli/ConvertCommand.h"
#include "cli/TerminalText.h"
#include "core/Failure.h"
#include "core/LocalName.h"
#include "engine/LibAv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace clipvane {

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// The running executable as the kernel knows it: the link on the path and any link to it
// resolved, so that the window program is found beside the real file.
QString OwnExecutable() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace

QString WindowProgramName() {
    return QStringLiteral(CLIPVANE_WINDOW_PROGRAM);
}

StartArguments ReadStartArguments(int argc, char* argv[]) {
    // Decoded keeping every byte, so that a path that is not UTF-8 still names its file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(LocalNameFromBytes(argv[i]));
    return ParseStartArguments(arguments, QDir::currentPath());
}

int RunWithoutWindow(const StartArguments& start, char* argv0) {
    switch (start.mode) {
    case StartMode::Help:
    case StartMode::Version:
        Print(stdout, start.message);
        return 0;
    case StartMode::UsageError:
        Print(stderr, start.message);
        return kUsageErrorStatus;
    case StartMode::Convert: {
        // FFmpeg's libraries take tens of milliseconds to open. A conversion opens them on a
        // pool thread while the application starts, the files are gathered and the
        // transcoder is placed, rather than after, when the first source is read; that
        // read reports libraries that cannot be opened.
        if (!start.convert.listProfiles) {
            // Opening them holds the dynamic loader's lock, which a thread's first regular-
            // expression match also takes (to register the matcher's thread-local stack):
            // that match is made here, so that this thread does not wait for the libraries.
            [[maybe_unused]] const bool warmed =
                QRegularExpression(QStringLiteral("^$")).match(QString()).hasMatch();
            QThreadPool::globalInstance()->start([] {
                try {
                    Av();
                } catch (const Failure&) {
                }
            });
        }
        // A core application only: no window system, no display.
        int coreArgc = 1;
        char fallbackName[] = "clipvane";
        char* coreArgv[] = {argv0 != nullptr ? argv0 : fallbackName, nullptr};
        QCoreApplication app(coreArgc, coreArgv);
        QCoreApplication::setApplicationName(QStringLiteral("Clipvane"));
        QCoreApplication::setApplicationVersion(ProgramVersion());
        QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
        return ConvertCommand::run(start.convert);
    }
    case StartMode::Window:
        break;
    }
    Print(stderr, QStringLiteral("clipvane: nothing to do without a window\n"));
    return 1;
}

int ExecWindowProgram(int argc, char* argv[]) {
    const QString executable = OwnExecutable();
    const QString window = executable.isEmpty()
                               ? QString()
                               : QFileInfo(executable).dir().filePath(WindowProgramName());
    const QByteArray path = LocalNameBytes(window);
    if (!window.isEmpty()) {
        std::vector<char*> arguments(argv, argv + argc);
        if (arguments.empty())
            arguments.push_back(const_cast<char*>(path.constData()));
        arguments.push_back(nullptr);
        ::execv(path.constData(), arguments.data());
    }
    const int error = window.isEmpty() ? ENOENT : errno;
    if (error == ENOENT) {
        Print(stderr,
              QStringLiteral("clipvane: the window is not installed (%1 is missing). "
                             "Converting works without it: see 'clipvane --help'.\n")
                  .arg(EscapedForTerminal(window.isEmpty() ? WindowProgramName() : window)));
    } else {
        Print(stderr,
              QStringLiteral("clipvane: cannot start the window program %1: %2\n")
                  .arg(EscapedForTerminal(window), QString::fromLocal8Bit(std::strerror(error))));
    }
    return 1;
}

} // namespace clipvane
