# Shared by the scripts: where things are, how each build is configured,
# and the X display and wineserver that Windows programs run with.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}
# Debian's 32-bit Wine beside the system's 64-bit one (scripts/wine32.sh).
wine32_tree=$root/build/wine32

# How this machine runs 32-bit x86 code: "native" where its kernel runs
# it, "emulated" (qemu-i386-static) where it refuses it ("Exec format
# error"). TARNWICK_32BIT=emulated forces the emulator, so that path can be
# shown on any machine; =native refuses to fall back.
run32_mode() {
  local can=emulated
  [ -e /lib/ld-linux.so.2 ] || { echo "no 32-bit C library (libc6:i386); run scripts/setup.sh" >&2; return 1; }
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 && can=native
  case ${TARNWICK_32BIT:-auto} in
    auto) echo "$can" ;;
    emulated) echo emulated ;;
    native)
      [ "$can" = native ] || { echo "TARNWICK_32BIT=native, but this machine runs no 32-bit code" >&2; return 1; }
      echo native
      ;;
    *) echo "TARNWICK_32BIT is auto, native or emulated, not $TARNWICK_32BIT" >&2; return 1 ;;
  esac
}

# Configures every time: a second run takes a moment and applies the
# arguments, so a changed setting reaches the build. Extra cache settings
# (for example -DTARNWICK_UPDATE_HOST=...) come from TARNWICK_CMAKE_ARGS.
configure() {  # configure NAME CMAKE-ARGS...
  local name=$1; shift
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$root/build/$name" -G Ninja "$@" ${TARNWICK_CMAKE_ARGS:-} >/dev/null
}

configure_all() {
  local mode32
  mode32=$(run32_mode)
  configure native -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON
  # The core as 32-bit code, natively or under the emulator as this
  # machine allows (see the toolchain file).
  configure native32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-linux-gnu.cmake" \
                     -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE_UNDEFINED=ON -DTARNWICK_32BIT_MODE="$mode32"
  configure x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
  # The product, and its import check.
  configure i686 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
                 -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_WARNINGS_AS_ERRORS=ON
  # The Windows tests as 32-bit code, with the same warnings as errors,
  # run under the 32-bit Wine (scripts/wine32.sh); they also run the
  # product of build/i686 beside the 64-bit build's.
  configure i686-tests -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32-posix.cmake" \
                       -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WARNINGS_AS_ERRORS=ON -DTARNWICK_32BIT_MODE="$mode32" \
                       -DTARNWICK_PRODUCT_BIN="$root/build/i686/bin" -DTARNWICK_X86_64_BIN="$root/build/x86_64/bin"
}

wineserver_bin() {
  command -v wineserver || echo /usr/lib/wine/wineserver
}

# Starts Xvfb on a free display unless one is given; sets DISPLAY and
# xvfb_pid (empty when an existing display is used).
xvfb_pid=""
start_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${1:-}" != "--own" ]; then return; fi
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && return; sleep 0.1; done
  echo "Xvfb did not start on :$n" >&2
  return 1
}

stop_display() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=""
}

# A prefix of our own, made once, and a persistent wineserver for it so
# each program starts in a tenth of a second instead of seconds. The
# prefix is made by the Wine that runs its programs: wine_runner, the
# system's 64-bit Wine unless set (scripts/wine32-run.sh for the tree's).
wine_runner=$root/scripts/wine-run.sh
start_wine() {  # start_wine PREFIX
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  # A server left by an earlier run (a second run.sh, a run cut short)
  # would refuse a new one, and its services may still talk to a display
  # that is gone: it is stopped, with what still runs in the prefix, so
  # that every start is the same.
  if "$(wineserver_bin)" -k 2>/dev/null; then
    echo "stopped the wineserver already running for $WINEPREFIX, and the programs it ran" >&2
    "$(wineserver_bin)" -w 2>/dev/null || true
  fi
  persistent_wineserver
  # Wine's own services start with the first program and outlive it. Start
  # them here, on /dev/null: started by a test they would hold the test's
  # output pipe open, and ctest would wait for it forever.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine_runner" wineboot -i </dev/null >/dev/null 2>&1 ||
      { echo "wineboot -i could not make the prefix $WINEPREFIX" >&2; return 1; }
    # In the session that made the prefix, Wine's service manager never
    # answers a request to start a service, so the first COM call that
    # needs the RPC service (the pop-up blocker's look at the shell's
    # windows) waits for ever. Started once more, the prefix behaves as
    # every later time.
    restart_wineserver
  fi
  network_z_drive
  "$wine_runner" wineboot </dev/null >/dev/null 2>&1 ||
    { echo "wineboot failed in $WINEPREFIX" >&2; return 1; }
  private_shell_folders
}

persistent_wineserver() {
  "$(wineserver_bin)" -p ||
    { echo "could not start a wineserver for $WINEPREFIX ($(wineserver_bin) -p failed)" >&2; return 1; }
}

restart_wineserver() {
  "$(wineserver_bin)" -k 2>/dev/null || true
  "$(wineserver_bin)" -w 2>/dev/null || true
  persistent_wineserver
}

# Wine links Desktop, Documents, Downloads, Music, Pictures and Videos of
# the prefix's user to the Linux home folder: a report saved to Documents,
# or anything a test writes to one of those folders, would land there. Each
# link becomes an empty folder of the prefix's own. Done at every start: Wine makes the links again when it
# updates the prefix after an upgrade.
private_shell_folders() {
  local link
  while IFS= read -r -d '' link; do
    rm -f "$link" && mkdir "$link" ||
      { echo "could not replace the link $link with a folder" >&2; return 1; }
  done < <(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0)
}

# Wine maps the whole Linux file system as z:. Marked as a network drive,
# a complete scan run by a test or a benchmark walks c: alone. Wine reads
# the drive types when its services start, so they are started again once
# after the first marking.
network_z_drive() {
  local key='HKLM\Software\Wine\Drives'
  if "$wine_runner" reg query "$key" /v z: </dev/null 2>/dev/null | grep -qi network; then
    return
  fi
  "$wine_runner" reg add "$key" /v z: /d network /f </dev/null >/dev/null 2>&1 ||
    { echo "could not mark z: as a network drive in $WINEPREFIX" >&2; return 1; }
  restart_wineserver
}

stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && "$(wineserver_bin)" -k 2>/dev/null || true
}

# On a display without a window manager Wine waits up to two seconds for
# each hidden window to be confirmed withdrawn; windows that Wine manages
# itself need no such confirmation.
unmanaged_windows() {
  "$wine_runner" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    </dev/null >/dev/null 2>&1 || true
}

# Verdana is not part of Wine; let DejaVu Sans, which Debian has, stand in.
verdana_substitute() {
  "$wine_runner" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Verdana \
    /d 'DejaVu Sans' /f </dev/null >/dev/null 2>&1 || true
}
