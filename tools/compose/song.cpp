// The soundtrack in D minor, one pattern per order; each section is written for the scene that
// plays over it (the comments name the song positions, order x 100 + row, the show reacts to).
#include "song.h"

#include "instruments.h"
#include "score.h"

namespace compose {
namespace {

// Pad levels: pads are dense chords, so they sit well under the lead even at these volumes.
constexpr int PAD_SOFT = 24;
constexpr int PAD_FULL = 32;

// Drum bars, one character per row (see Score::drums).
constexpr const char* DRIVE = "K.hhS.h.K.hKS.ho";
constexpr const char* GROOVE = "K.h.S.hsd.h.S.hs";
constexpr const char* HALF_TIME = "K.h.h.h.S.h.K.h.";
constexpr const char* THEME = "K.h.S.hhK.hKS.ho";

// The main theme over Dm Bb F C; it opens the show as a sketch and returns in full at 1000.
void theme_lead(Score& s) {
  s.melody(CH_LEAD, LEAD, {{0, "A-2", 6}, {6, "D-3", 2}, {8, "F-3", 4}, {12, "E-3", 2}, {14, "D-3", 2},
                           {16, "D-3", 10}, {26, "C-3", 2}, {28, "A#2", 2}, {30, "C-3", 2},
                           {32, "A-2", 6}, {38, "C-3", 2}, {40, "F-3", 4, Art::slide}, {44, "G-3", 2},
                           {46, "A-3", 2}, {48, "G-3", 8}, {56, "E-3", 4}, {60, "C-3", 4}});
}

// 000-063, parallax towers: a pad fades in out of the wind; bells wake up in the second half.
Pattern intro_dawn() {
  Score s;
  s.play(CH_DRUMS, 0, "C-2", WIND, volume(18));
  for (int row = 1; row < 64; ++row) s.effect(CH_DRUMS, row, tremolo(1, 4));
  s.pads({"Dm", "Bb", "F", "C"}, PAD_FULL);
  s.pattern()[0][CH_CHORDS].effect = volume(0);
  for (int row = 1; row <= 6; ++row) s.effect(CH_CHORDS, row, slide_up(1));
  for (int row = 52; row <= 59; ++row) s.effect(CH_CHORDS, row, fine_volume_up());
  s.effect(CH_BASS, 0, set_speed(6));
  s.effect(CH_LEAD, 0, set_tempo(125));
  s.play(CH_BASS, 32, "F-2", BASS, offset(8));
  s.play(CH_BASS, 48, "C-2", BASS, offset(8));
  const auto bells = {Tone{32, "A-2", 0}, Tone{38, "C-3", 0}, Tone{44, "F-3", 0},
                      Tone{48, "G-2", 0}, Tone{54, "C-3", 0}, Tone{60, "E-3", 0}};
  s.melody(CH_LEAD, BELL, bells, 36);
  s.echo(CH_LEAD, BELL, bells, 3, 12);
  return s.pattern();
}

// 100-163, the first title card: a crash marks it, hats and a slow bass set a pulse.
Pattern intro_pulse() {
  Score s;
  s.drums(0, "C.....h...h...h. ..h...h...h...h. ..h...h...h...h. ..h...h...h.h.ho");
  s.bass(0, {"Dm", "Bb", "F", "C"}, "R-----R---O-R---");
  s.pads({"Dm", "Bb", "F", "C"}, PAD_FULL);
  const auto bells = {Tone{0, "A-2", 0},  Tone{3, "D-3", 0},  Tone{6, "F-3", 0},  Tone{10, "E-3", 0},
                      Tone{12, "D-3", 0}, Tone{16, "F-2", 0}, Tone{19, "A#2", 0}, Tone{22, "D-3", 0},
                      Tone{26, "C-3", 0}, Tone{28, "A#2", 0}, Tone{32, "C-3", 0}, Tone{35, "F-3", 0},
                      Tone{38, "A-3", 0}, Tone{42, "G-3", 0}, Tone{44, "F-3", 0}, Tone{48, "G-2", 0},
                      Tone{51, "C-3", 0}, Tone{54, "E-3", 0}, Tone{58, "D-3", 0}, Tone{60, "C-3", 0}};
  s.melody(CH_LEAD, BELL, bells, 40);
  s.echo(CH_LEAD, BELL, bells, 2, 14);
  return s.pattern();
}

// 200-263, the second title card: the theme is first heard; a roll and a whoosh lead into the
// white flash at 260 and the sparks at 300.
Pattern intro_title() {
  Score s;
  s.drums(0, "C...h.h.k.h.h.h. k.h.h.h.k.h.S.h. K.h.S.h.K.h.S.h.");
  s.snare_roll(48, 63, 20, 56);
  s.bass(0, {"Dm"}, "R---------------");
  s.bass(1, {"Bb", "F", "C"}, "R.o.r.o.R.o.r.o.");
  s.pads({"Dm", "Bb", "F"}, PAD_FULL);
  s.play(CH_CHORDS, 48, chord("C").pad_root, PAD_MAJOR, volume(PAD_FULL));
  s.riser(CH_CHORDS, 56, 63, "C-2", "C-3", 0x0A);
  s.melody(CH_LEAD, LEAD, {{0, "A-2", 6}, {6, "D-3", 2}, {8, "F-3", 4}, {12, "E-3", 2}, {14, "D-3", 2},
                           {16, "D-3", 10}, {26, "C-3", 2}, {28, "A#2", 2}, {30, "C-3", 2},
                           {32, "A-2", 6}, {38, "C-3", 2}, {40, "F-3", 8}, {48, "E-3", 6},
                           {54, "D-3", 2}, {56, "E-3", 8}});
  return s.pattern();
}

// 300-463, beat sparks: every burst (rows 0 and 32) is a crash on the lead channel, answered by
// a staccato riff; drums, octave bass and chip chords drive underneath.
void drive_common(Score& s, std::initializer_list<const char*> chords) {
  s.bass(0, chords, "R.o.r.o.R.o.r.o.");
  s.arps(0, chords, "x-.x-.x-x-.x-.x-");
  s.play(CH_LEAD, 0, "C-3", CRASH);
  s.play(CH_LEAD, 32, "C-3", CRASH);
}

Pattern drive_a() {
  Score s;
  for (int bar = 0; bar < 4; ++bar) s.drums(16 * bar, DRIVE);
  drive_common(s, {"Dm", "Bb", "F", "C"});
  s.melody(CH_LEAD, LEAD, {{8, "A-2", 2, Art::staccato}, {10, "D-3", 2, Art::staccato},
                           {12, "A-2", 2, Art::staccato}, {14, "E-3", 2, Art::staccato},
                           {16, "F-3", 6}, {22, "E-3", 2}, {24, "D-3", 4}, {28, "C-3", 4},
                           {40, "A-2", 2, Art::staccato}, {42, "C-3", 2, Art::staccato},
                           {44, "A-2", 2, Art::staccato}, {46, "F-3", 2, Art::staccato},
                           {48, "G-3", 6}, {54, "F-3", 2}, {56, "E-3", 4}, {60, "C-3", 4}});
  return s.pattern();
}

// 400-463: the same drive turning toward A; the roll under the noise at 452 ends it.
Pattern drive_b() {
  Score s;
  for (int bar = 0; bar < 3; ++bar) s.drums(16 * bar, DRIVE);
  s.snare_roll(48, 63, 24, 64);
  drive_common(s, {"Dm", "Bb", "Gm", "A"});
  s.melody(CH_LEAD, LEAD, {{8, "A-2", 2, Art::staccato}, {10, "D-3", 2, Art::staccato},
                           {12, "A-2", 2, Art::staccato}, {14, "E-3", 2, Art::staccato},
                           {16, "F-3", 6}, {22, "E-3", 2}, {24, "D-3", 4}, {28, "C-3", 4},
                           {40, "A#2", 2, Art::staccato}, {42, "D-3", 2, Art::staccato},
                           {44, "A#2", 2, Art::staccato}, {46, "G-3", 2, Art::staccato},
                           {48, "A-3", 6}, {54, "G-3", 2}, {56, "E-3", 4}, {60, "C#3", 4}});
  return s.pattern();
}

// 500-563, circle tiles: a lighter, swung groove in the relative major, a second tune.
void greet_common(Score& s, std::initializer_list<const char*> chords) {
  s.bass(0, chords, "R..O..R.R..O..r.");
  s.pads(chords, PAD_SOFT);
}

Pattern greet_tune() {
  Score s;
  for (int bar = 0; bar < 4; ++bar) s.drums(16 * bar, GROOVE);
  greet_common(s, {"Bb", "F", "C", "Dm"});
  s.melody(CH_LEAD, LEAD, {{0, "F-3", 6}, {6, "D-3", 2}, {8, "C-3", 4}, {12, "D-3", 4},
                           {16, "C-3", 6}, {22, "A-2", 2}, {24, "C-3", 4}, {28, "F-3", 4},
                           {32, "E-3", 6}, {38, "D-3", 2}, {40, "C-3", 4}, {44, "G-2", 4},
                           {48, "A-2", 12}, {60, "D-3", 2}, {62, "E-3", 2}});
  return s.pattern();
}

// 600-663: every greeting name that pops up (600, 602, 603, 604, 606, 609, 610, 616, 617, 620,
// 630-633, 635) gets its own bell; the lead answers, and toms lead into the painting.
Pattern greet_names() {
  Score s;
  for (int bar = 0; bar < 3; ++bar) s.drums(16 * bar, GROOVE);
  s.drums(48, "K.h.S.h.T.T.t.t.");
  greet_common(s, {"Bb", "F", "Gm", "A"});
  s.melody(CH_LEAD, BELL, {{0, "F-3", 0},  {2, "D-3", 0},  {3, "F-3", 0},  {4, "A#3", 0}, {6, "F-3", 0},
                           {9, "D-3", 0},  {10, "F-3", 0}, {16, "A-3", 0}, {17, "F-3", 0}, {20, "C-3", 0},
                           {30, "A-3", 0}, {31, "C-3", 0}, {32, "D-3", 0}, {33, "G-3", 0}, {35, "A#3", 0}},
           44);
  s.melody(CH_LEAD, LEAD, {{40, "D-3", 4}, {44, "A#2", 4}, {48, "C#3", 6}, {54, "E-3", 2},
                           {56, "A-3", 8, Art::slide}});
  return s.pattern();
}

// 700-763, the painting: half time, soft flute over pads while the strokes fly in.
Pattern paint_flow() {
  Score s;
  for (int bar = 0; bar < 4; ++bar) s.drums(16 * bar, HALF_TIME);
  s.bass(0, {"Bb", "F", "Gm", "Dm"}, "p-------R---O---");
  s.pads({"Bb", "F", "Gm", "Dm"}, PAD_SOFT);
  s.melody(CH_LEAD, FLUTE, {{0, "D-3", 8}, {8, "C-3", 4}, {12, "A#2", 4}, {16, "A-2", 12},
                            {28, "C-3", 4}, {32, "D-3", 6}, {38, "A#2", 2}, {40, "G-2", 4},
                            {44, "A#2", 4}, {48, "A-2", 14}, {62, "D-3", 2}});
  return s.pattern();
}

// 800-863: a cadence lands on D minor at 832, where the colour sweep starts: crash, the chip
// arpeggios and the bright lead take over from the pad and the flute.
Pattern paint_bloom() {
  Score s;
  s.drums(0, HALF_TIME);
  s.drums(16, "K.h.h.h.S.h.K.hh");
  s.drums(32, "C...h.h.S.h.K.hh");
  s.drums(48, "K.h.S.h.K.hKS.hh");
  s.bass(0, {"Gm", "A"}, "p-------R---O---");
  s.bass(2, {"Dm", "C"}, "R.o.r.o.R.o.r.o.");
  s.play(CH_CHORDS, 0, chord("Gm").pad_root, PAD_MINOR, volume(PAD_SOFT));
  s.play(CH_CHORDS, 16, chord("A").pad_root, PAD_MAJOR, volume(PAD_SOFT));
  s.arps(2, {"Dm", "C"}, "x-x.x-x.x-x.x-x.");
  s.melody(CH_LEAD, LEAD, {{32, "A-3", 10, Art::accent}, {42, "G-3", 2}, {44, "F-3", 4},
                           {48, "E-3", 8}, {56, "G-3", 4}, {60, "E-3", 4}});
  s.melody(CH_LEAD, FLUTE, {{0, "A#2", 6}, {6, "D-3", 2}, {8, "G-3", 8}, {16, "E-3", 8},
                            {24, "C#3", 4}, {28, "E-3", 4}});
  return s.pattern();
}

// 900-963, the cross-fade: the drums stop, a pulsing pad and the flute; the wind rises from
// 948 and everything falls silent for the last two rows before the drop.
Pattern breakdown() {
  Score s;
  s.bass(0, {"Bb", "F", "Gm"}, "p---------------");
  s.bass(3, {"A"}, "p-----------....");
  s.pads({"Bb", "F", "Gm", "A"}, PAD_SOFT);
  for (int row = 33; row < 62; ++row) {
    if (row != 48) s.effect(CH_CHORDS, row, tremolo(5, 4));
  }
  s.effect(CH_CHORDS, 62, volume(0));
  s.riser(CH_LEAD, 48, 61, "C-1", "C-3", 0x09);
  s.melody(CH_LEAD, FLUTE, {{0, "D-3", 12}, {12, "C-3", 4}, {16, "C-3", 8}, {24, "A-2", 8},
                            {32, "A#2", 8}, {40, "D-3", 4}, {44, "C-3", 4}});
  s.effect(CH_LEAD, 62, volume(0));
  for (int row = 48; row <= 60; row += 4) s.play(CH_DRUMS, row, "C-3", SNARE, volume(12 + 3 * (row - 48)));
  s.play(CH_DRUMS, 58, "C-3", SNARE, volume(44));
  s.play(CH_DRUMS, 61, "C-3", SNARE, retrigger(2));
  s.effect(CH_DRUMS, 62, volume(0));
  return s.pattern();
}

// 1000-1063, the drop with the object rising: crash and full band, the theme in full.
Pattern theme_drop() {
  Score s;
  for (int bar = 0; bar < 4; ++bar) s.drums(16 * bar, THEME);
  s.bass(0, {"Dm", "Bb", "F", "C"}, "R.oRr.o.R.oRr.o.");
  s.play(CH_CHORDS, 0, "C-3", CRASH);
  s.arps(0, {"Dm"}, "____x-.x-.x-x-.x");
  s.arps(1, {"Bb", "F", "C"}, "x-.x-.x-x-.x-.x-");
  theme_lead(s);
  return s.pattern();
}

// 1100-1163: an accent at 1100 for the bounce, the answer phrase, then from 1148 the rise as the
// object flies off: snare roll, climbing bass and lead, wind.
Pattern theme_rise() {
  Score s;
  for (int bar = 0; bar < 3; ++bar) s.drums(16 * bar, THEME);
  s.snare_roll(48, 63, 24, 64);
  s.bass(0, {"Dm", "Bb", "F"}, "R.oRr.o.R.oRr.o.");
  for (int row = 48; row < 56; row += 2) s.play(CH_BASS, row, row % 4 ? "C-3" : "C-2", BASS, note_cut(4));
  for (int row = 56; row < 64; row += 2) s.play(CH_BASS, row, row % 4 ? "A-2" : "A-1", BASS, note_cut(4));
  s.play(CH_CHORDS, 0, "C-3", CRASH);
  s.arps(0, {"Dm"}, "____x-.x-.x-x-.x");
  s.arps(1, {"Bb", "F"}, "x-.x-.x-x-.x-.x-");
  s.riser(CH_CHORDS, 48, 63, "C-1", "C-3", 0x09);
  s.melody(CH_LEAD, LEAD, {{0, "F-3", 6, Art::accent}, {6, "E-3", 2}, {8, "D-3", 4}, {12, "A-2", 4},
                           {16, "A#2", 2}, {18, "D-3", 2}, {20, "F-3", 6}, {26, "A-3", 6},
                           {32, "G-3", 4}, {36, "A-3", 6, Art::slide}, {42, "F-3", 2}, {44, "E-3", 4},
                           {48, "C-3", 2}, {50, "D-3", 2}, {52, "E-3", 2}, {54, "G-3", 2},
                           {56, "E-3", 2}, {58, "G-3", 2}, {60, "A-3", 4}});
  return s.pattern();
}

// 1200-1263, the branches: crash, full pads, the theme varied.
Pattern finale_branches() {
  Score s;
  s.drums(0, "C...S.hhK.hKS.ho");
  for (int bar = 1; bar < 4; ++bar) s.drums(16 * bar, THEME);
  s.bass(0, {"Dm", "Bb", "F", "C"}, "R.oRr.o.R.oRr.o.");
  s.pads({"Dm", "Bb", "F", "C"}, PAD_FULL);
  s.melody(CH_LEAD, LEAD, {{0, "D-3", 4, Art::accent}, {4, "A-2", 2}, {6, "D-3", 2}, {8, "F-3", 4},
                           {12, "E-3", 2}, {14, "D-3", 2}, {16, "F-3", 8}, {24, "D-3", 2},
                           {26, "C-3", 2}, {28, "A#2", 2}, {30, "C-3", 2}, {32, "C-3", 4},
                           {36, "A-2", 2}, {38, "C-3", 2}, {40, "F-3", 4}, {44, "G-3", 2},
                           {46, "A-3", 2}, {48, "G-3", 8}, {56, "A-3", 4}, {60, "G-3", 4}});
  return s.pattern();
}

// 1300-1363: toms under the white flash at 1324, a roll on A, and at 1340 (the last picture)
// the final D minor: crash, low bass, the lead's last note and a pad that fade out by 1363.
Pattern finale_end() {
  Score s;
  s.drums(0, THEME);
  s.drums(16, "K.h.S.h.T.T.t.t.");
  s.snare_roll(32, 39, 32, 60);
  s.drums(40, "C");
  s.play(CH_DRUMS, 50, "D-3", BELL, volume(28));
  s.play(CH_DRUMS, 54, "A-2", BELL, volume(20));
  s.play(CH_DRUMS, 58, "D-2", BELL, volume(14));
  s.bass(0, {"Bb", "C"}, "R.oRr.o.R.oRr.o.");
  s.bass(2, {"A"}, "R.oRr.o.________");
  s.play(CH_BASS, 40, "D-2", BASS);
  s.pads({"Bb", "C", "A"}, PAD_FULL);
  s.play(CH_CHORDS, 40, chord("Dm").pad_root, PAD_MINOR, volume(40));
  s.melody(CH_LEAD, LEAD, {{0, "D-3", 6}, {6, "F-3", 2}, {8, "A#3", 8}, {16, "A-3", 4}, {20, "G-3", 4},
                           {24, "E-3", 4}, {28, "G-3", 4}, {32, "E-3", 4}, {36, "C#3", 4},
                           {40, "D-3", 0, Art::accent}});
  for (int row = 41; row < 64; ++row) {
    // Fade every voice to nothing by the last row: slides every other row, fine steps between.
    const bool slide = row >= 44 && row % 2 == 0;
    s.effect(CH_LEAD, row, row >= 48 ? vibrato_fade(1) : vibrato(5, 2));
    s.effect(CH_CHORDS, row, slide ? slide_down(1) : fine_volume_down());
    if (row >= 46) s.effect(CH_BASS, row, slide ? slide_down(1) : fine_volume_down());
  }
  return s.pattern();
}

std::array<Sample, MOD_SAMPLES> instruments() {
  std::array<Sample, MOD_SAMPLES> samples{};
  samples[KICK - 1] = make_kick();
  samples[SNARE - 1] = make_snare();
  samples[CLOSED_HAT - 1] = make_closed_hat();
  samples[OPEN_HAT - 1] = make_open_hat();
  samples[CRASH - 1] = make_crash();
  samples[TOM - 1] = make_tom();
  samples[BASS - 1] = make_bass();
  samples[PAD_MINOR - 1] = make_pad(false);
  samples[PAD_MAJOR - 1] = make_pad(true);
  samples[LEAD - 1] = make_lead();
  samples[CHIP - 1] = make_chip();
  samples[FLUTE - 1] = make_flute();
  samples[BELL - 1] = make_bell();
  samples[WIND - 1] = make_wind();
  // Default volumes balance the parts; the loudest passages then peak near -3 dBFS.
  const std::pair<Ins, uint8_t> levels[] = {
      {KICK, 64}, {SNARE, 52}, {CLOSED_HAT, 30}, {OPEN_HAT, 28}, {CRASH, 50}, {TOM, 50},
      {BASS, 50}, {PAD_MINOR, 32}, {PAD_MAJOR, 32}, {LEAD, 44}, {CHIP, 36}, {FLUTE, 32},
      {BELL, 40}, {WIND, 40}};
  for (const auto& [ins, level] : levels) samples[ins - 1].volume = level;
  return samples;
}

}  // namespace

Module soundtrack_module() {
  Module m;
  m.title = "kestrova";
  m.samples = instruments();
  m.patterns = {intro_dawn(),  intro_pulse(), intro_title(), drive_a(),    drive_b(),
                greet_tune(),  greet_names(), paint_flow(),  paint_bloom(), breakdown(),
                theme_drop(),  theme_rise(),  finale_branches(), finale_end()};
  for (uint8_t i = 0; i < SONG_ORDERS; ++i) m.orders.push_back(i);
  return m;
}

std::vector<uint8_t> soundtrack_bytes() { return module_bytes(soundtrack_module()); }

}  // namespace compose
