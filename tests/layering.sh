#!/usr/bin/env bash
# Keeps the dependencies pointing down: nothing outside src/app/ includes
# the main window's folder, the scan engine (src/engine/) includes nothing
# of the windows (ui/), of the scan's pages (scan/) or of the front ends
# (app/), and the portable core (base, ini, refdb) sees <windows.h> only in
# its files for Windows (*_win.cpp). The floors stand strictly on each
# other: sys <- base <- ini <- refdb <- win <- ui <- the rest. Prints every line
# that breaks a rule and fails if there is one.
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
win=$(grep -rnE '#include +<windows.h>|#include +"(win|sys)/' base ini refdb --include='*.h' --include='*.cpp' |
      grep -vE '^[^:]*_win\.cpp:')
if [ -n "$win" ]; then
  echo "Windows headers in the portable core:"; echo "$win"; status=1
fi
# The windowless cores (the scan engine, Repair and the quarantine store,
# the update's download and install, the monitor's pass, the settings file's
# reading, the scheduled scan's task, the system check but for its page and
# the page's controller (tw_check_ui), the history file, the start-up both
# front ends share and the command line)
# include nothing of the windows, the pages or the front ends.
cores="engine quarantine/QuarantineNames.* quarantine/QuarantineStore.* quarantine/RegistryFile.*
       quarantine/RegistrySave* quarantine/Repair.* update/DatabaseInstall.* update/Download*
       update/HttpReply.* update/ProxySettings* update/UpdateOutcome.* update/UpdateValidation.*
       monitor/MonitorPass.* monitor/SpeedEntries.* settings/FormStorage.* settings/Settings.h
       settings/Statistics.* settings/StoredValues.* schedule check history/History.* app/Startup.* app/CommandLine.*"
# shellcheck disable=SC2086  # the list is globs
page=$(grep -nE '#include +"(ui|scan|app)/|#include +"[a-z]+/[A-Za-z]*(Page|Form|Buttons)\.h"|#include +"(quarantine/Quarantine|monitor/MemoryMonitor|settings/(Options|TrayIcon))\.h"' \
       $cores --include='*.h' --include='*.cpp' -r | grep -vE '^app/(Startup|CommandLine)\.cpp:[0-9]+:#include +"app/(Startup|CommandLine)\.h"' |
       grep -vE '^check/Check(Page|List)\.')
if [ -n "$page" ]; then
  echo "a windowless core includes the windows, a page or a front end:"; echo "$page"; status=1
fi
# The floors, their files for Windows included: each includes only
# itself and the floors below it.
floor() {  # FOLDER ALLOWED-FOLDERS-REGEX
  local above
  above=$(grep -rnE '#include +"[^"]*/' "$1" --include='*.h' --include='*.cpp' |
          grep -vE "#include +\"($2)/")
  if [ -n "$above" ]; then
    echo "$1/ includes a floor above it:"; echo "$above"; status=1
  fi
}
floor sys 'sys'
floor base 'sys|base'
floor ini 'sys|base|ini'
floor refdb 'sys|base|ini|refdb'
floor win 'sys|base|ini|refdb|win'
floor ui 'sys|base|ini|refdb|win|ui'
exit $status
