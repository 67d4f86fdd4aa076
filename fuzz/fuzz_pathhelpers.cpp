// SPDX-License-Identifier: GPL-3.0-or-later
// The path helpers in both styles, on any text: paths come from the file system, from
// drops and from the stored settings.

#include "FuzzCheck.h"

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

} // namespace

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QString::fromUtf8(fuzz::Bytes(data, size));
    CheckStyle(path, PathStyle::Posix);
    CheckStyle(path, PathStyle::Windows);
    CheckHomeFolder(path);
    return 0;
}
