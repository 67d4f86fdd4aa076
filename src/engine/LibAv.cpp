// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LibAv.h"

#include "core/Failure.h"

#include <QString>

#include <atomic>

#include <dlfcn.h>

namespace clipvane {

namespace {

// The library of the major version the headers describe: its functions have exactly the
// signatures compiled against.
constexpr const char* kLibrary = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

std::atomic<bool> g_opened{false};

LibAv Open() {
    // A handle's symbols include those of the libraries it depends on, so libavformat's
    // handle also reaches libavcodec and libavutil. The handle stays open for the
    // process's life. The libraries' own calls among themselves are bound when first made,
    // as they were when the program linked them: every function Clipvane calls is looked
    // up right here.
    void* handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        throw Failure(QStringLiteral("FFmpeg's library %1 cannot be loaded: %2")
                          .arg(QLatin1String(kLibrary), QString::fromLocal8Bit(dlerror())));
    LibAv av;
#define CLIPVANE_LIBAV_FIND(name)                                                                  \
    av.name = reinterpret_cast<decltype(av.name)>(dlsym(handle, #name));                           \
    if (av.name == nullptr)                                                                        \
        throw Failure(QStringLiteral("FFmpeg's library %1 has no function %2")                     \
                          .arg(QLatin1String(kLibrary), QLatin1String(#name)));
    CLIPVANE_LIBAV_FUNCTIONS(CLIPVANE_LIBAV_FIND)
#undef CLIPVANE_LIBAV_FIND
    g_opened = true;
    return av;
}

} // namespace

const LibAv& Av() {
    // A static's initialisation runs once, also with several threads asking at once; one
    // that throws is tried again by the next call.
    static const LibAv av = Open();
    return av;
}

bool AvOpened() {
    return g_opened;
}

} // namespace clipvane
