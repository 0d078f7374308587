#!/usr/bin/env bash
# check-imports.sh ALLOWED-LIST EXE...
# The 32-bit product must load on Windows 98 and on Windows NT 4.0. A
# static import that either system lacks stops the program before its
# first line runs, so every import of each EXE must be on the reviewed
# list (DLL!function, one a line); anything newer is loaded at run time.
# The header must not ask for a newer system either. Prints what breaks
# a rule and fails if anything does.
set -u
allowed=${1:?usage: check-imports.sh ALLOWED-LIST EXE...}; shift
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
list=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$allowed" | awk 'NF' |
       awk -F'!' '{print toupper($1) "!" $2}' | sort -u)
status=0
for exe in "$@"; do
  if ! dump=$("$objdump" -p "$exe" 2>&1); then
    echo "$exe: cannot be read: $dump"; status=1; continue
  fi
  if ! grep -qE '^Magic[[:space:]]+010b' <<<"$dump"; then
    echo "$exe: not a 32-bit program"; status=1; continue
  fi
  # Windows 98 and NT 4.0 refuse a program made for a subsystem above 4.0.
  for field in MajorSubsystemVersion MajorOSystemVersion; do
    value=$(awk -v f="$field" '$1 == f {print $2}' <<<"$dump")
    if [ -z "$value" ] || [ "$value" -gt 4 ]; then
      echo "$exe: $field is ${value:-missing}, above 4"; status=1
    fi
  done
  # Every entry of the import tables; one imported by ordinal only has no
  # name and is never on the list.
  imports=$(awk '
    /^The Import Tables/ { inside = 1; next }
    inside && /^[A-Z]/ && !/^ / { inside = 0 }
    inside && /DLL Name:/ { dll = toupper($3); next }
    inside && dll != "" && /^\t[0-9a-f]+\t/ {
      name = $NF
      if ($0 ~ /<none>/ || NF < 3) name = "#ordinal:" $0
      print dll "!" name
    }' <<<"$dump" | sort -u)
  if [ -z "$imports" ]; then
    echo "$exe: no imports found; is it a 32-bit Windows program?"; status=1; continue
  fi
  extra=$(comm -23 <(echo "$imports") <(echo "$list"))
  if [ -n "$extra" ]; then
    echo "$exe imports what is not on $(basename "$allowed"):"
    echo "$extra" | sed 's/^/  /'
    status=1
  fi
done
exit $status
