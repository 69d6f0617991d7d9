// The pattern-writing helpers behind the soundtrack's sections.
#include "score.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace compose {

Chord chord(std::string_view name) {
  struct Entry {
    std::string_view name;
    const char* pad;
    bool major;
    const char* bass;
    const char* arp_base;
    // Semitones above arp_base. Each must stay within 0..15, because arpeggio() packs both into
    // one byte: 3 and 7 become 0x37.
    int up1, up2;
  };
  // Arpeggios are voiced around D4 so consecutive chords move by small steps.
  static constexpr Entry table[] = {
      {"Dm", "D-2", false, "D-2", "D-2", 3, 7},   // D F A
      {"Bb", "A#1", true, "A#1", "D-2", 3, 8},    // D F Bb
      {"F", "F-2", true, "F-2", "C-2", 5, 9},     // C F A
      {"C", "C-2", true, "C-2", "C-2", 4, 7},     // C E G
      {"Gm", "G-1", false, "G-1", "D-2", 5, 8},   // D G Bb
      {"A", "A-1", true, "A-1", "C#2", 3, 8},     // C# E A
      {"Asus", "A-1", true, "A-1", "D-2", 2, 7},  // D E A
  };
  for (const Entry& e : table) {
    if (e.name == name) {
      return Chord{note(e.pad), e.major, note(e.bass), note(e.arp_base), arpeggio(e.up1, e.up2)};
    }
  }
  throw std::invalid_argument("unknown chord " + std::string(name));
}

// The bounds are tested while the values are still signed; a negative row cast to size_t would
// become a huge index.
Cell& Score::cell(int ch, int row) {
  if (ch < 0 || ch >= MOD_CHANNELS || row < 0 || row >= MOD_ROWS) {
    throw std::out_of_range("cell outside the pattern: row " + std::to_string(row));
  }
  return pattern_[static_cast<size_t>(row)][static_cast<size_t>(ch)];
}

// Command 0 with parameter 0 is the format's empty effect. volume(0) still counts as an effect,
// since its command is not zero.
bool Score::has_effect(int ch, int row) const {
  const Cell& c = pattern_.at(static_cast<size_t>(row)).at(static_cast<size_t>(ch));
  return c.effect.command != 0 || c.effect.param != 0;
}

bool Score::has_note(int ch, int row) const {
  return pattern_.at(static_cast<size_t>(row)).at(static_cast<size_t>(ch)).period != 0;
}

// An empty effect leaves the cell as it was, and writing the same effect twice is accepted; only a
// differing one throws.
void Score::effect(int ch, int row, Effect fx) {
  Cell& c = cell(ch, row);
  if (fx.command == 0 && fx.param == 0) return;
  if (has_effect(ch, row) && (c.effect.command != fx.command || c.effect.param != fx.param)) {
    throw std::logic_error("two effects in one cell: channel " + std::to_string(ch) + " row " +
                           std::to_string(row));
  }
  c.effect = fx;
}

// The range is checked here because Note arithmetic and period() check nothing: F-3 is index 29,
// so a fifth above it gives 36, one past the table.
void Score::play(int ch, int row, Note n, Ins ins, Effect fx) {
  if (n.index < 0 || n.index >= static_cast<int>(classic_periods.size())) {
    throw std::out_of_range("note outside the three octaves at row " + std::to_string(row));
  }
  Cell& c = cell(ch, row);
  if (c.period != 0) throw std::logic_error("two notes in one cell at row " + std::to_string(row));
  c.period = n.period();
  c.sample = ins;
  effect(ch, row, fx);
}

// KICK only satisfies play()'s signature. Clearing the sample number afterwards makes the player
// keep the channel's current instrument and volume.
void Score::replay(int ch, int row, Note n, Effect fx) {
  play(ch, row, n, KICK, fx);
  cell(ch, row).sample = 0;
}

