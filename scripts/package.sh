#!/usr/bin/env bash
# Builds the Debian package kavenor_<version>_<arch>.deb in the repository's root from the build in
# build/ (built first when it is missing or behind), and prints its path.
#
# Debian's own tools do the work, as debhelper would, on a build that already exists: cmake
# --install stages the installed files, strip makes the binaries what a package ships,
# dpkg-shlibdeps computes the Depends from the libraries they link, dpkg-gencontrol writes the
# control file from package/control and package/changelog (which holds the version), and
# dpkg-deb builds the package. The copyright file and the changelog go into the package alone,
# not into every cmake --install.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
# Only what changed: after the test command, nothing. The build's own progress goes to stderr, so
# that the package's path is all this prints.
bash scripts/build.sh kavenor kavenor-voice kavenor-media >&2

work=build/package
rm -rf "$work"
stage=$work/debian/kavenor
mkdir -p "$stage"
cp package/control package/changelog "$work/debian/"
DESTDIR=$root/$stage cmake --install build --prefix /usr >/dev/null

# Stripped as dh_strip does: the symbols the program exports for its tests and its media module
# stay dynamic.
for binary in "$stage/usr/bin/kavenor" "$stage/usr/libexec/kavenor/kavenor-voice" \
  "$stage/usr/lib/kavenor/kavenor-media.so"; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$binary"
done

doc=$stage/usr/share/doc/kavenor
mkdir -p "$doc"
install -m 644 package/copyright "$doc/copyright"
gzip -9nc package/changelog >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"
find "$stage" -type d -exec chmod 755 {} +

mkdir -p "$stage/DEBIAN"
(
  cd "$work"
  dpkg-shlibdeps -Tdebian/kavenor.substvars debian/kavenor/usr/bin/kavenor \
    debian/kavenor/usr/libexec/kavenor/kavenor-voice debian/kavenor/usr/lib/kavenor/kavenor-media.so
  dpkg-gencontrol -pkavenor -Tdebian/kavenor.substvars -Pdebian/kavenor
  cd debian/kavenor
  find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums
  chmod 644 DEBIAN/md5sums
)

version=$(dpkg-parsechangelog -l package/changelog -S Version)
deb=kavenor_${version}_$(dpkg --print-architecture).deb
rm -f kavenor_*.deb
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l package/changelog -S Timestamp) \
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$root/$deb"
