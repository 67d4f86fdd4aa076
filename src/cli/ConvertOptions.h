// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ProfileFormValues.h"

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace clipvane {

// What `clipvane --convert` and `clipvane --list-profiles` were asked to do, read from the
// command line. Nothing here touches the file system apart from checking that the output
// folder exists.
struct ConvertRequest {
    bool listProfiles = false;
    bool verbose = false; // the profile list by group, each with what it makes
    QString profile;
    // The custom boxes (for "Custom Format"), the output choice and whether results keep
    // their sources' dates, as the window's controls would hold them. For the profile
    // list: the custom boxes a conversion starts from.
    ProfileFormValues values;
    QStringList paths;         // files and folders, as given
    QString filesFrom;         // a file with one path per line; "-" for standard input
    QString extension;         // the extension a folder's files must have, without the dot
    int jobs = 1;              // conversions at once, at least 1
    bool json = false;         // one JSON object per file instead of a line of text
    bool quiet = false;        // no progress line
    bool skipExisting = false; // leave out sources whose result exists already
    QString transcoder;        // a transcoder to use instead of the carried one
};

// The command-line options of the conversion without a window: registered on a parser,
// recognised, and read into a request with every usage error found before any work.
class ConvertOptions {
public:
    // Adds the options to the parser (their names, values and help texts).
    static void addTo(QCommandLineParser& parser);

    // True when the parsed command line holds any of these options: it is then read as a
    // conversion (or the profile list), and a conversion option without --convert is an
    // error rather than silently ignored by a window start.
    static bool anySet(const QCommandLineParser& parser);

    // The request, or the usage error that stops it, in words for the terminal.
    struct Read {
        std::optional<ConvertRequest> request;
        QString error;
    };
    static Read read(const QCommandLineParser& parser);
};

} // namespace clipvane
