#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming the files, when a tracked source file does not open with Clipvane's
# licence line: "// SPDX-License-Identifier: GPL-3.0-or-later" in C++, the same after
# "#" in CMake and shell files (on the second line when the first is a "#!" line).
# Usage: tools/check-spdx.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "Not a git checkout: no list of tracked files to check."
    exit 77
fi
licence="SPDX-License-Identifier: GPL-3.0-or-later"
missing=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    case "$file" in
        *.cpp | *.h) expected="// $licence" ;;
        *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh) expected="# $licence" ;;
        *)
            # Any other tracked script: known by its "#!" line.
            head -c 2 -- "$file" | grep -q '^#!' || continue
            expected="# $licence"
            ;;
    esac
    first="$(head -n 1 -- "$file")"
    if [[ "$first" == "#!"* ]]; then
        first="$(sed -n 2p -- "$file")"
    fi
    [ "$first" = "$expected" ] || missing+=("$file")
done < <(git ls-files -z)
if ((${#missing[@]})); then
    echo "These files lack the line \"$licence\" at the top:"
    printf '  %s\n' "${missing[@]}"
    exit 1
fi
echo "Every tracked source file carries the licence line."
