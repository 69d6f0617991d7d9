// Modules nobody here wrote, against the row timings of a general module player: every row
// start (order, row, pattern, first frame, speed, tempo) must agree, except where a known
// difference says why our rules part ways. Timing needs no sound, so mixing is the null-buffer
// advance. Skipped when the shared module folder is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "music/music.h"

namespace {

namespace fs = std::filesystem;

const fs::path MODS_DIR = fs::path(VK_SHARED_DIR) / "mods";
constexpr int64_t RATE = 44100;
constexpr int64_t MAX_FRAMES = 15 * 60 * RATE;

struct RefRow {
  int order, row, pattern;
  int64_t frame;
  int speed, tempo;
};

bool operator==(const RefRow& a, const RefRow& b) {
  return a.order == b.order && a.row == b.row && a.pattern == b.pattern && a.frame == b.frame &&
         a.speed == b.speed && a.tempo == b.tempo;
}

std::ostream& operator<<(std::ostream& os, const RefRow& r) {
  return os << r.order << ":" << r.row << " pattern " << r.pattern << " frame " << r.frame << " speed "
            << r.speed << " tempo " << r.tempo;
}

// Where our rules make a module part ways with the reference player, from which listed row
// (index into the reference list), and why. A rejected module has from_row -1.
struct KnownDifference {
  const char* module;
  int from_row;
  const char* reason;
};
constexpr KnownDifference known_differences[] = {
    {"mpt-PatternJump", 1,
     "a position jump on a higher channel than a pattern break keeps the break's row here; the "
     "reference player's jump clears it"},
    {"mpt-DelayBreak", 2,
     "a pattern break on a row held by a pattern delay starts the next pattern on the break row "
     "here; the reference player starts one row later"},
    {"xmp-condom_corruption", 1568, "the same pattern delay with a pattern break, on order 27 row 63"},
    {"mpt-PatternDelaysRetrig", 1,
     "several pattern delays on one row hold it for the longest of them here (each channel "
     "counts its own); the reference player takes the last channel's"},
    {"xmp-listen", 1777,
     "speed 0 (F00 on order 27 row 49) stops the song here; the reference player ignores it"},
    {"xmp-Gidion_Graveland", -1,
     "FLT8 uses the plain row layout here, so the pattern count taken from all 128 order bytes "
     "runs past the end of the file: rejected"},
    {"xmp-dammed_illusion", -1, "its tag \"CD81\" is not one we accept: rejected"},
};

const KnownDifference* known_difference(const std::string& name) {
  for (const KnownDifference& k : known_differences) {
    if (name == k.module) return &k;
  }
  return nullptr;
}

std::vector<RefRow> read_rows(const fs::path& path) {
  std::vector<RefRow> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    RefRow r{};
    int first = 0;
    fields >> r.order >> r.row >> r.pattern >> r.frame >> r.speed >> r.tempo >> first;
    rows.push_back(r);
  }
  return rows;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void collect(const music::RowStart& s, void* context) {
  static_cast<std::vector<RefRow>*>(context)->push_back(
      RefRow{s.order, s.row, s.pattern, s.frame, s.speed, s.tempo});
}

// Plays until as many rows as wanted have started, or frame_limit frames have gone by.
std::vector<RefRow> play_rows(std::vector<uint8_t>& image, std::size_t wanted, int64_t frame_limit) {
  music::Music tune;
  std::vector<RefRow> rows;
  if (music::music_start_alone(tune, int(RATE), image.data(), image.size()) == 0) return rows;
  music::music_set_row_observer(tune, &collect, &rows);
  constexpr int CHUNK_FRAMES = 11025;
  while (rows.size() < wanted && music::music_frames_mixed(tune) < frame_limit) {
    music::music_mix_at(tune, nullptr, CHUNK_FRAMES * 4, int32_t(music::music_frames_mixed(tune) * 1000 / RATE));
  }
  return rows;
}

std::vector<fs::path> module_files() {
  std::vector<fs::path> mods;
  if (!fs::is_directory(MODS_DIR)) return mods;
  for (const auto& entry : fs::directory_iterator(MODS_DIR)) {
    if (entry.path().extension() == ".mod") mods.push_back(entry.path());
  }
  std::sort(mods.begin(), mods.end());
  return mods;
}

TEST(RealModules, RowStartsAgreeWithTheReferencePlayer) {
  const std::vector<fs::path> mods = module_files();
  if (mods.empty()) GTEST_SKIP() << "no modules in " << MODS_DIR << " (the shared test data folder)";
  int compared = 0;
  for (const fs::path& mod : mods) {
    const std::string name = mod.stem().string();
    SCOPED_TRACE(name);
    const fs::path rows_path = fs::path(mod).replace_extension(".rows");
    ASSERT_TRUE(fs::exists(rows_path));
    std::vector<RefRow> ref = read_rows(rows_path);
    ASSERT_FALSE(ref.empty());
    std::vector<uint8_t> image = read_bytes(mod);
    const KnownDifference* known = known_difference(name);
    const int64_t limit = std::min(MAX_FRAMES, ref.back().frame + 10 * RATE);
    const std::vector<RefRow> ours = play_rows(image, ref.size(), limit);

    if (known != nullptr && known->from_row < 0) {
      SCOPED_TRACE(known->reason);
      EXPECT_TRUE(ours.empty()) << "now loads: drop it from the known differences";
      continue;
    }
    const std::size_t agree = known != nullptr ? std::size_t(known->from_row) : ref.size();
    ASSERT_GE(ours.size(), std::min(agree, ref.size()));
    for (std::size_t i = 0; i < agree && i < ref.size(); ++i) {
      ASSERT_EQ(ref[i], ours[i]) << "row " << i;
    }
    if (known != nullptr) {
      SCOPED_TRACE(known->reason);
      const bool differs = ours.size() <= agree || !(ours[agree] == ref[agree]);
      EXPECT_TRUE(differs) << "agrees at row " << agree << " now: drop it from the known differences";
    }
    ++compared;
  }
  std::printf("[ compared %d modules with the reference timings ]\n", compared);
}

}  // namespace
