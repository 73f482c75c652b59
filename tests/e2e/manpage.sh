#!/bin/sh
# The manual page renders through groff's man macros without a warning.
page="$1"
out=$(groff -man -t -Tutf8 -ww -z "$page" 2>&1) || { echo "$out"; exit 1; }
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
