// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/PresetFile.h"

#include "engine/CarriedFormats.h"
#include "profiles/Catalogue.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace clipvane {

namespace {

// Reads and writes presets as plain text, one "key = value" per line, and refuses anything it does
// not fully understand. load hands a file's bytes to parse, which decodes them, collects the lines
// by key, checks the version and the set of keys, and only then fills the form values and passes
// them to problemWith. format goes the other way. Both directions walk the same key tables, so
// what one writes the other looks for. A refusal carries a reason and no values, so a caller never
// gets a half-read preset.
const QString kVersionKey = QStringLiteral("version");

// The text boxes, in the order the file lists them, each with its key.
struct TextKey {
    // Kept as Latin-1 text and turned into a QString by key() where it is used.
    const char* key;
    QString ProfileFormValues::*box;
};

// parse, format and problemWith all loop over this table. Each key in it is required, so a new row
// makes files written without it unreadable, and a program without the row refuses the new files
// as holding an unknown key unless kVersion goes up too.
const TextKey kTextKeys[] = {
    {"video-codec", &ProfileFormValues::Combo2},   {"video-bitrate", &ProfileFormValues::Combo3},
    {"frame-rate", &ProfileFormValues::Combo7},    {"frame-size", &ProfileFormValues::Combo8},
    {"extension", &ProfileFormValues::Combo9},     {"audio-codec", &ProfileFormValues::Combo4},
    {"audio-bitrate", &ProfileFormValues::Combo5}, {"sample-rate", &ProfileFormValues::Combo6},
};

// A check box, written as "yes" or "no".
struct SwitchKey {
    const char* key;
    bool ProfileFormValues::*box;
};

const SwitchKey kSwitchKeys[] = {
    {"same-quality", &ProfileFormValues::Check1},
    {"deinterlace", &ProfileFormValues::Check2},
};

const QString kChannelsKey = QStringLiteral("channels");
// The built-in profile a preset starts from, from version 2 on; optional.
const QString kBasedOnKey = QStringLiteral("based-on");

// Values longer than this are no codec, rate, size or extension.
constexpr qsizetype kMaxValueLength = 100;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

PresetFile::Read refused(const QString& reason) {
    return PresetFile::Read{std::nullopt, reason};
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A value reaches the transcoder split at blanks: from a file of unknown origin only one
// word is taken, and one that does not start with "-", so that no value adds a switch of
// its own (an output written elsewhere, a file read in).
QString valueProblem(const QString& name, const QString& value) {
    // An empty value passes this and the checks below. The length counts UTF-16 units: 100 are
    // accepted, 101 are not.
    if (value.size() > kMaxValueLength)
        return QStringLiteral("the value of %1 is too long").arg(quoted(name));
    for (const QChar c : value) {
        // isSpace covers tabs and Unicode spaces such as the no-break space, not just the plain
        // blank.
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return QStringLiteral("the value of %1 holds a blank or a control character")
                .arg(quoted(name));
    }
    if (value.startsWith(QLatin1Char('-')))
        return QStringLiteral("the value of %1 starts with \"-\"").arg(quoted(name));
    return QString();
}

// Asks the engine whether it can write the codecs and the extension. The first objection is
// returned, and an empty string means there is none.
QString writableProblem(const ProfileFormValues& values) {
    if (const QString why = CarriedFormats::videoCodecProblem(values.Combo2); !why.isEmpty())
        return QStringLiteral("the video codec %1 cannot be written: %2")
            .arg(quoted(values.Combo2), why);
    if (const QString why = CarriedFormats::audioCodecProblem(values.Combo4); !why.isEmpty())
        return QStringLiteral("the audio codec %1 cannot be written: %2")
            .arg(quoted(values.Combo4), why);
    if (const QString why = CarriedFormats::extensionProblem(values.Combo9); !why.isEmpty())
        return QStringLiteral("results ending in %1 cannot be written: %2")
            .arg(quoted(values.Combo9), why);
    return QString();
}

// What one key was given, with the line it stood on, counted from 1, for the message about an
// unknown key.
struct Line {
    QString value;
    int number = 0;
};

} // namespace

// Returns the first problem found, or an empty string. The plain text checks come before the
// engine's, so overlong or blank-holding text is turned away before CarriedFormats sees it.
QString PresetFile::problemWith(const ProfileFormValues& values) {
    for (const TextKey& text : kTextKeys) {
        if (const QString why = valueProblem(key(text.key), values.*text.box); !why.isEmpty())
            return why;
    }
    // The extension is appended to the result's base name: it must not lead elsewhere.
    if (values.Combo9.contains(QLatin1Char('/')) || values.Combo9.contains(QLatin1Char('\\')))
        return QStringLiteral("the extension %1 holds a folder separator")
            .arg(quoted(values.Combo9));
    return writableProblem(values);
}

PresetFile::Read PresetFile::parse(const QByteArray& bytes) {
    if (bytes.size() > kMaxBytes)
        return refused(QStringLiteral("it is too large to be a preset file"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.contains(QChar(0)))
        return refused(QStringLiteral("it is not a preset file (not plain text)"));

    QHash<QString, Line> lines;
    int number = 0;
    for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        ++number;
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? QString() : line.left(equals).trimmed().toString();
        if (name.isEmpty())
            return refused(
                QStringLiteral("it is damaged: line %1 is not \"key = value\"").arg(number));
        if (lines.contains(name))
            return refused(QStringLiteral("it is damaged: the key %1 stands twice (line %2)")
                               .arg(quoted(name), QString::number(number)));
        lines.insert(name, Line{line.mid(equals + 1).trimmed().toString(), number});
    }

    // The version first: a newer file may hold keys this version does not know.
    if (!lines.contains(kVersionKey))
        return refused(QStringLiteral("it is not a preset file (no version key)"));
    const QString version = lines.value(kVersionKey).value;
    bool isNumber = false;
    const int versionNumber = version.toInt(&isNumber);
    if (!isNumber || versionNumber < 1 || version.size() > 9 ||
        !std::all_of(version.cbegin(), version.cend(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return refused(
            QStringLiteral("it is damaged: the version %1 is not a version").arg(quoted(version)));
    if (versionNumber > kVersion)
        return refused(QStringLiteral("it was made by a newer version of Clipvane (preset "
                                      "version %1; this version reads version %2)")
                           .arg(versionNumber)
                           .arg(kVersion));

    QStringList known{kVersionKey};
    for (const TextKey& text : kTextKeys)
        known << key(text.key);
    for (const SwitchKey& check : kSwitchKeys)
        known << key(check.key);
    known << kChannelsKey;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (!known.contains(it.key()) && !(it.key() == kBasedOnKey && versionNumber >= 2))
            return refused(QStringLiteral("it is damaged: unknown key %1 on line %2")
                               .arg(quoted(it.key()), QString::number(it.value().number)));
    }
    for (const QString& name : known) {
        if (!lines.contains(name))
            return refused(
                QStringLiteral("it is damaged: the key %1 is missing").arg(quoted(name)));
    }

    ProfileFormValues values;
    for (const TextKey& text : kTextKeys)
        values.*text.box = lines.value(key(text.key)).value;
    for (const SwitchKey& check : kSwitchKeys) {
        const QString value = lines.value(key(check.key)).value;
        if (value != QLatin1String("yes") && value != QLatin1String("no"))
            return refused(QStringLiteral("it is damaged: %1 must be \"yes\" or \"no\", not %2")
                               .arg(quoted(key(check.key)), quoted(value)));
        values.*check.box = value == QLatin1String("yes");
    }
    const QString channels = lines.value(kChannelsKey).value;
    if (channels == QLatin1String("mono"))
        values.Option1 = true;
    else if (channels == QLatin1String("stereo"))
        values.Option2 = true;
    else if (channels != QLatin1String("source"))
        return refused(QStringLiteral("it is damaged: \"channels\" must be \"mono\", \"stereo\" "
                                      "or \"source\", not %1")
                           .arg(quoted(channels)));

    if (lines.contains(kBasedOnKey)) {
        values.BasedOn = lines.value(kBasedOnKey).value;
        if (!Catalogue::todayProfiles().contains(values.BasedOn))
            return refused(QStringLiteral("it is damaged: %1 names no built-in profile a preset "
                                          "can start from (%2)")
                               .arg(quoted(kBasedOnKey), quoted(values.BasedOn)));
    }

    if (const QString why = problemWith(values); !why.isEmpty())
        return refused(why);
    return Read{values, QString()};
}

PresetFile::Read PresetFile::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("it cannot be read: ") + file.errorString());
    // One byte more than any preset file may hold tells a larger file apart.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    // A read that fails midway can still return some bytes; without this test they would be
    // reported as a damaged preset.
    if (file.error() != QFileDevice::NoError)
        return refused(QStringLiteral("it cannot be read: ") + file.errorString());
    return parse(bytes);
}

QByteArray PresetFile::format(const ProfileFormValues& values) {
    QString text = QStringLiteral("# Clipvane preset: \"Custom Format\" settings under a name "
                                  "of their own.\n"
                                  "# Use it with: clipvane --convert --preset-file FILE ...\n");
    text += QStringLiteral("%1 = %2\n").arg(kVersionKey).arg(values.BasedOn.isEmpty() ? 1 : 2);
    if (!values.BasedOn.isEmpty())
        text += QStringLiteral("%1 = %2\n").arg(kBasedOnKey, values.BasedOn);
    for (const TextKey& entry : kTextKeys)
        text += QStringLiteral("%1 = %2\n").arg(key(entry.key), values.*entry.box);
    for (const SwitchKey& check : kSwitchKeys)
        text += QStringLiteral("%1 = %2\n")
                    .arg(key(check.key),
                         values.*check.box ? QStringLiteral("yes") : QStringLiteral("no"));
    // Neither button chosen leaves the channels as the source has them.
    const QString channels = values.Option1   ? QStringLiteral("mono")
                             : values.Option2 ? QStringLiteral("stereo")
                                              : QStringLiteral("source");
    text += QStringLiteral("%1 = %2\n").arg(kChannelsKey, channels);
    return text.toUtf8();
}

} // namespace clipvane
