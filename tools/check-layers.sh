#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming the lines, when a source file under src/ includes a header from a floor
# above its own or from a sibling front. The floors, lowest first:
#   core -> engine -> profiles -> batch -> cli | gui -> app
# A folder may include its own headers and those of the floors below it; cli and gui
# never include each other, and nothing outside app/ includes app/. Nor may a file below
# the fronts take a callback or a pointer to a type of theirs.
# Usage: tools/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}/src"

rank() {
    case "$1" in
        core) echo 0 ;;
        engine) echo 1 ;;
        profiles) echo 2 ;;
        batch) echo 3 ;;
        cli | gui) echo 4 ;;
        app) echo 5 ;;
        *) echo -1 ;;
    esac
}

status=0
while IFS= read -r -d '' file; do
    floor="${file%%/*}"
    own="$(rank "$floor")"
    if [ "$own" -lt 0 ]; then
        echo "$file: not in a known folder (core, engine, profiles, batch, cli, gui, app)"
        status=1
        continue
    fi
    while IFS=: read -r line target; do
        included="${target%%/*}"
        [ "$included" = "$floor" ] && continue
        other="$(rank "$included")"
        [ "$other" -lt 0 ] && continue # a system or Qt header, or one beside the file
        if [ "$other" -ge "$own" ]; then
            echo "src/$file:$line: includes $target from $included/, which is not below $floor/"
            status=1
        fi
    done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" |
             sed -E 's/^([0-9]+):.*"([^"]*)"$/\1:\2/' || true)
done < <(find . -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0')

# Below the fronts nothing may hold on to a front's type, whatever it includes: a
# callback (std::function) or a pointer or reference to a type of gui/ or cli/ (made
# known by a declaration of its own) would let the run reach back up into a window or a
# command line. The types are those defined at namespace level in the fronts' headers.
front_types="$(grep -hoE '^(class|struct)[[:space:]]+[A-Z][A-Za-z0-9_]*([[:space:]]+final)?[[:space:]]*[:{]' \
                   gui/*.h gui/*/*.h cli/*.h 2>/dev/null |
               sed -E 's/^(class|struct)[[:space:]]+([A-Za-z0-9_]+).*/\2/' | sort -u | paste -sd '|' -)"
if [ -n "$front_types" ]; then
    while IFS= read -r hit; do
        echo "src/$hit: holds a type of gui/ or cli/ below the fronts"
        status=1
    done < <(grep -rnE "std::function<[^;]*\b($front_types)\b|\b($front_types)[[:space:]]*[*&]|^[[:space:]]*(class|struct)[[:space:]]+($front_types)[[:space:]]*;" \
                 core engine profiles batch --include='*.h' --include='*.cpp' || true)
fi

if [ "$status" -eq 0 ]; then
    echo "Every include under src/ goes to its own floor or one below it, and nothing below"
    echo "the fronts holds a type of theirs."
fi
exit "$status"
