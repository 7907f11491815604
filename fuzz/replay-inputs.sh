#!/usr/bin/env bash
# Replays every input a fuzz target starts from (scripts/run-fuzz.sh): the seeds it makes itself, the sample
# disc's files it reads and its committed inputs (fuzz/corpus/<target>), with the target's replay program of
# the AddressSanitizer build. Usage: replay-inputs.sh <program> <target> <source root> <build folder> <work folder>
set -euo pipefail
bin="$1"; name="$2"; root="$3"; build="$4"; work="$5"
. "$root/fuzz/seed-files.sh"
rm -rf "$work"
mkdir -p "$work/seeds"
TAVIMO_FUZZ_SEEDS="$work/seeds" "$bin"
for f in $(seed_files "$name" "$root" "$build"); do cp "$f" "$work/seeds/"; done
inputs=("$work/seeds")
[ -d "$root/fuzz/corpus/$name" ] && inputs+=("$root/fuzz/corpus/$name")
# The engine's own reports go to a file; the replay's (each input's name) and the sanitizers' to stderr.
exec "$bin" "${inputs[@]}" >"$work/stdout.txt"
