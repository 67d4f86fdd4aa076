// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line program, which `clipvane` becomes for a start with options: converts,
// lists the profiles and prints its help, version or usage error with Qt Core alone; a
// start that opens the window becomes the window program beside it.
#include "cli/ProgramStart.h"

int main(int argc, char* argv[]) {
    using namespace clipvane;
    // Read before any application object exists: only the command line decides.
    const StartArguments start = ReadStartArguments(argc, argv);
    if (start.mode == StartMode::Window)
        return ExecWindowProgram(argc, argv);
    return RunWithoutWindow(start, argc > 0 ? argv[0] : nullptr);
}
