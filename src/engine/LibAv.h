// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

// Every function of FFmpeg's libraries that Clipvane calls. Inline helpers of the headers
// (av_q2d and the like) are not listed: they are compiled in and need no library.
#define CLIPVANE_LIBAV_FUNCTIONS(X)                                                                \
    X(av_channel_layout_describe)                                                                  \
    X(av_color_primaries_name)                                                                     \
    X(av_color_range_name)                                                                         \
    X(av_color_space_name)                                                                         \
    X(av_color_transfer_name)                                                                      \
    X(av_dict_free)                                                                                \
    X(av_dict_get)                                                                                 \
    X(av_dict_set)                                                                                 \
    X(av_display_rotation_get)                                                                     \
    X(av_free)                                                                                     \
    X(av_freep)                                                                                    \
    X(av_guess_codec)                                                                              \
    X(av_guess_format)                                                                             \
    X(av_guess_sample_aspect_ratio)                                                                \
    X(av_log_set_level)                                                                            \
    X(av_malloc)                                                                                   \
    X(av_parse_time)                                                                               \
    X(av_parse_video_size)                                                                         \
    X(av_pix_fmt_desc_get)                                                                         \
    X(av_probe_input_format3)                                                                      \
    X(av_reduce)                                                                                   \
    X(av_rescale)                                                                                  \
    X(av_stream_get_side_data)                                                                     \
    X(av_strerror)                                                                                 \
    X(avcodec_descriptor_get)                                                                      \
    X(avcodec_descriptor_get_by_name)                                                              \
    X(avcodec_find_encoder)                                                                        \
    X(avcodec_find_encoder_by_name)                                                                \
    X(avcodec_get_name)                                                                            \
    X(avformat_alloc_context)                                                                      \
    X(avformat_close_input)                                                                        \
    X(avformat_find_stream_info)                                                                   \
    X(avformat_open_input)                                                                         \
    X(avio_alloc_context)                                                                          \
    X(avio_context_free)

namespace clipvane {

// FFmpeg's own libraries (the same build as the carried ffmpeg program), opened the first
// time one of their functions is needed rather than when the program starts. Loading them
// brings in every codec library FFmpeg links, which is more than a third of the time a
// start of the window takes; a start that shows the window, prints help or lists the
// profiles never needs them.
struct LibAv {
#define CLIPVANE_LIBAV_MEMBER(name) decltype(&::name) name = nullptr;
    CLIPVANE_LIBAV_FUNCTIONS(CLIPVANE_LIBAV_MEMBER)
#undef CLIPVANE_LIBAV_MEMBER
};

// The libraries' functions, opened on the first call from whichever thread makes it. Throws
// Failure, naming the library, when they cannot be opened (a broken installation); the
// next call tries again.
const LibAv& Av();

// Whether the libraries have been opened in this process.
bool AvOpened();

// Whether the library guessed an opened file's length rather than read it: from the bit
// rate and the size, or from the first and the last time stamp of an MPEG program or
// transport stream, whose stamps can jump anywhere between.
inline bool LengthIsGuessed(const AVFormatContext* context) {
    return context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
           context->duration_estimation_method == AVFMT_DURATION_FROM_PTS;
}

} // namespace clipvane
