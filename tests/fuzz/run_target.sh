#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: its seed corpus first, then new
# inputs. What it finds goes into a work folder, never into the seeds:
#   run_target.sh TARGET SEED_FOLDER WORK_FOLDER SECONDS
# PH_FUZZ_SECONDS, when set, stands in for SECONDS (tools/fuzz.sh).
# A failing input is kept as WORK_FOLDER/crash-* (or leak-*, timeout-*, oom-*);
# once its fault is fixed, copy it into SEED_FOLDER.
set -euo pipefail
target=$1 seeds=$2 work=$3 seconds=${PH_FUZZ_SECONDS:-$4}
rm -rf "$work"
mkdir -p "$work/corpus"
exec "$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$seeds"
