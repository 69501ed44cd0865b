#!/usr/bin/env bash
# Checks that no #include "..." runs upward through the layers of the tree.
#
# Usage: tools/check-layering.sh [SOURCE_ROOT]   (default: the tree this script sits in)
#
# Every .h, .c and .cpp file is read; each quoted include is resolved from the tree's root, then
# from the including file's folder; includes that resolve to no file of the tree (generated
# forms, system headers, test support found through include paths) are not checked. A file may
# include files of its own folder and of every folder on a lower layer; folders on one layer do
# not include each other. Test code (files below a tests/, bench/ or fuzz/ folder and the
# top-level bench/) follows its folder's rule, except inside the application, whose tests and
# benchmarks drive the assembled program and may include any of it.
#
# Prints each upward include as "file:line: includes target (layer of file <= layer of target)"
# and exits 1 when there is one, 0 otherwise.
set -u

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# Layer, then the folders on it; a file belongs to the longest folder that contains it.
layers='
0 libvyk
1 component
2 calibration geometry webviewer libvsdk
3 libvqt/vqtcore
4 libvqt/vqt apps/vyk3d/vyk3d/document
5 apps/vyk3d/vyk3d/hooks
6 apps/vyk3d/vyk3d/workview
7 apps/vyk3d/vyk3d/imagelist apps/vyk3d/vyk3d/3dwgt apps/vyk3d/vyk3d/masktools apps/vyk3d/vyk3d/calibtools apps/vyk3d/vyk3d/libapp apps/vyk3d/vyk3d/patterns
8 apps/vyk3d/vyk3d/dialogs apps/vyk3d/vyk3d/export
9 apps/vyk3d/vyk3d/frame
10 apps/vyk3d/vyk3d bench
'
app=apps/vyk3d/vyk3d

find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) -print |
    sed 's|^\./||' | sort |
    while IFS= read -r file; do
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" |
            sed 's|^\([0-9]*\):[^"]*"\([^"]*\)".*|\1 \2|' |
            while read -r line target; do
                if [ -f "$target" ]; then
                    echo "$file $line $target"
                elif [ -f "$(dirname "$file")/$target" ]; then
                    echo "$file $line $(realpath -m --relative-to=. "$(dirname "$file")/$target")"
                fi
            done
    done |
    awk -v layers="$layers" -v app="$app" '
        BEGIN {
            n = split(layers, rows, "\n")
            for (i = 1; i <= n; ++i) {
                m = split(rows[i], f, " ")
                for (k = 2; k <= m; ++k) layer[f[k]] = f[1]
            }
            bad = 0
        }
        # The longest folder of the table that holds the path; "" when none does.
        function folder(path,    best, d) {
            best = ""
            for (d in layer)
                if (index(path, d "/") == 1 && length(d) > length(best)) best = d
            return best
        }
        function is_test(path) {
            return path ~ /(^|\/)(tests|bench|fuzz)\//
        }
        {
            file = $1; line = $2; target = $3
            from = folder(file); to = folder(target)
            if (from == "" || to == "" || from == to) next
            if (is_test(file) && index(file, app "/") == 1) next
            if (layer[to] + 0 < layer[from] + 0) next
            printf "%s:%s: includes %s (layer %s %s <= layer %s %s)\n", file, line, target, layer[from], from, layer[to], to
            bad = 1
        }
        END { exit bad }
    '
