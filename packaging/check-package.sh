#!/usr/bin/env bash
# Checks a Quillmark Debian package: its control fields, its file list
# (dpkg-deb -c), and the tree it unpacks to (packaging/check-tree.sh).
#
#   packaging/check-package.sh DEB LIBDIR [FORBIDDEN...]
#     LIBDIR     the library directory under /usr (lib, lib/x86_64-linux-gnu)
set -euo pipefail
deb=$1
libdir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillmark ] || fail "package name '$(field Package)'"
[ -n "$(field Version)" ] || fail "no version"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ "$(field Section)" = electronics ] || fail "section '$(field Section)'"
for dep in libc6 libstdc++6 libsqlite3-0; do
  field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF -- "$dep" || fail "Depends lacks $dep: $(field Depends)"
done

listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/quillmark-cli "./usr/$libdir/libQuillmarkDialog.so.0" "./usr/$libdir/libHVXToolKit.so.0" \
  ./usr/include/quillmark/QuillmarkDialog.h "./usr/$libdir/pkgconfig/quillmark-dialog.pc" \
  "./usr/$libdir/cmake/QuillmarkDialog/QuillmarkDialogConfig.cmake" \
  "./usr/share/quillmark/demo/kvr/etc/config/korlan/Demo Full Check.dfm" \
  ./usr/share/quillmark/kicad/kvr/common/linux64/bin/DrcDff.exe \
  ./usr/share/quillmark/kicad/kvr/common/linux64/bin/kicad_positions.py \
  "./usr/share/quillmark/kicad/kvr/etc/config/korlan/KiCad Checks.dfm" \
  ./usr/share/quillmark/native/nvr/common/linux64/bin/DrcDff.exe \
  "./usr/share/quillmark/native/nvr/etc/config/korlan/All Analyses.dfm"; do
  grep -qF -- " $f" <<<"$listing" || fail "dpkg-deb -c does not list $f"
done
grep -qE '^\S+ \S+ +[0-9]+ \S+ \S+ \./usr/local/' <<<"$listing" && fail "the package installs under /usr/local"

control=$(mktemp -d)
tree=$(mktemp -d)
trap 'rm -rf "$control" "$tree"' EXIT
dpkg-deb -e "$deb" "$control"
grep -q '^libQuillmarkDialog 0 quillmark' "$control/shlibs" || fail "no shlibs entry for libQuillmarkDialog"
grep -q ldconfig "$control/postinst" "$control/triggers" 2>/dev/null || fail "no ldconfig on install"

dpkg-deb -x "$deb" "$tree"
grep -q '^prefix=/usr$' "$tree/usr/$libdir/pkgconfig/quillmark-dialog.pc" || fail "the pkg-config file does not name /usr"
"$here/check-tree.sh" "$tree/usr" "$libdir" "$@" || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s) in $deb" >&2
  exit 1
fi
echo "package $deb: ok"
