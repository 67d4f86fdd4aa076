// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/FolderWalk.h"

#include "batch/FileAttributes.h"
#include "batch/NamePattern.h"
#include "batch/NaturalOrder.h"
#include "core/LocalName.h"
#include "core/PathHelpers.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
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

// The entry `name` of the open folder `dir` is a regular file (links followed). Like a
// file opened for no access at all, it needs no permission of its own: a file the user
// cannot read is still listed, and its conversion then says why it failed. The listing's
// type saves a status call for plain files, and a device or a FIFO is never opened.
bool IsOpenableAt(int dir, const char* name, unsigned char type) {
    if (type == DT_REG)
        return true;
    struct stat info;
    return fstatat(dir, name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

QStringList ListMatchingFiles(QString folder, const NamePattern& pattern) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    QStringList names;
    names.reserve(100);
    const DirHandle dir(opendir(LocalNameBytes(folder).constData()));
    if (!dir)
        return names;
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_type == DT_DIR || IsDotOrDotDot(entry->d_name))
            continue;
        const QString name = LocalNameFromBytes(entry->d_name);
        if (pattern.matches(name) && IsOpenableAt(fd, entry->d_name, entry->d_type))
            names.append(name);
    }
    return names;
}

enum class ListingResult { Listed, Dropped, Ended, Repeated };

struct SubFolder {
    QByteArray name;
    QString shown; // the name decoded, as the walk's paths spell it
    FolderKey key;
};

// The matching openable files of each folder, gathered while the walk reads the folder for
// its sub-folders, so that adding a tree reads every folder once.
struct FileCollector {
    explicit FileCollector(const QString& pattern)
        : pattern(pattern) {}

    NamePattern pattern;
    QHash<QString, QStringList> pathsByFolder; // folder entry to its files' paths
};

// Where a walk reads folder listings: one buffer for the whole walk, so that reading a
// folder costs neither an allocation nor the status call that opening a directory stream
// makes to size its own buffer. Each walk has its own, as a handler run from a yield may
// start another walk while this one is part-way through a folder.
class ListingBuffer {
public:
    ListingBuffer()
        : m_bytes(std::make_unique<char[]>(kSize)) {}

    // Reads the next entries of the open folder fd: their bytes, or -1 with errno set.
    ssize_t read(int fd) { return getdents64(fd, m_bytes.get(), kSize); }
    const char* bytes() const { return m_bytes.get(); }
    // Where the paths of the folder being read are gathered.
    QStringList& paths() { return m_paths; }

private:
    // Room for several hundred entries: most folders are read in one call.
    static constexpr size_t kSize = 32 * 1024;
    std::unique_ptr<char[]> m_bytes;
    QStringList m_paths;
};

// Reads the sub-folders of folder (links to folders included) in listing order and, with a
// collector, its matching files. A starting folder already read is not read again.
ListingResult ReadFolder(const QString& folder, QSet<FolderKey>* startsRead,
                         std::vector<SubFolder>& subFolders, FileCollector* collector,
                         ListingBuffer& buffer, const WalkHooks& hooks) {
    const int fd = open(LocalNameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const bool gone = error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
        return gone ? ListingResult::Dropped : ListingResult::Ended;
    }
    const auto closer = qScopeGuard([fd] { close(fd); });
    if (startsRead) {
        struct stat own;
        if (fstat(fd, &own) == 0) {
            if (startsRead->contains(KeyOf(own)))
                return ListingResult::Repeated;
            startsRead->insert(KeyOf(own));
        }
    }
    QStringList& paths = buffer.paths();
    paths.clear();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    int sinceYield = 0;
    ssize_t filled = 0;
    while ((filled = buffer.read(fd)) > 0) {
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.bytes() + at);
            at += entry->d_reclen;
            if (IsDotOrDotDot(entry->d_name))
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) {
                struct stat info;
                if (fstatat(fd, entry->d_name, &info, 0) != 0)
                    type = DT_UNKNOWN; // dangling link or vanished entry: neither folder nor file
                else if (S_ISDIR(info.st_mode))
                    subFolders.push_back({QByteArray(entry->d_name),
                                          LocalNameFromBytes(entry->d_name), KeyOf(info)});
                else
                    type = S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (collector && type == DT_REG) {
                // The entry ends with its separator, so the path is the entry and the name,
                // decoded straight into place: one allocation per file.
                const QByteArrayView name(entry->d_name);
                QString path(folder.size() + name.size(), Qt::Uninitialized);
                std::copy(folder.cbegin(), folder.cend(), path.begin());
                const QChar* end = utf8.appendToBuffer(path.data() + folder.size(), name);
                path.truncate(end - path.constData());
                // A name that is not valid UTF-8 is decoded again, keeping its bytes.
                if (utf8.hasError()) {
                    utf8.resetState();
                    path = folder + LocalNameFromBytes(name);
                }
                if (collector->pattern.matches(QStringView(path).mid(folder.size())))
                    paths.append(path);
                if (++sinceYield == kFilesPerYield) {
                    sinceYield = 0;
                    YieldOnce(hooks);
                }
            }
        }
    }
    // A read error part-way keeps the sub-folders read so far: it only ends this folder's
    // listing. Its files are then listed again afterwards, as for any folder not read here.
    if (filled < 0)
        return ListingResult::Ended;
    // Kept at its exact size: the scratch list grows once for the whole walk.
    if (collector)
        collector->pathsByFolder.insert(folder, QStringList(paths.cbegin(), paths.cend()));
    return ListingResult::Listed;
}