void Score::drums(int first_row, std::string_view line) {
  const Note pitch = note("C-3");  // the drums were made to sound at their own pitch here
  int row = first_row;
  for (char c : line) {
    switch (c) {
      // Skips the ++row below, so grouping spaces take no time.
      case ' ': continue;
      case '.': break;
      case 'K': play(CH_DRUMS, row, pitch, KICK); break;
      case 'k': play(CH_DRUMS, row, pitch, KICK, volume(40)); break;
      case 'd': play(CH_DRUMS, row, pitch, KICK, note_delay(3)); break;
      case 'S': play(CH_DRUMS, row, pitch, SNARE); break;
      // Starts 4 x 256 = 1024 bytes into the sample, dropping the attack; the hit itself stays on
      // the row.
      case 's': play(CH_DRUMS, row, pitch, SNARE, offset(4)); break;
      case 'h': play(CH_DRUMS, row, pitch, CLOSED_HAT); break;
      case 'H': play(CH_DRUMS, row, pitch, CLOSED_HAT, volume(56)); break;
      case 'o': play(CH_DRUMS, row, pitch, OPEN_HAT); break;
      case 'C': play(CH_DRUMS, row, pitch, CRASH); break;
      case 'T': play(CH_DRUMS, row, note("G-3"), TOM, porta_down(3)); break;
      case 't': play(CH_DRUMS, row, note("C-3"), TOM, porta_down(3)); break;
      // At six ticks per row, retrigger(3) strikes on ticks 0 and 3, and retrigger(2) on ticks 0,
      // 2 and 4.
      case 'r': play(CH_DRUMS, row, pitch, SNARE, retrigger(3)); break;
      case 'R': play(CH_DRUMS, row, pitch, SNARE, retrigger(2)); break;
      default: throw std::invalid_argument(std::string("unknown drum ") + c);
    }
    ++row;
  }
}

// Tones must be in ascending row order, since each looks at the next one's row to decide whether
// to close its gap. A length of 0 lets the note ring, with no vibrato and no stop.
void Score::melody(int ch, Ins ins, std::initializer_list<Tone> tones, int vol) {
  const std::vector<Tone> list(tones);
  for (size_t i = 0; i < list.size(); ++i) {
    const Tone& t = list[i];
    const Note n = note(t.note);
    const int end = std::min(t.row + t.rows, MOD_ROWS);
    int free_from = t.row + 1;
    switch (t.art) {
      // Neither `ins` nor `vol` applies to a slide.
      case Art::slide: {
        // Glide into the note from the one sounding: the note only sets the target.
        replay(ch, t.row, n, tone_porta(t.rows >= 6 ? 0x18 : 0x28));
        // Parameter 0 continues at the last speed. A four-row slide at row 40 glides on rows 40 to
        // 42 and leaves row 43 free.
        const int glide_end = std::min(end, t.row + 3);
        for (int r = t.row + 1; r < glide_end; ++r) effect(ch, r, tone_porta(0));
        free_from = glide_end;
        break;
      }
      case Art::staccato: play(ch, t.row, n, ins, note_cut(3)); break;
      case Art::accent: play(ch, t.row, n, ins, volume(56)); break;
      // A negative `vol` writes no effect, so the sample's default volume applies.
      case Art::plain: play(ch, t.row, n, ins, vol >= 0 ? volume(vol) : Effect{}); break;
    }
    if (t.rows >= 6) {
      // A six-row note at row 0 gets vibrato on rows 3, 4 and 5. Cells that already hold an effect
      // keep it.
      for (int r = std::max(free_from, t.row + 3); r < end; ++r) {
        if (!has_effect(ch, r)) effect(ch, r, vibrato(6, 2));
      }
    }
    const int next = i + 1 < list.size() ? list[i + 1].row : MOD_ROWS;
    // The cell checks matter when a channel is filled by several calls: a part ending at row 32
    // must not put volume 0 on a note another call already placed there.
    if (t.rows > 0 && end < next && end < MOD_ROWS && !has_effect(ch, end) && !has_note(ch, end)) {
      effect(ch, end, volume(0));
    }
  }
}

// Call it after the melody: an echo gives way to what is already written, but a melody note
// landing on an echo would throw. With delay 2, a bell at row 10 loses its echo if row 12 has a
// note. Echoes past row 63 are dropped.
void Score::echo(int ch, Ins ins, std::initializer_list<Tone> tones, int delay, int vol) {
  for (const Tone& t : tones) {
    const int row = t.row + delay;
    if (row < MOD_ROWS && !has_note(ch, row) && !has_effect(ch, row)) play(ch, row, t.note, ins, volume(vol));
  }
}

void Score::pads(std::initializer_list<const char*> chords, int vol) {
  int row = 0;
  for (const char* name : chords) {
    const Chord c = chord(name);
    // The third is baked into the sample, so minor and major need different samples on the same
    // root. A fifth chord would start at row 64 and throw.
    play(CH_CHORDS, row, c.pad_root, c.major ? PAD_MAJOR : PAD_MINOR, volume(vol));
    row += 16;
  }
}

