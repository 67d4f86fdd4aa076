// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of the transcoder's progress: the key=value blocks on its standard output and
// the duration in the input report on its error output, in whatever pieces reads deliver.
// The input is the first byte (the size of the reads), the standard output, a line "%%",
// and the error output.

#include "FuzzCheck.h"

#include "engine/ProgressParser.h"

#include <cmath>

using namespace clipvane;

namespace {

void CheckSane(const TranscodeProgress& progress, const TranscodeProgress& before) {
    FUZZ_CHECK(progress.positionUs == -1 || progress.positionUs >= 0);
    // Progress never goes backwards, and once known it stays known.
    FUZZ_CHECK(progress.positionUs >= before.positionUs);
    FUZZ_CHECK(progress.durationUs >= -1);
    FUZZ_CHECK(std::isfinite(progress.speed) && progress.speed >= 0.0);
    const int percent = PercentOf(progress);
    FUZZ_CHECK(percent >= -1 && percent <= 100);
}

// A clock time made from fields of the input, written as FFmpeg writes it, reads back as
// the same count of microseconds.
void CheckClockTime(const QByteArray& bytes) {
    if (bytes.size() < 8)
        return;
    const auto byte = [&bytes](int i) { return quint64(quint8(bytes[i])); };
    const qint64 hours = qint64((byte(0) << 16 | byte(1) << 8 | byte(2)) % 1000000);
    const qint64 minutes = qint64(byte(3) % 60);
    const qint64 seconds = qint64(byte(4) % 60);
    const qint64 micro = qint64((byte(5) << 16 | byte(6) << 8 | byte(7)) % 1000000);
    const QByteArray text = QByteArray::number(hours).rightJustified(2, '0') + ':' +
                            QByteArray::number(minutes).rightJustified(2, '0') + ':' +
                            QByteArray::number(seconds).rightJustified(2, '0') + '.' +
                            QByteArray::number(micro).rightJustified(6, '0');
    const qint64 expected = ((hours * 60 + minutes) * 60 + seconds) * 1000000 + micro;
    const std::optional<qint64> parsed = ParseClockTime(text);
    FUZZ_CHECK(parsed && *parsed == expected);
    const std::optional<qint64> duration =
        ParseDurationLine("  Duration: " + text + ", start: 0.000000, bitrate: 1 kb/s");
    FUZZ_CHECK(duration && *duration == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const qsizetype readSize = 1 + data[0] % 32;
    const QByteArray input = fuzz::Bytes(data + 1, size - 1);
    const qsizetype split = input.indexOf("\n%%\n");
    const QByteArray out = split < 0 ? input : input.left(split + 1);
    const QByteArray err = split < 0 ? QByteArray() : input.mid(split + 4);

    // Reads of both outputs, taking turns as they would arrive.
    ProgressParser pieces;
    TranscodeProgress before = pieces.progress();
    CheckSane(before, before);
    for (qsizetype at = 0; at < std::max(out.size(), err.size()); at += readSize) {
        pieces.feedErrorOutput(QByteArrayView(err).sliced(
            std::min(at, err.size()), std::clamp(err.size() - at, qsizetype(0), readSize)));
        pieces.feed(QByteArrayView(out).sliced(
            std::min(at, out.size()), std::clamp(out.size() - at, qsizetype(0), readSize)));
        CheckSane(pieces.progress(), before);
        before = pieces.progress();
    }

    // However the output was cut into reads, the result is the same.
    ProgressParser whole;
    whole.feed(out);
    whole.feedErrorOutput(err);
    FUZZ_CHECK(whole.progress() == pieces.progress());
    FUZZ_CHECK(whole.ended() == pieces.ended());

    // A single line read by itself.
    ParseClockTime(input);
    ParseDurationLine(input);
    CheckClockTime(input);
    return 0;
}
