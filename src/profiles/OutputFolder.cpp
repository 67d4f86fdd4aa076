// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/OutputFolder.h"

#include "core/LocalName.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane {

namespace {

// Stands for a link that is not followed, where errno values are passed.
constexpr int kLinkRefused = -1;

QString ErrorText(int error) {
    if (error == kLinkRefused)
        return QStringLiteral("it is a symbolic link that is not yours or stands in a folder "
                              "that is not yours, and results are not written through such "
                              "a link");
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the entry `name` of the open folder `parent` as a folder. A symbolic link is
// opened only when the user made it in a folder of the user's own: nobody else can have
// put it there or changed it since.
int OpenChild(int parent, const QByteArray& name, int* error) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int child = ::openat(parent, name.constData(), flags | O_NOFOLLOW);
    if (child >= 0)
        return child;
    *error = errno;
    struct stat link = {};
    struct stat holder = {};
    if (::fstatat(parent, name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(link.st_mode))
        return -1;
    if (::fstat(parent, &holder) != 0 || link.st_uid != ::geteuid() ||
        holder.st_uid != ::geteuid()) {
        *error = kLinkRefused;
        return -1;
    }
    child = ::openat(parent, name.constData(), flags);
    if (child < 0)
        *error = errno;
    return child;
}

} // namespace

std::optional<OutputFolder> OutputFolder::open(const QString& base, const QString& relative,
                                               QString* error) {
    const auto fail = [&](const QString& folder, int number) {
        if (error)
            *error = QStringLiteral("the folder %1 could not be made: %2")
                         .arg(folder, ErrorText(number));
        return std::nullopt;
    };
    // The output folder itself is the one the user chose, links and all.
    int folder = ::open(LocalNameBytes(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail(base, errno);
    QString reached = base;
    for (const QString& name : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (!reached.endsWith(u'/'))
            reached += u'/';
        reached += name;
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            ::close(folder);
            return fail(reached, EINVAL);
        }
        const QByteArray bytes = LocalNameBytes(name);
        // mkdirat never follows a link at the new name: it fails with EEXIST, and the
        // opening below decides about the link.
        if (::mkdirat(folder, bytes.constData(), 0777) != 0 && errno != EEXIST) {
            const int failed = errno;
            ::close(folder);
            return fail(reached, failed);
        }
        int failed = 0;
        const int child = OpenChild(folder, bytes, &failed);
        ::close(folder);
        if (child < 0)
            return fail(reached, failed);
        folder = child;
    }
    return OutputFolder(folder);
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : m_folder(std::exchange(other.m_folder, -1)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = std::exchange(other.m_folder, -1);
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    if (m_folder >= 0)
        ::close(m_folder);
}

} // namespace clipvane
