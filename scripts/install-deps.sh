#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the fuzz targets and the sample disc need. Idempotent
# and quiet. Installing needs root (or sudo) and Debian's package registry; with everything installed already
# it needs neither.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libogg-dev libvorbis-dev libspeex-dev libmxml-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev
  vorbis-tools speex espeak-ng
  clang libclang-rt-dev
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "install-deps: these Debian packages are missing: ${missing[*]}"
      echo "install-deps: installing them needs root, and sudo is not installed. Either run this script as root"
      echo "  (su -c 'bash $0'), or have them installed:"
      echo "  apt-get install ${missing[*]}"
    } >&2
    exit 1
  fi
  SUDO=(sudo)
fi
echo "install-deps: installing ${missing[*]} (from Debian's package registry)" >&2
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get update -qq >/dev/null || \
   ! "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "install-deps: could not install ${missing[*]}; is the package registry reachable?" >&2
  exit 1
fi