bool IsExcludedFolderWord(int word) {
    constexpr int kHiddenSystemFolder = Attribute::Hidden | Attribute::System | Attribute::Folder;
    return word == kHiddenSystemFolder || word == (kHiddenSystemFolder | Attribute::ReparsePoint);
}

// A folder the walk leaves out: not a root and of attribute word 22 or 1046. Both words
// hold the hidden bit, so only a folder whose name begins with "." can be one; the others
// are answered without reading their metadata.
bool IsExcludedFolder(const QString& folder) {
    if (IsRootFolder(folder))
        return false;
    QStringView name(folder);
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return name.startsWith(QLatin1Char('.')) && IsExcludedFolderWord(AttributeWord(folder));
}

void WalkFolders(QStringList& list, bool recurse, const WalkHooks& hooks,
                 FileCollector* collector) {
    ErrorTrap trap(FolderWalkLocation(), hooks.reporter);

    // Device and inode of every folder reached, so that a link back up the tree or a
    // second way into the same folder does not walk it again.
    QSet<FolderKey> reached;
    for (const QString& entry : std::as_const(list)) {
        struct stat info;
        if (stat(LocalNameBytes(entry).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            reached.insert(KeyOf(info));
    }
    QSet<FolderKey> startsRead;
    QSet<QString> read; // folders read whole during this walk, known to be folders

    // Level by level instead of one call per level, so a deep tree cannot exhaust the stack;
    // the resulting order is the same.
    QStringList level = list;
    QStringList deeper; // every level below the starting entries, in order
    bool top = true;
    std::vector<SubFolder> subFolders;
    ListingBuffer buffer;
    while (true) {
        QStringList next;
        QStringList dropped;
        for (const QString& d : std::as_const(level)) {
            // Entries below the start were found as folders a moment ago by the listing;
            // should one have vanished since, reading it fails and drops it.
            if (top && !IsFolder(d))
                continue;
            if (LocalNameBytes(d).size() >= PATH_MAX)
                continue;
            YieldOnce(hooks);
            if (trap.test(116, [&] { return IsExcludedFolder(d); }))
                continue;
            subFolders.clear();
            const ListingResult result =
                ReadFolder(d, top ? &startsRead : nullptr, subFolders, collector, buffer, hooks);
            if (result == ListingResult::Dropped) {
                dropped.append(d);
                continue;
            }
            if (result == ListingResult::Listed)
                read.insert(d);
            // Each folder's sub-folders in natural order, so the tree comes out as people
            // read it, whatever order the file system keeps.
            std::stable_sort(subFolders.begin(), subFolders.end(),
                             [](const SubFolder& x, const SubFolder& y) {
                                 return NaturallyBefore(x.shown, y.shown);
                             });
            for (const SubFolder& sub : subFolders) {
                YieldOnce(hooks);
                const QString& n = sub.shown;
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
        if (!read.contains(e) && !IsFolder(e))
            continue;
        YieldOnce(hooks);
        if (trap.test(158, [&] { return !IsExcludedFolder(e); }))
            list.append(e);
    }
}

} // namespace

std::function<void()> ThrottledYield(std::function<void()> yield,
                                     std::chrono::milliseconds interval) {
    if (!yield)
        return {};
    QElapsedTimer sinceLast;
    sinceLast.start();
    return [yield = std::move(yield), interval, sinceLast]() mutable {
        if (sinceLast.elapsed() >= interval.count()) {
            yield();
            sinceLast.restart();
        }
    };
}

QString FolderWalkLocation() {
    return QStringLiteral("in Harnwick2021/08/31.AddFolder.GetSubDirectories2016 ");
}

void GetSubDirectories2016(QStringList& list, bool recurse, const WalkHooks& hooks) {
    WalkFolders(list, recurse, hooks, nullptr);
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

QString AddAllPattern(const QString& answer) {
    QString extension = answer;
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    else if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return QStringLiteral("*.") + extension;
}

QStringList FolderTreeRows(const QString& folder, const QString& pattern, const WalkHooks& hooks) {
    QStringList rows;
    if (folder.isEmpty())
        return rows;
    QStringList folders{folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')};
    FileCollector collector(pattern);
    WalkFolders(folders, true, hooks, &collector);

    for (const QString& entry : std::as_const(folders)) {
        YieldOnce(hooks);
        const QString d = entry.chopped(1);
        // A folder the walk did not read (a starting folder it does not descend into, or one
        // whose reading broke off) is listed now.
        const auto found = collector.pathsByFolder.constFind(entry);
        QStringList paths;
        if (found != collector.pathsByFolder.cend()) {
            paths = *found;
        } else {
            for (const QString& name : ListMatchingFiles(d, collector.pattern))
                paths.append(entry + name);
        }
        // A folder's files in natural order ("clip2" before "clip10").
        std::sort(paths.begin(), paths.end(), [&entry](const QString& x, const QString& y) {
            return NaturallyBefore(QStringView(x).mid(entry.size()),
                                   QStringView(y).mid(entry.size()));
        });
        // Near the path limit a file's path may be too long to be opened by it later.
        const bool nearLimit = LocalNameBytes(d).size() + 1 + NAME_MAX >= PATH_MAX;
        // A name holds no separator, so only the folder part can need normalising.
        const bool normal = !d.contains(QLatin1String("//")) && !d.endsWith(QLatin1Char('/'));
        int sinceYield = 0;
        for (const QString& path : std::as_const(paths)) {
            if (++sinceYield == kFilesPerYield) {
                sinceYield = 0;
                YieldOnce(hooks);
            }
            const QStringView name = QStringView(path).mid(entry.size());
            if (name.startsWith(QLatin1Char('~')))
                continue;
            if (nearLimit && LocalNameBytes(path).size() >= PATH_MAX)
                continue;
            // The listing has just checked that the file can be opened; only a hidden name
            // can give the attribute word 34, so only those are looked at again.
            if (name.startsWith(QLatin1Char('.'))) {
                const std::optional<int> word = TryAttributeWord(path);
                if (!word || *word == (Attribute::Hidden | Attribute::Archive))
                    continue;
            }
            rows.append(normal ? path : NormalizePath(path));
        }
    }
    return rows;
}

QList<DroppedRow> DroppedItems(const QStringList& paths, const WalkHooks& hooks) {
    QList<DroppedRow> rows;
    for (const QString& item : paths) {
        const std::optional<int> word = TryAttributeWord(item);
        if (!word)
            continue;
        if (*word & Attribute::Folder) {
            for (const QString& row : FolderTreeRows(item, QStringLiteral("*.*"), hooks))
                rows.append({row, item});
        } else {
            rows.append({item, QString()});
        }
    }
    return rows;
}

QStringList DroppedItemRows(const QStringList& paths, const WalkHooks& hooks) {
    QStringList rows;
    for (const DroppedRow& row : DroppedItems(paths, hooks))
        rows.append(row.path);
    return rows;
}

} // namespace clipvane
