// Rendering speed of the music: loader, replayer and mixer over 300 s of real modules, into a
// cleared 4096-frame buffer per chunk and no file, as the general players are timed.
// Reports the real-time factor (seconds of music per second of work).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "music/music.h"

namespace {

namespace fs = std::filesystem;

constexpr int RATE = music::MUSIC_RATE;
constexpr int CHUNK_FRAMES = 4096;
constexpr int64_t SECONDS = 300;

const char* const MODULES[] = {"xmp-space_traveller_2", "deb-tecnoballz-fridge-in-space", "xmp-APATHY",
                               "deb-freedroid-starpaws", "deb-ironseed-AARD"};

void render_module(benchmark::State& state, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> image;
  std::vector<int16_t> buffer(CHUNK_FRAMES * 2);
  const int64_t frames = SECONDS * RATE;
  for (auto _ : state) {
    image = file;  // the loader unpacks patterns in place
    auto song = std::make_unique<music::Music>();
    if (music::music_start_alone(*song, RATE, image.data(), image.size()) == 0) {
      state.SkipWithError(music::music_error(*song));
      return;
    }
    for (int64_t done = 0; done < frames; done += CHUNK_FRAMES) {
      std::memset(buffer.data(), 0, buffer.size() * sizeof(int16_t));
      music::music_mix_at(*song, reinterpret_cast<uint8_t*>(buffer.data()), CHUNK_FRAMES * 4,
                          int32_t(done * 1000 / RATE));
      benchmark::DoNotOptimize(buffer.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["x_realtime"] = benchmark::Counter(double(SECONDS) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * frames);
}

// Fast-forward: the same song with a null buffer (no reads of sample data, no output).
void skip_module(benchmark::State& state, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> image;
  for (auto _ : state) {
    image = file;
    auto song = std::make_unique<music::Music>();
    music::music_start_alone(*song, RATE, image.data(), image.size());
    for (int64_t done = 0; done < SECONDS * RATE; done += RATE / 4) {
      music::music_mix_at(*song, nullptr, RATE, int32_t(done * 1000 / RATE));
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(double(SECONDS) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = fs::path(VK_SHARED_DIR) / "mods";
  static std::vector<std::vector<uint8_t>> files;
  files.reserve(std::size(MODULES));
  for (const char* name : MODULES) {
    std::ifstream in(dir / (std::string(name) + ".mod"), std::ios::binary);
    if (!in) continue;
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::vector<uint8_t>& file = files.back();
    benchmark::RegisterBenchmark((std::string("render_300s/") + name).c_str(),
                                 [&file](benchmark::State& s) { render_module(s, file); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("fast_forward_300s/") + name).c_str(),
                                 [&file](benchmark::State& s) { skip_module(s, file); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
