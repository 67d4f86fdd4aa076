// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace clipvane {

struct MediaFacts;
struct ProfileFormValues;
struct ProfileRow;
struct TargetNeeds;

// A size in bytes that is known only within bounds. low == high for a single figure.
struct SizeRange {
    qint64 low = 0;
    qint64 high = 0;

    bool isRange() const { return high > low; }
    SizeRange& operator+=(const SizeRange& other) {
        low += other.low;
        high += other.high;
        return *this;
    }
    bool operator==(const SizeRange&) const = default;
};

// How large the results of a run will be, worked out before it from what the sources hold
// (their length, picture size, frame rate and sound), and how large they came out after it.
//
// A profile with fixed bit rates gives one figure: the rates (the encoders' own defaults
// where the profile names none, and FFmpeg's allowance for its own rate control to run
// over in a short clip) times the length, plus the container's share. A profile whose
// size depends on the picture (encoding by quality: today's profiles, the same-quality
// switch, GIF, FLAC; or a rate more than the encoder spends at its finest quantiser)
// gives a range from the result's pixels a second, by what that encoder spends per pixel
// on plain and on detailed, moving pictures. A source without a known length, and a
// stream copied as it is ("copy": the facts hold no bit rate), count as nothing. Give the
// facts as the run reads them: after LookAtPictures, an interlaced source that becomes one
// picture per field counts twice its pictures.
class SizeEstimate {
public:
    // One source's result with the profile (or preset: "Custom Format" with its values);
    // no value for an unknown profile.
    static std::optional<SizeRange>
    forSource(const QString& profile, const ProfileFormValues& values, const MediaFacts& source);
    // The sum over the sources.
    static std::optional<SizeRange> forSources(const QString& profile,
                                               const ProfileFormValues& values,
                                               const QList<MediaFacts>& sources);
    // The same for a profile's row and its target's needs.
    static SizeRange forRow(const ProfileRow& row, const TargetNeeds& needs,
                            const MediaFacts& source);

    // "about 1.2 GB for 14 files", "about 300–900 MB for 14 files", "about 4.5 MB for 1
    // file".
    static QString text(const SizeRange& total, int files);

    // What a finished run's results take, for its end: "1.1 GB, 38 % of the sources";
    // the size alone when the sources' size is not known (0).
    static QString resultsText(qint64 resultBytes, qint64 sourceBytes);

    // A size as file managers show it, in units of 1000: "999 bytes", "850 kB", "14 MB",
    // "1.2 GB".
    static QString bytesText(qint64 bytes);
};

} // namespace clipvane
