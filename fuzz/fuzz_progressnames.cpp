// SPDX-License-Identifier: GPL-3.0-or-later
// The source's duration read from the transcoder's report while the report prints the
// source's and the result's names as they are. The input is the first byte (the size of
// the reads), then the source's name and the result's name, apart by a NUL byte (no name
// can hold one); each is an absolute path, as the transcoder is given them. The parser is
// told the source's name, as the component tells it. Whatever the names hold (line breaks,
// "Duration: ...", "Output #0"), the duration read is the report's, in any reads.

#include "FuzzCheck.h"

#include "engine/ProgressParser.h"

using namespace clipvane;

namespace {

constexpr qint64 kDurationUs = 3723450000; // 1:02:03.45

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const qsizetype readSize = 1 + data[0] % 64;
    const QByteArray input = fuzz::Bytes(data + 1, size - 1);
    const qsizetype nul = input.indexOf('\0');
    const QByteArray source = '/' + (nul < 0 ? input : input.left(nul));
    const QByteArray result = '/' + (nul < 0 ? QByteArray("out.avi") : input.mid(nul + 1));
    if (result.contains('\0'))
        return 0;

    const QByteArray report = "[mov,mp4 @ 0x55] stream 1, timescale not set\nInput #0, mov,mp4, "
                              "from '" +
                              source +
                              "':\n  Metadata:\n    major_brand     : isom\n"
                              "  Duration: 01:02:03.45, start: 0.000000, bitrate: 512 kb/s\n"
                              "  Stream #0:0[0x1](und): Video: h264, yuv420p, 320x240\n"
                              "Stream mapping:\n  Stream #0:0 -> #0:0 (h264 -> mpeg4)\n"
                              "Output #0, avi, to '" +
                              result + "':\n  Stream #0:0: Video: mpeg4\n";

    ProgressParser pieces;
    pieces.setNames({source});
    for (qsizetype at = 0; at < report.size(); at += readSize)
        pieces.feedErrorOutput(
            QByteArrayView(report).sliced(at, std::min(readSize, report.size() - at)));
    pieces.finishErrorOutput();
    FUZZ_CHECK(pieces.progress().durationUs == kDurationUs);

    ProgressParser whole;
    whole.setNames({source});
    whole.feedErrorOutput(report);
    whole.finishErrorOutput();
    FUZZ_CHECK(whole.progress().durationUs == kDurationUs);
    return 0;
}
