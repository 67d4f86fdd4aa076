// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ResultFile.h"

#include "core/LocalName.h"
#include "engine/ConverterSettings.h"
#include "profiles/OutputName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace clipvane {

namespace {

const QString kTemporaryTag = QStringLiteral(".clipvane-");
const QString kTemporarySuffix = QStringLiteral(".tmp");

std::atomic<quint64> g_temporaryNumber{0};

// The extended attribute that names a result's source.
constexpr char kSourceAttribute[] = "user.clipvane.source";

// Whether entry is the empty file a reservation made. Its device and number say which file
// it is, but a file system gives a removed file's number to the next file it makes: a file
// someone put at the reserved name after removing ours can carry the same number. Ours
// stays empty (the transcoder writes the temporary), so one holding anything is theirs.
bool SameFile(const struct stat& entry, const FileIdentity& identity) {
    return identity.valid && S_ISREG(entry.st_mode) && entry.st_dev == identity.device &&
           entry.st_ino == identity.inode && entry.st_size == 0;
}

// rename that never replaces what stands at the destination. Where the file system cannot
// promise that (renameat2 is refused), a hard link does the same: it fails on an existing
// name, and the temporary's name is removed once the link stands.
int RenameNoReplace(int folder, const QByteArray& from, const QByteArray& to) {
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0)
        return errno;
    ::unlinkat(folder, from.constData(), 0);
    return 0;
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removes the empty file a run that has ended reserved its result's name with, given the
// run's temporary (named after the result) and what stat said of it before it was removed.
void RemoveDeadReservation(int folder, const QString& temporary, const struct stat& written) {
    // A name within one character of the limit may have been shortened to fit, and then
    // does not tell its result's whole name.
    if (LocalNameBytes(temporary).size() > NAME_MAX - 4)
        return;
    const QString result = temporary.mid(1, temporary.lastIndexOf(kTemporaryTag) - 1);
    if (result.isEmpty())
        return;
    const QByteArray bytes = LocalNameBytes(result);
    struct stat entry = {};
    if (::fstatat(folder, bytes.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // The reservation is made just before its temporary and never written: an empty file
    // of this user, no newer than what was last written to the temporary. A file someone
    // made at that name since the run died is newer, and stays.
    const auto ns = [](const timespec& time) {
        return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    if (!S_ISREG(entry.st_mode) || entry.st_uid != ::getuid() || entry.st_size != 0 ||
        ns(entry.st_mtim) > ns(written.st_mtim))
        return;
    ::unlinkat(folder, bytes.constData(), 0);
}

} // namespace

ResultFile::~ResultFile() {
    if (!m_settled)
        discard();
    closeAll();
}

bool ResultFile::open(const QString& destination, const FileIdentity& reservation, QString* error,
                      int folder) {
    closeAll();
    const QFileInfo info(destination);
    m_folderPath = info.absolutePath();
    m_name = info.fileName();
    m_reservation = reservation;
    m_folder = folder >= 0 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0)
                           : ::open(LocalNameBytes(m_folderPath).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        if (error)
            *error = ErrorText(errno);
        // Without the folder's descriptor the reservation can only be checked by name.
        struct stat entry = {};
        const QByteArray path = LocalNameBytes(destination);
        if (::lstat(path.constData(), &entry) == 0 && SameFile(entry, reservation))
            ::unlink(path.constData());
        return false;
    }
    const QString host = hostTag();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            temporaryName(m_name, host, ::getpid(), g_temporaryNumber.fetch_add(1) + 1);
        // O_EXCL and O_NOFOLLOW: a name someone put there first, link or not, is never
        // opened. O_CLOEXEC: only the transcoder this file is for inherits it.
        m_file = ::openat(m_folder, LocalNameBytes(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_file >= 0) {
            m_temporary = name;
            m_settled = false;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int failed = errno;
    if (error)
        *error = ErrorText(failed);
    removeReservation();
    closeAll();
    return false;
}

QString ResultFile::writePath() const {
    return m_file < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_file);
}

QString ResultFile::temporaryPath() const {
    return m_temporary.isEmpty() ? QString() : m_folderPath + u'/' + m_temporary;
}

qint64 ResultFile::size() const {
    struct stat entry = {};
    if (m_file < 0 || ::fstat(m_file, &entry) != 0)
        return 0;
    return static_cast<qint64>(entry.st_size);
}

bool ResultFile::reservationIntact() const {
    struct stat entry = {};
    if (::fstatat(m_folder, LocalNameBytes(m_name).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return SameFile(entry, m_reservation);
}

void ResultFile::removeReservation() {
    // Only the empty file the reservation made is removed; whatever replaced it is not ours.
    if (m_folder >= 0 && reservationIntact())
        ::unlinkat(m_folder, LocalNameBytes(m_name).constData(), 0);
}

QString ResultFile::renameToFreeName(const QString& tag, int* error) {
    const qsizetype dot = m_name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? m_name.left(dot) : m_name;
    const QString ext = dot > 0 ? m_name.mid(dot) : QString();
    const QByteArray from = LocalNameBytes(m_temporary);
    *error = 0;
    for (int number = -1; number <= OutputName::kLastNumber; ++number) {
        const QString candidate = OutputName::fittingName(
            QString(), stem, tag + (number < 0 ? QString() : QString::number(number)) + ext);
        const int failed = RenameNoReplace(m_folder, from, LocalNameBytes(candidate));
        if (failed == 0)
            return candidate;
        if (failed != EEXIST) {
            *error = failed;
            return {};
        }
    }
    *error = EEXIST;
    return {};
}

QString ResultFile::commit(QString* error) {
    if (m_settled || m_folder < 0)
        return {};
    QString placed;
    if (reservationIntact()) {
        // rename replaces the reserved empty file in one step and never follows a link.
        if (::renameat(m_folder, LocalNameBytes(m_temporary).constData(), m_folder,
                       LocalNameBytes(m_name).constData()) == 0)
            placed = m_name;
    }
    int failed = 0;
    if (placed.isEmpty()) {
        // The reserved name now holds something else: leave it, take the next free name.
        placed = renameToFreeName(QString(), &failed);
        if (!placed.isEmpty())
            removeReservation();
    }
    if (placed.isEmpty()) {
        if (error)
            *error = QStringLiteral("the result could not be put in place: ") +
                     ErrorText(failed != 0 ? failed : errno);
        discard();
        return {};
    }
    m_settled = true;
    m_temporary.clear();
    closeAll();
    return m_folderPath + u'/' + placed;
}

// A digest of the source's path, which tells sources apart without writing their folders'
// names into the result. The path is the file's own, links resolved, so that the same
// file reached another way is the same source; it stays in bytes, as names that are not
// UTF-8 are.
QByteArray ResultFile::sourceMarkOf(const QString& sourcePath) {
    QByteArray path = LocalNameBytes(QDir::cleanPath(AbsolutePath(sourcePath)));
    if (char* real = ::realpath(path.constData(), nullptr)) {
        path = real;
        std::free(real);
    }
    return QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex();
}

void ResultFile::takeTimesOf(const QString& sourcePath) {
    struct stat source = {};
    if (m_file < 0 || ::stat(LocalNameBytes(sourcePath).constData(), &source) != 0)
        return;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(m_file, times);
}

void ResultFile::markSource(const QString& sourcePath) {
    if (m_file < 0)
        return;
    const QByteArray mark = sourceMarkOf(sourcePath);
    // Refused where the file system keeps no extended attributes: the result stays
    // unmarked, and its name alone speaks for it.
    ::fsetxattr(m_file, kSourceAttribute, mark.constData(), static_cast<size_t>(mark.size()), 0);
}

ResultFile::Origin ResultFile::originOf(const QString& resultPath, const QByteArray& sourceMark) {
    char value[128];
    const ssize_t size =
        ::getxattr(LocalNameBytes(resultPath).constData(), kSourceAttribute, value, sizeof value);
    if (size < 0)
        return Origin::Unmarked;
    return QByteArray(value, size) == sourceMark ? Origin::ThisSource : Origin::OtherSource;
}

QString ResultFile::keepPartial() {
    if (m_settled || m_folder < 0)
        return {};
    if (size() <= 0) {
        discard();
        return {};
    }
    int failed = 0;
    const QString kept = renameToFreeName(QStringLiteral(".partial"), &failed);
    if (kept.isEmpty()) {
        discard();
        return {};
    }
    removeReservation();
    m_settled = true;
    m_temporary.clear();
    closeAll();
    return m_folderPath + u'/' + kept;
}

void ResultFile::discard() {
    if (m_folder >= 0) {
        if (!m_temporary.isEmpty())
            ::unlinkat(m_folder, LocalNameBytes(m_temporary).constData(), 0);
        removeReservation();
    }
    m_temporary.clear();
    m_settled = true;
    closeAll();
}

void ResultFile::closeAll() {
    if (m_file >= 0)
        ::close(m_file);
    if (m_folder >= 0)
        ::close(m_folder);
    m_file = -1;
    m_folder = -1;
}

QString ResultFile::temporaryName(const QString& resultName, const QString& host, qint64 pid,
                                  quint64 number) {
    const QString tail =
        kTemporaryTag + host + QStringLiteral("-%1-%2").arg(pid).arg(number) + kTemporarySuffix;
    return OutputName::fittingName(QStringLiteral("."), resultName, tail);
}

std::optional<ResultFile::Owner> ResultFile::ownerOf(const QString& fileName) {
    if (!fileName.startsWith(u'.') || !fileName.endsWith(kTemporarySuffix))
        return std::nullopt;
    const qsizetype tag = fileName.lastIndexOf(kTemporaryTag);
    if (tag < 0)
        return std::nullopt;
    // HOST-PID-N: the host may hold dashes, the two numbers may not.
    const QString owner =
        fileName.mid(tag + kTemporaryTag.size(),
                     fileName.size() - tag - kTemporaryTag.size() - kTemporarySuffix.size());
    const qsizetype numberDash = owner.lastIndexOf(u'-');
    if (numberDash <= 0)
        return std::nullopt;
    const qsizetype pidDash = owner.lastIndexOf(u'-', numberDash - 1);
    if (pidDash <= 0)
        return std::nullopt;
    const QString pidText = owner.mid(pidDash + 1, numberDash - pidDash - 1);
    const QString numberText = owner.mid(numberDash + 1);
    const auto digitsOnly = [](const QString& text) {
        return !text.isEmpty() && text.size() <= 19 &&
               std::all_of(text.cbegin(), text.cend(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digitsOnly(pidText) || !digitsOnly(numberText))
        return std::nullopt;
    bool ok = false;
    const qint64 pid = pidText.toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return Owner{owner.left(pidDash), pid};
}

QString ResultFile::hostTag() {
    QString host = QSysInfo::machineHostName().left(64);
    for (QChar& c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
            c = u'_';
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

int ResultFile::removeStaleTemporaries(const QString& folder) {
    const int dir = ::open(LocalNameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    const QString host = hostTag();
    int removed = 0;
    // Listed through the open folder: its name need not be UTF-8, and neither need the
    // names in it (a temporary is named after its result).
    QStringList names;
    if (DIR* listing = ::fdopendir(::fcntl(dir, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = LocalNameFromBytes(entry->d_name);
            if (name.contains(kTemporaryTag) && name.endsWith(kTemporarySuffix))
                names.append(name);
        }
        ::closedir(listing);
    }
    for (const QString& name : names) {
        const std::optional<Owner> owner = ownerOf(name);
        // Another machine's temporaries (a shared folder) are that machine's to judge.
        if (!owner || owner->host != host || owner->pid == ::getpid())
            continue;
        if (owner->pid > INT_MAX || ::kill(static_cast<pid_t>(owner->pid), 0) == 0 ||
            errno != ESRCH)
            continue;
        const QByteArray bytes = LocalNameBytes(name);
        struct stat entry = {};
        if (::fstatat(dir, bytes.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(entry.st_mode) || entry.st_uid != ::getuid())
            continue;
        if (::unlinkat(dir, bytes.constData(), 0) != 0)
            continue;
        ++removed;
        RemoveDeadReservation(dir, name, entry);
    }
    ::close(dir);
    return removed;
}

void ResultFile::removeStaleTemporariesOnce(const QString& folder) {
    static QMutex mutex;
    static QSet<QString> done;
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    {
        const QMutexLocker lock(&mutex);
        if (done.contains(key))
            return;
        done.insert(key);
    }
    removeStaleTemporaries(key);
}

} // namespace clipvane
