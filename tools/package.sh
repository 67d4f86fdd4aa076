#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages clipvane-cli_<version>_amd64.deb (the command) and
# clipvane_<version>_amd64.deb (the window, which depends on the first): an optimised build
# without sanitizers, with Debian's hardening flags, installed under /usr and packed by CPack.
# Usage: tools/package.sh [BUILD_DIR]   (default: build-package; the .debs are put there)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-package}"
bash tools/install-deps.sh >&2
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
# Debian's flags without -g: the program is stripped when it is packed.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags="$(sed -E 's/(^| )-g( |$)/ /' <<<"$cxxflags")"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPVANE_BUILD_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
      -DCMAKE_STRIP="$PWD/tools/debian-strip.sh"
cmake --build "$build_dir"
rm -f "$build_dir"/clipvane_*.deb "$build_dir"/clipvane-cli_*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/clipvane-cli_*.deb "$build_dir"/clipvane_*.deb
