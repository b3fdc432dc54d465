#!/usr/bin/env bash
# Builds Corvane on Debian 13 ("trixie") and runs its unit tests and its tests against the real
# compositors there, in a chroot made with mmdebstrap from the mirror apt uses here.
# The chroot is kept between runs (CORVANE_TRIXIE_ROOT, default /var/cache/corvane/trixie);
# every mount lives in a mount namespace of its own, so it goes when the script ends, however it ends.
# Usage: scripts/debian13.sh [make|build|test|shell|run COMMAND]
#   (default: test, which makes the chroot and builds first; run runs COMMAND in /src there)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
root=${CORVANE_TRIXIE_ROOT:-/var/cache/corvane/trixie}
mirror=${CORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
step=${1:-test}

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=CORVANE_TRIXIE_ROOT,CORVANE_DEBIAN_MIRROR "$0" "$@"
fi

make_root() {
  if [ -e "$root/.corvane-ready" ]; then
    return
  fi
  command -v mmdebstrap >/dev/null || {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
  }
  echo "==> Debian 13: making the chroot in $root (mmdebstrap, $mirror)"
  rm -rf "$root.partial"
  mkdir -p "$(dirname "$root")"
  # The project's own install script runs inside, as on a fresh trixie machine.
  mmdebstrap --variant=apt --include=ca-certificates,sudo,procps \
    --customize-hook='mkdir -p "$1/opt/corvane-deps"' \
    --customize-hook="copy-in scripts/install-deps.sh /opt/corvane-deps" \
    --customize-hook='chroot "$1" /opt/corvane-deps/install-deps.sh' \
    trixie "$root.partial" "$mirror"
  touch "$root.partial/.corvane-ready"
  rm -rf "$root"
  mv "$root.partial" "$root"
}

# Runs a command inside the chroot with the source tree at /src, /proc, /sys, /dev and a fresh /tmp.
in_root() {
  unshare --mount --propagation private -- bash -euo pipefail -c '
    root=$1; src=$2; shift 2
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount -t tmpfs -o mode=0755 tmpfs "$root/run"
    mkdir -p "$root/src"
    mount --bind "$src" "$root/src"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    exec chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
  ' in-root "$root" "$src" "$@"
}

case "$step" in
  make) make_root ;;
  shell) make_root; in_root bash -l ;;
  run) make_root; in_root bash -c "cd /src && $2" ;;
  *)
    make_root
    # Packages added to the list since the chroot was made.
    cp scripts/install-deps.sh "$root/opt/corvane-deps/install-deps.sh"
    in_root /opt/corvane-deps/install-deps.sh
    echo "==> Debian 13: building in build-trixie"
    in_root bash -c 'cd /src && cmake -S . -B build-trixie -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON && cmake --build build-trixie'
    if [ "$step" = test ]; then
      echo "==> Debian 13: running the unit tests and the tests on the real compositors"
      in_root bash -c 'cd /src && ctest --test-dir build-trixie --output-on-failure --timeout 300 -j "$(( $(nproc) > 6 ? 6 : $(nproc) ))" -L "unit|compositor|packaging"'
    fi
    ;;
esac
