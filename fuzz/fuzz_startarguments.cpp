// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of the program's own command line: the input is the arguments after the
// program's name, separated by NUL bytes (which no argument can hold). Whatever a script
// or a file manager passes, a start either does one well-formed thing or says why not.

#include "FuzzCheck.h"

#include "cli/StartArguments.h"
#include "profiles/Catalogue.h"

using namespace clipvane;

namespace {

const QString kWorkingFolder = QStringLiteral("/home/someone/Videos");

// Absolute in the file system: QDir would also count ":name", one of Qt's resources.
bool IsLocalAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    QStringList arguments{QStringLiteral("clipvane")};
    if (!input.isEmpty())
        for (const QByteArray& part : input.split('\0'))
            arguments.append(QString::fromUtf8(part));

    // Each argument names a local absolute path or none; never a resource or a relative one.
    for (const QString& argument : std::as_const(arguments)) {
        const QString local = LocalPathOfArgument(argument, kWorkingFolder);
        FUZZ_CHECK(local.isEmpty() || IsLocalAbsolute(local));
    }

    const StartArguments start = ParseStartArguments(arguments, kWorkingFolder);
    switch (start.mode) {
    case StartMode::Window:
        FUZZ_CHECK(start.message.isEmpty());
        FUZZ_CHECK(start.paths.size() + start.refused.size() <= arguments.size() - 1);
        for (const QString& path : start.paths)
            FUZZ_CHECK(IsLocalAbsolute(path));
        break;
    case StartMode::Help:
        FUZZ_CHECK(start.message.startsWith(QStringLiteral("Usage: clipvane")));
        FUZZ_CHECK(start.message.contains(QStringLiteral("--convert")));
        break;
    case StartMode::Version:
        FUZZ_CHECK_EQ(start.message, QStringLiteral("Clipvane %1\n").arg(ProgramVersion()));
        break;
    case StartMode::UsageError:
        FUZZ_CHECK(start.message.startsWith(QStringLiteral("clipvane: ")));
        FUZZ_CHECK(start.message.endsWith(QLatin1Char('\n')));
        break;
    case StartMode::Convert: {
        const ConvertRequest& request = start.convert;
        if (request.listProfiles)
            break;
        // A conversion is only started with a known profile, one place for the results,
        // at least one job, and one channel count at the most.
        FUZZ_CHECK(Catalogue::profiles().contains(request.profile));
        FUZZ_CHECK(request.values.Option3 != request.values.Option4);
        if (request.values.Option3)
            FUZZ_CHECK(IsLocalAbsolute(request.values.Text2));
        FUZZ_CHECK(request.jobs >= 1);
        FUZZ_CHECK(!(request.values.Option1 && request.values.Option2));
        break;
    }
    }
    return 0;
}
