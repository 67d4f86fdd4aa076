// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ConvertFLV.h"

#include "engine/Avc.h"
#include "profiles/OutputName.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"

#include <QPointer>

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

} // namespace

QString ConvertFLVLocation() {
    return QStringLiteral("in Clipvane2021/08/31.Form1.ConvertFLV ");
}

QString UnknownProfileMessage(const QString& profile) {
    return QStringLiteral("Error: ") + profile + QStringLiteral(" is not defined. Email Author.");
}

ConvertResult ConvertFLV(const QString& sourcePath, const QString& profile,
                         const ProfileFormValues& values, Avc& converter,
                         const ConvertFLVMessages& messages, const MediaFacts* sourceFacts) {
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
    QString prefix;
    trap.step(684, [&] { prefix = OutputName::folderPrefix(sourcePath, values); });

    // The name is settled before the converter is touched, so a file that cannot be named
    // leaves no settings behind for the next one. The free name is claimed by creating it
    // exclusively, so a job, run or program working beside this one into the same folder
    // can never choose it too; the transcoder then writes over the empty file.
    std::optional<QString> destination;
    OutputName::Claim claim = OutputName::Claim::Taken;
    QString claimError;
    trap.step(692, [&] {
        destination =
            OutputName::findFree(prefix, baseName, row->extension, [&](const QString& candidate) {
                if (OutputName::isTaken(candidate, sourcePath))
                    return true;
                claim = OutputName::reserve(candidate, &claimError);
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

    trap.step(106, [&] { applyRow(*row, converter); });
    if (sourceFacts)
        converter.setSourceFacts(*sourceFacts);
    converter.setTargetSwitches(ProfileTable::targetSwitchesFor(profile));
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
    return result;
}

} // namespace clipvane
