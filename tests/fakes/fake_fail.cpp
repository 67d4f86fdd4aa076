// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for a transcoder that refuses its request: some chatter, then an error line
// on its error output, and exit code 1.
#include <cstdio>

int main() {
    std::fputs("Input #0, lavfi, from 'clip':\n  Stream #0:0: Video: rawvideo\n", stderr);
    std::fputs("frame=    1 fps=0.0\rframe=    2 fps=0.0\r", stderr);
    std::fputs("Unknown encoder 'nothing'\n", stderr);
    return 1;
}
