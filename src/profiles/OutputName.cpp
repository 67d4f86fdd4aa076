#include "profiles/OutputName.h"

#include "app/PathHelpers.h"
#include "profiles/ProfileFormValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace clipvane {

QString OutputName::baseName(const QString& sourcePath) {
    const QString name = FileNameOfPath(sourcePath);
    const qsizetype lastDot = name.lastIndexOf(u'.');
    return lastDot < 0 ? name : name.left(lastDot);
}

QString OutputName::folderPrefix(const QString& sourcePath, const ProfileFormValues& values) {
    // A doubled separator from a folder that already ends in one is collapsed later by
    // NormalizePath.
    if (values.Option3)
        return ExpandHomeFolder(values.Text2) + SeparatorOf();
    if (values.Option4)
        return FolderOfPath(sourcePath) + SeparatorOf();
    return {};
}

bool OutputName::isTaken(const QString& candidate, const QString& sourcePath) {
    const QFileInfo entry(candidate);
    // exists() follows links, so a dangling link needs isSymLink(), which looks at the
    // entry itself.
    if (entry.exists() || entry.isSymLink())
        return true;
    const QString source = QFileInfo(sourcePath).absoluteFilePath();
    return QDir::cleanPath(entry.absoluteFilePath()) == QDir::cleanPath(source);
}

std::optional<QString> OutputName::findFree(const QString& prefix, const QString& baseName,
                                            const QString& extension,
                                            const std::function<bool(const QString&)>& taken) {
    const QString stem = trimBlanks(baseName);
    QString candidate = NormalizePath(prefix + stem + extension);
    if (!taken(candidate))
        return candidate;
    for (int number = 0; number <= kLastNumber; ++number) {
        candidate = NormalizePath(prefix + stem + QString::number(number) + extension);
        if (!taken(candidate))
            return candidate;
    }
    return std::nullopt;
}

OutputName::Claim OutputName::reserve(const QString& candidate, QString* error) {
    // NewOnly is O_CREAT|O_EXCL: the file system decides atomically who gets the name.
    QFile file(candidate);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Claim::Reserved;
    const QFileInfo entry(candidate);
    if (entry.exists() || entry.isSymLink())
        return Claim::Taken;
    if (error)
        *error = file.errorString();
    return Claim::Failed;
}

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
