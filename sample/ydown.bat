#!/bin/sh
# Sends one file to the caller by Ymodem with lrzsz.
# The door starts it with two arguments, the port number and the file's
# path; the caller's line is standard input and output, so the port
# number is not needed here.
[ $# -eq 2 ] || { echo "usage: $0 port path" >&2; exit 2; }
exec sb -- "$2"
