# Sourced by the shell tests (". tests/test_preamble.sh"): stops at the first
# command that fails, and makes `work`, a fresh folder that goes when the
# script ends, stopped or not.
#   fail MESSAGE       reports a failed check and goes on; the script ends with exit "$failed"
#   fail_now MESSAGE   reports it and ends the script at once
set -eu
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM  # a stopped run removes its folder too
failed=0
fail() { printf 'FAILED: %s\n' "$*"; failed=1; }
fail_now() { fail "$@"; exit 1; }
