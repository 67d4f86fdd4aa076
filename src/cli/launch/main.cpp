// SPDX-License-Identifier: GPL-3.0-or-later
// The command `clipvane`: a small program that links neither Qt nor FFmpeg and only picks
// which of the two programs beside it runs, then becomes that program (same process, same
// arguments and environment). A start with options (--convert, --list-profiles, --help,
// --version, or a wrong one) goes to the command-line program, which needs Qt Core and
// FFmpeg's libraries only; a start with paths alone opens the window, and goes straight to
// the window program, so that it loads its libraries once.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// The folder of the running executable, with the link on the path and any link to it
// resolved, ending with "/"; empty when the kernel does not tell it.
std::string OwnFolder() {
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    if (size <= 0 || size_t(size) >= path.size())
        return {};
    path.resize(size_t(size));
    return path.substr(0, path.rfind('/') + 1);
}

// Whether the arguments hold an option: an argument that starts with "-" (a lone "-" is a
// path) before a "--", after which everything is a path.
bool HasOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument.size() > 1 && argument.front() == '-')
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool window = !HasOption(argc, argv);
    const std::string program =
        OwnFolder() + (window ? CLIPVANE_WINDOW_PROGRAM : CLIPVANE_COMMAND_PROGRAM);
    std::vector<char*> arguments(argv, argv + argc);
    if (arguments.empty())
        arguments.push_back(const_cast<char*>(program.c_str()));
    arguments.push_back(nullptr);
    ::execv(program.c_str(), arguments.data());

    const int error = errno;
    if (window && error == ENOENT)
        std::fprintf(stderr,
                     "clipvane: the window is not installed (%s is missing). Converting works "
                     "without it: see 'clipvane --help'.\n",
                     program.c_str());
    else
        std::fprintf(stderr, "clipvane: cannot start %s: %s\n", program.c_str(),
                     std::strerror(error));
    return 1;
}
