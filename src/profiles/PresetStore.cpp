// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/PresetStore.h"

#include "core/Failure.h"
#include "core/Settings.h"
#include "profiles/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace clipvane {

// Keeps presets as single files in one folder and translates between a preset's name and its file
// name. A call that gets a name passes it through nameProblem before pathFor makes a path of it;
// on a bad name load returns the reason, save and remove throw Failure, and contains answers
// false. Listing goes the other way: names() reads the folder and lets nameOfFile drop what
// fileNameFor would not have made. The object holds nothing but the folder's path, so what it
// reports comes from the disk at the moment of the call.
const QString PresetStore::kSuffix = QStringLiteral(".preset");

namespace {

const QString kFolderName = QStringLiteral("Clipvane presets");

// Longest file name most file systems take, in bytes.
constexpr qsizetype kMaxFileNameBytes = 255;

// Names as people read them: letters without regard to case, and a run of digits by its
// value, so that "Clip2" comes before "clip10".
int NaturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros do not count; then the longer run is the larger number.
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            // One digit is kept, so "000" becomes "0" and not an empty run.
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.mid(1);
            // For "Clip2" and "clip10" the runs are "2" and "10": one digit against two, so the
            // result is -1.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        const int order = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return order;
        ++i;
        ++j;
    }
    // At least one text is used up here. The one with something left sorts later: "clip" against
    // "clip2" gives 0 - 1 = -1.
    return (i < a.size()) - (j < b.size());
}

} // namespace

PresetStore::PresetStore(QString folder)
    : m_folder(std::move(folder)) {}

QString PresetStore::userFolder() {
    return folderBeside(Settings().fileName());
}

QString PresetStore::folderBeside(const QString& settingsFile) {
    return QFileInfo(settingsFile).absolutePath() + QLatin1Char('/') + kFolderName;
}

QString PresetStore::nameProblem(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("A preset needs a name.");
    if (name.trimmed() != name)
        return QStringLiteral("A preset's name cannot start or end with a blank.");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("The name is too long: a preset's name has at most %1 characters.")
            .arg(kMaxNameLength);
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Surrogate ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("A preset's name cannot hold control characters.");
    }
    if (Catalogue::isBuiltIn(name))
        return QStringLiteral("\"%1\" is the name of a profile; choose another name.").arg(name);
    if (fileNameFor(name).size() > kMaxFileNameBytes)
        return QStringLiteral("The name is too long.");
    return QString();
}

QString PresetStore::fileNameFor(const QString& name) {
    // Letters, digits, "-", "_" and blanks stay as they are, so a file name reads like the
    // preset's; everything else, "." and "~" included, becomes %XX.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, " ", ".~")) + kSuffix;
}

// Decodes the stem, then encodes the result again and compares. "My%20clip.preset" decodes to "My
// clip", which encodes to "My clip.preset", so it is turned down and one name cannot be listed
// twice.
QString PresetStore::nameOfFile(const QString& fileName) {
    if (!fileName.endsWith(kSuffix))
        return QString();
    const QString stem = fileName.chopped(kSuffix.size());
    const QString name = QUrl::fromPercentEncoding(stem.toLatin1());
    // Only the file name that fileNameFor makes stands for a name: no other spelling of
    // the same name, and no file that was not made from a valid one.
    if (!nameProblem(name).isEmpty() || fileNameFor(name) != fileName)
        return QString();
    return name;
}

QStringList PresetStore::names() const {
    QStringList result;
    const QDir dir(m_folder);
    for (const QFileInfo& entry :
         dir.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Readable)) {
        // The name filter of QDir ignores case by default, but nameOfFile does not, so "a.PRESET"
        // gets this far and is dropped here.
        const QString name = nameOfFile(entry.fileName());
        if (!name.isEmpty())
            result.append(name);
    }
    std::sort(result.begin(), result.end(), [](const QString& a, const QString& b) {
        const int order = NaturalCompare(a, b);
        // NaturalCompare calls "clip7" and "clip07" equal. The plain comparison settles such ties,
        // as std::sort promises no order for equal items.
        return order != 0 ? order < 0 : a < b;
    });
    return result;
}

bool PresetStore::contains(const QString& name) const {
    return nameProblem(name).isEmpty() && QFileInfo(pathFor(name)).isFile();
}

// Does not check the name; callers do that first.
QString PresetStore::pathFor(const QString& name) const {
    return m_folder + QLatin1Char('/') + fileNameFor(name);
}

PresetFile::Read PresetStore::load(const QString& name) const {
    if (const QString why = nameProblem(name); !why.isEmpty())
        return PresetFile::Read{std::nullopt, why};
    return PresetFile::load(pathFor(name));
}

void PresetStore::save(const QString& name, const ProfileFormValues& values) const {
    if (const QString why = nameProblem(name); !why.isEmpty())
        throw Failure(why);
    if (!QDir().mkpath(m_folder))
        throw Failure(QStringLiteral("Cannot make the presets folder ") + m_folder);
    QSaveFile file(pathFor(name));
    // QSaveFile writes to a temporary file and commit() puts it in place, so a failure before that
    // leaves the old preset as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(PresetFile::format(values)) < 0 ||
        !file.commit())
        throw Failure(QStringLiteral("Cannot write the preset file %1: %2")
                          .arg(file.fileName(), file.errorString()));
}

void PresetStore::remove(const QString& name) const {
    if (const QString why = nameProblem(name); !why.isEmpty())
        throw Failure(why);
    QFile file(pathFor(name));
    // A preset that is already gone counts as removed.
    if (file.exists() && !file.remove())
        throw Failure(QStringLiteral("Cannot remove the preset file %1: %2")
                          .arg(file.fileName(), file.errorString()));
}

} // namespace clipvane
