#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# With CI=true the build uses AddressSanitizer and UndefinedBehaviorSanitizer.
# Extra arguments go to ctest, e.g. ./test.sh -R Registry or ./test.sh -L unit.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/setup.sh

if [[ "${CI:-}" == "true" ]]; then
    build_dir=build-ci
    # Line tables are all a sanitizer's report needs; full debug information
    # would add a quarter to the build.
    debug_flags=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
    cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DQH_SANITIZE=address,undefined "${debug_flags[@]}")
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
else
    build_dir=build
    cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

cmake -S . -B "$build_dir" "${cmake_args[@]}"
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@")

# The download engine's threads are also checked by ThreadSanitizer.
if [[ "${CI:-}" == "true" ]]; then
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQH_SANITIZE=thread "${debug_flags[@]}"
    cmake --build build-tsan -j "$(nproc)" --target download_unit_tests download_net_tests \
        kill_resume_tests
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        ctest --output-on-failure -j "$(nproc)" --timeout 600 -R "^engine\.")
fi
