// The soundtrack's instruments, synthesised as signed 8-bit samples. Each function is pure and
// deterministic: the same bytes on every run and every machine with IEEE doubles.
#pragma once

#include "mod_writer.h"

namespace compose {

// Rates the sounds are made at. A sample made at DRUM_RATE plays at its own pitch on C-3
// (period 214); a looped cycle of 32 bytes played on C-2 sounds a little under middle C.
inline constexpr double DRUM_RATE = 16574.0;

// Pitched instruments, and which written note sounds which pitch:
//   bass (128-byte cycle): C-2 sounds C2;   pad chords (64-byte cycle): C-2 sounds C3;
//   lead, chip, flute (32-byte cycle) and bell: C-2 sounds C4.
Sample make_kick();
Sample make_snare();
Sample make_closed_hat();
Sample make_open_hat();
Sample make_crash();
Sample make_tom();
Sample make_bass();         // bright pluck over 16 cycles, then one warm looped cycle (9xx 08 skips the pluck)
Sample make_pad(bool major);  // a whole chord, root-fifth-octave-tenth, detuned pairs beating once a loop
Sample make_lead();         // pulse whose width sweeps once a loop
Sample make_chip();         // narrow pulse for arpeggio chords
Sample make_flute();        // soft, nearly sine voice for the breakdown
Sample make_bell();         // struck bell, one-shot
Sample make_wind();         // looped band of noise for rises and air

}  // namespace compose
