#!/usr/bin/env bash
# Fails when a source file includes a header of a module above its own.
# The modules, bottom to top; an include may only go down this list (or
# stay in its own folder).
set -euo pipefail
cd "$(dirname "$0")/.."
order=(platform settings serial term ui config xfer dial script host edit app)
rank() {
    local i
    for i in "${!order[@]}"; do
        [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}
bad=0
while IFS= read -r file; do
    from=${file#src/}
    from=${from%%/*}
    [ "$from" = "main.cpp" ] && continue
    rf=$(rank "$from")
    if [ "$rf" -lt 0 ]; then
        echo "layers: $file is in a folder that has no place in the order"
        bad=1
        continue
    fi
    while IFS= read -r inc; do
        to=${inc%%/*}
        rt=$(rank "$to")
        if [ "$rt" -lt 0 ]; then
            echo "layers: $file includes $inc, a folder that has no place in the order"
            bad=1
        elif [ "$rt" -gt "$rf" ]; then
            echo "layers: $file ($from) includes $inc ($to is above $from)"
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\/[^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.h' -o -name '*.cpp' | sort)
if [ "$bad" -ne 0 ]; then
    echo "layers: an include goes upward (order: ${order[*]})"
    exit 1
fi
echo "layers: every include goes downward"
