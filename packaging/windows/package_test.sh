#!/usr/bin/env bash
# The Windows downloads as a user gets them. The zip: exactly the program, README.txt and
# LICENSE.txt, the program being the build's, stripped, that loads no DLL beyond Windows' own and
# carries the project's version. The installer, under Wine in a prefix of its own: a silent
# install puts the same program, the Start-menu shortcut and the uninstall entry in place; the
# entry's quiet uninstall takes all of it away again.
#
#   packaging/windows/package_test.sh BUILT_EXE ZIP SETUP VERSION
#
# Needs a display for Wine (run it under tests/support/with-xvfb).
set -euo pipefail
# (No grep -q at the end of a pipe: its early exit fails the writer with SIGPIPE under pipefail.)
if [[ $# -ne 4 ]]; then
  echo "usage: $0 BUILT_EXE ZIP SETUP VERSION" >&2
  exit 2
fi
built=$(realpath "$1") zip=$(realpath "$2") setup=$(realpath "$3") version=$4
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all
# No Mono or Gecko install prompts, and no menu entries for the shortcut in the user's desktop
# (winemenubuilder); the home folder is a private one too, as Wine links its folders into it.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$tmp/home
mkdir -p "$HOME"
cleanup() {
  [[ ! -d $WINEPREFIX ]] || wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# --- The zip ---
listing=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[[ $listing == "LICENSE.txt README.txt synthsound.exe " ]] || fail "the zip holds: $listing"
mkdir "$tmp/zip"
(cd "$tmp/zip" && cmake -E tar xf "$zip")
exe=$tmp/zip/synthsound.exe

# The built program stripped, its link time kept: the bytes the downloads must hold.
pe_time() {
  local offset
  offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((offset + 8)) -N4 "$1" | tr -d ' '
}
SOURCE_DATE_EPOCH=$(pe_time "$built") x86_64-w64-mingw32-strip -o "$tmp/expected.exe" "$built"
cmp -s "$exe" "$tmp/expected.exe" || fail "the zip's synthsound.exe is not the build's, stripped"
[[ $(pe_time "$exe") == $(pe_time "$built") ]] || fail "the zip's synthsound.exe has another link time"
[[ -z $(x86_64-w64-mingw32-nm "$exe" 2>/dev/null) ]] || fail "the zip's synthsound.exe still has symbols"

# Windows' own DLLs only: a MinGW run-time DLL (libstdc++, libgcc, libwinpthread) is on no
# user's machine.
system_dlls=" kernel32 user32 gdi32 comctl32 comdlg32 winmm msvcrt advapi32 shell32 ole32 oleaut32
  shlwapi uxtheme dwmapi imm32 version ws2_32 bcrypt ntdll "
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
grep -qx kernel32.dll <<<"$dlls" || fail "no import of KERNEL32.dll found (imports: $dlls)"
for dll in $dlls; do
  [[ $system_dlls == *" ${dll%.dll} "* ]] || fail "synthsound.exe needs $dll, which Windows lacks"
done

# The version resource: the project's version as four numbers and as text.
quad=$version
while [[ $(tr -cd . <<<"$quad" | wc -c) -lt 3 ]]; do quad+=.0; done
resources() { x86_64-w64-mingw32-windres -i "$1" -O rc; }
resources "$exe" >"$tmp/exe.rc" || fail "no resources in synthsound.exe"
grep -qx " FILEVERSION ${quad//./, }" "$tmp/exe.rc" ||
  fail "FILEVERSION is not $quad: $(grep FILEVERSION "$tmp/exe.rc" || echo none)"
for key in FileVersion ProductVersion; do
  grep -qF "VALUE \"$key\", \"$version\"" "$tmp/exe.rc" || fail "$key is not $version"
done

# Text files for Windows: UTF-8 with a BOM, CRLF; the README names this version.
for file in README.txt LICENSE.txt; do
  [[ $(head -c3 "$tmp/zip/$file" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "$file has no BOM"
  if grep -qv $'\r$' <<<"$(tail -c +4 "$tmp/zip/$file")"; then fail "$file has a line without CR"; fi
done
tail -c +4 "$tmp/zip/LICENSE.txt" | tr -d '\r' | cmp -s - "$(dirname "$0")/../../LICENSE" ||
  fail "LICENSE.txt is not the project's LICENSE"
grep -q "音の合成 $version" "$tmp/zip/README.txt" || fail "README.txt does not name 音の合成 $version"
grep -q "Sound Synthesis $version" "$tmp/zip/README.txt" || fail "README.txt has no English part"

# The installer's and the uninstaller's icons are the program's; it asks for no administrator.
icons() {
  # One line for each image, whatever its number, in a set.
  resources "$1" | awk '/RT_ICON \*\// {grab = 1; next}
                        grab && /^BEGIN/ {next}
                        grab && /^END/ {printf "\n"; grab = 0; next}
                        grab {printf "%s", $0}' | sort | md5sum
}
program_icons=$(icons "$exe") || true
[[ -n $program_icons && $program_icons != "$(: | md5sum)" ]] || fail "synthsound.exe has no icon"
[[ $(icons "$setup") == "$program_icons" ]] || fail "the installer's icon is not the program's"
level=$(strings -n 16 "$setup" | grep -o 'requestedExecutionLevel level="[^"]*"' || true)
[[ $level == *'"asInvoker"' ]] || fail "the installer's manifest asks for $level, not asInvoker"

# --- The installer under Wine ---
wine wineboot -i >/dev/null 2>&1 || { fail "wineboot -i failed"; exit 1; }
wine_path() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')" 2>/dev/null; }
local_app_data=$(wine_path LOCALAPPDATA)
app_data=$(wine_path APPDATA)
[[ -d $local_app_data && -d $app_data ]] ||
  { fail "no AppData folders in the prefix ($local_app_data, $app_data)"; exit 1; }
install_dir=$local_app_data/Programs/synthsound
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/音の合成.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\synthsound'

status=0
wine "$setup" /S || status=$?
((status == 0)) || fail "the silent install exited with $status"
# Nothing left running before the results are read.
wineserver -w

cmp -s "$install_dir/synthsound.exe" "$exe" || fail "the installed synthsound.exe is not the zip's"
for file in README.txt LICENSE.txt; do
  cmp -s "$install_dir/$file" "$tmp/zip/$file" || fail "the installed $file is not the zip's"
done
[[ -f $install_dir/uninstall.exe ]] || fail "no uninstall.exe"
[[ ! -f $install_dir/uninstall.exe || $(icons "$install_dir/uninstall.exe") == "$program_icons" ]] ||
  fail "the uninstaller's icon is not the program's"
if [[ -f $shortcut ]]; then
  # A shell link holds its target's path in UTF-16 and/or the ANSI code page.
  link_strings=$(strings -e l "$shortcut" && strings "$shortcut")
  grep -qi 'Programs\\synthsound\\synthsound\.exe' <<<"$link_strings" ||
    fail "the shortcut does not point at the installed synthsound.exe"
else
  fail "no Start-menu shortcut $shortcut"
fi

wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall key $key"
# reg query prints through the console's code page; an export keeps the names whole (UTF-16).
wine reg export "$key" "$(winepath -w "$tmp/key.reg")" /y >/dev/null 2>&1 || true
iconv -f UTF-16LE -t UTF-8 "$tmp/key.reg" 2>/dev/null | tr -d '\r' >"$tmp/key.txt" || true
value() { sed -n "s/^\"$1\"=//p" "$tmp/key.txt"; }
win_install_dir=$(winepath -w "$install_dir" | sed 's/\\/\\\\/g')
publisher=$(sed -n 's/^ *VALUE "CompanyName", "\(.*\)"$/\1/p' "$tmp/exe.rc")
# Each expected value as the export writes it: strings quoted with \ and " escaped.
while IFS='|' read -r name expected; do
  actual=$(value "$name")
  [[ $actual == "$expected" ]] || fail "$key: $name is [$actual], not [$expected]"
done <<EOF
DisplayName|"音の合成"
DisplayVersion|"$version"
Publisher|"$publisher"
DisplayIcon|"\\"$win_install_dir\\\\synthsound.exe\\",0"
InstallLocation|"$win_install_dir"
UninstallString|"\\"$win_install_dir\\\\uninstall.exe\\""
QuietUninstallString|"\\"$win_install_dir\\\\uninstall.exe\\" /S"
NoModify|dword:00000001
NoRepair|dword:00000001
EOF
[[ -n $publisher ]] || fail "synthsound.exe names no CompanyName"
# EstimatedSize in KiB: the installed files' sizes added up.
estimate=$(value EstimatedSize)
actual_kib=$(($(cat "$install_dir"/* | wc -c) / 1024))
[[ $estimate == dword:* && $((16#${estimate#dword:})) -eq $actual_kib ]] ||
  fail "EstimatedSize is $estimate, the files take $actual_kib KiB"

# The quiet uninstall as Settings runs it. The uninstaller runs on from a copy in %TEMP% and its
# first process returns at once: wineserver -w waits for the copy.
quiet=$(value QuietUninstallString | sed 's/^"\\"\(.*\)\\" \/S"$/\1/; s/\\\\/\\/g')
status=0
wine "$quiet" /S || status=$?
((status == 0)) || fail "the quiet uninstall ($quiet /S) exited with $status"
wineserver -w
[[ ! -e $install_dir ]] || fail "left after uninstalling: $(ls -A "$install_dir" | tr '\n' ' ')"
[[ ! -e $shortcut ]] || fail "the shortcut is left after uninstalling"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall key is left after uninstalling"; fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "The zip and the installer of synthsound $version are as they should be"
