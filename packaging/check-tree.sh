#!/usr/bin/env bash
# Checks an installed Quillmark tree: the files a host and a user need are
# there, the libraries carry their versioned SONAME, and nothing installed
# names the build or source tree it came from.
#
#   packaging/check-tree.sh ROOT LIBDIR [FORBIDDEN...]
#     ROOT       the install prefix as found on disk
#     LIBDIR     the library directory relative to it (lib, lib/x86_64-linux-gnu)
#     FORBIDDEN  paths no installed text file may contain (build and source tree)
set -euo pipefail
root=$1
libdir=$2
shift 2
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

expected=(
  bin/quillmark-cli
  "$libdir/libQuillmarkDialog.so" "$libdir/libQuillmarkDialog.so.0"
  "$libdir/libHVXToolKit.so" "$libdir/libHVXToolKit.so.0"
  include/quillmark/QuillmarkDialog.h
  include/quillmark/toolkit/platform/toolkit/ToolkitBackend.h
  include/quillmark/toolkit/platform/toolkit/HVXDialog.h
  include/quillmark/toolkit/platform/msgbox/MessageBox.h
  include/quillmark/toolkit/res/DialogTemplate.h
  "$libdir/cmake/QuillmarkDialog/QuillmarkDialogConfig.cmake"
  "$libdir/cmake/QuillmarkDialog/QuillmarkDialogConfigVersion.cmake"
  "$libdir/cmake/QuillmarkDialog/QuillmarkDialogTargets.cmake"
  "$libdir/pkgconfig/quillmark-dialog.pc"
  "share/quillmark/demo/kvr/etc/config/korlan/Demo Full Check.dfm"
  "share/quillmark/demo/kvr/etc/config/korlan/Demo Outer Layers.dfm"
)
for f in "${expected[@]}"; do
  [ -e "$root/$f" ] || fail "missing $f"
done
# The engine of the demo installation is reached through its link.
engine="$root/share/quillmark/demo/kvr/common/linux64/bin/DrcDff.exe"
[ -L "$engine" ] || fail "the demo engine is not a link: $engine"
[ -x "$engine" ] || fail "the demo engine link does not reach a program: $engine"
[ -e "$root/include/quillmark/toolkit/platform/headless/HeadlessTest.h" ] &&
  fail "the test suites' HeadlessTest.h was installed"

for lib in QuillmarkDialog HVXToolKit; do
  so="$root/$libdir/lib$lib.so.0"
  [ -e "$so" ] || continue
  soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.0" ] || fail "lib$lib.so.0 has SONAME '$soname'"
done

# Every program and library finds the libraries it needs without LD_LIBRARY_PATH.
for f in "$root"/bin/* "$root/$libdir"/lib*.so.0 "$root"/libexec/quillmark/*; do
  [ -f "$f" ] || continue
  missing=$(env -u LD_LIBRARY_PATH ldd "$f" 2>/dev/null | grep "not found" || true)
  [ -z "$missing" ] || fail "$f does not find: $missing"
done

for bad in "$@"; do
  hits=$(grep -rlF -- "$bad" "$root/include" "$root/$libdir/cmake" "$root/$libdir/pkgconfig" 2>/dev/null || true)
  [ -z "$hits" ] || fail "installed files name $bad: $hits"
  for so in "$root/$libdir"/lib*.so.0; do
    readelf -d "$so" | grep -E 'R(UN)?PATH' | grep -qF -- "$bad" && fail "$so keeps the search path $bad"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s) in the installed tree $root" >&2
  exit 1
fi
echo "installed tree $root: ok"
