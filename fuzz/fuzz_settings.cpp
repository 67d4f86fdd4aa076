// SPDX-License-Identifier: GPL-3.0-or-later
// The remembered settings: an INI file that the user, another program or a broken disk may
// have written anything into, and the texts the window stores there (a folder path may
// hold commas, quotes, backslashes or line ends). The first byte picks which half runs.

#include "FuzzCheck.h"

#include "core/Failure.h"
#include "core/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace clipvane;

namespace {

// The keys the window reads, among them those it converts to a truth value or a number.
const char* const kKeys[] = {"Text2",   "Option3", "Option4",  "Combo1",
                             "Combo2",  "Combo3",  "Check1",   "Check2",
                             "Option1", "Option2", "Snapshot", "WindowGeometry"};

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

// Any file: every key reads as some text, and the conversions either give a value or fail
// the calling step with a Failure, never anything else.
void ReadAnything(const QByteArray& file) {
    const QString path = Folder().filePath(QStringLiteral("read.ini"));
    QFile out(path);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();
    Settings settings(path);
    for (const char* key : kKeys) {
        const QString value = settings.read(QString::fromLatin1(key), QStringLiteral("default"));
        try {
            ToTruth(value);
        } catch (const Failure&) {
        }
        try {
            const int number = ToInteger(value);
            bool ok = false;
            const double parsed = value.trimmed().toDouble(&ok);
            FUZZ_CHECK(ok && std::isfinite(parsed) && std::abs(number - parsed) <= 0.5);
        } catch (const Failure&) {
        }
    }
}

// Any text stored under a key comes back the same from the file, in a store opened anew:
// an output folder must not come back as another folder.
void RoundTrip(const QByteArray& bytes) {
    const QString value = QString::fromUtf8(bytes);
    const QString path = Folder().filePath(QStringLiteral("round.ini"));
    QFile::remove(path);
    {
        Settings settings(path);
        settings.write(QStringLiteral("Text2"), value);
        settings.sync();
    }
    Settings again(path);
    FUZZ_CHECK_EQ(again.read(QStringLiteral("Text2"), QString()), value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
    if (data[0] % 2 == 0)
        ReadAnything(rest);
    else
        RoundTrip(rest);
    return 0;
}
