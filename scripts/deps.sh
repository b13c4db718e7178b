#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libzip-dev libncurses-dev
          libvterm-dev python3-pyte lrzsz zip unzip sqlite3 faketime
          tmux inetutils-telnet inetutils-telnetd luit)
# The FidoNet interoperability test uses these; it skips itself without them.
optional=(crashmail binkd)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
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
for p in "${optional[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] || continue
  $sudo apt-get install -y -qq "$p" </dev/null || echo "deps: optional package $p not installed" >&2
done
