#!/usr/bin/env bash
# Installs the Debian packages a command needs, idempotent and quiet. Usage: install-deps.sh [what...] with
# what among game (build and run the game on the sample disc), tests (the tests, their tools included),
# benchmarks (Google Benchmark), fuzz (clang and its sanitizer runtime for libFuzzer); nothing names them all.
# Installing needs root (or sudo) and Debian's package registry; with everything installed already it needs
# neither.
set -euo pipefail
game=(build-essential cmake ninja-build pkg-config
  zlib1g-dev libogg-dev libvorbis-dev libspeex-dev libmxml-dev libjpeg62-turbo-dev libpng-dev libgif-dev
  espeak-ng)
# The tests decode what the encoders wrote with the reference decoders.
tests=(libgtest-dev libgmock-dev vorbis-tools speex libjpeg-turbo-progs)
benchmarks=(libbenchmark-dev)
# The fuzz script also runs the memory module's sanitizer test, built with GoogleTest.
fuzz=(clang libclang-rt-dev libgtest-dev)
what=("$@")
[ ${#what[@]} -gt 0 ] || what=(game tests benchmarks fuzz)
pkgs=("${game[@]}")
for w in "${what[@]}"; do
  case "$w" in
    game) ;;
    tests) pkgs+=("${tests[@]}") ;;
    benchmarks) pkgs+=("${benchmarks[@]}") ;;
    fuzz) pkgs+=("${fuzz[@]}") ;;
    *) echo "install-deps: unknown set $w (game, tests, benchmarks, fuzz)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Each package once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "install-deps: these Debian packages are missing: ${missing[*]}"
      echo "install-deps: installing them needs root, and sudo is not installed. Either run this script as root"
      echo "  (su -c 'bash $0 ${what[*]}'), or have them installed:"
      echo "  apt-get install ${missing[*]}"
    } >&2
    exit 1
  fi
  SUDO=(sudo)
fi
echo "install-deps: installing ${missing[*]} (from Debian's package registry)" >&2
start=$SECONDS
echo "install-deps: reading the registry's package lists" >&2
if ! "${SUDO[@]}" apt-get update -qq >/dev/null; then
  echo "install-deps: could not read the package lists; is the package registry reachable?" >&2
  exit 1
fi
# apt's own summary in two lines: how many packages (with what they need) and how much to download, then
# one line when they are set up.
log="$(mktemp)"
status=0
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
  >"$log" 2>&1 &
pid=$!
shown=0
while kill -0 "$pid" 2>/dev/null; do
  if [ "$shown" = 0 ] && grep -q '^Need to get' "$log"; then
    {
      grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$log" | sed 's/^/install-deps: /'
      grep '^Need to get' "$log" | sed 's/^Need to get \([^ ]* [^ ]*\).*/install-deps: downloading \1 and setting the packages up/'
    } >&2
    shown=1
  fi
  sleep 1
done
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  tail -20 "$log" >&2
  rm -f "$log"
  echo "install-deps: could not install ${missing[*]}; is the package registry reachable?" >&2
  exit 1
fi
rm -f "$log"
echo "install-deps: installed in $((SECONDS - start)) s" >&2
