#!/usr/bin/env bash
# Renders the soundtrack for review: a WAV, a spectrogram of the whole song, a close-up
# spectrogram (0-2 kHz) of each section, and peak/RMS levels per order.
# Usage: scripts/soundtrack-review.sh [OUT_DIR]   (default: build/soundtrack-review)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
out="${1:-$build/soundtrack-review}"
mkdir -p "$out"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j 2 --target vk_data_module soundtrack_render
mod="$build/data/kestrova_4.mod"

# Our player's sound, up to the show's end after its last position (soundtrack_render's own
# default): the wide model of the player, whose 16-bit output the tests hold identical to
# src/music's, adds the per-order levels.
"$build/soundtrack_render" "$mod" "$out/kestrova.raw" | tee "$out/levels.txt"
sox -t raw -r 44100 -e signed -b 16 -c 2 "$out/kestrova.raw" "$out/kestrova.wav"
rm "$out/kestrova.raw"
sox "$out/kestrova.wav" -n spectrogram -x 1600 -y 513 -t "kestrova_4.mod" -o "$out/kestrova.png"
sox "$out/kestrova.wav" -n stats 2>&1 | tee "$out/stats.txt"

# One close-up per section; a pattern lasts 7.68 s.
sections=("0 3 opening" "3 2 drive" "5 2 greetings" "7 2 painting" "9 1 breakdown" "10 2 theme" "12 2 finale")
for s in "${sections[@]}"; do
  read -r first count name <<<"$s"
  start=$(echo "$first * 7.68" | bc)
  length=$(echo "$count * 7.68" | bc)
  sox -V1 "$out/kestrova.wav" -n remix - trim "$start" "$length" rate 4k \
      spectrogram -x 1200 -y 400 -z 80 -t "$name (orders $first+$count)" -o "$out/section-$first-$name.png"
done
echo "review files in $out"
