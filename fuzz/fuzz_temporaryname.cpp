// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of a hidden temporary's name for its owner (host and process id). A run
// decides from it which files of an output folder it may remove, and the names in a
// shared folder are anybody's: the input is a file name as a folder listing gives it.

#include "FuzzCheck.h"

#include "profiles/ResultFile.h"

#include <QFile>

using namespace clipvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = QString::fromUtf8(fuzz::Bytes(data, size));
    const std::optional<ResultFile::Owner> owner = ResultFile::ownerOf(name);
    if (owner) {
        // Only hidden names of the temporary's form have an owner, and its process id is
        // one that can be asked about.
        FUZZ_CHECK(name.startsWith(QLatin1Char('.')));
        FUZZ_CHECK(name.endsWith(QLatin1String(".tmp")));
        FUZZ_CHECK(owner->pid > 0);
        FUZZ_CHECK(!owner->host.isEmpty());
    }
    // Whatever the result's name, the temporary made for it names its owner back and fits
    // in one file name.
    const QString temporary = ResultFile::temporaryName(name, QStringLiteral("host-1"), 4242, 7);
    FUZZ_CHECK(QFile::encodeName(temporary).size() <= 255);
    const std::optional<ResultFile::Owner> back = ResultFile::ownerOf(temporary);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK_EQ(back->host, QStringLiteral("host-1"));
    FUZZ_CHECK(back->pid == 4242);
    return 0;
}
