#!/usr/bin/env bash
# Checks that the inputs of the processing steps change only through the document's entries.
#
# Usage: tools/check-step-inputs.sh [SOURCE_ROOT]   (default: the tree this script sits in)
#
# What the steps read besides photographs and results (whether an image is chosen for the shape
# or the texture, the groups and their placement, the manual calibration points, the vertex
# count) changes inside a change bracket of its bit, and the document's entries open it
# (VDocument::setImageUse, setActiveGroup, the manual point entries, setVertices). A widget that
# called the setters behind them directly would change the data with no bracket, and a result
# made from the old data would land. So outside the document library (and its tests) no source of
# the application calls these setters; a line that works on an image not in the document yet
# says so with the comment "not in the document yet".
#
# Prints each such call as "file:line: text" and exits 1 when there is one, 0 otherwise.
set -u

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# Image flags, the scene's groups and placement, a group's planes and registration, a
# calibration's points and modes, the mesh holder's vertex count.
setters='setUseForVoxel|setUseForTexture|setManualCalib|setMarkerMode|setActiveGroup|addGroup|removeGroup'
setters="$setters|setRegistered|addPlane|removePlane|addPoint|movePoint|removePoint|enableManual|setVertices"
# A call through a pointer or an object; the document's own entries of the same names are its
# business.
pattern="(->|\\.)[[:space:]]*($setters)[[:space:]]*\\("

found=$(find apps/vyk3d/vyk3d \( -path apps/vyk3d/vyk3d/document -o -name tests -o -name bench \) -prune \
            -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort |
        xargs grep -nE "$pattern" /dev/null |
        grep -vE '(document(\(\))?|doc)[[:space:]]*(->|\.)[[:space:]]*('"$setters"')[[:space:]]*\(' |
        grep -v 'not in the document yet')
if [ -n "$found" ]; then
    echo "Step inputs changed outside the document's entries:"
    echo "$found"
    exit 1
fi
exit 0
