#!/usr/bin/env bash
# Runs a test command on an X server of its own: ctest runs every case of the display tests
# (*_xtest.cpp) through this script, one case per process and many at once. The server picks a
# free display number itself and reports it (-displayfd), so parallel runs never race for one.
# Listing the cases needs no display: that runs the command as it is.
set -u
for arg in "$@"; do
  [[ "$arg" == --gtest_list_tests ]] && exec "$@"
done

export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
# The X keyboard library reads its strings past their terminator inside its own buffers, which the
# strict string checks of the sanitizer run would report as an overflow (later options win).
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/display.XXXXXX")
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1200x24 3>"$scratch/display" >"$scratch/server.log" 2>&1 &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
# The number arrives, ended by a new line, once the server accepts connections.
for ((i = 0; i < 1200; ++i)); do
  [[ $(wc -l <"$scratch/display") -ge 1 ]] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "the X server did not start:" >&2
    cat "$scratch/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [[ $(wc -l <"$scratch/display") -lt 1 ]]; then
  echo "the X server did not report its display within a minute" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$scratch/display")"
# Now and then the leak checker's tracer itself crashes at the end of a case that passed, while the
# OpenGL driver's threads wind down ("Tracer caught signal 11"): no leak was reported, the check
# just did not run. Such a case runs once more; a leak report or a failed case never does.
set +e
"$@" 2>&1 | tee "$scratch/out.log"
status=${PIPESTATUS[0]}
if ((status != 0)) && grep -q '^\[  PASSED  \]' "$scratch/out.log" \
    && grep -q 'LeakSanitizer has encountered a fatal error' "$scratch/out.log" \
    && ! grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$scratch/out.log"; then
  echo "the leak checker's tracer failed after the case passed; running the case once more" >&2
  "$@"
  status=$?
fi
exit $status
