#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   deps.sh run    what building and running the two programs needs
#   deps.sh        that and what the tests need (the test command)
set -euo pipefail
# Building the programs, and the protocol programs the door's downloads run.
run_packages=(build-essential cmake pkg-config libzip-dev zlib1g-dev libncurses-dev lrzsz)
# The tests: GoogleTest, the terminal emulators that read the screens, the
# archivers and clock tools they check against, a real telnet server and
# client and xinetd for the stand-alone telnet door, and tmux and luit for the real
# BBS clients' terminals (UTF-8 and CP437).
test_packages=(libgtest-dev libvterm-dev python3-pyte zip unzip sqlite3 faketime
               socat inetutils-telnetd inetutils-telnet xinetd tmux luit)
# The fuzz targets (fuzz/run.sh): clang and its libFuzzer runtime.
test_packages+=(clang libclang-rt-14-dev)
# The FidoNet interoperability tests and the manual page check use these; they
# skip themselves without them; the benchmarks' anchors need pigz.
optional=(crashmail binkd man-db pigz)

if [ "${1:-}" = run ]; then
  packages=("${run_packages[@]}")
  optional=()
else
  packages=("${run_packages[@]}" "${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}" ${optional[@]+"${optional[@]}"}; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq </dev/null || true
# binkd's package enables a listening service on systemd hosts; keep it from starting.
if [ -d /usr/sbin ] && [ ! -e /usr/sbin/policy-rc.d ] && [ -z "$sudo" ]; then
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d; chmod +x /usr/sbin/policy-rc.d
  trap 'rm -f /usr/sbin/policy-rc.d' EXIT
fi
required_missing=()
for p in "${missing[@]}"; do
  [[ " ${optional[*]} " == *" $p "* ]] || required_missing+=("$p")
done
if [ ${#required_missing[@]} -gt 0 ]; then
  $sudo apt-get install -y -qq "${required_missing[@]}" </dev/null
fi
for p in ${optional[@]+"${optional[@]}"}; do
  [[ " ${missing[*]} " == *" $p "* ]] || continue
  $sudo apt-get install -y -qq "$p" </dev/null || echo "deps: optional package $p not installed" >&2
done
