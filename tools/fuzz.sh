#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 60), then prints one line per target: runs, coverage
# and findings.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     e.g. tools/fuzz.sh 300 wildcard pathhelpers
#
# FUZZ_JOBS=2 runs two targets at a time. Each run starts from the target's corpus in
# fuzz/corpus/<target>/ and keeps what it learns in build-fuzz/corpus/<target>/; a finding
# is saved in build-fuzz/findings/<target>/ and the run's log in build-fuzz/logs/. Fix the
# fault, then add the finding to fuzz/corpus/<target>/ under a name that says what it
# holds, so the test build's replay keeps it fixed. Exits non-zero when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-1}

bash tools/install-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCLIPVANE_FUZZ=ON \
    -DCLIPVANE_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in fuzz/fuzz_*.cpp; do
        name=$(basename "$source" .cpp)
        targets+=("${name#fuzz_}")
    done
    cmake --build build-fuzz --target fuzz_targets
else
    # Only the targets asked for are built.
    cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"
fi

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs one target and writes its summary line to build-fuzz/logs/<target>.summary.
run_target() {
    local name=$1
    local work=build-fuzz/corpus/$name findings=build-fuzz/findings/$name
    local log=build-fuzz/logs/$name.log
    mkdir -p "$work" "$findings" build-fuzz/logs
    local stamp
    stamp=$(mktemp)
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 -artifact_prefix="$findings/")
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    "build-fuzz/fuzz/fuzz_$name" "${options[@]}" "$work" "fuzz/corpus/$name" >"$log" 2>&1 || true

    local runs coverage features found
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || true)
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || true)
    found=$(find "$findings" -type f -newer "$stamp" | wc -l)
    rm -f "$stamp"
    local line="$name: ${runs:-0} runs in ${seconds} s, coverage ${coverage:-0} edges"
    line+=" (${features:-0} features), corpus $(find "$work" -type f | wc -l) inputs,"
    line+=" $found findings"
    if ((found > 0)); then
        line+=" (see $findings/ and $log)"
    fi
    echo "$line" >"build-fuzz/logs/$name.summary"
}

running=0
for name in "${targets[@]}"; do
    if [ ! -f "fuzz/fuzz_$name.cpp" ]; then
        echo "No fuzz target named $name" >&2
        exit 2
    fi
    rm -f "build-fuzz/logs/$name.summary"
    run_target "$name" &
    running=$((running + 1))
    if ((running >= jobs)); then
        wait -n
        running=$((running - 1))
    fi
done
wait

status=0
for name in "${targets[@]}"; do
    cat "build-fuzz/logs/$name.summary"
    grep -q ' 0 findings$' "build-fuzz/logs/$name.summary" || status=1
done
exit $status
