#!/usr/bin/env bash
# Kelvoro's one entry point for developers:
#   ./dev.sh run [FILE]   build, then run Kelvoro (FILE is loaded into its input)
#   ./dev.sh test         check the C++ format and clang-tidy's checks, build and run
#                         every test (optimised, address/undefined and thread sanitizer
#                         builds), and each fuzz target for 20 seconds
#   ./dev.sh bench        build and run the benchmarks
#   ./dev.sh package      build the Debian package (build/release/kelvoro_*.deb) and check it with lintian
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    scripts/install-deps.sh
    build release
    exec build/release/kelvoro "$@"
    ;;
  test)
    scripts/install-deps.sh
    scripts/check-format.sh
    build release
    scripts/check-tidy.sh build/release
    ctest --preset release -j "$jobs"
    build sanitize
    ctest --preset sanitize -j "$jobs"
    build tsan
    ctest --preset tsan -j "$jobs"
    fuzz/run.sh 20
    ;;
  bench)
    scripts/install-deps.sh
    build release
    bench/run.sh
    ;;
  package)
    scripts/install-deps.sh
    build release
    (cd build/release && cpack -G DEB)
    lintian --tag-display-limit 0 build/release/kelvoro_*_amd64.deb
    ls build/release/kelvoro_*_amd64.deb
    ;;
  *)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
