#!/bin/sh
# The project's one start-up of a virtual X display (Xvfb, 1024 x 1024 x 24, local clients only).
#   tools/with_display.sh COMMAND [ARG...]
#     runs the command with a display: the current one when it answers, otherwise a private
#     server that ends with the command; exits with the command's status.
#   tools/with_display.sh --serve
#     starts a private server, prints its display (":N") on one line and keeps it until this
#     script gets TERM, INT or HUP: for programs that drive windows on a display of their own.
#
# Servers that choose their display number themselves (-displayfd alone) take the lowest free
# one, and two of them starting at the same moment can both take the same, the socket of one
# then belonging to the other. So each server here asks for a number of its own far above
# those, servers start one at a time under a lock shared by every run on the machine, and each
# is checked to answer. Xvfb writes the number to the pipe once it accepts clients, and ends at
# once when the number is taken. -noreset: a server that resets when its first client (the
# check) leaves would refuse the next one meanwhile.

start_server() {
  fifo=$(mktemp -u) && mkfifo "$fifo" || return 1
  exec 9>>/tmp/quillmoor_xvfb_start.lock && flock 9 || return 1
  first=$((200 + $$ % 1800))
  attempt=0
  number=
  while [ -z "$number" ] && [ "$attempt" -lt 20 ]; do
    Xvfb ":$((first + attempt))" -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp -noreset \
      3>"$fifo" 9>&- >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r number <"$fifo"
    if [ -z "$number" ] || ! xdpyinfo -display ":$number" >/dev/null 2>&1; then
      kill "$xvfb_pid" 2>/dev/null
      wait "$xvfb_pid" 2>/dev/null
      number=
    fi
    attempt=$((attempt + 1))
  done
  flock -u 9
  exec 9>&-
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$number"
  export DISPLAY
}

stop_server() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
}

if [ "$1" = "--serve" ]; then
  start_server || exit 1
  trap 'stop_server; exit 0' TERM INT HUP
  echo "$DISPLAY"
  wait "$xvfb_pid"
  exit 0
fi

if [ -n "$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
start_server || exit 1
trap stop_server EXIT INT TERM
"$@"
status=$?
exit $status
