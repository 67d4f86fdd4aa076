// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConvertOptions.h"

#include "cli/StartArguments.h"
#include "core/PathHelpers.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetStore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QThread>

#include <algorithm>

namespace clipvane {

namespace {

// The options of "Custom Format", each with the box it fills.
struct CustomOption {
    // Spelled without the leading dashes, as QCommandLineParser expects; the error texts in read()
    // put them back.
    const char* name;
    // A pointer to member, so one loop in read() can fill whichever box the row names without a
    // branch for each option.
    QString ProfileFormValues::*box;
    // Must not be empty: a value name is what makes the parser treat the option as taking a value
    // instead of as a switch.
    const char* valueName;
    const char* help;
};

// One row serves three places: addTo() registers it, anySet() recognises it and read() copies its
// value into the box. The defaults named in the help texts are only words; the values used come
// from Catalogue::controlDefaults(), so a change there has to be repeated here.
const CustomOption kCustomOptions[] = {
    {"video-codec", &ProfileFormValues::Combo2, "CODEC",
     "Custom Format or a preset: video codec (default mpeg4)."},
    {"video-bitrate", &ProfileFormValues::Combo3, "KBITS",
     "Custom Format or a preset: video bit rate in kbit/s (default 360)."},
    {"frame-rate", &ProfileFormValues::Combo7, "FPS",
     "Custom Format or a preset: frame rate (default 29.97)."},
    {"frame-size", &ProfileFormValues::Combo8, "WxH",
     "Custom Format or a preset: frame size (default 320x240)."},
    {"output-extension", &ProfileFormValues::Combo9, "EXT",
     "Custom Format or a preset: extension of the results, with its dot (default .avi)."},
    {"audio-codec", &ProfileFormValues::Combo4, "CODEC",
     "Custom Format or a preset: audio codec (default mp2)."},
    {"audio-bitrate", &ProfileFormValues::Combo5, "KBITS",
     "Custom Format or a preset: audio bit rate in kbit/s (default 128)."},
    {"sample-rate", &ProfileFormValues::Combo6, "HZ",
     "Custom Format or a preset: audio sample rate (default 44100)."},
};

// Switches take no value and have no box to point to. This list only feeds anySet() and the
// custom-only check in read(); a new switch also needs its own registration in addTo() and its own
// effect in read().
const char* const kCustomSwitches[] = {"mono", "stereo", "same-quality", "deinterlace"};

QString name(const char* text) {
    return QString::fromLatin1(text);
}

// Searches the defaults in order and takes the first entry for the control. A control without an
// entry gives an empty string, which leaves a text box empty and, through the comparisons in
// firstStartCustomValues(), a check box or option off.
QString firstStartValue(const QString& control) {
    for (const Catalogue::ControlDefault& entry : Catalogue::controlDefaults())
        if (entry.control == control)
            return entry.value;
    return QString();
}

// The custom boxes as they stand on a first start: a script gets the same defaults on
// every machine, whatever a window there remembers.
ProfileFormValues firstStartCustomValues() {
    ProfileFormValues values;
    values.Combo2 = firstStartValue(QStringLiteral("Combo2"));
    values.Combo3 = firstStartValue(QStringLiteral("Combo3"));
    values.Combo4 = firstStartValue(QStringLiteral("Combo4"));
    values.Combo5 = firstStartValue(QStringLiteral("Combo5"));
    values.Combo6 = firstStartValue(QStringLiteral("Combo6"));
    values.Combo7 = firstStartValue(QStringLiteral("Combo7"));
    values.Combo8 = firstStartValue(QStringLiteral("Combo8"));
    values.Combo9 = firstStartValue(QStringLiteral("Combo9"));
    // The defaults are text: a ticked check box is stored as "1", a chosen option as "True".
    // Anything else, a missing entry included, counts as off.
    values.Check1 = firstStartValue(QStringLiteral("Check1")) == QStringLiteral("1");
    values.Check2 = firstStartValue(QStringLiteral("Check2")) == QStringLiteral("1");
    values.Option1 = firstStartValue(QStringLiteral("Option1")) == QStringLiteral("True");
    values.Option2 = firstStartValue(QStringLiteral("Option2")) == QStringLiteral("True");
    return values;
}

} // namespace

void ConvertOptions::addTo(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("convert"),
                      QStringLiteral("Convert the files given without opening a window.")});
    parser.addOption({QStringLiteral("list-profiles"),
                      QStringLiteral("Print the names of the output profiles, one per line: "
                                     "the classic ones, then those for today's devices, then "
                                     "your presets.")});
    parser.addOption({QStringLiteral("verbose"),
                      QStringLiteral("With --list-profiles: show the profiles in their groups, "
                                     "each with what it makes.")});
    parser.addOption({QStringLiteral("profile"),
                      QStringLiteral("The output profile or preset, one of --list-profiles."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("preset-file"),
                      QStringLiteral("Convert with the Custom Format settings of this preset "
                                     "file instead of a profile."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("output-folder"),
                      QStringLiteral("Write the results to this existing folder."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("beside-source"),
                      QStringLiteral("Write each result to the folder of its source.")});
    parser.addOption({QStringLiteral("keep-folders"),
                      QStringLiteral("With --output-folder: write the results of a folder's "
                                     "files to the same folders below the output folder as "
                                     "the files stand below the folder given, making them as "
                                     "needed. Files given on their own go to the output "
                                     "folder itself.")});
    parser.addOption({QStringLiteral("extension"),
                      QStringLiteral("Convert the files with this extension found in the "
                                     "folders given, and in all folders below them."),
                      QStringLiteral("EXT")});
    parser.addOption({QStringLiteral("files-from"),
                      QStringLiteral("Read the paths to convert from this file, one per line "
                                     "(- for standard input)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("jobs"),
                      QStringLiteral("Convert N files at once (default 1; 0: one per core)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("keep-dates"),
                      QStringLiteral("Give each result the modification time of its source "
                                     "(the default).")});
    parser.addOption({QStringLiteral("no-keep-dates"),
                      QStringLiteral("Leave each result the time it was written at.")});
    parser.addOption({QStringLiteral("json"),
                      QStringLiteral("Print one JSON object per file instead of a line of text.")});
    parser.addOption(
        {QStringLiteral("quiet"), QStringLiteral("Show no progress line on the terminal, and no "
                                                 "note of what a result could not keep.")});
    parser.addOption({QStringLiteral("skip-existing"),
                      QStringLiteral("Do not convert a source whose result name (without a "
                                     "number added) exists already; report it as skipped.")});
    parser.addOption({QStringLiteral("transcoder"),
                      QStringLiteral("Convert with this ffmpeg program instead of the one "
                                     "Clipvane carries."),
                      QStringLiteral("FILE")});
    for (const CustomOption& option : kCustomOptions)
        parser.addOption({name(option.name), name(option.help), name(option.valueName)});
    parser.addOption(
        {QStringLiteral("mono"), QStringLiteral("Custom Format or a preset: one audio channel.")});
    parser.addOption({QStringLiteral("stereo"),
                      QStringLiteral("Custom Format or a preset: two audio channels (default).")});
    parser.addOption(
        {QStringLiteral("same-quality"),
         QStringLiteral("Custom Format or a preset: keep the quality of the source.")});
    parser.addOption({QStringLiteral("deinterlace"),
                      QStringLiteral("Custom Format or a preset: deinterlace the pictures.")});
}

bool ConvertOptions::anySet(const QCommandLineParser& parser) {
    QStringList ours = {QStringLiteral("convert"),       QStringLiteral("list-profiles"),
                        QStringLiteral("profile"),       QStringLiteral("preset-file"),
                        QStringLiteral("output-folder"), QStringLiteral("beside-source"),
                        QStringLiteral("extension"),     QStringLiteral("files-from"),
                        QStringLiteral("jobs"),          QStringLiteral("json"),
                        QStringLiteral("quiet"),         QStringLiteral("transcoder"),
                        QStringLiteral("skip-existing"), QStringLiteral("keep-folders"),
                        QStringLiteral("keep-dates"),    QStringLiteral("no-keep-dates"),
                        QStringLiteral("verbose")};
    for (const CustomOption& option : kCustomOptions)
        ours << name(option.name);
    for (const char* option : kCustomSwitches)
        ours << name(option);
    const QStringList given = parser.optionNames();
    return std::any_of(given.begin(), given.end(),
                       [&ours](const QString& option) { return ours.contains(option); });
}

ConvertOptions::Read ConvertOptions::read(const QCommandLineParser& parser) {
    const auto fail = [](const QString& text) { return Read{std::nullopt, text}; };
    ConvertRequest request;
    request.listProfiles = parser.isSet(QStringLiteral("list-profiles"));
    request.verbose = parser.isSet(QStringLiteral("verbose"));
    const bool convert = parser.isSet(QStringLiteral("convert"));
    if (!convert) {
        if (request.listProfiles) {
            // "Custom Format" is described with the values a conversion would start from.
            request.values = firstStartCustomValues();
            return Read{request, QString()};
        }
        return fail(QStringLiteral("--convert or --list-profiles is missing."));
    }
    if (request.listProfiles)
        return fail(QStringLiteral("--list-profiles cannot be combined with --convert."));
    if (request.verbose)
        return fail(QStringLiteral("--verbose applies to --list-profiles only."));

    const bool presetFile = parser.isSet(QStringLiteral("preset-file"));
    if (presetFile && parser.isSet(QStringLiteral("profile")))
        return fail(QStringLiteral("Give either --profile or --preset-file, not both."));
    // A preset is a custom format of the user's own: it converts as "Custom Format" with
    // its values, which the custom options can change one by one.
    std::optional<ProfileFormValues> preset;
    if (presetFile) {
        const QString file = parser.value(QStringLiteral("preset-file"));
        const PresetFile::Read read =
            PresetFile::load(AbsoluteFileSystemPath(file, QDir::currentPath()));
        if (!read.values)
            return fail(
                QStringLiteral("The preset file %1 cannot be used: %2.").arg(file, read.error));
        preset = read.values;
        request.profile = Catalogue::customFormat();
    } else {
        if (!parser.isSet(QStringLiteral("profile")))
            return fail(QStringLiteral("No profile: give --profile NAME (see --list-profiles) "
                                       "or --preset-file FILE."));
        request.profile = parser.value(QStringLiteral("profile"));
    }
    if (!Catalogue::isBuiltIn(request.profile)) {
        const PresetStore presets(PresetStore::userFolder());
        if (!presets.contains(request.profile))
            return fail(QStringLiteral("Unknown profile \"%1\". See --list-profiles for the names.")
                            .arg(request.profile));
        const PresetFile::Read read = presets.load(request.profile);
        if (!read.values)
            return fail(QStringLiteral("The preset \"%1\" cannot be used: %2.")
                            .arg(request.profile, read.error));
        preset = read.values;
        request.profile = Catalogue::customFormat();
    }

    const bool custom = request.profile == Catalogue::customFormat();
    ProfileFormValues values = preset ? *preset : firstStartCustomValues();
    for (const CustomOption& option : kCustomOptions) {
        if (!parser.isSet(name(option.name)))
            continue;
        if (!custom)
            return fail(QStringLiteral("--%1 applies to \"%2\" only.")
                            .arg(name(option.name), Catalogue::customFormat()));
        values.*option.box = parser.value(name(option.name));
    }
    for (const char* option : kCustomSwitches)
        if (parser.isSet(name(option)) && !custom)
            return fail(QStringLiteral("--%1 applies to \"%2\" only.")
                            .arg(name(option), Catalogue::customFormat()));
    const bool mono = parser.isSet(QStringLiteral("mono"));
    const bool stereo = parser.isSet(QStringLiteral("stereo"));
    if (mono && stereo)
        return fail(QStringLiteral("Give either --mono or --stereo, not both."));
    if (mono || stereo) {
        values.Option1 = mono;
        values.Option2 = stereo;
    }
    if (parser.isSet(QStringLiteral("same-quality")))
        values.Check1 = true;
    if (parser.isSet(QStringLiteral("deinterlace")))
        values.Check2 = true;
    // Not a custom value: a preset holds none, and every profile keeps the dates unless
    // told not to, as the window does on its first start.
    const bool keepDates = parser.isSet(QStringLiteral("keep-dates"));
    const bool newDates = parser.isSet(QStringLiteral("no-keep-dates"));
    if (keepDates && newDates)
        return fail(QStringLiteral("Give either --keep-dates or --no-keep-dates, not both."));
    values.KeepDates = !newDates;

    const bool folder = parser.isSet(QStringLiteral("output-folder"));
    const bool beside = parser.isSet(QStringLiteral("beside-source"));
    if (folder == beside)
        return fail(folder ? QStringLiteral("Give either --output-folder or --beside-source, "
                                            "not both.")
                           : QStringLiteral("Where should the results go? Give --output-folder "
                                            "DIR or --beside-source."));
    if (folder) {
        const QString dir = parser.value(QStringLiteral("output-folder"));
        // Read as a path in the file system, also when it starts with ":" (which Qt's file
        // classes would take for one of the program's built-in resources).
        const QString absolute = AbsoluteFileSystemPath(dir, QDir::currentPath());
        if (!IsFolder(absolute))
            return fail(QStringLiteral("Folder does not exist: %1").arg(dir));
        values.Option3 = true;
        values.Text2 = QDir::cleanPath(absolute);
    } else {
        values.Option4 = true;
    }
    if (parser.isSet(QStringLiteral("keep-folders"))) {
        if (beside)
            return fail(QStringLiteral("--keep-folders applies to --output-folder only: with "
                                       "--beside-source every result goes beside its source."));
        values.KeepFolders = true;
    }
    request.values = values;

    if (parser.isSet(QStringLiteral("jobs"))) {
        bool number = false;
        const int jobs = parser.value(QStringLiteral("jobs")).toInt(&number);
        if (!number || jobs < 0)
            return fail(QStringLiteral("--jobs needs a whole number, 0 or more (0: one per "
                                       "core)."));
        request.jobs = jobs == 0 ? std::max(1, QThread::idealThreadCount()) : jobs;
    }

    request.extension = parser.value(QStringLiteral("extension"));
    if (request.extension.startsWith(u'.'))
        request.extension.remove(0, 1);
    if (parser.isSet(QStringLiteral("extension")) && request.extension.isEmpty())
        return fail(QStringLiteral("--extension needs an extension, such as mp4."));
    request.filesFrom = parser.value(QStringLiteral("files-from"));
    if (!request.filesFrom.isEmpty() && request.filesFrom != QStringLiteral("-"))
        request.filesFrom = AbsoluteFileSystemPath(request.filesFrom, QDir::currentPath());
    request.paths = parser.positionalArguments();
    if (request.paths.isEmpty() && !parser.isSet(QStringLiteral("files-from")))
        return fail(QStringLiteral("No files to convert: give their paths, or --files-from."));
    request.json = parser.isSet(QStringLiteral("json"));
    request.quiet = parser.isSet(QStringLiteral("quiet"));
    request.skipExisting = parser.isSet(QStringLiteral("skip-existing"));
    request.transcoder = parser.value(QStringLiteral("transcoder"));
    if (!request.transcoder.isEmpty())
        request.transcoder = AbsoluteFileSystemPath(request.transcoder, QDir::currentPath());
    return Read{request, QString()};
}

} // namespace clipvane
