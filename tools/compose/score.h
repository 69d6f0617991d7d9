// A small pattern-writing language for the soundtrack: effects by name, chords, drum lines as
// text, melodies as lists of notes. Writing two effects into one cell throws, so a clash in
// the score stops the build instead of silently dropping one of them.
#pragma once

#include <initializer_list>
#include <string_view>

#include "mod_writer.h"

namespace compose {

// Sample numbers (the order of Module::samples).
enum Ins : uint8_t {
  KICK = 1, SNARE, CLOSED_HAT, OPEN_HAT, CRASH, TOM, BASS, PAD_MINOR, PAD_MAJOR,
  LEAD, CHIP, FLUTE, BELL, WIND
};

// Channel roles. Default pannings put 0 and 2 to the right, 1 and 3 to the left.
inline constexpr int CH_DRUMS = 0;
inline constexpr int CH_BASS = 1;
inline constexpr int CH_CHORDS = 2;
inline constexpr int CH_LEAD = 3;

// Effects. Fine slides move one step per row in every player, so they take no size.
constexpr Effect arpeggio(int up1, int up2) { return {0x0, uint8_t(up1 << 4 | up2)}; }
constexpr Effect porta_up(int speed) { return {0x1, uint8_t(speed)}; }
constexpr Effect porta_down(int speed) { return {0x2, uint8_t(speed)}; }
constexpr Effect tone_porta(int speed) { return {0x3, uint8_t(speed)}; }
constexpr Effect vibrato(int speed, int depth) { return {0x4, uint8_t(speed << 4 | depth)}; }
constexpr Effect tone_porta_slide(int up, int down) { return {0x5, uint8_t(up << 4 | down)}; }
constexpr Effect vibrato_fade(int down) { return {0x6, uint8_t(down)}; }
constexpr Effect tremolo(int speed, int depth) { return {0x7, uint8_t(speed << 4 | depth)}; }
constexpr Effect offset(int pages) { return {0x9, uint8_t(pages)}; }  // pages of 256 bytes
constexpr Effect slide_up(int per_tick) { return {0xA, uint8_t(per_tick << 4)}; }
constexpr Effect slide_down(int per_tick) { return {0xA, uint8_t(per_tick)}; }
constexpr Effect volume(int v) { return {0xC, uint8_t(v)}; }
constexpr Effect fine_porta_up() { return {0xE, 0x11}; }
constexpr Effect fine_porta_down() { return {0xE, 0x21}; }
constexpr Effect retrigger(int ticks) { return {0xE, uint8_t(0x90 | ticks)}; }
constexpr Effect fine_volume_up() { return {0xE, 0xA1}; }
constexpr Effect fine_volume_down() { return {0xE, 0xB1}; }
constexpr Effect note_cut(int tick) { return {0xE, uint8_t(0xC0 | tick)}; }    // tick 1..5
constexpr Effect note_delay(int tick) { return {0xE, uint8_t(0xD0 | tick)}; }  // tick 1..5
constexpr Effect set_speed(int ticks) { return {0xF, uint8_t(ticks)}; }
constexpr Effect set_tempo(int bpm) { return {0xF, uint8_t(bpm)}; }

// A chord as each part plays it: the pad's root (a baked chord sample), the bass root, and a
// voice-led arpeggio (base note plus two offsets) for the chip.
struct Chord {
  Note pad_root;
  bool major;
  Note bass_root;
  Note arp_base;
  Effect arp;
};
// "Dm", "Bb", "F", "C", "Gm", "A", "Asus".
Chord chord(std::string_view name);

// Articulation of a melody note.
enum class Art { plain, staccato, slide, accent };

struct Tone {
  int row;
  const char* note;
  int rows;                // length; the note is stopped after it unless the next one follows
  Art art = Art::plain;
};

class Score {
 public:
  Pattern& pattern() { return pattern_; }

  // A note with its sample; the effect is optional.
  void play(int ch, int row, Note n, Ins ins, Effect fx = {});
  void play(int ch, int row, const char* n, Ins ins, Effect fx = {}) { play(ch, row, note(n), ins, fx); }
  // A note that keeps the channel's sample and volume (no sample number in the cell).
  void replay(int ch, int row, Note n, Effect fx = {});
  void effect(int ch, int row, Effect fx);
  bool has_effect(int ch, int row) const;
  bool has_note(int ch, int row) const;

  // Drum line on the drum channel, one character per row from first_row:
  //   K kick, k soft kick, S snare, s ghost snare (delayed a little), h closed hat, H loud hat,
  //   o open hat, C crash, T high tom, t low tom (both falling), r snare retriggered twice,
  //   R snare retriggered three times, '.' nothing, ' ' ignored (for grouping by beat).
  void drums(int first_row, std::string_view line);

  // Melody on a channel. Long notes grow a vibrato after three rows; a gap after a note is
  // closed with volume 0. Art::slide glides from the previous note with tone portamento.
  void melody(int ch, Ins ins, std::initializer_list<Tone> tones, int vol = -1);

  // Echoes of a melody: each note again `delay` rows later at volume `vol`, if the cell is free.
  void echo(int ch, Ins ins, std::initializer_list<Tone> tones, int delay, int vol);

  // One chord per 16-row bar on the chords channel as a pad.
  void pads(std::initializer_list<const char*> chords, int vol);
  // Chip arpeggios: rhythm is 16 characters per bar, 'x' strikes, '-' holds, '.' rests,
  // '_' leaves the cell alone (another sound plays there).
  void arps(int first_bar, std::initializer_list<const char*> chords, std::string_view rhythm);
  // Bass: 16 characters per bar: 'R' root, 'O' octave, 'F' fifth, 'r'/'o'/'f' the same short
  // (cut after four ticks), 'p' root plucked softly (sample offset into the tail), '-' hold
  // (decaying a step per row), '.' rest, '_' leave the cell alone.
  void bass(int first_bar, std::initializer_list<const char*> chords, std::string_view figure);
  // A snare roll in sixteenths from first_row to last_row, its volume rising from v0 to v1;
  // the last two rows are retriggered three times each at full level.
  void snare_roll(int first_row, int last_row, int v0, int v1);
  // A rising sweep of wind on a channel: from note `from`, gliding to `to` while it swells.
  void riser(int ch, int first_row, int last_row, const char* from, const char* to, int speed);

 private:
  Cell& cell(int ch, int row);
  Pattern pattern_{};
};

}  // namespace compose
