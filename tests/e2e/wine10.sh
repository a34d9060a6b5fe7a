#!/usr/bin/env bash
# Runs the end-to-end tests under Wine 10 with Wine's own Windows fonts, the
# second test bed beside Debian 12's Wine 8: it draws "MS Sans Serif" as the
# bitmap face it is on Windows (no fallback for other scripts), and keeps a
# held key down while a window hides or takes the focus. It runs in the
# Debian 13 root of scripts/wine10-root.sh (made once, in minutes), on a
# display and a Wine prefix of its own, with the drivers of build/win64 and
# the shipped i686 quillbank.exe where the root's 32-bit Wine runs (else the
# x86_64 build): every end-to-end test, the 1,000-step random session
# included (about 2 minutes of the 3.5 here). Arguments go to ctest, e.g.
#   bash tests/e2e/wine10.sh -R 'e2e\.(AppTest|PadTest)\.'
# Builds first, unless QB_WINE10_BUILT=1 (scripts/test.sh has built).
set -euo pipefail
cd "$(dirname "$0")/../.."
export QB_BUILD=${QB_BUILD:-$PWD/build}

if [[ ${QB_WINE10_INSIDE:-} != 1 ]]; then
  if [[ ${QB_WINE10_BUILT:-} != 1 ]]; then
    bash scripts/install-deps.sh
    source scripts/wine-env.sh
    qb_detect_w32
    qb_build_product_and_drivers
  fi
  exec env QB_WINE10_INSIDE=1 bash scripts/wine10-root.sh bash tests/e2e/wine10.sh "$@"
fi

# Inside the root. Its 32-bit loader starts only where the root has Wine 10's
# wine32 and the kernel runs 32-bit programs.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  QB_W32_MODE=native
  export QB_PRODUCT_EXE=$QB_BUILD/win32/quillbank.exe
  ran="the shipped i686 quillbank.exe under the root's 32-bit Wine 10 (wine32)"
else
  QB_W32_MODE=none
  export QB_PRODUCT_EXE=$QB_BUILD/win64/quillbank.exe
  ran="the x86_64 build of quillbank.exe (the root's Wine 10 runs no 32-bit programs here)"
fi
[[ -f $QB_PRODUCT_EXE && -f $QB_BUILD/win64/tests/e2e/quillbank_e2e.exe ]] ||
  { echo "wine10.sh: $QB_PRODUCT_EXE or the drivers in $QB_BUILD/win64 are not built" >&2; exit 1; }

export QB_WINEPREFIX=$QB_BUILD/wine10/prefix QB_ENV_LOGS=$QB_BUILD/wine10
source scripts/wine-env.sh
qb_start_env
echo "wine10: ran $ran, $QB_PRODUCT_EXE, with $("$QB_WINE" --version)"
# One test at a time (hotkeys and the clipboard are the prefix's); a test
# that fails gets one more run, and scripts/test.sh names it. A Wine server
# that stops answering would make every later test wait out its limit: the
# run stops after 20 minutes (it takes about 4).
ctest --test-dir "$QB_BUILD/win64" -j 1 -L e2e --repeat until-pass:2 \
  --stop-time "$(date -d '+20 min' +%H:%M:%S)" "$@"
