#include "batch/FolderWalk.h"

#include "app/PathHelpers.h"
#include "batch/FileAttributes.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace clipvane {

namespace {

// Files between two yields while one folder's files are examined, so that a folder of
// many thousand files does not hold the window still.
constexpr int kFilesPerYield = 256;

void YieldOnce(const WalkHooks& hooks) {
    if (hooks.yield)
        hooks.yield();
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

using FolderKey = std::pair<quint64, quint64>; // device, inode

FolderKey KeyOf(const struct stat& info) {
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A wildcard of the platform's file dialogs: letters match in any case and "*.*" takes
// every name, also one without a dot.
class NamePattern {
public:
    explicit NamePattern(const QString& pattern)
        : m_all(pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
        if (!m_all) {
            // Square brackets are ordinary characters in these patterns, not sets.
            QString escaped = pattern;
            escaped.replace(QLatin1Char('['), QLatin1String("[[]"));
            m_regex = QRegularExpression::fromWildcard(escaped, Qt::CaseInsensitive);
        }
    }

    bool matches(const QString& name) const { return m_all || m_regex.match(name).hasMatch(); }

private:
    bool m_all;
    QRegularExpression m_regex;
};

// The entry `name` of the open folder `dir` is a regular file (links followed) that can be
// opened for reading. The listing's type saves a status call for plain files; anything
// else is looked at before it is opened, so that no device or FIFO is ever opened.
bool IsOpenableAt(int dir, const char* name, unsigned char type) {
    if (type != DT_REG) {
        struct stat info;
        if (fstatat(dir, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            return false;
    }
    const int fd = openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

QStringList ListMatchingFiles(QString folder, const NamePattern& pattern) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    QStringList names;
    names.reserve(100);
    const DirHandle dir(opendir(QFile::encodeName(folder).constData()));
    if (!dir)
        return names;
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_type == DT_DIR || IsDotOrDotDot(entry->d_name))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (pattern.matches(name) && IsOpenableAt(fd, entry->d_name, entry->d_type))
            names.append(name);
    }
    return names;
}

enum class ListingResult { Listed, Dropped, Ended };

struct SubFolder {
    QByteArray name;
    FolderKey key;
};

// Reads the sub-folders of folder (links to folders included) in listing order.
ListingResult ReadSubFolders(const QString& folder, std::vector<SubFolder>& subFolders) {
    const DirHandle dir(opendir(QFile::encodeName(folder).constData()));
    if (!dir) {
        const int error = errno;
        const bool gone = error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
        return gone ? ListingResult::Dropped : ListingResult::Ended;
    }
    const int fd = dirfd(dir.get());
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const unsigned char type = entry->d_type;
        if (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) {
            struct stat info;
            if (fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode))
                subFolders.push_back({QByteArray(entry->d_name), KeyOf(info)});
        }
        errno = 0;
    }
    // A read error part-way keeps what was read: it only ends this folder's listing.
    return errno == 0 ? ListingResult::Listed : ListingResult::Ended;
}

bool IsExcludedFolderWord(int word) {
    constexpr int kHiddenSystemFolder = Attribute::Hidden | Attribute::System | Attribute::Folder;
    return word == kHiddenSystemFolder || word == (kHiddenSystemFolder | Attribute::ReparsePoint);
}

} // namespace

QString FolderWalkLocation() {
    return QStringLiteral("in Harnwick2021/08/31.AddFolder.GetSubDirectories2016 ");
}

