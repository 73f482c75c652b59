#!/bin/sh
# Each manual page renders through groff's man macros without a warning.
[ $# -gt 0 ] || { echo "usage: manpage.sh PAGE..."; exit 2; }
status=0
for page in "$@"; do
  if [ ! -r "$page" ]; then
    echo "$page: cannot be read"
    status=1
    continue
  fi
  out=$(groff -man -t -Tutf8 -ww -z "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$out" ]; then
    echo "$page:"
    echo "$out"
    status=1
  fi
done
exit $status
