#!/usr/bin/env bash
# Keeps the dependencies pointing down: nothing outside src/app/ includes
# the main window's folder, the scan engine (src/engine/) includes nothing
# of the windows (ui/), of the scan's pages (scan/) or of the front ends
# (app/), and the portable core (base, ini, refdb) sees <windows.h> only in
# its files for Windows (*_win.cpp). Prints every line that breaks a rule
# and fails if there is one.
set -u
src=${1:?usage: layering.sh SRC-DIR}
cd "$src" || exit 2
status=0
up=$(grep -rnE '#include +"app/' --include='*.h' --include='*.cpp' . | grep -v '^\./app/')
if [ -n "$up" ]; then
  echo "includes of app/ from below it:"; echo "$up"; status=1
fi
windowed=$(grep -rnE '#include +"(ui|scan|app)/' engine --include='*.h' --include='*.cpp')
if [ -n "$windowed" ]; then
  echo "the scan engine includes the windows or a front end:"; echo "$windowed"; status=1
fi
win=$(grep -rnE '#include +<windows.h>|#include +"win/' base ini refdb --include='*.h' --include='*.cpp' |
      grep -vE '^[^:]*_win\.cpp:')
if [ -n "$win" ]; then
  echo "Windows headers in the portable core:"; echo "$win"; status=1
fi
exit $status
