#!/usr/bin/env bash
# Builds the signature fuzzer with clang (ASan, UBSan, libFuzzer) in
# build-fuzz and runs it for SECONDS (default 300), seeded with freshly
# generated signed files. Crashes land in build-fuzz/crashes.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
command -v clang++ >/dev/null || { echo "fuzz.sh: clang is needed (apt-get install clang)" >&2; exit 1; }

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQH_FUZZ=ON -DQH_BUILD_TESTS=OFF \
    -DQH_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target signature_fuzzer -j"$(nproc)"

# The seeds come from the test fixtures' generator, built with the host compiler.
c++ -std=c++20 -Itests tests/signature/make_test_pe.cpp -o build-fuzz/make_test_pe
bash tests/signature/make_fixtures.sh build-fuzz/fixtures build-fuzz/make_test_pe
mkdir -p build-fuzz/corpus build-fuzz/crashes
# Seeds for each mode: whole files (0), SignedData blobs (1), CMS blobs (2).
for file in build-fuzz/fixtures/*.exe build-fuzz/fixtures/payload-*.bin; do
    { printf '\0'; cat "$file"; } >"build-fuzz/corpus/file-$(basename "$file")"
done
for file in build-fuzz/fixtures/pe32*-sha*.exe; do
    osslsigncode extract-signature -in "$file" -out build-fuzz/signature.der >/dev/null
    { printf '\1'; cat build-fuzz/signature.der; } >"build-fuzz/corpus/der-$(basename "$file")"
    rm build-fuzz/signature.der
done
for file in build-fuzz/fixtures/payload*.p7s; do
    { printf '\2'; cat "$file"; } >"build-fuzz/corpus/cms-$(basename "$file")"
done

QH_FUZZ_ROOTS="$PWD/build-fuzz/fixtures/roots.pem" build-fuzz/tests/fuzz/signature_fuzzer \
    -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/crashes/ build-fuzz/corpus
