#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan, UBSan) in build-fuzz and runs
# one or all of them for SECONDS each (default 300), seeded with real
# examples: signed files made afresh, resume files and response headers
# recorded from real downloads (tests/fuzz/seeds), the demo configuration
# answer, and the skin's layouts and language files. Crashes land in
# build-fuzz/crashes/TARGET; the corpus grows in build-fuzz/corpus/TARGET.
#   scripts/fuzz.sh [SECONDS] [TARGET]
# Targets: signature resume_file response_headers config_answer language_file skin_layout
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
only=${2:-}
all=(signature resume_file response_headers config_answer language_file skin_layout)
command -v clang++ >/dev/null || { echo "fuzz.sh: clang is needed (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }
if [[ -n "$only" && ! " ${all[*]} " =~ " $only " ]]; then
    echo "fuzz.sh: unknown target $only (one of: ${all[*]})" >&2
    exit 2
fi
if [[ -n "$only" ]]; then targets=("$only"); else targets=("${all[@]}"); fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQH_FUZZ=ON -DQH_BUILD_TESTS=OFF \
    -DQH_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

# seed_with TARGET PREFIX FILES...: copies files into the target's corpus,
# each behind PREFIX (a mode byte, or nothing).
seed_with() {
    local target=$1 prefix=$2 file
    shift 2
    mkdir -p "build-fuzz/corpus/$target"
    for file in "$@"; do
        { printf "$prefix"; cat "$file"; } >"build-fuzz/corpus/$target/$(basename "$file")"
    done
}

seed_signature() {
    # The fixture generator is built with the host compiler.
    c++ -std=c++20 -Itests tests/signature/make_test_pe.cpp -o build-fuzz/make_test_pe
    rm -rf build-fuzz/fixtures  # the signing tools refuse to overwrite
    bash tests/signature/make_fixtures.sh build-fuzz/fixtures build-fuzz/make_test_pe
    # Modes: whole files (0), SignedData blobs (1), CMS blobs (2).
    seed_with signature '\0' build-fuzz/fixtures/*.exe build-fuzz/fixtures/payload-*.bin
    local image der
    for image in build-fuzz/fixtures/pe32*-sha*.exe; do
        der="build-fuzz/der-$(basename "$image")"
        rm -f "$der"
        osslsigncode extract-signature -in "$image" -out "$der" >/dev/null
        seed_with signature '\1' "$der"
        rm "$der"
    done
    seed_with signature '\2' build-fuzz/fixtures/payload*.p7s
}

seed_skin_layout() {
    # Modes: layout XML (0), the zipped package (1).
    seed_with skin_layout '\0' resources/skin/*.xml
    python3 - build-fuzz/skin-layouts.zip resources/skin/*.xml <<'PY'
import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for path in sys.argv[2:]:
        archive.write(path, os.path.basename(path))
PY
    seed_with skin_layout '\1' build-fuzz/skin-layouts.zip
}

seed() {
    case $1 in
        signature) seed_signature ;;
        resume_file) seed_with resume_file '' tests/fuzz/seeds/resume_file/* ;;
        response_headers) seed_with response_headers '' tests/fuzz/seeds/response_headers/* ;;
        config_answer) seed_with config_answer '' demo/answers/config_answer.xml.in ;;
        language_file) seed_with language_file '' resources/skin/language/*.xml ;;
        skin_layout) seed_skin_layout ;;
    esac
}

for target in "${targets[@]}"; do
    seed "$target"
    mkdir -p "build-fuzz/crashes/$target"
    echo "fuzz.sh: $target for ${seconds}s"
    QH_FUZZ_ROOTS="$PWD/build-fuzz/fixtures/roots.pem" "build-fuzz/tests/fuzz/${target}_fuzzer" \
        -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/crashes/$target/" "build-fuzz/corpus/$target" 2>&1 |
        grep -E '^(Done |stat::|==[0-9]+==ERROR|SUMMARY|Test unit written)' || true
    if compgen -G "build-fuzz/crashes/$target/*" >/dev/null; then
        echo "fuzz.sh: $target found crashes in build-fuzz/crashes/$target" >&2
        exit 1
    fi
done
