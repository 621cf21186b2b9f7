#!/usr/bin/env bash
# Installs what is missing (test tools included), builds, and runs every test with ctest.
# Extra arguments go to ctest (for example -R PreferenceStore). VOVEDI_SANITIZE=1 builds
# with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/install-deps.sh" --with-test-tools

cmake_args=()
if [[ "${VOVEDI_SANITIZE:-0}" == 1 ]]; then
  BUILD_DIR="${VOVEDI_BUILD_DIR:-$ROOT/build-sanitize}"
  BUILD_TYPE=Debug
  # The benchmarks are never run by ctest, so they are not built here either.
  cmake_args+=(-DVOVEDI_SANITIZE=ON -DVOVEDI_BUILD_BENCHMARKS=OFF)
fi
configure_and_build "${cmake_args[@]}"

cd "$BUILD_DIR"
exec ctest --no-tests=error --output-on-failure -j2 -LE bench "$@"
