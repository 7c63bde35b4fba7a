#!/usr/bin/env bash
# Every module folder under src/ has a CODE-MAP: one line a file, its name
# first, then what it holds. "name.*" or "name.h/.cpp" covers a header and
# its source. Fails when a file is missing from its folder's map, or the
# map names a file that is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
for dir in src/*/; do
    dir=${dir%/}
    map="$dir/CODE-MAP"
    if [ ! -f "$map" ]; then
        echo "code maps: $dir has no CODE-MAP"
        bad=1
        continue
    fi
    # The names the map covers, one a line.
    covered=$(awk 'NF { print $1 }' "$map" | while read -r entry; do
        stem=${entry%%.*}
        case "$entry" in
            *.h/.cpp) echo "$stem.h"; echo "$stem.cpp" ;;
            *.\*)
                found=0
                for f in "$dir/$stem".*; do [ -e "$f" ] && { basename "$f"; found=1; }; done
                [ "$found" -eq 1 ] || echo "$entry" ;;
            *) echo "$entry" ;;
        esac
    done | sort -u)
    for f in "$dir"/*; do
        name=$(basename "$f")
        [ "$name" = CODE-MAP ] && continue
        grep -qxF "$name" <<<"$covered" || { echo "code maps: $map does not list $name"; bad=1; }
    done
    while read -r name; do
        [ -e "$dir/$name" ] || { echo "code maps: $map lists $name, which is not in $dir"; bad=1; }
    done <<<"$covered"
done
[ "$bad" -eq 0 ] || exit 1
echo "code maps: every file of src is listed"