void GetSubDirectories2016(QStringList& list, bool recurse, const WalkHooks& hooks) {
    ErrorTrap trap(FolderWalkLocation(), hooks.reporter);

    // Device and inode of every folder reached, so that a link back up the tree or a
    // second way into the same folder does not walk it again.
    QSet<FolderKey> reached;
    for (const QString& entry : std::as_const(list)) {
        struct stat info;
        if (stat(QFile::encodeName(entry).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            reached.insert(KeyOf(info));
    }
    QSet<FolderKey> startsListed;

    // Level by level instead of one call per level, so a deep tree cannot exhaust the stack;
    // the resulting order is the same.
    QStringList level = list;
    QStringList deeper; // every level below the starting entries, in order
    bool top = true;
    std::vector<SubFolder> subFolders;
    while (true) {
        QStringList next;
        QStringList dropped;
        for (const QString& d : std::as_const(level)) {
            if (!IsFolder(d))
                continue;
            if (QFile::encodeName(d).size() >= PATH_MAX)
                continue;
            YieldOnce(hooks);
            if (trap.test(116, [&] {
                    return !IsRootFolder(d) && IsExcludedFolderWord(AttributeWord(d));
                }))
                continue;
            if (top) {
                struct stat info;
                if (stat(QFile::encodeName(d).constData(), &info) == 0) {
                    if (startsListed.contains(KeyOf(info)))
                        continue; // the same starting folder twice: its tree is collected
                    startsListed.insert(KeyOf(info));
                }
            }

            subFolders.clear();
            const ListingResult result = ReadSubFolders(d, subFolders);
            if (result == ListingResult::Dropped) {
                dropped.append(d);
                continue;
            }
            for (const SubFolder& sub : subFolders) {
                YieldOnce(hooks);
                const QString n = QFile::decodeName(sub.name);
                if (sub.name.size() > NAME_MAX)
                    continue;
                if (HasBadNameChar(n) || n.contains(QLatin1Char('?')))
                    continue;
                if (n == QLatin1String(".") || n == QLatin1String(".."))
                    continue;
                if (reached.contains(sub.key))
                    continue;
                reached.insert(sub.key);
                next.append(d + n + QLatin1Char('/'));
            }
        }

        // A folder that cannot be listed leaves its list, so none of its files are added.
        QStringList& owner = top ? list : level;
        for (const QString& d : std::as_const(dropped))
            owner.removeOne(d);
        if (!top)
            deeper += level;
        top = false;

        if (!recurse || next.isEmpty()) {
            deeper += next;
            break;
        }
        level = std::move(next);
    }

    for (const QString& e : std::as_const(deeper)) {
        if (!IsFolder(e))
            continue;
        YieldOnce(hooks);
        if (trap.test(158,
                      [&] { return IsRootFolder(e) || !IsExcludedFolderWord(AttributeWord(e)); }))
            list.append(e);
    }
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
    return ListMatchingFiles(folder, NamePattern(pattern));
}

bool IsAcceptedFolderFile(const QString& folder, const QString& name) {
    if (name.startsWith(QLatin1Char('~')))
        return false;
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    path.append(name);
    if (!IsOpenableFile(path))
        return false;
    const std::optional<int> word = TryAttributeWord(path);
    return word && *word != (Attribute::Hidden | Attribute::Archive);
}

QStringList FolderTreeRows(const QString& folder, const QString& pattern, const WalkHooks& hooks) {
    QStringList rows;
    if (folder.isEmpty())
        return rows;
    QStringList folders{folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, hooks);

    const NamePattern matcher(pattern);
    for (const QString& entry : std::as_const(folders)) {
        YieldOnce(hooks);
        const QString d = entry.chopped(1);
        const QStringList names = ListMatchingFiles(d, matcher);
        int sinceYield = 0;
        for (const QString& name : names) {
            if (++sinceYield == kFilesPerYield) {
                sinceYield = 0;
                YieldOnce(hooks);
            }
            if (name.startsWith(QLatin1Char('~')))
                continue;
            const QString path = d + QLatin1Char('/') + name;
            // The listing has just opened the file; only a hidden name can make the
            // attribute word 34, so only those are looked at again.
            if (name.startsWith(QLatin1Char('.'))) {
                const std::optional<int> word = TryAttributeWord(path);
                if (!word || *word == (Attribute::Hidden | Attribute::Archive))
                    continue;
            }
            rows.append(NormalizePath(path));
        }
    }
    return rows;
}

} // namespace clipvane
