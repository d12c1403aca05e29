#!/usr/bin/env bash
# The installed program: what `cmake --install` puts where, the desktop entry,
# the metadata and the manual pages as their validators see them, the
# installed programs' versions, and the Debian package as lintian sees it.
# usage: packaging_tests.sh BUILD_DIR VERSION APP_ID
set -u
build=$1 version=$2 id=$3
for tool in desktop-file-validate appstreamcli man lintian cpack; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/check.sh"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
expected="bin/kelvoro
bin/kelvoro-report
share/applications/$id.desktop
share/doc/kelvoro/README.md
share/doc/kelvoro/changelog.gz
share/doc/kelvoro/copyright
$(for s in 16 24 32 48 64 128 256; do echo "share/icons/hicolor/${s}x${s}/apps/$id.png"; done)
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/kelvoro-report.1.gz
share/man/man1/kelvoro.1.gz
share/metainfo/$id.metainfo.xml"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
check "the installed tree is the expected one" "$([ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ]; echo $?)"
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] || diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual")

# The changelog's newest entry is this version, so a release never ships another's notes.
newest=$(zcat "$prefix/share/doc/kelvoro/changelog.gz" | sed -n '1s/^kelvoro (\([^)]*\)).*/\1/p')
check "the changelog's newest entry is version $version" "$([ "$newest" = "$version" ]; echo $?)"

# Under DESTDIR, nothing lands outside it.
DESTDIR=$work/dest cmake --install "$build" --prefix /usr >/dev/null
check "DESTDIR holds the whole install" "$([ -x "$work/dest/usr/bin/kelvoro" ] && [ "$(ls "$work/dest")" = usr ]; echo $?)"

out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1)
check "desktop-file-validate reports nothing" "$([ -z "$out" ]; echo $?)"; [ -n "$out" ] && echo "$out"
out=$(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1); status=$?
check "appstreamcli reports no errors or warnings" "$([ $status -eq 0 ] && ! echo "$out" | grep -q '^[EW]:'; echo $?)"
echo "$out" | grep '^[EW]:'
for page in kelvoro kelvoro-report; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  check "man renders $page.1 without warnings" "$([ -z "$out" ]; echo $?)"; [ -n "$out" ] && echo "$out"
done

check "installed kelvoro-report --version" \
  "$([ "$("$prefix/bin/kelvoro-report" --version)" = "kelvoro-report $version" ]; echo $?)"
check "installed kelvoro --version, no window" \
  "$([ "$(QT_QPA_PLATFORM=offscreen "$prefix/bin/kelvoro" --version)" = "kelvoro $version" ]; echo $?)"
check "installed kelvoro --help names its usage" \
  "$(QT_QPA_PLATFORM=offscreen "$prefix/bin/kelvoro" --help | grep -q '^Usage: kelvoro \[FILE\]$'; echo $?)"

# The README names the package from the version, never a fixed one a release leaves behind.
readme=$(dirname "$0")/../README.md
check "the README names no package of a fixed version" \
  "$(! grep -Eq 'kelvoro_[0-9]+\.[0-9]+\.[0-9]+_amd64\.deb' "$readme"; echo $?)"

# The Debian package.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null 2>&1)
deb=$work/package/kelvoro_${version}_amd64.deb
check "cpack makes kelvoro_${version}_amd64.deb" "$([ -f "$deb" ]; echo $?)"
if [ -f "$deb" ]; then
  depends=$(dpkg-deb -f "$deb" Depends)
  check "the package depends on the font, xdg-utils, Qt and Qt's translations" \
    "$(echo "$depends" | grep -q fonts-ipafont-gothic && echo "$depends" | grep -q xdg-utils && echo "$depends" | grep -q libqt6widgets6 &&
       echo "$depends" | grep -q qt6-translations-l10n; echo $?)"
  out=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges')
  check "lintian reports no errors" "$(! echo "$out" | grep -q '^E:'; echo $?)"
  [ -n "$out" ] && echo "$out"
fi

checks_done
