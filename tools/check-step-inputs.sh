#!/usr/bin/env bash
# Checks that the inputs of the processing steps change only through the document's entries.
#
# Usage: tools/check-step-inputs.sh [SOURCE_ROOT]   (default: the tree this script sits in)
#
# Every result of the pipeline records the fingerprint of the data it was made from, and the
# document drops the results made from other data: a change that bypasses the document costs a
# model built again, never a wrong one. But the document's entries are also what stops a step that
# reads the data before it is written (their change bracket), and what makes a change one undoable
# step. The views the widgets hold of the photographs are read-only by type where that is natural
# (a pixel store is lent to be read); what types cannot say, this script does: outside the
# document library (and its tests) no source of the application calls the setters of the step
# inputs below, whether on one line or over several, through a pointer, an object or a pointer to
# the member. A line that works on an image not in the document yet says so with the comment
# "not in the document yet".
#
# The document offers entries of three of these names itself (setActiveGroup, setVertices,
# setMarkerMode); a call of those on a receiver that is the document (named doc or document, or
# document()) is its own.
#
# Prints each such call as "file:line: text" and exits 1 when there is one, 0 otherwise.
set -u

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# Image flags and data, the scene's groups and placement, a group's planes, registration and
# matrix, an image's group, a calibration's record, points and modes, the mesh holder's vertex
# count.
setters='setUseForVoxel|setUseForTexture|setManualCalib|setMarkerMode|setActiveGroup|addGroup|removeGroup'
setters="$setters|setRegistered|addPlane|removePlane|addPoint|movePoint|removePoint|enableManual|setVertices"
setters="$setters|setMatrix|setCalibration|setCamera|setGroupName"

[ -d apps/vyk3d/vyk3d ] || exit 0
found=$(find apps/vyk3d/vyk3d \( -path apps/vyk3d/vyk3d/document -o -name tests -o -name bench \) -prune \
            -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort |
        SETTERS="$setters" perl -e '
use strict;
use warnings;
my $setters = $ENV{SETTERS};
my $status = 0;
while (my $file = <STDIN>) {
    chomp $file;
    open(my $in, "<", $file) or next;
    my @lines = <$in>;
    close $in;
    # Lines that say they work on an image not in the document yet are left out; comments and
    # string literals are blanked (keeping the line breaks), so that text never counts as a call.
    my $text = "";
    for my $line (@lines) {
        $line = "\n" if $line =~ /not in the document yet/;
        $text .= $line;
    }
    $text =~ s{(/\*.*?\*/|//[^\n]*|"(?:\\.|[^"\\\n])*")}{ my $m = $1; $m =~ s/[^\n]/ /g; $m }gse;
    my @hits;
    # A call through a pointer or an object, the receiver and the name on one line or apart.
    while ($text =~ /(->|\.)\s*($setters)\s*\(/g) {
        my ($at, $name) = ($-[0], $2);
        my $before = substr($text, 0, $at);
        # The document'"'"'s own entries of these names.
        next if $name =~ /^(setActiveGroup|setVertices|setMarkerMode)$/
            && $before =~ /(?:\bdoc|\bdocument(?:\(\))?|\bdocument_|\bdoc_)\s*$/;
        push @hits, $at;
    }
    # A pointer to a member of one of the classes of the document, to be called later.
    while ($text =~ /&\s*(?:\w+::)?[IV](?:Image|ImageGroup|Scene|Calib|Mesh|Transform)\s*::\s*($setters)\b/g) {
        push @hits, $-[0];
    }
    # A photograph moved into another group through the component tree.
    while ($text =~ /(->|\.)\s*setParent\s*\(([^;]*?)\)\s*;/gs) {
        my ($at, $argument) = ($-[0], $2);
        push @hits, $at if $argument =~ /ITree|[Gg]roup/;
    }
    for my $at (sort { $a <=> $b } @hits) {
        my $line = (substr($text, 0, $at) =~ tr/\n//) + 1;
        my $source = $lines[$line - 1];
        chomp $source;
        $source =~ s/^\s+//;
        print "$file:$line: $source\n";
        $status = 1;
    }
}
exit $status;
')
if [ -n "$found" ]; then
    echo "Step inputs changed outside the document's entries:"
    echo "$found"
    exit 1
fi
exit 0
