// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SampleList.h"

#include "batch/FolderWalk.h"
#include "core/Failure.h"
#include "core/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace clipvane {

namespace {

// Builds the list of sample clip paths as one string, scrambles it into a form that can be stored,
// and turns a stored value back into paths. BuildSampleList lists the folder, joins the full paths
// and scrambles them; StoredSamplePaths and LoadSampleFiles undo that with the same key, so a
// change of key or separator makes lists stored earlier unreadable. No state is kept between
// calls: the stored value is passed in.
constexpr int kByteRange = 255;

QByteArray KeyBytes(const QString& key) {
    const QByteArray bytes = key.toUtf8();
    // Thrown even when the text is empty, because both callers take the key first; their loops
    // divide by the key's length to repeat it.
    if (bytes.isEmpty())
        throw Failure(QStringLiteral("Invalid procedure call or argument"));
    return bytes;
}

void YieldOnce(const std::function<void()>& yield) {
    // The callback defaults to an empty std::function, and calling one throws
    // std::bad_function_call.
    if (yield)
        yield();
}

} // namespace

QString SampleKey() {
    return QStringLiteral("quarnlet");
}

QString SampleFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Samples");
}

QString SampleFolderQuestion() {
    return QStringLiteral("Would you like this software to open the folder where these sample "
                          "files are stored (so that you can view them before working with "
                          "them)?");
}

QString ScrambleText(const QString& text, const QString& key, const std::function<void()>& yield) {
    const QByteArray keyBytes = KeyBytes(key);
    const QByteArray bytes = text.toUtf8();
    QString result(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        YieldOnce(yield);
        int v = int(quint8(bytes[i])) + int(quint8(keyBytes[i % keyBytes.size()]));
        // A sum of exactly 255 stays, and 256 becomes 1. Text byte 195 with key byte 113 gives
        // 308, stored as 53.
        if (v > kByteRange)
            v -= kByteRange;
        result[i] = QChar(char16_t(v));
    }
    return result;
}

QString UnscrambleText(const QString& text, const QString& key,
                       const std::function<void()>& yield) {
    const QByteArray keyBytes = KeyBytes(key);
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        YieldOnce(yield);
        // A stored character outside 0..255 cannot come from scrambling; it is taken by its
        // low byte rather than refused, so a damaged value unscrambles to some text.
        int v = int(text[i].unicode() & 0xFF) - int(quint8(keyBytes[i % keyBytes.size()]));
        // Undoes the wrap: 53 less 113 is -60, which becomes 195 again. Zero wraps too, to 255, so
        // a zero byte in the text would not come back.
        if (v < 1)
            v += kByteRange;
        bytes[i] = char(v);
    }
    return QString::fromUtf8(bytes);
}

QString SampleListText(const QString& programFolder) {
    const QString prefix = SampleFolder(programFolder) + QLatin1Char('/');
    QStringList paths;
    for (const QString& name : ListFolderFiles(SampleFolder(programFolder), QStringLiteral("*.*")))
        paths.append(prefix + name);
    return paths.join(QLatin1Char('|'));
}

QString BuildSampleList(const QString& programFolder, const std::function<void()>& yield) {
    return ScrambleText(SampleListText(programFolder), SampleKey(), yield);
}

QStringList StoredSamplePaths(const QString& stored, const std::function<void()>& yield) {
    const QString list = UnscrambleText(stored, SampleKey(), yield);
    // Splitting an empty string would give one empty path instead of no paths.
    if (list.isEmpty())
        return {};
    return list.split(QLatin1Char('|'));
}

bool SampleFolderGone(const QStringList& storedPaths) {
    // One absolute path whose parent folder exists is enough for false, even if the file itself is
    // gone. An empty list gives true.
    return std::none_of(storedPaths.cbegin(), storedPaths.cend(), [](const QString& path) {
        // Only a full path names a folder; an unreadable list may unscramble to anything.
        return QDir::isAbsolutePath(path) && QFileInfo(QFileInfo(path).absolutePath()).isDir();
    });
}

QString NoSamplesMessage(const QString& programFolder) {
    return QStringLiteral("No sample files were found. They are installed in the folder "
                          "\"Samples\" beside the program:\n%1")
        .arg(SampleFolder(programFolder));
}

QStringList LoadSampleFiles(const QString& stored, const QStringList& rows,
                            const std::function<void()>& yield) {
    const QString list = UnscrambleText(stored, SampleKey(), yield);
    QStringList added;
    if (list.isEmpty())
        return added;
    for (const QString& path : list.split(QLatin1Char('|'))) {
        // The second list check catches a path that the stored list names twice, since rows does
        // not change during the loop.
        if (PathExists(path) && !ListContainsText(rows, path) && !ListContainsText(added, path))
            added.append(path);
    }
    return added;
}

} // namespace clipvane
