#!/bin/sh
# make install into a staging folder gives stripped programmes that run, the
# manual pages and the guide under PREFIX; make uninstall takes them away again.
[ $# -eq 2 ] || { echo "usage: install.sh SOURCE-DIR BUILD-DIR"; exit 2; }
src=$1
build=$2
stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "install: $*"
  exit 1
}
make -s -C "$src" BUILD="$build" install DESTDIR="$stage" PREFIX=/opt/k55 >"$stage/log" 2>&1 ||
  fail "make install failed: $(cat "$stage/log")"
root=$stage/opt/k55
for f in bin/k55eedi bin/k55tool share/man/man1/k55eedi.1 share/man/man1/k55tool.1 \
         share/doc/k55eedi/README.md; do
  [ -f "$root/$f" ] || fail "$f not installed"
done
for p in k55eedi k55tool; do
  "$root/bin/$p" --version | grep -q "^$p " || fail "$p --version does not run"
  if readelf -S "$root/bin/$p" | grep -q '\.debug_info'; then fail "$p is not stripped"; fi
done
make -s -C "$src" BUILD="$build" uninstall >"$stage/log" 2>&1 || fail "make uninstall failed"
left=$(find "$root" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -d "$root/share/doc/k55eedi" ] || fail "the guide's folder left after uninstall"
echo "install: ok"
