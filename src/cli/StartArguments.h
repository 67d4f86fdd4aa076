// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ConvertOptions.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace clipvane {

// The program's version, from the build's project version.
QString ProgramVersion();

// What a start of the program is asked to do.
enum class StartMode {
    Window,     // open the window (or hand the paths to the one already open)
    Help,       // print the help text and end
    Version,    // print the version line and end
    UsageError, // print the one-line error and end with kUsageErrorStatus
    Convert,    // convert (or list the profiles) without a window: see convert
};

// Exit status of a start whose command line cannot be understood.
inline constexpr int kUsageErrorStatus = 2;

struct StartArguments {
    StartMode mode = StartMode::Window;
    // Local paths to add to the job list, in the order given: absolute paths as they
    // stand, relative ones against the working folder, file:// URLs decoded.
    QStringList paths;
    // Arguments that name no local file (URLs of other schemes or of another host), as given.
    QStringList refused;
    // The help text, the version line or the usage error, ready to print (ends with "\n").
    QString message;
    // What --convert or --list-profiles asks for (mode Convert).
    ConvertRequest convert;
};

// Registers the options of a window start (help, version and the PATH... arguments) on
// parser. Every way of starting adds its options to the same parser, so that --help lists
// the whole command line.
void AddWindowOptions(QCommandLineParser& parser);

// Reads a command line (arguments[0] is the program) without needing an application object
// or a display. "--" ends the options, so later arguments are paths even when they begin
// with "-".
StartArguments ParseStartArguments(const QStringList& arguments, const QString& workingFolder);

// The local path an argument names: a file:// URL on this machine decoded, a relative path
// made absolute against workingFolder, an absolute path unchanged. Empty for a URL of any
// other scheme or host, and for an empty argument.
QString LocalPathOfArgument(const QString& argument, const QString& workingFolder);

// path made absolute against workingFolder when it does not start with "/". A name such
// as ":clip.mp4" is a file in that folder, never one of Qt's resources.
QString AbsoluteFileSystemPath(const QString& path, const QString& workingFolder);

} // namespace clipvane
