#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh, from the build in build/) and checks it: Debian's
# package checker finds no error and no warning, the software-centre metadata and the menu entry
# pass their validators, and the package holds exactly the files in package/files (one path a
# line; a directory is there only for the files under it).
#
# lintian's remarks that stay, informational only:
# - hardening-no-bindnow, hardening-no-fortify-functions: the package ships the binaries of the
#   ordinary build (the one the tests run), whose flags are the project's own, not Debian's
#   hardening flags (-D_FORTIFY_SOURCE=2, -Wl,-z,now). Debian's compiler and linker already make
#   them position-independent executables with a read-only relocation table (relro).
# - package-contains-documentation-outside-usr-share-doc for /usr/share/kavenor/kavenor.txt: the
#   user's manual is part of the program, which opens it from its current folder, where the menu
#   entry starts it; it is not documentation about the package.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(bash scripts/package.sh | tail -n 1)
echo "Built $deb"
stage=build/package/debian/kavenor

# As root, lintian says so first; it checks the same either way.
verdict=0
remarks=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || verdict=$?
grep -v '^running with root privileges' <<<"$remarks" || true
[ "$verdict" -eq 0 ] || { echo "lintian finds errors or warnings" >&2; exit 1; }

appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$stage"/usr/share/applications/kavenor.desktop

entries=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
files=$(grep -v '/$' <<<"$entries" | LC_ALL=C sort)
if ! diff -u <(LC_ALL=C sort package/files) <(echo "$files"); then
  echo "The package's files differ from package/files (- expected, + in the package)" >&2
  exit 1
fi
while read -r dir; do
  grep -q "^$dir" <<<"$files" || { echo "The package holds an empty directory: $dir" >&2; exit 1; }
done < <(grep '/$' <<<"$entries")
echo "The package holds the $(wc -l <<<"$files") expected files"
