#!/bin/sh
# The Windows programs import the system's own DLLs only: one of a
# compiler's runtime (libwinpthread-1.dll, libstdc++-6.dll,
# libgcc_s_seh-1.dll, an MSVC runtime) is missing on most machines, and
# Windows then refuses to start the program. Each carries its manifest,
# which declares that paths longer than 260 characters may be opened.
#   windows_imports.sh OBJDUMP PROGRAM.exe...
set -eu
objdump=$1
shift
status=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ -z "$dlls" ]; then
    echo "$program: no import table found"
    exit 1
  fi
  echo "$program imports:" $dlls
  grep -q '<ws2:longPathAware>true</ws2:longPathAware>' "$program" || { echo "$program: no longPathAware manifest"; status=1; }
  for dll in $dlls; do
    case $(printf %s "$dll" | tr '[:upper:]' '[:lower:]') in
      kernel32.dll | msvcrt.dll | shell32.dll | advapi32.dll | user32.dll | ntdll.dll | ucrtbase.dll | api-ms-win-*) ;;
      *) echo "  $dll is not a part of Windows"; status=1 ;;
    esac
  done
done
exit $status
