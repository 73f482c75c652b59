#!/bin/sh
# make deb gives a package that lintian passes (make deb fails otherwise),
# holding both programmes, their manual pages and the guide, depending only
# on runtime libraries, and telling how to reach /dev/parport0.
[ $# -eq 2 ] || { echo "usage: deb.sh SOURCE-DIR BUILD-DIR"; exit 2; }
src=$1
build=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fail() {
  echo "deb: $*"
  exit 1
}
make -s -C "$src" BUILD="$build" deb >"$work/log" 2>&1 || fail "make deb failed: $(cat "$work/log")"
deb=$(ls "$build"/deb/k55eedi_*.deb) || fail "no package in $build/deb"
dpkg-deb -c "$deb" >"$work/files"
for f in usr/bin/k55eedi usr/bin/k55tool usr/share/man/man1/k55eedi.1.gz \
         usr/share/man/man1/k55tool.1.gz usr/share/doc/k55eedi/README.md.gz \
         usr/share/doc/k55eedi/copyright usr/share/doc/k55eedi/changelog.gz \
         usr/share/bash-completion/completions/k55tool usr/lib/udev/rules.d/60-k55eedi-gpio.rules \
         usr/lib/udev/rules.d/60-k55eedi-ftdi.rules; do
  grep -q " \./$f\$" "$work/files" || fail "$f not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q libncursesw6 || fail "no dependency on ncursesw: $depends"
if echo "$depends" | grep -Eq 'cmake|g\+\+|gcc \(|-dev'; then fail "a build tool as dependency: $depends"; fi
description=$(dpkg-deb -f "$deb" Description)
for word in /dev/parport0 ppdev "adduser" " lp" "modprobe -r lp" 60-k55eedi-gpio.rules FT232H \
            60-k55eedi-ftdi.rules uaccess; do
  echo "$description" | grep -qF -- "$word" || fail "the description does not say $word"
done
# The rule's group is made where it is missing, by a script that dpkg runs.
dpkg-deb -e "$deb" "$work/control"
grep -q 'addgroup --quiet --system gpio' "$work/control/postinst" || fail "postinst makes no group gpio"
echo "$depends" | grep -q adduser || fail "postinst runs addgroup, but no dependency on adduser: $depends"
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/k55tool" --version | grep -q '^k55tool ' || fail "the packaged k55tool does not run"
"$work/root/usr/bin/k55eedi" --version | grep -q '^k55eedi ' || fail "the packaged k55eedi does not run"
echo "deb: ok ($deb)"
