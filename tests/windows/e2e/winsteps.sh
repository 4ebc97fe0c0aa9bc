# shellcheck shell=bash
# Steps of the Windows program's end-to-end runs under Wine; sourced by their scripts, which set
# program, inspect (wininspect.exe), xdrive and xarea first. Places are given in the window's
# client pixels at 96 dpi and scaled to the density with-wine set (TEST_WINE_DPI), as the program
# scales its layout (MulDiv, each window's place in its parent).
# shellcheck source-path=SCRIPTDIR source=../../support/scriptsteps.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/scriptsteps.sh"

# The programs run in folders of their own.
program=$(realpath "$program") inspect=$(realpath "$inspect")
dpi=${TEST_WINE_DPI:-96}
title="音の合成"
work=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if ((status != 0)) && [[ -s $work/program.log ]]; then
    echo "the program's output:"
    cat "$work/program.log"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A place such as 280+8+37 (a panel's place, a control's in the panel, a point's in the control)
# scaled term by term, as each window's place in its parent is.
scale() {
  local total=0 term terms
  IFS=+ read -r -a terms <<<"$1"
  for term in "${terms[@]}"; do total=$((total + (term * dpi * 2 + 96) / 192)); done
  echo "$total"
}

# Starts the program in the folder $work/saved, where its save dialog opens, and waits for its
# window: wx, wy, ww, wh are its client area on the screen, app the process that runs it (Wine's
# loader execs into the program's process).
mkdir -p "$work/saved"
start_program() {
  (cd "$work/saved" && exec wine "$program") >"$work/program.log" 2>&1 &
  app=$!
  pids+=("$app")
  read -r wx wy ww wh < <("$xdrive" wait "$title" 60) || fail "no window \"$title\""
  local comm
  comm=$(cat "/proc/$app/comm" 2>/dev/null) || true
  [[ $comm == synthsound.exe ]] || fail "process $app runs \"$comm\", not synthsound.exe"
}

program_gone() { ! kill -0 "$app" 2>/dev/null; }
expect_exit_zero() {
  local status=0
  wait_for 20 program_gone || fail "the program still runs after $1"
  wait "$app" || status=$?
  ((status == 0)) || fail "the program exited with $status after $1"
  echo "exit status 0 after $1"
}

# A click at a place of the client area.
click() { "$xdrive" click $((wx + $(scale "$1"))) $((wy + $(scale "$2"))); }
play_button() { click 280+8+37 5+128+12; }
save_button() { click 192+37 328+12; }
close_button() { click 288+37 328+12; }

# The window's controls as Win32 sees them (wininspect), into $work/controls.
# Its lines end as Windows' text does, in CR LF.
inspect_window() {
  wine "$inspect" TSynthSound 2>"$work/inspect.log" | tr -d '\r' >"$work/controls" ||
    fail "wininspect found no window: $(cat "$work/inspect.log")"
}
# A child window of that class, place and size, and with a text when one is given.
expect_control() {
  local class=$1 x y w h
  x=$(scale "$2") y=$(scale "$3") w=$(scale "$4") h=$(scale "$5")
  if [[ $# -ge 6 ]]; then
    grep -qxF "$class $x $y $w $h $6" "$work/controls" ||
      fail "no $class at ($x, $y) ${w}x$h showing \"$6\"; the window has: $(cat "$work/controls")"
  else
    grep -q "^$class $x $y $w $h " "$work/controls" ||
      fail "no $class at ($x, $y) ${w}x$h; the window has: $(cat "$work/controls")"
  fi
}
expect_play_caption() {
  inspect_window
  expect_control Button 280+8 5+128 75 25 "$1"
}

# The paint box on the screen, from wininspect: px, py, pw, ph.
paint_box_place() {
  read -r _ px py pw ph _ < <(grep '^TPaintBox ' "$work/controls") || fail "no paint box"
  px=$((wx + px)) py=$((wy + py))
}
trace_drawn() { [[ $("$xdrive" pixel $((px + $1)) $((py + $2))) == FFFFFF ]]; }
paint_box_hash() { "$xarea" hash "$px" "$py" "$pw" "$ph"; }
# COLUMN ROW pairs: each column of the trace has white at that row.
expect_trace_rows() {
  "$xarea" rows "$px" "$py" "$pw" "$ph" FFFFFF >"$work/rows"
  while (($# >= 2)); do
    grep -qE "^$1:( [0-9]+)* $2( |$)" "$work/rows" ||
      fail "trace column $1 has no white at row $2: $(grep "^$1:" "$work/rows")"
    shift 2
  done
  echo "the trace is where it belongs"
}
# X Y W H COLOUR...: the area has these colours and no other.
expect_colours() {
  local got want
  got=$("$xarea" colours "$1" "$2" "$3" "$4" | cut -d' ' -f1 | tr '\n' ' ')
  shift 4
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [[ $got == "$want" ]] || fail "the area has colours $got, not only $want"
}

# The captions with these texts show real glyphs, not one box (or "?") per character: the labels
# as large as their text, the buttons inside their edges.
expect_glyphs() {
  local text class x y w h
  for text in "$@"; do
    read -r class x y w h _ < <(grep " $text\$" "$work/controls") || fail "no caption \"$text\""
    if [[ $class == Button ]]; then
      local inset
      inset=$(scale 3)
      x=$((x + inset)) y=$((y + inset)) w=$((w - 2 * inset)) h=$((h - 2 * inset))
    fi
    "$xarea" text $((wx + x)) $((wy + y)) "$w" "$h" >"$work/glyphs" ||
      fail "the caption \"$text\" is not drawn in glyphs: $(cat "$work/glyphs")"
  done
  echo "the captions show in glyphs: $*"
}

# The processor ticks (user and system, all threads) of the program's process.
ticks() {
  local stat
  stat=$(cat "/proc/$app/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  # utime and stime: the 14th and 15th fields, the 12th and 13th after the command's name.
  echo $((fields[11] + fields[12]))
}
expect_idle() {
  local before after
  before=$(ticks)
  sleep "$1"
  after=$(ticks)
  ((after == before)) || fail "the idle program used $((after - before)) processor ticks in $1 s"
  echo "idle for $1 s: 0 processor ticks"
}

# The sink's monitor recorded from before a Start to after a Stop.
record_start() {
  log_mark=$(($(wc -l <"$TEST_SERVER_LOG") + 1))
  parec -d "$TEST_SINK.monitor" --format=s16le --rate=44100 --channels=1 --latency-msec=50 \
    --client-name=e2e-recorder --stream-name=e2e-recorder >"$work/rec.raw" &
  recorder=$!
  pids+=("$recorder")
  wait_for 10 test -s "$work/rec.raw" || fail "the recorder did not start"
  sleep 0.3
}
record_stop() {
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
}
# MIN_SECONDS ZEROS: the recording is silence, then the tone unbroken for at least MIN_SECONDS,
# then silence (e2e_check, as for the Linux program). The tone's first non-zero sample is at the
# table's place ZEROS: it was played from the table's start, with nothing lost before it.
expect_tone() {
  if ! "$check" recording "$work/rec.raw" "$1" >"$work/check.out"; then
    cat "$work/check.out"
    # PulseAudio names Wine's streams "audio stream #N"; it logs each time one runs dry.
    echo "the server counted $(tail -n "+$log_mark" "$TEST_SERVER_LOG" |
      grep -c "underrun of 'audio stream #[0-9]*'\$") underruns of the program's stream"
    if [[ -n ${TEST_KEEP_LOGS:-} ]] && mkdir -p "$TEST_KEEP_LOGS"; then
      cp "$work/rec.raw" "$TEST_KEEP_LOGS/recording.raw"
      echo "the recording is in $TEST_KEEP_LOGS/recording.raw"
    fi
    fail "the recording is wrong"
  fi
  cat "$work/check.out"
  local phase
  phase=$(sed -n 's/.*(phase \([0-9]*\)).*/\1/p' "$work/check.out")
  [[ $phase == "$2" ]] ||
    fail "the tone began at its table's place $((phase - $2)), not at the start"
}

# A Unix path as the program sees it, on drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

# The save dialog's list shows the folder's one entry, which has a Japanese name, in glyphs: at
# the list's top left, after its small icon.
expect_dialog_glyphs() {
  local x y w h dx dy
  wine "$inspect" '#32770' 2>"$work/inspect.log" | tr -d '\r' >"$work/dialog" ||
    fail "wininspect found no dialog: $(cat "$work/inspect.log")"
  read -r _ x y w h _ < <(grep '^SysListView32 ' "$work/dialog") || fail "the dialog has no list"
  read -r dx dy _ < <("$xdrive" wait "Save As" 10) || fail "no dialog"
  "$xarea" text $((dx + x + 20)) $((dy + y + 2)) 60 16 >"$work/glyphs" ||
    fail "the dialog's list does not show the Japanese name in glyphs: $(cat "$work/glyphs")"
  echo "the dialog shows Japanese in glyphs"
}
