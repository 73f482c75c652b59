#!/bin/sh
# Builds the Debian package of both programmes from an installed tree:
#   deb.sh STAGE VERSION OUT-DIR
# STAGE holds what `cmake --install --prefix /usr --strip` put under DESTDIR.
# The manual pages and the guide are compressed as Debian keeps them; the
# shared libraries the programmes link decide the runtime dependencies.
set -eu
[ $# -eq 3 ] || { echo "usage: deb.sh STAGE VERSION OUT-DIR" >&2; exit 2; }
stage=$1
version=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
arch=$(dpkg --print-architecture)
doc=$stage/usr/share/doc/k55eedi

gzip -9nf "$stage"/usr/share/man/man1/*.1
gzip -9nf "$doc/README.md"
cp "$here/copyright" "$doc/copyright"
sed "s/@VERSION@/$version/" "$here/changelog" | gzip -9n >"$doc/changelog.gz"

# dpkg-shlibdeps wants a source package's control file beside it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/debian"
printf 'Source: k55eedi\n\nPackage: k55eedi\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "$stage/usr/bin/k55eedi" "$stage/usr/bin/k55tool" |
  sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
install -m 0755 "$here/postinst" "$stage/DEBIAN/postinst"
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
  -e "s/@SIZE@/$size/" "$here/control" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2) >"$stage/DEBIAN/md5sums"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage/usr/share" -type f -exec chmod 0644 {} +
mkdir -p "$out"
deb=$out/k55eedi_${version}_$arch.deb
fakeroot dpkg-deb --build -Zxz "$stage" "$deb" >/dev/null
echo "$deb"
