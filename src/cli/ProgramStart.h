// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/StartArguments.h"

namespace clipvane {

// Besides the command `clipvane`, which only picks one of them, the program is two
// executables in one folder: the command-line program, which links Qt Core only, so that
// converting, listing the profiles, the help and the version need no desktop library; and
// the window program.

// The file name of the window program, in the folder of the command.
QString WindowProgramName();

// Reads the program's own command line (argv[0] is the program) before any application
// object exists. Arguments whose bytes are not UTF-8 are noted for the conversion, which
// must not take a look-alike name for them.
StartArguments ReadStartArguments(int argc, char* argv[]);

// Does what a start that opens no window asks for: prints the help, the version or the
// usage error, or converts (or lists the profiles) with a core application only. Returns the
// exit status. start.mode must not be StartMode::Window.
int RunWithoutWindow(const StartArguments& start, char* argv0);

// Replaces this process with the window program found beside the running executable, with
// the same arguments (argv[0] included, so that the window keeps the command's name) and
// the same environment. Returns only when that cannot be done: then it has printed why,
// and the result is the exit status.
int ExecWindowProgram(int argc, char* argv[]);

} // namespace clipvane
