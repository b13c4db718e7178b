#!/bin/sh
# One caller of a stand-alone telnet door, with no BBS to write a drop file:
# the caller gets a guest DOOR.SYS in a node folder of its own, removed
# again when the call ends. Either telnetd runs this on the caller's
# terminal instead of login (telnetd -E), or inetd, xinetd or socat runs it
# on the caller's connection itself; then give the word TELNET, and the
# door is the caller's telnet server.
#
#   telnet-door.sh [DOOR_DIR [ZARKANE [WORD...]]]
#
# DOOR_DIR is the door's directory (UFO.DAT, the screens, download.ctl),
# by default $ZARK_DOOR_DIR, else /var/lib/zarkane; ZARKANE the door
# program, by default the one installed beside this script
# (PREFIX/bin/zarkane), else zarkane on the PATH; the WORDs (TELNET, UTF8,
# CP437) go to the door after /FD. The account that runs it must be able to
# write DOOR_DIR (the database, the logs) and DOOR_DIR/nodes.
set -eu
# inetd and xinetd start it with next to no environment.
PATH=${PATH:-/usr/sbin:/usr/bin:/sbin:/bin}
export PATH
door_dir=${1:-${ZARK_DOOR_DIR:-/var/lib/zarkane}}
here=$(cd "$(dirname "$0")" && pwd)
zarkane=${2:-$here/../../../bin/zarkane}
[ -x "$zarkane" ] || zarkane=zarkane
[ $# -gt 2 ] && shift 2 || set --

mkdir -p "$door_dir/nodes"
# The process number names the node: digits only, so no other spelling of
# the folder's name can meet it.
node=$(( $$ % 32000 + 1 ))
node_dir="$door_dir/nodes/$node"
rm -rf "$node_dir"
mkdir "$node_dir"
trap 'rm -rf "$node_dir"' EXIT HUP TERM

# DOOR.SYS for a guest with an hour: COM0:STDIO says the caller is on
# standard input and output, which /FD makes a remote call.
{
  printf '%s\r\n' "COM0:STDIO" 38400 8 "$node" 38400 Y N Y Y "TELNET GUEST" \
    "THE INTERNET" "" "" "" 10 1 "$(date +%m/%d/%y)" 3600 60 GR 24 N "" 1 "" 0 Z \
    0 0 0 0 "" "$door_dir/" "$door_dir/" Sysop "" "00:00" Y Y Y 7 0 "" "$(date +%H:%M)" \
    "" 0 0 0 0 "" 0 0
} > "$node_dir/DOOR.SYS"
{
  printf '%s\r\n' "$node_dir/DOOR.SYS" "${ZARK_SYSTEM_NAME:-The Telnet UFO Door}" Sam Sysop
} > "$node_dir/DOOR.CFG"

cd "$door_dir"
"$zarkane" "$node_dir/DOOR.CFG" /FD "$@"
