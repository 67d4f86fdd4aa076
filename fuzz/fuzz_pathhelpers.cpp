// SPDX-License-Identifier: GPL-3.0-or-later
// The path helpers in both styles, on any text: paths come from the file system, from
// drops and from the stored settings. And the decoding of names as bytes: every name comes
// back as exactly its bytes, and a valid UTF-8 name decodes as UTF-8.

#include "FuzzCheck.h"

#include "core/LocalName.h"
#include "core/PathHelpers.h"

#include <QDir>

using namespace clipvane;

namespace {

// NormalizePath by its rule, written out run by run: every run of n separators becomes
// ceil(n / 2) of them (pairs collapse in one pass), except that in Windows style a leading
// run, whatever its length, is a network path's two.
QString NormalizedByRuns(const QString& path, PathStyle style) {
    const QChar sep = SeparatorOf(style);
    QString result;
    qsizetype i = 0;
    if (style == PathStyle::Windows && path.startsWith(sep)) {
        result = QString(2, sep);
        while (i < path.size() && path[i] == sep)
            ++i;
    }
    while (i < path.size()) {
        if (path[i] != sep) {
            result += path[i++];
            continue;
        }
        qsizetype run = 0;
        while (i < path.size() && path[i] == sep) {
            ++run;
            ++i;
        }
        result += QString((run + 1) / 2, sep);
    }
    return result;
}

QString WithoutSeparators(QString path, PathStyle style) {
    return path.remove(SeparatorOf(style));
}

void CheckStyle(const QString& path, PathStyle style) {
    const QChar sep = SeparatorOf(style);
    const QString folder = FolderOfPath(path, style);
    const QString name = FileNameOfPath(path, style);

    FUZZ_CHECK_EQ(folder + name, path);
    FUZZ_CHECK(!name.contains(sep));
    FUZZ_CHECK(folder.isEmpty() || folder.endsWith(sep));
    FUZZ_CHECK((folder.isEmpty()) == !path.contains(sep));
    // Splitting what is already a folder changes nothing.
    FUZZ_CHECK_EQ(FolderOfPath(folder, style), folder);
    FUZZ_CHECK(FileNameOfPath(folder, style).isEmpty());

    const QString normal = NormalizePath(path, style);
    FUZZ_CHECK_EQ(normal, NormalizedByRuns(path, style));
    // Only separators are ever removed or added; every other character stays in order.
    FUZZ_CHECK_EQ(WithoutSeparators(normal, style), WithoutSeparators(path, style));
    if (!path.contains(QString(2, sep)) && !(style == PathStyle::Windows && path.startsWith(sep)))
        FUZZ_CHECK_EQ(normal, path);
    if (style == PathStyle::Posix)
        FUZZ_CHECK(normal.size() <= path.size());
    // The file name never changes by normalising, and a separator at the end stays there.
    FUZZ_CHECK_EQ(FileNameOfPath(normal, style), name);
}

// A typed output folder: "~" alone or in front of a separator is the home folder, and
// nothing else changes.
void CheckHomeFolder(const QString& folder) {
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    const QString expanded = ExpandHomeFolder(folder);
    if (folder == QLatin1String("~"))
        FUZZ_CHECK_EQ(expanded, home);
    else if (folder.startsWith(QLatin1Char('~') + SeparatorOf()))
        FUZZ_CHECK_EQ(expanded, home + folder.mid(1));
    else
        FUZZ_CHECK_EQ(expanded, folder);
}

void CheckLocalName(const QByteArray& bytes) {
    const QString name = LocalNameFromBytes(bytes);
    FUZZ_CHECK_EQ(LocalNameBytes(name), bytes);
    FUZZ_CHECK(HoldsNonUtf8Bytes(name) == !bytes.isValidUtf8());
    if (bytes.isValidUtf8())
        FUZZ_CHECK_EQ(name, QString::fromUtf8(bytes));
    const QString shown = ShownLocalName(name);
    FUZZ_CHECK(!HoldsNonUtf8Bytes(shown));
    FUZZ_CHECK(shown.size() == name.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    CheckLocalName(bytes);
    const QString path = QString::fromUtf8(bytes);
    CheckStyle(path, PathStyle::Posix);
    CheckStyle(path, PathStyle::Windows);
    CheckHomeFolder(path);
    return 0;
}
