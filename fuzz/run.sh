#!/usr/bin/env bash
# Builds the libFuzzer target of the World file load path (preset "fuzz", clang)
# and runs it for the given number of seconds on a copy of the reader's test
# files. Exits non-zero on any crash, leak, hang, out-of-memory or sanitizer
# report; the input that caused it is kept under build/fuzz/artifacts/.
# Usage: fuzz/run.sh <seconds>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:?usage: fuzz/run.sh <seconds>}"
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz/run.sh: seconds must be a whole number" >&2; exit 2 ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_worldfile -j6
target=build/fuzz/fuzz/fuzz_worldfile

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp tests/worldfile/files/*.flm "$corpus"/
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
log=build/fuzz/fuzz_worldfile.log

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

status=0
"$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
  -dict=fuzz/worldfile.dict -artifact_prefix="$artifacts/" -print_final_stats=1 \
  "$corpus" >"$log" 2>&1 || status=$?

tail -n 25 "$log"
# A report that did not end the run (it should, with the options above) still fails it.
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log"; then
  [ "$status" -ne 0 ] || status=1
fi
if [ "$status" -ne 0 ]; then
  echo "fuzz/run.sh: the World file reader failed (exit $status); see $log and $artifacts/" >&2
  exit "$status"
fi
echo "fuzz/run.sh: no crash, leak, hang or sanitizer report in ${seconds}s"
