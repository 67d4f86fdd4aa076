#pragma once

#include <QString>
#include <QStringView>

namespace clipvane {

// The most telling line of a transcoder's error output, for the user: the last line that
// is not one of FFmpeg's generic closing lines ("Conversion failed!", the
// "av_interleaved_write_frame(): ..." follow-up, progress and statistics lines, an
// encoder's closing figures, ...), without the "[muxer @ 0x...]" context in front. When
// every line is generic, the last one; empty only when there is no line at all.
QString TellingErrorLine(QStringView errorOutput);

// True when the error output says the result could not be written to its end ("Error
// writing trailer of ...", "Error closing file ..."). FFmpeg 5.1 says so and still exits
// with status 0, leaving a cut-off file.
bool TellsUnwrittenOutput(QStringView errorOutput);

} // namespace clipvane
