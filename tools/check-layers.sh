#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming the lines, when a source file under src/ includes a header from a floor
# above its own or from a sibling front. The floors, lowest first:
#   core -> engine -> profiles -> batch -> cli | gui -> app
# A folder may include its own headers and those of the floors below it; cli and gui
# never include each other, and nothing outside app/ includes app/.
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
if [ "$status" -eq 0 ]; then
    echo "Every include under src/ goes to its own floor or one below it."
fi
exit "$status"
