#!/usr/bin/env bash
# scripts/wine10-root.sh CMD... : runs CMD in a Debian 13 root with Wine 10,
# Wine's own Windows fonts (fonts-wine), Xvfb and ctest, in the folder it is
# called from. Of this machine only the checkout (and QB_BUILD, when that lies
# elsewhere) is seen inside, at the same path.
#
# Why a second Wine: Debian 12's Wine 8 draws "MS Sans Serif" with a scalable
# font that falls back to others for any script, and reads a held key's state
# from X again when a window hides or takes the focus; Windows does neither,
# and Wine 10 with Wine's fonts does as Windows does.
#
# The root is made once, from the Debian archive this machine's apt uses, in
# ${QB_WINE10_ROOT:-/var/cache/quillbank-wine10} (a few minutes, about 1 GiB)
# and kept; a root whose making was cut short is made again. Where this
# machine runs 32-bit programs it also gets Wine 10's wine32:i386, so that
# the shipped i686 quillbank.exe runs there too. Needs root. The mounts live
# in a mount namespace of their own and go with it when CMD ends.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${QB_WINE10_ROOT:-/var/cache/quillbank-wine10}
[[ $# -gt 0 ]] || { sed -n '2,17p' "$0"; exit 2; }
[[ $(id -u) == 0 ]] || { echo "wine10-root.sh: needs root" >&2; exit 1; }

# Mounts made inside a namespace of our own cannot outlive the command, nor
# be seen by anyone else using the same root at the same time.
if [[ ${QB_WINE10_NS:-} != 1 ]]; then
  exec env QB_WINE10_NS=1 unshare --mount --propagation private bash "${BASH_SOURCE[0]}" "$@"
fi

say() { echo "wine10-root.sh: $*" >&2; }

# The Debian archive this machine's apt already uses.
mirror() {
  local m
  m=$(grep -hoE '^(URIs:|deb) +[^ ]+' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
      awk '{print $2}' | grep -v security | grep -E '/debian/?$' | head -n 1 || true)
  echo "${m:-http://deb.debian.org/debian}"
}

# The same test as scripts/wine-env.sh: the 32-bit loader is itself an i386
# program, so it starts only where 32-bit code runs natively (in the
# namespace of the emulated route it starts through qemu, which Wine 10
# is not given).
host_runs_32bit() { [[ ${QB_QEMU32_NS:-} != 1 ]] && /usr/lib/wine/wine --version >/dev/null 2>&1; }

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
trap unmount_all EXIT
bind() {  # bind FROM [TO] [ro]
  local to=$root${2:-$1}
  mkdir -p "$to"
  mount --rbind "$1" "$to"
  mounted+=("$to")
  [[ ${3:-} != ro ]] || mount -o remount,bind,ro "$to"
}
# In a user namespace (the emulated 32-bit route of scripts/test.sh) a new
# proc cannot be mounted, but this one can be bound.
mount_proc() {
  mkdir -p "$root/proc"
  mount -t proc proc "$root/proc" 2>/dev/null || mount --rbind /proc "$root/proc"
  mounted+=("$root/proc")
}

in_root_apt() {  # runs apt-get in the root, its output to the log
  chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 apt-get -q "$@" >>"$root.log" 2>&1
}
# A mirror in mid-sync fails an index now and then: try again.
in_root_update() {
  local i
  for i in 1 2 3; do in_root_apt update && return 0; sleep 5; done
  return 1
}

packages=(wine wine64 fonts-wine xvfb xauth cmake)

mounts_under_root() {
  awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

make_root() {
  say "making the Wine 10 root in $root (once; log in $root.log)"
  command -v debootstrap >/dev/null || bash "$here/scripts/install-deps.sh" >&2
  # Nothing of a half-made root is trusted. Mounts in it that this namespace
  # was born with (another tool's) go first, here only: removing the root
  # must not reach through them into what they show.
  local m
  while read -r m; do umount -R -l "$m" 2>/dev/null || true; done < <(mounts_under_root)
  [[ -z $(mounts_under_root) ]] || { say "$root still has mounts; not removing it"; return 1; }
  rm -rf "$root"
  mkdir -p "$root"
  : >"$root.log"
  debootstrap --variant=minbase trixie "$root" "$(mirror)" >>"$root.log" 2>&1 ||
    { say "debootstrap failed, see $root.log"; return 1; }
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  # Like this machine's apt: no AppStream data, nothing that needs the clock.
  cp /etc/apt/apt.conf.d/99artifact-registry /etc/apt/apt.conf.d/99farm-no-dep11 \
     "$root/etc/apt/apt.conf.d/" 2>/dev/null || true
  mount_proc
  local extra=()
  if host_runs_32bit; then
    chroot "$root" dpkg --add-architecture i386
    extra=(wine32:i386)
  fi
  in_root_update || { say "apt-get update failed, see $root.log"; return 1; }
  in_root_apt install -y --no-install-recommends "${packages[@]}" "${extra[@]}" ||
    { say "installing Wine 10 failed, see $root.log"; return 1; }
  unmount_all
}

# Wine 10's 32-bit half, for a root made where 32-bit programs did not run.
add_wine32() {
  say "adding Wine 10's wine32:i386 to the root (log in $root.log)"
  mount_proc
  chroot "$root" dpkg --add-architecture i386
  in_root_update || { say "apt-get update failed, see $root.log"; return 1; }
  in_root_apt install -y --no-install-recommends wine32:i386 ||
    { say "installing wine32:i386 failed, see $root.log"; return 1; }
  unmount_all
}

root_has_wine32() { chroot "$root" dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; }

# Runs using the root hold its lock shared, so that it is not made again
# under them; making or changing it takes the lock alone, once they end.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock -s 9
wanted() { [[ -f $root/.qb-ready ]] && ! { host_runs_32bit && ! root_has_wine32; }; }
if ! wanted; then
  flock -x 9
  started=$SECONDS
  if [[ ! -f $root/.qb-ready ]]; then
    make_root
    date -u +%FT%TZ >"$root/.qb-ready"  # written last: the root is whole
    say "root made in $((SECONDS - started)) s"
  fi
  if host_runs_32bit && ! root_has_wine32; then
    rm -f "$root/.qb-ready"
    add_wine32
    date -u +%FT%TZ >"$root/.qb-ready"
    say "wine32 added in $((SECONDS - started)) s"
  fi
  flock -s 9
fi

mount_proc
bind /dev
bind /sys
bind "$here"
build=${QB_BUILD:-$here/build}
case $build/ in "$here"/*) ;; *) [[ ! -d $build ]] || bind "$build" ;; esac
# ctest reads the test lists that CMake wrote here with this machine's
# CMake modules (GoogleTest's discovery), by their paths: the same, read-only.
# (An empty folder there is the mount point of an earlier run.)
for d in /usr/share/cmake-*; do
  [[ -d $d && -z $(ls -A "$root$d" 2>/dev/null) ]] && bind "$d" "$d" ro
done
# Display numbers taken outside are passed over inside: Xvfb reads the PID
# in a display's lock file in /tmp (an empty one counts as stale).
for f in /tmp/.X*-lock; do [[ -e $f ]] && cp "$f" "$root$f"; done
set +e
chroot "$root" /usr/bin/env -C "$PWD" "$@" 9>&-
rc=$?
set -e
exit $rc
