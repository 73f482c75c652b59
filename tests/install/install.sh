#!/bin/sh
# make install into a staging folder gives stripped programmes that run, the
# manual pages and the guide under PREFIX, the udev rule in /etc; make
# uninstall takes them away again.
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
         share/doc/k55eedi/README.md share/bash-completion/completions/k55tool; do
  [ -f "$root/$f" ] || fail "$f not installed"
done
# udev reads no rules under a prefix such as /usr/local: the GPIO rule goes to /etc.
rule=$stage/etc/udev/rules.d/60-k55eedi-gpio.rules
grep -q '^SUBSYSTEM=="gpio", .*GROUP="gpio", MODE="0660"$' "$rule" || fail "no GPIO udev rule in /etc"
ftdi_rule=$stage/etc/udev/rules.d/60-k55eedi-ftdi.rules
grep -q 'ATTR{idVendor}=="0403", ATTR{idProduct}=="6014", TAG+="uaccess"$' "$ftdi_rule" ||
  fail "no FT232H udev rule in /etc"
for p in k55eedi k55tool; do
  "$root/bin/$p" --version | grep -q "^$p " || fail "$p --version does not run"
  if readelf -S "$root/bin/$p" | grep -q '\.debug_info'; then fail "$p is not stripped"; fi
done
# The installed completion in a bash that bash-completion set up: what a
# Tab after the words given offers, one a line.
completions() {
  PATH=$root/bin:$PATH bash --norc -c '
    . /usr/share/bash-completion/bash_completion
    . "$1/share/bash-completion/completions/k55tool"
    complete -p k55tool
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _k55tool 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}"' sh "$root" "$@"
}
mkdir "$stage/cwd"
got=$(cd "$stage/cwd" && completions k55tool s)
[ "$got" = "$(printf 'complete -F _k55tool k55tool\nshow\nset')" ] ||
  fail "k55tool s completes to: $got"
got=$(cd "$stage/cwd" && touch F && completions k55tool set F lcd | sort)
[ "$got" = "$(printf 'complete -F _k55tool k55tool\nlcdcontbase=\nlcdholdtime=')" ] ||
  fail "k55tool set F lcd completes to: $got"
got=$(cd "$stage/cwd" && touch box.cfg && completions k55tool write --force bo)
[ "$got" = "$(printf 'complete -F _k55tool k55tool\nbox.cfg')" ] ||
  fail "k55tool write --force bo completes to: $got"
make -s -C "$src" BUILD="$build" uninstall >"$stage/log" 2>&1 || fail "make uninstall failed"
left=$(find "$root" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$rule" ] && [ ! -e "$ftdi_rule" ] || fail "a udev rule left after uninstall"
[ ! -d "$root/share/doc/k55eedi" ] || fail "the guide's folder left after uninstall"
echo "install: ok"
