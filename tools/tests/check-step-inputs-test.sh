#!/usr/bin/env bash
# Runs tools/check-step-inputs.sh on a small tree of its own whose forgetful widget makes each
# kind of call the script must catch, and calls it must let pass: the lines it reports must be
# exactly those marked "// caught" (a call over two lines at the line of its arrow).
#
# Usage: tools/tests/check-step-inputs-test.sh   (exits 0 when the script reports what it must)
set -u
here=$(cd "$(dirname "$0")" && pwd)
tree="$here/step_inputs"
file=apps/vyk3d/vyk3d/widgets/forgetful_widget.cpp
output=$("$here/../check-step-inputs.sh" "$tree")
status=$?
if [ "$status" -ne 1 ]; then
    echo "expected exit status 1, got $status"
    exit 1
fi
reported=$(echo "$output" | grep -o "^$file:[0-9]*" | sed 's/.*://' | sort -n | uniq)
expected=$(grep -n "// caught" "$tree/$file" | sed 's/:.*//' | sort -n)
if [ "$reported" != "$expected" ]; then
    echo "reported lines:"; echo "$reported"
    echo "expected lines:"; echo "$expected"
    echo "$output"
    exit 1
fi
exit 0
