#!/bin/sh
# Starts the door for one caller of a Linux BBS that runs its doors on the
# caller's standard input and output (a pty or a socket): the BBS has
# written the node's drop file and runs, for example,
#
#   /usr/local/share/zarkane/launch/bbs-door.sh 3
#
# for node 3. The door works in DOOR_DIR, whose DOOR.CFG names the drop file
# with the node in it, for example on line 1:
#
#   /var/bbs/node%PCBNODE%/DOOR.SYS
#
#   bbs-door.sh NODE [DOOR_DIR [ZARKANE]]
#
# DOOR_DIR defaults to $ZARK_DOOR_DIR, else /var/lib/zarkane; ZARKANE to the
# door installed beside this script (PREFIX/bin/zarkane), else zarkane on the
# PATH.
set -eu
node=${1:?usage: bbs-door.sh NODE [DOOR_DIR [ZARKANE]]}
door_dir=${2:-${ZARK_DOOR_DIR:-/var/lib/zarkane}}
here=$(cd "$(dirname "$0")" && pwd)
zarkane=${3:-$here/../../../bin/zarkane}
[ -x "$zarkane" ] || zarkane=zarkane

PCBNODE=$node
export PCBNODE
cd "$door_dir"
exec "$zarkane" DOOR.CFG /FD
