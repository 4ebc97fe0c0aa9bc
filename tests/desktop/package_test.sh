#!/usr/bin/env bash
# Builds the Debian package from this build folder with CPack and checks it with the real tools:
# desktop-file-validate, appstreamcli, lintian (no errors or warnings); then what it installs,
# against what cmake --install puts in a prefix, and that the installed program answers --version.
# Usage: package_test.sh BUILD_DIR APP_ID VERSION ICONCHECK
set -euo pipefail
build=$1 id=$2 version=$3 iconcheck=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo "== cpack"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single package in $work/out"
deb=${debs[0]}
[[ $(basename "$deb") == "synthsound_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "package named $(basename "$deb")"

echo "== control fields"
dpkg-deb -f "$deb" Package Version Depends Recommends
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
# From dpkg-shlibdeps: the C and C++ runtimes and Qt's libraries the program links, each named by
# the package that holds it here, as dpkg-shlibdeps names them (Debian 13 renamed some, e.g.
# libqt6core6 to libqt6core6t64).
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for lib in libc.so.6 libstdc++.so.6 libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6; do
  p=$(dpkg-query -S "*/$multiarch/$lib" 2>/dev/null | sed -n 's/^\([^:,]*\)[^ ]*: .*/\1/p' | head -n 1)
  [[ -n $p ]] || fail "no installed package holds $lib"
  [[ $depends == *"$p "* || $depends == *"$p," || $depends == *"$p" ]] ||
    fail "Depends lacks $p (which holds $lib)"
done
# Loaded with dlopen, so only named by hand; and a font that shows the Japanese text.
[[ $depends == *"libsdl2-2.0-0"* ]] || fail "Depends lacks libsdl2-2.0-0"
[[ $depends == *"fonts-ipafont-gothic | fonts-noto-cjk"* ]] || fail "Depends lacks a CJK font"
for p in qt6-translations-l10n qt6-wayland; do
  [[ $recommends == *"$p"* ]] || fail "Recommends lacks $p"
done

echo "== lintian"
status=0
lintian --fail-on error,warning --display-level ">=info" "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v "root privileges" "$work/lintian.log" || true
[[ $status -eq 0 ]] || fail "lintian found errors or warnings"

echo "== installed tree"
root=$work/root
dpkg-deb -x "$deb" "$root"
sizes=(16 32 48 64 128 256)
expected=(
  usr/bin/synthsound
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/man/man1/synthsound.1.gz
  usr/share/doc/synthsound/copyright
  usr/share/doc/synthsound/changelog.gz
)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do [[ -f $root/$f ]] || fail "the package lacks /$f"; done
[[ -x $root/usr/bin/synthsound ]] || fail "the program is not executable"
# Nothing else: every file in the package is one of those.
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package holds other files"

echo "== cmake --install into a prefix holds the same"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
(cd "$work/prefix" && find . -type f | sed 's|^\./|usr/|' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" || fail "cmake --install puts other files"

echo "== desktop entry"
desktop=$root/usr/share/applications/$id.desktop
validation=$(desktop-file-validate "$desktop" 2>&1) || true
[[ -z $validation ]] || { echo "$validation"; fail "desktop-file-validate"; }
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Exec) == synthsound ]] || fail "Exec is $(entry Exec)"
[[ $(entry Icon) == "$id" ]] || fail "Icon is $(entry Icon)"
[[ $(entry StartupWMClass) == "$id" ]] || fail "StartupWMClass is $(entry StartupWMClass)"
[[ $(entry 'Name\[ja\]') == "音の合成" ]] || fail "Japanese name is $(entry 'Name\[ja\]')"
[[ -n $(entry Name) && -n $(entry Comment) && -n $(entry 'Comment\[ja\]') ]] ||
  fail "name or comment missing"

echo "== metainfo"
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --pedantic --explain "$metainfo" || fail "appstreamcli validate"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo launchable"
grep -q '<name xml:lang="ja">音の合成</name>' "$metainfo" || fail "metainfo Japanese name"
grep -q '<summary xml:lang="ja">' "$metainfo" || fail "metainfo Japanese summary"
grep -q '<p xml:lang="ja">' "$metainfo" || fail "metainfo Japanese description"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo licence"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "metainfo content rating"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release"

echo "== icons"
args=()
for size in "${sizes[@]}"; do args+=("$size" "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
"$iconcheck" "${args[@]}" || fail "icons"

echo "== manual page and licence"
zcat "$root/usr/share/man/man1/synthsound.1.gz" | grep -q '^\.TH SYNTHSOUND 1' || fail "man page"
man_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/synthsound.1.gz" 2>&1 >/dev/null) || true
[[ -z $man_text ]] || { echo "$man_text"; fail "man reports problems"; }
grep -q '^License: Expat' "$root/usr/share/doc/synthsound/copyright" || fail "copyright licence"

echo "== the installed program"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/synthsound" --version)
[[ $answer == "synthsound (音の合成) $version" ]] || fail "--version says: $answer"
echo "package test passed: $(basename "$deb")"
