#!/usr/bin/env bash
# vorlakine-640 -w in a real X window (Xvfb): a 640 x 480 window with the 320 x 240 frame in
# its middle and a black border around it; SIGTERM ends it with status 0.
#   screen640_under_xvfb.sh BUILD_DIR
set -uo pipefail
build=$1
skip=77
for tool in Xvfb xdpyinfo xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }
done
[[ -f "$build/data/kestrova_4.mod" ]] || { echo "SKIP: no generated data in $build/data"; exit $skip; }

work=$(mktemp -d)
display=":$((90 + RANDOM % 800))"
# -noreset: by default the server resets whenever its last client leaves, and every poll
# below is such a client; a connection that arrives during a reset is refused now and then,
# which made the show's own connection fail ("x11 not available"): here 1 in 400 to 1 in 3,000.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
show=""
cleanup() {
  [[ -n "$show" ]] && kill "$show" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

cd "$build"
DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=1 ./vorlakine-640 -w >"$work/out.txt" 2>&1 &
show=$!

window=""
for _ in $(seq 600); do  # start-up loads every picture first: slow in the sanitizer build
  window=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null | awk '/"Vorlakine"/ {print $1; exit}')
  [[ -n "$window" ]] && break
  kill -0 "$show" 2>/dev/null || break  # it stopped before showing a window: say why now
  sleep 0.1
done
[[ -n "$window" ]] || { echo "no window named Vorlakine appeared"; cat "$work/out.txt"; exit 1; }
# Where the window is on the screen. Its own contents read back black (it is drawn through
# the GL renderer), so the screenshot is taken of the whole screen and cut to the window.
geometry=$(DISPLAY=$display xwininfo -id "$window")
wx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
wy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
ww=$(awk '/Width:/ {print $2}' <<<"$geometry")
wh=$(awk '/Height:/ {print $2}' <<<"$geometry")
[[ "${ww}x${wh}" == "640x480" ]] || { echo "window is ${ww}x${wh}, not 640x480"; exit 1; }

# The window shows black until the first frame is presented: look until the frame is there.
lit_fraction() {
  convert "$work/shot.png" -crop 320x240+160+120 +repage -fill black -fuzz 1% -opaque black \
          -fill white +opaque black -format "%[fx:mean]" info:
}
lit=0
for _ in $(seq 30); do
  sleep 0.5
  DISPLAY=$display import -window root -crop "640x480+$wx+$wy" +repage "$work/shot.png" 2>/dev/null || continue
  lit=$(lit_fraction)
  awk -v l="$lit" 'BEGIN { exit !(l > 0.5) }' && break
done
[[ -f "$work/shot.png" ]] || { echo "screenshot failed"; exit 1; }


pixel() { convert "$work/shot.png" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$1+$2" info:; }
fail=0
# The border: every side, inside and just outside the frame's corners.
for xy in "5 5" "634 474" "159 200" "480 200" "320 119" "320 360" "100 400" "600 50"; do
  set -- $xy
  p=$(pixel "$1" "$2")
  [[ "$p" == "0,0,0" ]] || { echo "border pixel ($1, $2) is $p, not black"; fail=1; }
done
# The frame: the parallax towers fill it, so most of it is not black.
awk -v l="$lit" 'BEGIN { exit !(l > 0.5) }' || { echo "the frame is mostly black ($lit lit)"; fail=1; }

kill -TERM "$show"
wait "$show"
status=$?
show=""
[[ $status -eq 0 ]] || { echo "SIGTERM ended the show with status $status"; fail=1; }
[[ $fail -eq 0 ]] && echo "640 x 480 window, frame centred on a black border; SIGTERM ends it cleanly"
exit $fail
