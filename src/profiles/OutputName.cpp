// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/OutputName.h"

#include "core/LocalName.h"
#include "core/PathHelpers.h"
#include "profiles/ProfileFormValues.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane {

// Works out where a result goes and what it is called, then claims that name on disk. A caller
// joins folderPrefix and baseName through resultName, or lets findFree go through the numbered
// candidates with isTaken or a test of its own. Finding a name and owning it are separate steps: a
// candidate that was free when asked about belongs to the caller only after reserve or reserveAt
// returns Reserved. Nothing is kept between calls, and only the reserving methods write to the
// disk.
QString OutputName::baseName(const QString& sourcePath) {
    const QString name = FileNameOfPath(sourcePath);
    const qsizetype lastDot = name.lastIndexOf(u'.');
    return lastDot < 0 ? name : name.left(lastDot);
}

QString OutputName::folderPrefix(const QString& sourcePath, const ProfileFormValues& values,
                                 const QString& base) {
    // A doubled separator from a folder that already ends in one is collapsed later by
    // NormalizePath.
    if (values.Option3) {
        // Option3 is asked first, so it wins when Option4 is set as well. An empty kept folder
        // puts the result directly into the output folder.
        const QString kept = values.KeepFolders ? keptFolder(sourcePath, base) : QString();
        if (!kept.isEmpty())
            return ExpandHomeFolder(values.Text2) + SeparatorOf() + kept + SeparatorOf();
        return ExpandHomeFolder(values.Text2) + SeparatorOf();
    }
    if (values.Option4)
        return FolderOfPath(sourcePath) + SeparatorOf();
    // With neither option the candidate is a bare file name, which the system resolves against the
    // working directory.
    return {};
}

QString OutputName::keptFolder(const QString& sourcePath, const QString& base) {
    if (base.isEmpty())
        return {};
    // The separator at the end keeps a neighbour from matching: "/in/" is no start of "/input/a/",
    // while "/in" would be.
    const QString root = NormalizePath(base + SeparatorOf());
    const QString folder = NormalizePath(FolderOfPath(sourcePath));
    if (!folder.startsWith(root) || folder.size() <= root.size())
        return {};
    // With root "/in/" and folder "/in/trip/day 2/", mid leaves "trip/day 2/" and chopped takes
    // off the last separator.
    const QString kept = folder.mid(root.size()).chopped(1);
    // A row's path comes from a walk below base; anything that would climb out of the
    // output folder is no such path.
    for (const QString& name : kept.split(SeparatorOf()))
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return {};
    return kept;
}

bool OutputName::isTaken(const QString& candidate, const QString& sourcePath) {
    // A link to nothing takes the name too.
    if (EntryExists(candidate))
        return true;
    // The source's own name stays taken even when no file stands there any more.
    return isSource(candidate, sourcePath);
}

// Compares paths as text after making both absolute and resolving "." and "..", so "/v/x/../a.flv"
// matches "/v/a.flv".
bool OutputName::isSource(const QString& candidate, const QString& sourcePath) {
    const QString source = QFileInfo(sourcePath).absoluteFilePath();
    return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath()) == QDir::cleanPath(source);
}

QString OutputName::fittingName(const QString& prefix, QString base, const QString& tail) {
    // The limit counts bytes, not characters: with NAME_MAX at 255, 100 three-byte characters plus
    // ".flv" make 304 bytes, and 83 characters stay (249 + 4). The loop also ends when base is
    // used up, whatever length prefix and tail have.
    while (!base.isEmpty() && LocalNameBytes(prefix + base + tail).size() > NAME_MAX) {
        const qsizetype size = base.size();
        const bool pair =
            size > 1 && base.at(size - 1).isLowSurrogate() && base.at(size - 2).isHighSurrogate();
        base.chop(pair ? 2 : 1);
    }
    return prefix + base + tail;
}

QString OutputName::resultName(const QString& prefix, const QString& baseName,
                               const QString& extension, int number) {
    // The extension is appended as it stands and has to bring its own dot: "clip", 0 and ".flv"
    // give "clip0.flv".
    const QString tail = (number < 0 ? QString() : QString::number(number)) + extension;
    return NormalizePath(prefix + fittingName(QString(), trimBlanks(baseName), tail));
}

std::optional<QString> OutputName::findFree(const QString& prefix, const QString& baseName,
                                            const QString& extension,
                                            const std::function<bool(const QString&)>& taken) {
    // -1 stands for the plain name, so "clip.flv" is tried before "clip0.flv".
    for (int number = -1; number <= kLastNumber; ++number) {
        const QString candidate = resultName(prefix, baseName, extension, number);
        if (!taken(candidate))
            return candidate;
    }
    return std::nullopt;
}

OutputName::Claim OutputName::reserve(const QString& candidate, QString* error,
                                      FileIdentity* identity) {
    return reserveAt(AT_FDCWD, candidate, error, identity);
}

OutputName::Claim OutputName::reserveAt(int folder, const QString& name, QString* error,
                                        FileIdentity* identity) {
    // O_CREAT|O_EXCL: the file system decides atomically who gets the name, and a link
    // standing there (even a dangling one) is never followed.
    const QByteArray bytes = LocalNameBytes(name);
    const int file = ::openat(folder, bytes.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file >= 0) {
        struct stat entry = {};
        // Asking the open descriptor describes the file just made, even if the name has changed
        // hands since. When fstat fails, identity keeps what the caller passed in.
        if (identity && ::fstat(file, &entry) == 0)
            *identity = {entry.st_dev, entry.st_ino, true};
        ::close(file);
        return Claim::Reserved;
    }
    // Saved at once, because the fstatat below may overwrite errno.
    const int failed = errno;
    struct stat entry = {};
    if (failed == EEXIST || ::fstatat(folder, bytes.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
        return Claim::Taken;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(failed));
    return Claim::Failed;
}

// Text of blanks alone gives an empty string: begin runs up to end and the second loop has nothing
// left to do.
QString OutputName::trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace clipvane
