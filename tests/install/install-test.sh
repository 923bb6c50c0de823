#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses the installed files
# only: checks the tree, compiles every installed header on its own, runs
# the installed quillmark-cli on a new job in the installed demo
# installation, and builds and runs the tiny host twice, through
# find_package(QuillmarkDialog) and through pkg-config.
#
#   install-test.sh BUILD_DIR SOURCE_DIR LIBDIR CMAKE CXX [EXTRA_FLAGS]
#     EXTRA_FLAGS  compile and link flags the build itself uses (sanitizers),
#                  which a host linking its libraries needs too
set -euo pipefail
build=$1
source=$2
libdir=$3
cmake=$4
cxx=$5
flags=${6:-}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-install.XXXXXX")
cleanup() {
  if [ "${ok:-0}" = 1 ]; then rm -rf "$work"; else echo "work directory kept: $work" >&2; fi
}
trap cleanup EXIT
prefix=$work/prefix
step() { echo "== $*"; }

step "install into $prefix"
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  exit 1
fi
"$source/packaging/check-tree.sh" "$prefix" "$libdir" "$source" "$build"

step "every installed header compiles on its own"
includes=(-I"$prefix/include/quillmark" -I"$prefix/include/quillmark/toolkit")
headers=$(cd "$prefix/include/quillmark" && find . -name '*.h' | sort)
for h in $headers; do
  if ! "$cxx" -std=c++20 -fsyntax-only "${includes[@]}" -x c++ "$prefix/include/quillmark/$h" 2>"$work/header.log"; then
    echo "FAILED: $h does not compile alone" >&2
    cat "$work/header.log" >&2
    exit 1
  fi
done

step "the installed quillmark-cli runs a job in the installed demo installation"
job=$work/job
newjob=$work/newjob
for j in "$job" "$newjob"; do
  "$prefix/bin/quillmark-cli" job create "$j" --units th --layers "S:Top,P:GND,S:Inner 1,S:Inner 2,P:PWR,S:Bottom"
done
export KVR_HOME=$prefix/share/quillmark/demo/kvr
"$prefix/bin/quillmark-cli" run "$job/job.pcb" --product -KORLAN --scheme "Demo Full Check" --location product \
  --no >"$work/run.log" 2>&1 || {
  cat "$work/run.log" >&2
  echo "FAILED: quillmark-cli run in the installed demo installation" >&2
  exit 1
}
grep -q "No hazards found!" "$work/run.log" || {
  cat "$work/run.log" >&2
  echo "FAILED: the run did not reach the demo engine" >&2
  exit 1
}

step "tiny host through find_package"
# Only the install prefix is searched, never a package installed on the system.
"$cmake" -S "$here/host" -B "$work/host-cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/host-cmake.log" 2>&1 || {
  cat "$work/host-cmake.log" >&2
  exit 1
}
grep -q "QuillmarkDialog_DIR:PATH=$prefix/" "$work/host-cmake/CMakeCache.txt" || {
  echo "FAILED: find_package did not take QuillmarkDialog from $prefix" >&2
  exit 1
}
"$cmake" --build "$work/host-cmake"
"$work/host-cmake/tiny-host" "$newjob/newjob.pcb" "$job/job.pcb"

step "tiny host through pkg-config"
export PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
unset PKG_CONFIG_PATH
[ "$(pkg-config --modversion quillmark-dialog)" = "$(sed -n 's/^Version: //p' "$PKG_CONFIG_LIBDIR/quillmark-dialog.pc")" ]
[ "$(pkg-config --variable=prefix quillmark-dialog)" = "$prefix" ] || {
  echo "FAILED: the pkg-config file does not name the prefix installed to" >&2
  exit 1
}
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 $flags "$here/host/main.cpp" $(pkg-config --cflags --libs quillmark-dialog) \
  -Wl,-rpath,"$(pkg-config --variable=libdir quillmark-dialog)" -o "$work/tiny-host-pc"
"$work/tiny-host-pc" "$newjob/newjob.pcb" "$job/job.pcb"

ok=1
echo "install test: ok"
