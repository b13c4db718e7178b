#!/bin/sh
# Sends one file to the caller by Xmodem with lrzsz.
# The door starts it with two arguments, the port number and the file's
# path; standard input and output carry the caller's line (the door
# relays them), so the port number is not needed here.
[ $# -eq 2 ] || { echo "usage: $0 port path" >&2; exit 2; }
exec sx -- "$2"
