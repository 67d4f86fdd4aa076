// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ConvertFLV.h"

#include "core/LocalName.h"
#include "core/PathHelpers.h"
#include "engine/Avc.h"
#include "engine/OutputFormat.h"
#include "engine/ResultCheck.h"
#include "profiles/OutputFolder.h"
#include "profiles/OutputName.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"
#include "profiles/ResultFile.h"

#include <QFileInfo>
#include <QPointer>

#include <sys/stat.h>

namespace clipvane {

namespace {

void applyRow(const ProfileRow& row, Avc& converter) {
    for (const ProfileAssignment& a : row.assignments) {
        switch (a.setting) {
        case ProfileSetting::VideoBitrate:
            converter.VideoBitrate(a.value);
            break;
        case ProfileSetting::VideoFrameRate:
            converter.VideoFrameRate(a.value);
            break;
        case ProfileSetting::VideoSize:
            converter.VideoSize(a.value);
            break;
        case ProfileSetting::VideoCodec:
            converter.VideoCodec(a.value);
            break;
        case ProfileSetting::VideoAspectRatio:
            converter.VideoAspectRatio(a.value);
            break;
        case ProfileSetting::VideoBitrateTolerance:
            converter.VideoBitrateTolerance(a.value);
            break;
        case ProfileSetting::ForceFormat:
            converter.ForceFormat(a.value);
            break;
        case ProfileSetting::RateControlBuffer:
            converter.RateControlBuffer(a.value);
            break;
        case ProfileSetting::GroupOfPictureSize:
            converter.GroupOfPictureSize(a.value);
            break;
        case ProfileSetting::VideoQuantiserScale:
            converter.VideoQuantiserScale(a.value);
            break;
        case ProfileSetting::MaxVideoBitrate:
            converter.MaxVideoBitrate(a.value);
            break;
        case ProfileSetting::DeInterlace:
            converter.DeInterlace(true);
            break;
        case ProfileSetting::SameQuality:
            converter.SameQuality(true);
            break;
        case ProfileSetting::AudioCodec:
            converter.AudioCodec(a.value);
            break;
        case ProfileSetting::AudioBitrate:
            converter.AudioBitrate(a.value);
            break;
        case ProfileSetting::AudioSamples:
            converter.AudioSamples(a.value);
            break;
        case ProfileSetting::AudioChannels:
            converter.AudioChannels(a.value);
            break;
        }
    }
}

// What stays on disk after the conversion: a finished result under its name, what a
// cancelled one wrote under a name that says it is partial, and nothing of a failure.
// A finished result is checked against its source before it is put in place: FFmpeg
// ends with success also on a source whose data stops early. A source that cannot be read
// as media is not compared with (the transcoder had to make sense of it on its own).
// The source's side comes from what was read of it before the conversion, when that was
// done, so that a source is opened once.
// A finished result also tells what of its source its format had no place for, and takes
// the source's times when the dates are kept.
void settle(ConvertResult& result, ResultFile& output, const QString& sourcePath,
            const MediaFacts* sourceFacts, const QString& format, bool stillImage, bool keepDates) {
    if (result.kind != ConvertResult::Kind::Converted) {
        output.discard();
        return;
    }
    switch (result.outcome.kind) {
    case ConversionOutcome::Kind::Finished: {
        QString problem;
        const MediaHeader source =
            sourceFacts != nullptr ? MediaHeader::of(*sourceFacts) : MediaHeader::read(sourcePath);
        if (source.readable) {
            const MediaHeader made = MediaHeader::read(output.writePath());
            problem = CheckResult(source, made, format, stillImage);
            if (problem.isEmpty())
                result.notKept = NotKept(source, made);
        }
        if (!problem.isEmpty()) {
            result.outcome.kind = ConversionOutcome::Kind::Failed;
            result.problem = problem;
            output.discard();
            return;
        }
        output.markSource(sourcePath);
        if (keepDates)
            output.takeTimesOf(sourcePath);
        const QString placed = output.commit(&problem);
        if (placed.isEmpty()) {
            result.outcome.kind = ConversionOutcome::Kind::Failed;
            result.problem = problem;
        } else {
            result.destination = placed;
        }
        return;
    }
    case ConversionOutcome::Kind::Cancelled:
        result.partial = output.keepPartial();
        return;
    case ConversionOutcome::Kind::None:
    case ConversionOutcome::Kind::Failed:
        break;
    }
    output.discard();
}

} // namespace

QString ConvertFLVLocation() {
    return QStringLiteral("in Clipvane2021/08/31.Form1.ConvertFLV ");
}

QString UnknownProfileMessage(const QString& profile) {
    return QStringLiteral("Error: ") + profile + QStringLiteral(" is not defined. Email Author.");
}

std::optional<QString> ExistingResult(const QString& sourcePath, const QString& profile,
                                      const ProfileFormValues& values, const QString& base) {
    const std::optional<ProfileRow> row = ProfileTable::rowFor(profile, values);
    if (!row)
        return std::nullopt;
    const QString prefix = OutputName::folderPrefix(sourcePath, values, base);
    const QString baseName = OutputName::baseName(sourcePath);
    const QString plainName = OutputName::resultName(prefix, baseName, row->extension);
    // A run into this folder that was killed left its temporaries and the empty files
    // that reserved its results' names; those names are free again.
    const QString folder = FolderOfPath(plainName);
    if (IsFolder(folder))
        ResultFile::removeStaleTemporariesOnce(folder);
    // A result says which source it was made from. Sources with the same name (the
    // IMG_0001.MOV of two camera folders) share the result name and take its numbered
    // forms in turn, so the names are walked as a reservation walks them, up to the first
    // that is free: the one marked with this source is its result; one marked with
    // another source is not. A result without a mark (made before marks, or on a file
    // system that keeps none) counts at the name without a number, as before.
    const QByteArray mark = ResultFile::sourceMarkOf(sourcePath);
    std::optional<QString> found;
    OutputName::findFree(prefix, baseName, row->extension, [&](const QString& name) {
        if (!OutputName::isTaken(name, sourcePath))
            return false;
        // An empty file is a name reserved by a run that never finished, not a result;
        // and the source itself is never its own result, even when the names agree.
        struct stat entry = {};
        if (::stat(LocalNameBytes(name).constData(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
            entry.st_size == 0 || OutputName::isSource(name, sourcePath))
            return true;
        const ResultFile::Origin origin = ResultFile::originOf(name, mark);
        if (origin == ResultFile::Origin::ThisSource ||
            (origin == ResultFile::Origin::Unmarked && name == plainName)) {
            found = name;
            return false;
        }
        return true;
    });
    return found;
}

ConvertResult ConvertFLV(const QString& sourcePath, const QString& profile,
                         const ProfileFormValues& values, Avc& converter,
                         const ConvertFLVMessages& messages, const MediaFacts* sourceFacts,
                         const QString& base) {
    ErrorTrap trap(ConvertFLVLocation(), messages.reportError);
    ConvertResult result;

    std::optional<ProfileRow> row;
    trap.step(104, [&] { row = ProfileTable::rowFor(profile, values); });
    if (!row) {
        trap.step(658, [&] {
            if (messages.showMessage)
                messages.showMessage(messages.applicationTitle, UnknownProfileMessage(profile));
        });
        result.kind = ConvertResult::Kind::UnknownProfile;
        return result;
    }

    QString baseName;
    trap.step(660, [&] { baseName = OutputName::baseName(sourcePath); });

    // A format that writes several files (a playlist and its segments, an image sequence)
    // or none is refused before any name is reserved: the result is always one file.
    const QString forcedFormat = row->valueOf(ProfileSetting::ForceFormat).trimmed();
    const OutputFormat format = OutputFormat::forDestination(
        OutputName::trimBlanks(baseName) + row->extension, forcedFormat);
    if (!format.refusal.isEmpty()) {
        result.kind = ConvertResult::Kind::Unsupported;
        result.refusal = format.refusal;
        return result;
    }
    // The muxer that writes the result, by its short name, for the checks before and after.
    const QString muxer = format.muxer.isEmpty() ? forcedFormat.section(u' ', 0, 0) : format.muxer;
    // A source with nothing the format holds (a silent film for a sound format, a song for
    // an animated picture) is told so in plain words, before a name is reserved.
    if (sourceFacts) {
        const QString lack =
            NothingToConvert(MediaHeader::of(*sourceFacts), muxer, format.stillImage);
        if (!lack.isEmpty()) {
            result.kind = ConvertResult::Kind::Unsuited;
            result.refusal = lack;
            return result;
        }
    }
    QString prefix;
    trap.step(684, [&] { prefix = OutputName::folderPrefix(sourcePath, values, base); });

    // The source's own folder below the output folder, when the tree is kept: made here,
    // and then used by descriptor for every step that names a file in it.
    std::optional<OutputFolder> keptFolder;
    const QString kept =
        values.Option3 && values.KeepFolders ? OutputName::keptFolder(sourcePath, base) : QString();
    if (!kept.isEmpty()) {
        QString folderError;
        keptFolder = OutputFolder::open(ExpandHomeFolder(values.Text2), kept, &folderError);
        if (!keptFolder) {
            result.kind = ConvertResult::Kind::Unwritable;
            result.refusal = folderError;
            return result;
        }
    }

    // The name is settled before the converter is touched, so a file that cannot be named
    // leaves no settings behind for the next one. The free name is claimed by creating it
    // exclusively, so a job, run or program working beside this one into the same folder
    // can never choose it too; the transcoder then writes over the empty file.
    std::optional<QString> destination;
    OutputName::Claim claim = OutputName::Claim::Taken;
    QString claimError;
    FileIdentity reservation;
    trap.step(692, [&] {
        destination =
            OutputName::findFree(prefix, baseName, row->extension, [&](const QString& candidate) {
                if (OutputName::isTaken(candidate, sourcePath))
                    return true;
                claim = keptFolder ? OutputName::reserveAt(keptFolder->descriptor(),
                                                           FileNameOfPath(candidate), &claimError,
                                                           &reservation)
                                   : OutputName::reserve(candidate, &claimError, &reservation);
                // A file that cannot be created at all ends the search: every other
                // number would fail the same way.
                return claim == OutputName::Claim::Taken;
            });
    });
    if (!destination) {
        result.kind = ConvertResult::Kind::NoFreeName;
        return result;
    }
    result.destination = *destination;
    if (claim == OutputName::Claim::Failed) {
        result.kind = ConvertResult::Kind::Unwritable;
        result.refusal = claimError;
        return result;
    }
    // The transcoder writes a hidden temporary beside the reserved name, through a
    // descriptor opened here; the name gets the result only once it is known to be whole.
    ResultFile output;
    if (!output.open(*destination, reservation, &claimError,
                     keptFolder ? keptFolder->descriptor() : -1)) {
        result.kind = ConvertResult::Kind::Unwritable;
        result.refusal = claimError;
        return result;
    }
    // Temporaries left by a run that died in this folder are cleared on the way.
    ResultFile::removeStaleTemporariesOnce(QFileInfo(*destination).absolutePath());

    trap.step(106, [&] { applyRow(*row, converter); });
    if (sourceFacts)
        converter.setSourceFacts(*sourceFacts);
    converter.setTargetNeeds(ProfileTable::targetNeedsFor(profile, values));
    trap.step(676, [&] { converter.SourceFile(sourcePath); });
    trap.step(702, [&] { converter.DestFile(*destination); });

    // The window may close while the transcoder runs, destroying the converter before
    // ConvertMedia returns.
    const QPointer<Avc> alive(&converter);
    QString refusal;
    bool refused = false;
    const QMetaObject::Connection watch =
        QObject::connect(&converter, &Avc::ErrorEvent, [&](const QString& message) {
            refused = true;
            refusal = message;
        });
    converter.setWriteDescriptor(output.descriptor());
    trap.step(706, [&] { converter.ConvertMedia(true); });
    QObject::disconnect(watch);

    if (refused) {
        result.kind = ConvertResult::Kind::Refused;
        result.refusal = refusal;
    } else if (!alive) {
        // Destroying the converter ends its transcoder, as a cancel does.
        result.kind = ConvertResult::Kind::Converted;
        result.outcome.kind = ConversionOutcome::Kind::Cancelled;
    } else {
        result.kind = ConvertResult::Kind::Converted;
        result.outcome = converter.lastOutcome();
    }
    settle(result, output, sourcePath, sourceFacts, muxer, format.stillImage, values.KeepDates);
    return result;
}

} // namespace clipvane
