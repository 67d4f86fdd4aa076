// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StartArguments.h"

#include "core/LocalName.h"
#include "core/PathHelpers.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace clipvane {

namespace {

const QString kProgramName = QStringLiteral("clipvane");

QCommandLineOption HelpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help and exit."));
}

QCommandLineOption VersionOption() {
    return QCommandLineOption(QStringLiteral("version"),
                              QStringLiteral("Show the version and exit."));
}

// An argument may be a URL when it starts with a scheme and "//" (http://, smb://,
// file:///...) or with "file:". Anything else is a path, also a name such as "clip:1.avi".
bool LooksLikeUrl(const QString& argument) {
    static const QRegularExpression withAuthority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) ||
           withAuthority.match(argument).hasMatch();
}

} // namespace

QString ProgramVersion() {
    return QStringLiteral(CLIPVANE_VERSION);
}

void AddWindowOptions(QCommandLineParser& parser) {
    parser.addOption(HelpOption());
    parser.addOption(VersionOption());
    parser.addPositionalArgument(
        QStringLiteral("PATH"),
        QStringLiteral("Video files or folders to add to the job list (folders with their whole "
                       "tree). file:// URLs are accepted. When Clipvane is already open, the "
                       "paths are added to its window. With --convert they are converted "
                       "instead (folders then need --extension)."),
        QStringLiteral("[PATH...]"));
}

QString LocalPathOfArgument(const QString& argument, const QString& workingFolder) {
    if (argument.isEmpty())
        return {};
    // "file:clip.mp4" is a file name before it is a URL: a file of that exact name, when
    // there is one, is what was meant; otherwise a "file:" text that is no URL of a local
    // file with an absolute path ("file:clip.mp4", "file:a b.mp4") is such a name too.
    const bool fileScheme = argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive);
    const QString asName = AbsoluteFileSystemPath(argument, workingFolder);
    if (fileScheme && PathExists(asName))
        return asName;
    if (LooksLikeUrl(argument)) {
        QUrl url(argument, QUrl::StrictMode);
        if (url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        // A file URL that names another machine would be read as a path on this one.
        if (url.isValid() && url.isLocalFile() && url.host().isEmpty() &&
            url.toLocalFile().startsWith(u'/'))
            return LocalNameOfFileUrl(url);
        // "file://host/..." names a file of another machine; other schemes are no file.
        const bool withAuthority = argument.mid(5, 2) == QStringLiteral("//");
        return fileScheme && !withAuthority ? asName : QString();
    }
    return AbsoluteFileSystemPath(argument, workingFolder);
}

QString AbsoluteFileSystemPath(const QString& path, const QString& workingFolder) {
    if (path.startsWith(u'/'))
        return path;
    // Not QDir: it counts a name starting with ":" as absolute, one of the program's own
    // built-in resources, where the file system has a file of that name in the folder.
    return QDir::cleanPath(workingFolder + u'/' + path);
}

StartArguments ParseStartArguments(const QStringList& arguments, const QString& workingFolder) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Clipvane converts a list of video files to another format."));
    // "-x.avi" is one unknown option named in the error, not five short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AddWindowOptions(parser);
    ConvertOptions::addTo(parser);

    StartArguments start;
    if (!parser.parse(arguments)) {
        start.mode = StartMode::UsageError;
        start.message = QStringLiteral("%1: %2 Try '%1 --help'.\n")
                            .arg(kProgramName, parser.errorText().simplified());
        return start;
    }
    if (parser.isSet(HelpOption())) {
        start.mode = StartMode::Help;
        // The usage line names the command, not however the program was reached (the
        // parser takes that from the application object, when there is one).
        start.message = parser.helpText();
        const qsizetype nameEnd = start.message.indexOf(QStringLiteral(" [options]"));
        start.message.replace(0, nameEnd, QStringLiteral("Usage: ") + kProgramName);
        return start;
    }
    if (parser.isSet(VersionOption())) {
        start.mode = StartMode::Version;
        start.message = QStringLiteral("Clipvane %1\n").arg(ProgramVersion());
        return start;
    }
    if (ConvertOptions::anySet(parser)) {
        const ConvertOptions::Read read = ConvertOptions::read(parser);
        if (!read.request) {
            start.mode = StartMode::UsageError;
            start.message = QStringLiteral("%1: %2\n").arg(kProgramName, read.error);
            return start;
        }
        start.mode = StartMode::Convert;
        start.convert = *read.request;
        return start;
    }
    for (const QString& argument : parser.positionalArguments()) {
        const QString path = LocalPathOfArgument(argument, workingFolder);
        if (path.isEmpty())
            start.refused.append(argument);
        else
            start.paths.append(path);
    }
    return start;
}

} // namespace clipvane
