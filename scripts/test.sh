#!/usr/bin/env bash
# Builds the four builds (the shipped i686 product, the i686 and x86_64 builds
# of the Windows tests, native with sanitizers) and runs every test. Installs
# what is missing first. The end-to-end tests run the shipped i686
# quillbank.exe itself wherever this machine can run 32-bit code, natively or
# emulated; the summary at the end says which. They run under Debian 12's
# Wine 8, then again under Wine 10 in a Debian 13 root made once for it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
QB_BUILD=${QB_BUILD:-$root/build}
jobs=$(nproc)

source scripts/wine-env.sh
if [[ ${QB_QEMU32_NS:-} != 1 ]]; then
  bash scripts/install-deps.sh
  # The Wine 10 root is made here, as this machine's root: the emulated
  # route below runs in a user namespace, which cannot make it.
  export QB_WINE10_ROOT_MADE=1
  bash scripts/wine10-root.sh true || QB_WINE10_ROOT_MADE=0
fi
qb_detect_w32
qb_enter_w32 bash scripts/test.sh "$@"

product="$QB_BUILD/win32/quillbank.exe"
qb_build_product_and_drivers
if [[ $QB_W32_MODE != none ]]; then
  cmake --preset win32-tests -B "$QB_BUILD/win32-tests" >/dev/null
  cmake --build "$QB_BUILD/win32-tests" -j "$jobs"
fi
cmake --preset native -B "$QB_BUILD/native" -DQB_PRODUCT_EXE="$product" >/dev/null
cmake --build "$QB_BUILD/native" -j "$jobs"

qb_start_env

status=0
summary=()
# Runs one ctest phase (ctest, or a script that ends in ctest, with these
# arguments) and keeps its closing count for the summary.
phase() {
  local name=$1 log="$QB_BUILD/ctest-$2.log"
  shift 2
  echo "== $name"
  local rc
  set +e
  "$@" --output-on-failure 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  ((rc == 0)) || status=1
  summary+=("$name: $(grep -E 'tests passed, ' "$log" | tail -n 1 || echo 'no result')")
  # A test where this system cannot tell is skipped, with its reason in the
  # full log of the phase (the newest LastTest.log).
  if grep -q '\*\*\*Skipped' "$log"; then
    local full
    full=$(ls -t "$QB_BUILD"/*/Testing/Temporary/LastTest.log | head -n 1)
    while read -r line; do summary+=("  skipped: $line"); done < <(
      awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
           reason { print test " (" $0 ")"; reason = 0 }
           /: Skipped$/ { reason = 1 }' "$full" | sort -u)
  fi
  # A test that failed and then passed on its second run is named, not hidden.
  local retried
  retried=$(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*\(Failed\|Timeout\|Exception\).*$/\1/p' "$log" | sort -u |
            while read -r t; do grep -q "^[[:space:]]*[0-9]* - $t " "$log" || echo "$t"; done | paste -sd ' ' -)
  [[ -z $retried ]] || summary+=("  passed only when run a second time: $retried")
}
phase "native tests (sanitizers) and the static check of the product" native \
  ctest --test-dir "$QB_BUILD/native" -j "$jobs"
# Hotkeys and the clipboard are global to the prefix: one test at a time.
# A Wine program now and then fails to start at all under emulation (no
# output, 0.01 s); such a test gets one more run, and the summary names it.
wine_retry=(--repeat until-pass:2)
if [[ $QB_W32_MODE != none ]]; then
  phase "Windows tests in 32 bits (i686 build under 32-bit Wine)" win32 \
    ctest --test-dir "$QB_BUILD/win32-tests" -j 1 "${wine_retry[@]}"
  phase "Windows tests in 64 bits, and the end-to-end tests on the shipped i686 quillbank.exe" win64 \
    ctest --test-dir "$QB_BUILD/win64" -j 1 "${wine_retry[@]}"
else
  phase "Windows tests in 64 bits, and the end-to-end tests on the x86_64 build" win64 \
    ctest --test-dir "$QB_BUILD/win64" -j 1 "${wine_retry[@]}"
fi
# An end-to-end phase's summary names the code pages its tests logged.
code_pages() {
  local line
  line=$(grep -o -m 1 'code pages: .*' "$QB_BUILD/win64/Testing/Temporary/LastTest.log" 2>/dev/null || true)
  summary+=("  ${line:-code pages: none logged}")
}
code_pages
# The exact-text tests again under a Japanese system code page (932) used
# with an English keyboard (1252), where the clipboard's locale and the
# system's code page differ.
exact_text_tests='^e2e\.((Recall|Pad)Test\.MixedScript|HostileTest\.(UnicodeText|TextBlock|Marked)|StoreTest\.Overlong)'
qb_with_wine_locale en_US.UTF-8 ja_JP.UTF-8 \
  phase "End-to-end exact-text tests under a Japanese code page with an English keyboard (LANG=en_US.UTF-8 LC_CTYPE=ja_JP.UTF-8)" win64-ja \
  ctest --test-dir "$QB_BUILD/win64" -j 1 "${wine_retry[@]}" -R "$exact_text_tests" || status=1
code_pages
# The second test bed: the end-to-end tests again under Wine 10, which shows
# what Wine 8 hides (the bitmap face of "MS Sans Serif", a held key's state).
if [[ ${QB_WINE10_ROOT_MADE:-0} == 1 ]]; then
  # Wine 10's own server now and then spins without end, and every test after
  # that times out: its failures are named in the summary but do not fail
  # the run, so that a fault of Wine 10 cannot block one of the product.
  wine8_status=$status
  QB_WINE10_BUILT=1 phase "End-to-end tests under Wine 10 (in a Debian 13 root)" win64-wine10 \
    bash tests/e2e/wine10.sh
  ((status == wine8_status)) || summary+=("  Wine 10 phase FAILED (not counted in the exit status; see $QB_BUILD/ctest-win64-wine10.log)")
  status=$wine8_status
  summary+=("  Wine 10 $(grep -o -m 1 'wine10: ran .*' "$QB_BUILD/ctest-win64-wine10.log" | cut -c 9- ||
                         echo 'did not start')")
else
  status=1
  summary+=("End-to-end tests under Wine 10: NOT RUN, the Wine 10 root could not be made (see ${QB_WINE10_ROOT:-/var/cache/quillbank-wine10}.log)")
fi
echo "== fuzzing the bank and the number forms (30 s each)"
if BUILD_DIR="$QB_BUILD/fuzz" bash fuzz/run.sh 30; then
  summary+=("fuzzing: no crash")
else
  status=1; summary+=("fuzzing: FAILED")
fi
echo "== benchmark, smoke run (checks that it still works; no time limits)"
if QB_BUILD="$QB_BUILD/bench" bash bench/run.sh --smoke; then
  summary+=("benchmark smoke run: ok")
else
  status=1; summary+=("benchmark smoke run: FAILED")
fi

echo "== summary"
for line in "${summary[@]}"; do echo "$line"; done
qb_w32_summary
exit $status
