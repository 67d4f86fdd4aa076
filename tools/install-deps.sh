#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Clipvane needs to build, run and test, when missing.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    ffmpeg libavcodec-extra
    libavformat-dev libavcodec-dev libavutil-dev  # reading sources
    fonts-dejavu-core xdg-utils
    desktop-file-utils dbus parallel help2man man-db
    openssh-server openssh-client  # a private sshd for the tests of the many-machines recipe
    dpkg-dev lintian appstream
    clang libclang-rt-dev  # the fuzz targets (tools/fuzz.sh)
    chromium  # the browser tests play the web profiles' results in it, headless
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
