#!/bin/sh
# Runs a command with an X display: the current one when it answers, otherwise a
# private Xvfb server that ends with the command (-noreset: a server that resets when its
# first client leaves would refuse the next one meanwhile).
if [ -n "$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
fifo=$(mktemp -u) && mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$fifo"
rm -f "$fifo"
if [ -z "$number" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$number"
trap 'kill $xvfb_pid 2>/dev/null' EXIT INT TERM
"$@"
status=$?
exit $status
