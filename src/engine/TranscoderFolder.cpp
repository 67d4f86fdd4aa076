// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TranscoderFolder.h"

#include "core/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace clipvane {

namespace {

const QString kTranscoderResource = QStringLiteral(":/transcoder/ffmpeg");
const QString kTranscoderName = QStringLiteral("ffmpeg.exe");

// A folder of this process's own under the temporary folder, made on first use with a
// name nobody can guess or take first (QTemporaryDir makes it as mkdtemp does: a new
// folder, mode 0700) and removed with everything in it when the process ends. Empty when
// it cannot be made.
QString ProcessPrivateFolder() {
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/clipvane-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

} // namespace

QString UserRuntimeFolder() {
    // Without XDG_RUNTIME_DIR, Qt falls back to a folder of a fixed name in the shared
    // temporary folder, which another user can make first; there is no runtime folder then.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return IsPrivateFolder(runtime) ? QDir::cleanPath(QFileInfo(runtime).absoluteFilePath())
                                    : QString();
}

bool IsPrivateFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::geteuid())
        return false;
    return !(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
#else
    return true;
#endif
}

QString TranscoderFolder() {
    const QString temp = qEnvironmentVariable("TEMP");
    if (IsPrivateFolder(temp))
        return QDir::cleanPath(QFileInfo(temp).absoluteFilePath());
    const QString runtime = UserRuntimeFolder();
    if (!runtime.isEmpty())
        return runtime;
    const QString own = ProcessPrivateFolder();
    if (IsPrivateFolder(own))
        return own;
    const QString tried = temp.isEmpty() ? QString() : QStringLiteral("\"%1\" (TEMP), ").arg(temp);
    throw Failure(QStringLiteral("No private folder for the transcoder: neither %1the runtime "
                                 "folder nor a new folder in \"%2\" is a folder owned by you "
                                 "that nobody else can write to.")
                      .arg(tried, QDir::tempPath()));
}

QString TranscoderPath() {
    return TranscoderFolder() + QLatin1Char('/') + kTranscoderName;
}

void PlaceTranscoder() {
    const QString folder = TranscoderFolder();
    const QString path = folder + QLatin1Char('/') + kTranscoderName;
    if (QFileInfo::exists(path))
        return;
    WriteTranscoder(path);
}

namespace {

// Writes the transcoder to path with its run bit. A folder that later runs use gets it
// through a save file, so that a full disk never leaves a truncated transcoder there that
// a later run would take for the real one. A run's own new folder, which nobody else uses
// and which goes with the run, gets it written directly: waiting for the disk to confirm a
// file that is removed at the run's end would only delay the first conversion.
void WriteTranscoderFile(const QString& path, const QString& from, bool durable) {
    const QString folder = QFileInfo(path).absolutePath();
    QFile carried(from.isEmpty() ? kTranscoderResource : from);
    if (!carried.open(QIODevice::ReadOnly)) {
        if (!from.isEmpty())
            throw Failure(QStringLiteral("The transcoder \"%1\" cannot be read: %2")
                              .arg(from, carried.errorString()));
        throw Failure(QStringLiteral("The transcoder carried by this program is missing, so "
                                     "it cannot be written to \"%1\".")
                          .arg(folder));
    }
    const auto fail = [&folder](const QString& reason) {
        return Failure(
            QStringLiteral("Unable to write the transcoder to \"%1\": %2").arg(folder, reason));
    };
    const auto copyInto = [&carried](QFileDevice& out) {
        while (!carried.atEnd()) {
            const QByteArray chunk = carried.read(1 << 20);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                return false;
        }
        return true;
    };
    if (durable) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !copyInto(out) || !out.commit())
            throw fail(out.errorString());
    } else {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw fail(out.errorString());
        if (!copyInto(out) || !out.flush()) {
            const QString reason = out.errorString();
            out.remove();
            throw fail(reason);
        }
    }
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner)) {
        QFile::remove(path);
        throw fail(QStringLiteral("its run permission could not be set"));
    }
}

} // namespace

void WriteTranscoder(const QString& path, const QString& from) {
    WriteTranscoderFile(path, from, true);
}

QString RunFolderPrefix() {
    return QStringLiteral("clipvane-run-%1-").arg(QSysInfo::machineHostName());
}

void RemoveAbandonedRunFolders(const QString& folder) {
#ifdef Q_OS_UNIX
    const QString prefix = RunFolderPrefix();
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {prefix + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // "<prefix><process id>-<random>": the id of the run that made it, on this machine.
        const QString rest = entry.fileName().mid(prefix.size());
        bool number = false;
        const qint64 pid = rest.section(u'-', 0, 0).toLongLong(&number);
        if (!number || pid <= 0 || pid == ::getpid() || entry.isSymLink() ||
            entry.ownerId() != ::geteuid())
            continue;
        // Only a run that is gone: a live one (or a process that took its id since) keeps
        // its folder.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(entry.filePath()).removeRecursively();
    }
#else
    Q_UNUSED(folder);
#endif
}

PrivateTranscoder::PrivateTranscoder(const QString& from)
    : m_folder(TranscoderFolder() + QLatin1Char('/') + RunFolderPrefix() +
               QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")) {
    // A run that was killed could not remove its folder; the next run does.
    RemoveAbandonedRunFolders(TranscoderFolder());
    // QTemporaryDir makes the folder with a unique name and mode 0700, and removes it with
    // everything in it when this object goes.
    if (!m_folder.isValid())
        throw Failure(QStringLiteral("Unable to make a folder for the transcoder in \"%1\": %2")
                          .arg(TranscoderFolder(), m_folder.errorString()));
    m_path = m_folder.path() + QLatin1Char('/') + kTranscoderName;
    WriteTranscoderFile(m_path, from, false);
}

PrivateTranscoder::~PrivateTranscoder() = default;

QString ShortPathOf(const QString& path) {
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace clipvane
