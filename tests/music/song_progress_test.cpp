// The song-progress watch: which row starts end a song's progress, under each watch, told
// apart by the whole position state; and the row budget that bounds loops nested too deep
// to wait for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/song_progress.h"

namespace {

using music::RowStart;
using music::SongEnd;
using music::SongProgress;
using music::SongWatch;

RowStart row(int order, int r, bool order_advanced = false) {
  RowStart s{};
  s.order = order;
  s.row = r;
  s.speed = 6;
  s.tempo = 125;
  s.order_advanced = order_advanced;
  return s;
}

// Row starts that differ in one part of the state only are different states: none of them
// is a revisit, and the same start again is.
TEST(SongProgress, EveryPartOfThePositionStateTellsStatesApart) {
  struct Case {
    const char* name;
    void (*change)(RowStart&);
  };
  const Case cases[] = {
      {"pending break row", [](RowStart& s) { s.break_row = 3; }},
      {"loop count of the first channel", [](RowStart& s) { s.loop_count[0] = 1; }},
      {"loop count of the last channel", [](RowStart& s) { s.loop_count[music::PT_MAX_CHANNELS - 1] = 15; }},
      {"loop row of a channel", [](RowStart& s) { s.loop_row[5] = 2; }},
  };
  for (const SongWatch watch : {SongWatch::first_pass, SongWatch::reach}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (watch == SongWatch::reach ? " (reach)" : " (first pass)"));
      SongProgress p(watch);
      RowStart changed = row(0, 7);
      c.change(changed);
      EXPECT_EQ(SongEnd::none, p.observe(row(0, 7)));
      EXPECT_EQ(SongEnd::none, p.observe(changed));
      EXPECT_EQ(SongEnd::revisit, p.observe(changed));
      EXPECT_EQ(SongEnd::revisit, p.end());
      EXPECT_EQ(7, p.end_row().row);
      EXPECT_EQ("returns to a row already played", p.describe());
    }
  }
}

// Leaving a pattern for a row already played ends the first pass (where a player's song
// starts again), but not the watch for reaching the end: with a loop count left over the
// song goes on to rows it has not played.
TEST(SongProgress, ARowReachedAgainInAnotherStateEndsOnlyTheFirstPass) {
  RowStart back = row(0, 0, true);
  back.loop_count[1] = 1;
  for (const SongWatch watch : {SongWatch::first_pass, SongWatch::reach}) {
    SCOPED_TRACE(watch == SongWatch::reach ? "reach" : "first pass");
    SongProgress p(watch);
    EXPECT_EQ(SongEnd::none, p.observe(row(0, 0)));
    EXPECT_TRUE(p.first_visit());
    EXPECT_EQ(SongEnd::none, p.observe(row(2, 8)));
    EXPECT_EQ(watch == SongWatch::first_pass ? SongEnd::revisit : SongEnd::none, p.observe(back));
    EXPECT_FALSE(p.first_visit());
  }
}

// A held row (speed 0) ends either watch; no watch notes the rows played and ends nothing.
TEST(SongProgress, AHeldRowEndsTheWatchAndNoWatchEndsNothing) {
  RowStart held = row(1, 5);
  held.speed = 0;
  SongProgress watching(SongWatch::reach);
  EXPECT_EQ(SongEnd::stalled, watching.observe(held));
  EXPECT_EQ("stops the tick counter (speed 0 holds it for ever)", watching.describe());
  EXPECT_EQ(SongEnd::none, watching.observe(row(1, 6)));  // the first end is kept
  EXPECT_EQ(SongEnd::stalled, watching.end());

  SongProgress listing(SongWatch::none);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SongEnd::none, listing.observe(held));
    EXPECT_EQ(i == 0, listing.first_visit());
  }
  EXPECT_EQ(SongEnd::none, listing.end());
}

// Loops nested on eight channels pass through 16^8 distinct states: the budget ends the watch
// after the song's rows sixteen times over, whatever it is still doing, and says so.
TEST(SongProgress, TheRowBudgetEndsLoopsNestedTooDeepToWaitFor) {
  EXPECT_EQ(1024, music::song_row_budget(1));
  EXPECT_EQ(131072, music::song_row_budget(128));
  SongProgress p(SongWatch::reach, music::song_row_budget(1));
  // A counter in base 16 over the channels' loop counts: every state new.
  int64_t n = 0;
  SongEnd end = SongEnd::none;
  for (; end == SongEnd::none && n < 100000; ++n) {
    RowStart s = row(0, int(n % 8));
    for (int c = 0; c < 8; ++c) s.loop_count[std::size_t(c)] = uint8_t((n >> (4 * c)) & 15);
    end = p.observe(s);
  }
  EXPECT_EQ(SongEnd::too_long, end);
  EXPECT_EQ(1025, n);  // the row after 1024
  EXPECT_EQ("is still inside loops after 1024 rows, 16 times its orders' rows: they nest too deep to end",
            p.describe());
  // No budget: the same rows go on.
  SongProgress unbounded(SongWatch::reach);
  for (int64_t i = 0; i < 2000; ++i) {
    RowStart s = row(0, int(i % 8));
    for (int c = 0; c < 8; ++c) s.loop_count[std::size_t(c)] = uint8_t((i >> (4 * c)) & 15);
    ASSERT_EQ(SongEnd::none, unbounded.observe(s)) << i;
  }
}

}  // namespace
