#!/usr/bin/env bash
# Writes data/help.ndx from data/help.dat. In help.dat a line "%Title" names
# the topic whose text starts on the next line and runs to a line ".end".
# help.ndx holds "%Title" and then 1 + the byte offset of that first line.
set -euo pipefail
dir="${1:-$(dirname "$0")/../data}"
LC_ALL=C awk '
  { if (pending != "") { printf "%%%s\n%d\n", pending, offset + 1; pending = "" }
    if (substr($0, 1, 1) == "%") pending = substr($0, 2)
    offset += length($0) + 1 }
' "$dir/help.dat" > "$dir/help.ndx"
