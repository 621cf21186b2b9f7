#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for SECONDS (600 unless given), one after another, printing
# per target the runs, the speed, the coverage and the crashes. Inputs that crash land in
# build-fuzz/findings/<target>/; once fixed, copy each into fuzz/corpus/<target>/, where the
# fuzz_regress test replays it in the normal build. New inputs worth keeping collect in
# build-fuzz/corpus/<target>/, outside the repository.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-600}"
shift || true
"$ROOT/scripts/install-deps.sh" --with-fuzz

BUILD_DIR="${VOVEDI_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  CC=clang CXX=clang++ quietly cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOVEDI_FUZZ=ON -DVOVEDI_BUILD_TESTS=OFF -DVOVEDI_BUILD_BENCHMARKS=OFF -Wno-dev
fi
quietly cmake --build "$BUILD_DIR" -j2

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(records activity_log learning_data call_memory preferences journal data_import
    chat_model_answer sound_server_answer voice_answer)
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# The store targets write a file per input: memory, not the disk.
export TMPDIR="${TMPDIR:-/dev/shm}"
failed=0
printf '%-22s %12s %10s %8s %8s %8s\n' target runs exec/s cov ft crashes
for target in "${targets[@]}"; do
  corpus="$BUILD_DIR/corpus/$target"
  findings="$BUILD_DIR/findings/$target"
  log="$BUILD_DIR/fuzz-$target.log"
  mkdir -p "$corpus" "$findings"
  set +e
  "$BUILD_DIR/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/" "$corpus" "$ROOT/fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  crashes=$(find "$findings" -type f | wc -l)
  printf '%-22s %12s %10s %8s %8s %8s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${features:-?}" "$crashes"
  if [[ $status -ne 0 || $crashes -ne 0 ]]; then
    failed=1
    echo "  see $log and $findings/" >&2
  fi
done
exit "$failed"
