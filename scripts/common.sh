# shellcheck shell=bash
# Sourced by the scripts beside it: messages, the current step, and a report of every failure.
# No way out of a script that sources this is silent: a failing command, a `die`, an interrupt or
# any other non-zero exit prints what was being done and why it stopped.
set -eEuo pipefail

razad_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
razad_name=$(basename "$0")
razad_step="starting"
razad_reported=""
razad_failed=""

say() { printf '%s: %s\n' "$razad_name" "$*"; }

# step <text>: names what follows, for messages and for the report of a failure.
step() {
  razad_step=$*
  say "$*"
}

die() {
  printf '%s: FEHLER: %s\n' "$razad_name" "$*" >&2
  razad_reported=1
  exit 1
}

# elapsed <start in $SECONDS>: "3 min 12 s".
elapsed() {
  local s=$((SECONDS - $1))
  if ((s >= 60)); then printf '%d min %d s' $((s / 60)) $((s % 60)); else printf '%d s' "$s"; fi
}

razad_on_err() {
  local rc=$1 line=$2 cmd=$3
  [ -n "$razad_failed" ] || razad_failed=" at line $line: $cmd (exit $rc)"
}

razad_at_exit=()   # functions run on every exit, before the report

razad_on_exit() {
  local rc=$? f
  for f in "${razad_at_exit[@]}"; do "$f" || true; done
  if ((rc != 0)) && [ -z "$razad_reported" ]; then
    printf '%s: FEHLER: "%s" failed' "$razad_name" "$razad_step" >&2
    if [ -n "$razad_failed" ]; then printf '%s' "$razad_failed" >&2; else printf ' (exit %d)' "$rc" >&2; fi
    printf '\n' >&2
  fi
  return "$rc"
}

trap 'razad_on_err $? $LINENO "$BASH_COMMAND"' ERR
trap razad_on_exit EXIT
trap 'razad_failed=": interrupted"; exit 130' INT
trap 'razad_failed=": terminated"; exit 143' TERM HUP

# run_as_root <command…>: runs it directly as root, else through sudo; says so when neither works.
run_as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    die "installing packages needs root: run this as root or install sudo"
  fi
}

# razad_cache_init: sets razad_cache_args, the configure arguments for the compiler cache, when
# ccache is installed (call it after the set-up, which installs it; RAZAD_CCACHE=0 turns it off).
# The cache lives where ccache keeps it for this user (~/.cache/ccache unless CCACHE_DIR or
# ccache's own configuration say otherwise), so later runs on this machine reuse it; paths inside
# the checkout are hashed relative to it, so a fresh clone in another folder hits as well.
razad_cache_init() {
  razad_cache_args=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
  if [ "${RAZAD_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$razad_root}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    razad_cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
}

# RAZAD_JOBS caps parallel compile and test jobs (default: every core), for shared machines.
razad_jobs=${RAZAD_JOBS:-$(nproc)}
[[ $razad_jobs =~ ^[1-9][0-9]*$ ]] || die "RAZAD_JOBS must be a whole number above 0, not \"$razad_jobs\""

# The release build that scripts/run and scripts/test share.
razad_build="$razad_root/build/release"
razad_configure() {
  step "configuring $razad_build"
  razad_cache_init
  cmake -S "$razad_root" -B "$razad_build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${razad_cache_args[@]}" >/dev/null
}
