# The budget lines of scripts/test: per half the wall and CPU seconds (user +
# system of everything the half ran), the CPU seconds per thousand lines of
# the engine, the programs built and the test cases passed, skipped and failed
# (from Google Test's reports, plus any ctest entry that failed without a
# failed case and any fuzz target that failed),
# then the name and first message line of each failed case: CI keeps only
# the end of a long log, so the failures are named where it is kept.
summary_lines=()
summary_failures=()
ticks_per_second="$(getconf CLK_TCK)"

# The engine's size in lines: every .cpp and .h of the engine's and the game's
# areas (its own 2D library in External too) and of the build tools; tests,
# benchmarks and fuzz targets not counted.
summary_engine_lines() {
    local areas=(Runtime Modules External PlatformDependent Classes Platform managed game artifacts tools)
    (cd "$root" && find "${areas[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
        xargs -0 cat | wc -l)
}
summary_klines=$(( ($(summary_engine_lines) + 500) / 1000 ))
[ "$summary_klines" -gt 0 ] || summary_klines=1

# The CPU ticks of this shell's finished children.
summary_child_ticks() {
    local stat
    stat="$(cat /proc/$$/stat)"
    stat="${stat##*) }"
    set -- $stat
    echo $(( ${14} + ${15} ))
}

summary_begin() {
    summary_start_wall=$SECONDS
    summary_start_ticks=$(summary_child_ticks)
}

# Every Google Test program writes its report into <dir>/test-results/, named
# after its ctest entry where the entry sets QUARN_TEST_REPORT (entries that
# run one program with different filters), else after the program.
summary_prepare_results() {
    rm -rf "$1/test-results" "$1/fuzz-logs" "$1/Testing/Temporary/LastTestsFailed.log"
    mkdir -p "$1/test-results"
    export GTEST_OUTPUT="xml:$1/test-results/"
}

# summary_end <name> <build dir> <status>
summary_end() {
    local name="$1" dir="$2" half_status="$3"
    unset GTEST_OUTPUT
    local wall=$(( SECONDS - summary_start_wall ))
    local cpu=$(( ($(summary_child_ticks) - summary_start_ticks) / ticks_per_second ))
    local programs
    programs=$(find "$dir" "$dir/bench" "$dir/fuzz" -maxdepth 1 -type f -perm -u+x ! -name '*.so*' 2>/dev/null | wc -l)
    local counts
    counts=$(cat "$dir"/test-results/*.xml 2>/dev/null | awk '
        /<testsuites / {
            match($0, / tests="[0-9]+"/); t += substr($0, RSTART + 8, RLENGTH - 9)
            match($0, / failures="[0-9]+"/); f += substr($0, RSTART + 11, RLENGTH - 12)
            match($0, / disabled="[0-9]+"/); d += substr($0, RSTART + 11, RLENGTH - 12)
        }
        /<testsuite / && match($0, / skipped="[0-9]+"/) { s += substr($0, RSTART + 10, RLENGTH - 11) }
        END { printf "%d %d %d", t - f - d - s, s, f }')
    local passed skipped failed failures_before=${#summary_failures[@]}
    read -r passed skipped failed <<<"$counts"
    local report line
    for report in "$dir"/test-results/*.xml; do
        [ -f "$report" ] || continue
        while IFS= read -r line; do
            summary_failures+=("$name: $(basename "$report" .xml): $line")
        done < <(awk '
            /<testcase / {
                match($0, / name="[^"]*"/); test = substr($0, RSTART + 7, RLENGTH - 8)
                match($0, / classname="[^"]*"/); suite = substr($0, RSTART + 12, RLENGTH - 13)
            }
            /<failure / {
                match($0, / message="[^"]*"/); message = substr($0, RSTART + 10, RLENGTH - 11)
                sub(/&#x0A;.*/, "", message)
                print suite "." test ": " substr(message, 1, 200)
            }' "$report")
    done
    # A program that crashed wrote no report, and one that failed after its
    # report (a leak or a crash at exit) has none of its cases failed: either
    # counts as one failure.
    local entry
    while IFS=: read -r _ entry; do
        [ -n "$entry" ] || continue
        if [ ! -f "$dir/test-results/$entry.xml" ]; then
            failed=$((failed + 1))
            summary_failures+=("$name: $entry: no report (crashed or timed out)")
        elif ! grep -q '<failure ' "$dir/test-results/$entry.xml"; then
            failed=$((failed + 1))
            summary_failures+=("$name: $entry: failed after its report with every case passed (a leak or a crash at exit)")
        fi
    done < <(cat "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)
    # A fuzz target that failed (scripts/fuzz left its exit status in its log
    # folder) counts as one failure, named with the sanitizer's or libFuzzer's
    # first error line.
    local status_file target_name first_error
    for status_file in "$dir"/fuzz-logs/*.status; do
        [ -f "$status_file" ] || continue
        [ "$(cat "$status_file")" = "0" ] && continue
        target_name="$(basename "$status_file" .status)"
        first_error="$(grep -m 1 -E 'ERROR:|runtime error:|ALARM:|Segmentation|Aborted' \
            "$dir/fuzz-logs/$target_name.log" 2>/dev/null | cut -c 1-200)"
        failed=$((failed + 1))
        summary_failures+=("$name: $target_name: exit $(cat "$status_file"): ${first_error:-no error line in its log}")
    done
    local verdict="ok"
    [ "$half_status" -eq 0 ] || verdict="FAILED"
    if [ "$half_status" -ne 0 ] && [ ${#summary_failures[@]} -eq "$failures_before" ]; then
        summary_failures+=("$name: no failed case or fuzz target found: see the half's output above (configure, build, ctest or fuzz)")
    fi
    local per_kline
    per_kline=$(awk -v cpu="$cpu" -v k="$summary_klines" 'BEGIN { printf "%.1f", cpu / k }')
    summary_lines+=("$(printf '%-15s %5d s wall, %5d s CPU, %5s s CPU per 1000 lines, %3d programs, %5d tests passed, %3d skipped, %3d failed: %s' \
        "$name" "$wall" "$cpu" "$per_kline" "$programs" "$passed" "$skipped" "$failed" "$verdict")")
}

summary_print() {
    echo
    echo "engine: $summary_klines thousand lines"
    local line
    for line in "${summary_lines[@]}"; do
        echo "$line"
    done
    for line in "${summary_failures[@]}"; do
        echo "failed: $line"
    done
}
