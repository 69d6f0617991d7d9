# The memory timings and the frame's budget that the cycle counts are made at, and the
# plugin's build: sourced by scripts/arm-frame-instructions and scripts/handheld-frame-cycles,
# so the two count at the same timings with the same model.
# The line fill F and the one-word write W in core cycles, column by column (W = F - 14: the
# fill's latency and one word).
fills="16:24:40"
writes="2:10:26"
budget_fill=24
slow_fill=40
# The system's share of every frame, in cycles (README, "Speed on the handheld's core"): about
# ten kernel entries a frame (timer ticks, sound periods and their writes, the screen and the
# input) of some 5,000 cycles each with the refills of the lines they displace.
system_allowance=50000

# build_cycles_plugin OUT: (re)builds the timing plugin into OUT when any of its sources is newer.
build_cycles_plugin() {
  local out=$1 dir stale=0 f
  dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  for f in "$dir"/*.c "$dir"/*.h; do if [[ "$f" -nt "$out" ]]; then stale=1; fi; done
  if [[ ! -f "$out" || $stale == 1 ]]; then
    gcc -O2 -shared -fPIC -fvisibility=hidden -o "$out" "$dir"/*.c
  fi
}