void Score::arps(int first_bar, std::initializer_list<const char*> chords, std::string_view rhythm) {
  int bar = first_bar;
  for (const char* name : chords) {
    const Chord c = chord(name);
    for (int s = 0; s < 16; ++s) {
      const int row = 16 * bar + s;
      // A rhythm shorter than 16 characters repeats within the bar; it must not be empty, as its
      // length is the divisor.
      switch (rhythm[static_cast<size_t>(s) % rhythm.size()]) {
        case 'x': play(CH_CHORDS, row, c.arp_base, CHIP, c.arp); break;
        // An arpeggio lasts only for the row that carries it, so a hold has to write it again.
        case '-': effect(CH_CHORDS, row, c.arp); break;
        case '.': effect(CH_CHORDS, row, volume(0)); break;
        case '_': break;
        default: throw std::invalid_argument("unknown arpeggio step");
      }
    }
    ++bar;
  }
}

// Works like arps(), on the bass channel. The octave and fifth are added to the root and
// range-checked in play().
void Score::bass(int first_bar, std::initializer_list<const char*> chords, std::string_view figure) {
  int bar = first_bar;
  for (const char* name : chords) {
    const Note root = chord(name).bass_root;
    for (int s = 0; s < 16; ++s) {
      const int row = 16 * bar + s;
      switch (figure[static_cast<size_t>(s) % figure.size()]) {
        case 'R': play(CH_BASS, row, root, BASS); break;
        case 'O': play(CH_BASS, row, root + 12, BASS); break;
        case 'F': play(CH_BASS, row, root + 7, BASS); break;
        case 'r': play(CH_BASS, row, root, BASS, note_cut(4)); break;
        case 'o': play(CH_BASS, row, root + 12, BASS, note_cut(4)); break;
        case 'f': play(CH_BASS, row, root + 7, BASS, note_cut(4)); break;
        // Starts 8 x 256 = 2048 bytes in, which is past the 16 plucked cycles of 128 bytes.
        case 'p': play(CH_BASS, row, root, BASS, offset(8)); break;
        // With a default volume of 50, "R-----R" falls to 45 before the second R, whose sample
        // number restores 50.
        case '-': effect(CH_BASS, row, fine_volume_down()); break;  // a held note decays
        case '_': break;
        case '.': effect(CH_BASS, row, volume(0)); break;
        default: throw std::invalid_argument("unknown bass step");
      }
    }
    ++bar;
  }
}

void Score::snare_roll(int first_row, int last_row, int v0, int v1) {
  const Note pitch = note("C-3");
  // The last two rows need their effect slot for the retrigger, so the ramp ends before them and
  // they sound at the snare's default volume.
  const int ramp_end = last_row - 2;
  for (int row = first_row; row <= ramp_end; ++row) {
    // Eighths first, sixteenths in the second half: the roll speeds up as it climbs.
    if (row < (first_row + ramp_end) / 2 && (row - first_row) % 2 != 0) continue;
    // For rows 48 to 63 and volumes 20 to 56, ramp_end is 61: row 48 gets 20, row 54 gets 20 + 36
    // * 6 / 13 = 36, and row 61 gets 56. The max avoids dividing by zero on a three-row roll.
    const int v = v0 + (v1 - v0) * (row - first_row) / std::max(1, ramp_end - first_row);
    play(CH_DRUMS, row, pitch, SNARE, volume(v));
  }
  play(CH_DRUMS, last_row - 1, pitch, SNARE, retrigger(2));
  play(CH_DRUMS, last_row, pitch, SNARE, retrigger(2));
}

// Takes at least two rows: one cell holds the start note and its volume, the next sets the glide's
// target and speed. The remaining rows continue that glide while adding 1 to the volume on each
// tick after the first, so at six ticks per row the volume climbs 5 per row.
void Score::riser(int ch, int first_row, int last_row, const char* from, const char* to, int speed) {
  play(ch, first_row, from, WIND, volume(6));
  replay(ch, first_row + 1, note(to), tone_porta(speed));
  for (int row = first_row + 2; row <= last_row; ++row) effect(ch, row, tone_porta_slide(1, 0));
}

}  // namespace compose
