#!/usr/bin/env bash
# make fuzz: runs each fuzz target for FUZZ_SECONDS (default 180), or until
# FUZZ_RUNS executions when that is set, on FUZZ_JOBS processes (default:
# every core) and prints executions, coverage and findings per target. The
# corpora grow in build/fuzz/corpus/TARGET, seeded from the tests, the QEMU
# capture and the inputs kept in fuzz/findings/TARGET; whatever fails lands in
# build/fuzz/findings/TARGET (keep it under fuzz/findings/TARGET once the
# fault is mended).
#   run-fuzz.sh SOURCE_DIR BUILD_DIR [TARGET...]
set -euo pipefail
source_dir=$1
build_dir=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scan capture descriptors decoder loader usb-ids linux-table kernel-details terminal-text)
seconds=${FUZZ_SECONDS:-180}
jobs=${FUZZ_JOBS:-$(nproc)}
runs=()
[ -z "${FUZZ_RUNS:-}" ] || runs=(-runs="$FUZZ_RUNS")
out=$source_dir/build/fuzz

# The Linux targets' trees and fork mode's files live in memory where there
# is some: those targets rewrite tree files for every input.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=$(mktemp -d /dev/shm/vorlank-fuzz-run-XXXXXX)
    export TMPDIR
    trap 'rm -rf "$TMPDIR"' EXIT
fi
# Two frames of each allocation's stack instead of 30: allocating is most of
# what the targets' code does, and the replay (vorlank-replay-TARGET in the
# sanitizer build, as make test runs it) gives a finding's whole stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=2}

# seed TARGET FILE...: copies of the seed files into the target's corpus.
seed() {
    local corpus=$out/corpus/$1
    shift
    mkdir -p "$corpus"
    local file
    for file in "$@"; do
        [ -f "$file" ] && cp "$file" "$corpus/seed-$(basename "$(dirname "$file")")-$(basename "$file")"
    done
    return 0
}

seed_all() {
    local machines=("$source_dir"/tests/scan/machines/*.json "$source_dir"/tests/dump/machines/*.json)
    seed scan "${machines[@]}"
    seed capture "${machines[@]}"
    seed loader "${machines[@]}"
    seed descriptors "$source_dir"/fuzz/seeds/descriptors/*
    seed decoder "$source_dir"/fuzz/seeds/decoder/*
    seed terminal-text "$source_dir"/tests/linux/data/a_small/sys/bus/usb/devices/*/{product,manufacturer,serial} \
        "$source_dir"/tests/dump/machines/*.json
    seed linux-table "$source_dir"/fuzz/seeds/linux-table/*
    seed kernel-details "$source_dir"/fuzz/seeds/kernel-details/*
    # The public ID list in pieces: a vendor and product to ask for, then the lines.
    mkdir -p "$out/corpus/usb-ids"
    local list=/usr/share/misc/usb.ids
    if [ -f "$list" ]; then
        local part
        for part in 0 1 2 3; do
            { printf '0627000180ee0021'; tail -c +$((part * 200000 + 1)) "$list" | head -c 4000 || true; } \
                >"$out/corpus/usb-ids/seed-usb-ids-$part"
        done
    fi
}

# The fork mode's last status line: "#N: cov: C ft: F corp: K exec/s E oom/timeout/crash: O/T/X time: Ss ..."
summary() {
    local target=$1 log=$2 findings=$3
    local line
    line=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -1 || true)
    if [ -z "$line" ]; then
        printf '%-14s no status line; see %s\n' "$target" "$log"
        return
    fi
    local executions coverage features corpus rate problems elapsed
    executions=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$line")
    coverage=$(sed -E 's/.* cov: ([0-9]+) .*/\1/' <<<"$line")
    features=$(sed -E 's/.* ft: ([0-9]+) .*/\1/' <<<"$line")
    corpus=$(sed -E 's/.* corp: ([0-9]+) .*/\1/' <<<"$line")
    problems=$(sed -E 's/.* oom\/timeout\/crash: ([0-9]+\/[0-9]+\/[0-9]+) .*/\1/' <<<"$line")
    elapsed=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"$line")
    # Over the whole run and every process (the status line's own exec/s is one job's).
    rate=$((executions / (elapsed > 0 ? elapsed : 1)))
    printf '%-14s %12s %8s %8s %7s %9s %9s %16s %8s\n' "$target" "$executions" "$elapsed" "$rate" "$coverage" \
        "$features" "$corpus" "$problems" "$findings"
}

# Inputs longer than any that matters only slow a target down; the larger
# seeds (whole machines) are cut to this.
max_len() {
    case $1 in
    scan | capture | loader) echo 16384 ;;
    usb-ids) echo 8192 ;;
    *) echo 4096 ;;
    esac
}

seed_all
report=$out/summary.txt
mkdir -p "$out"
printf '%-14s %12s %8s %8s %7s %9s %9s %16s %8s\n' target executions seconds exec/s cov features corpus \
    oom/timeout/crash findings | tee "$report"
status=0
for target in "${targets[@]}"; do
    program=$build_dir/fuzz/vorlank-fuzz-$target
    findings_dir=$out/findings/$target
    work=$out/work/$target
    mkdir -p "$findings_dir" "$work" "$source_dir/fuzz/findings/$target"
    log=$out/$target.log
    # Run in a folder of its own: no Usb-id.txt of the caller's is read, and fork mode's files stay there.
    (cd "$work" && "$program" -fork="$jobs" -print_funcs=0 -max_len="$(max_len "$target")" -max_total_time="$seconds" "${runs[@]}" -timeout=10 -rss_limit_mb=2048 \
        -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -artifact_prefix="$findings_dir/" \
        "$out/corpus/$target" "$source_dir/fuzz/findings/$target") >"$log" 2>&1 || true
    found=$(find "$findings_dir" -type f | wc -l)
    [ "$found" -eq 0 ] || status=1
    summary "$target" "$log" "$found" | tee -a "$report"
done
echo "(logs and findings in $out)"
exit $status
