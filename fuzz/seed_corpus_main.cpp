// Writes the fuzz targets' built-in seeds: small modules made with the tests' module builder,
// small mesh files and small RGBA pictures, each meant to reach one part of its loader or
// player quickly. scripts/fuzz adds the real files (the show's data/, the shared modules and
// PNG suite) beside them.
//   fuzz_seeds OUT_DIR      writes OUT_DIR/module/, OUT_DIR/picture/, OUT_DIR/mesh/
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "files/part_file.h"
#include "files/png_writer.h"
#include "fx3d/mesh.h"
#include "music/module_builder.h"

namespace {

using music_test::ModuleBuilder;
using music_test::NO_NOTE;
using music_test::SampleSpec;

// A ramp of `words` 16-bit words, so every position reads a different byte.
SampleSpec ramp_sample(int words, int loop_start_words, int loop_length_words, int finetune = 0) {
  SampleSpec s;
  s.length_words = words;
  s.finetune = finetune;
  s.loop_start_words = loop_start_words;
  s.loop_length_words = loop_length_words;
  for (int i = 0; i < words * 2; ++i) s.data.push_back(int8_t(i * 7));
  return s;
}

ModuleBuilder with_samples(ModuleBuilder b) {
  b.sample(1, ramp_sample(64, 0, 64));      // looped whole
  b.sample(2, ramp_sample(200, 0, 1));      // one-shot
  b.sample(3, ramp_sample(32, 8, 16, 9));   // looped middle, finetune -7
  return b;
}

// Every command with a few parameters, one per row, spread over the channels.
ModuleBuilder every_command(const std::string& tag, int channels) {
  ModuleBuilder b = with_samples(ModuleBuilder(tag, channels));
  b.song({0, 1});
  int row = 0;
  for (int cmd = 0; cmd < 16; ++cmd) {
    if (cmd == 0xB || cmd == 0xD || cmd == 0xE || cmd == 0xF) continue;  // flow: below
    for (const int param : {0x00, 0x37, 0xF1}) {
      b.cell(0, row % 64, row % channels, 1 + row % 3, 24 + row % 36, cmd, param);
      ++row;
    }
  }
  for (int x = 0; x < 16; ++x) {
    if (x == 6 || x == 0xE) continue;  // loops and delays: below
    b.cell(1, x, x % channels, 1 + x % 3, 30 + x, 0xE, (x << 4) | 3);
  }
  b.cell(1, 20, 0, 1, 40, 0xE, 0x60).cell(1, 22, 1, 0, NO_NOTE, 0xE, 0x62);
  b.cell(1, 24, 0, 2, 36, 0xE, 0xE2);
  b.cell(1, 30, 0, 0, NO_NOTE, 0xF, 0x01).cell(1, 31, 1, 0, NO_NOTE, 0xF, 0xFF);
  b.cell(1, 40, 0, 0, NO_NOTE, 0xD, 0x10);
  return b;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> module_seeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  seeds.emplace_back("every-command-mk.mod", every_command("M.K.", 4).build());
  seeds.emplace_back("every-command-8chn.mod", every_command("8CHN", 8).build());
  seeds.emplace_back("every-command-flt8.mod", every_command("FLT8", 8).build());
  seeds.emplace_back("every-command-2chn.mod", every_command("2CHN", 2).build());
  seeds.emplace_back("every-command-32ch.mod", every_command("32CH", 32).build());

  // The slow ones: speed 0, the lowest tempo, long pattern delays.
  ModuleBuilder slow = with_samples(ModuleBuilder());
  slow.song({0});
  slow.cell(0, 0, 0, 1, 24, 0xF, 0x20).cell(0, 0, 1, 2, 30, 0xE, 0xEF).cell(0, 1, 0, 1, 26, 0xF, 0x00);
  seeds.emplace_back("slow.mod", slow.build());

  // Jumps and breaks over several orders, a restart byte, a break to a row past 63.
  ModuleBuilder flow = with_samples(ModuleBuilder());
  flow.song({0, 2, 1, 2}, 1);
  flow.cell(0, 3, 0, 1, 24, 0xB, 0x02).cell(1, 5, 1, 2, 28, 0xD, 0x99).cell(2, 7, 2, 3, 31, 0xD, 0x32);
  flow.cell(2, 9, 3, 1, 20, 0xB, 0x7F);
  seeds.emplace_back("flow.mod", flow.build());

  // Sample offsets past the end, loops past the sample, a loop reaching the file's last byte.
  ModuleBuilder edges = ModuleBuilder();
  edges.song({0});
  edges.sample(1, ramp_sample(16, 10, 40)).sample(2, ramp_sample(8, 0, 1)).sample(31, ramp_sample(20, 4, 16));
  edges.cell(0, 0, 0, 1, 24, 0x9, 0xFF).cell(0, 1, 1, 2, 83, 0x9, 0x01).cell(0, 2, 2, 31, 0, 0x1, 0xFF);
  edges.cell_period(0, 3, 3, 0x1F, 1, 0x2, 0xFF).cell_period(0, 4, 0, 0x10, 0xFFF, 0x3, 0xFF);
  seeds.emplace_back("edges.mod", edges.build());
  std::vector<uint8_t> cut = edges.build();
  cut.resize(cut.size() - 10);
  seeds.emplace_back("edges-cut.mod", cut);
  return seeds;
}


// A box of half-size `h` model units (65536 each), its 12 faces counter-clockwise from outside.
std::vector<int32_t> box_mesh(int32_t h) {
  std::vector<int32_t> w = {8};
  for (int v = 0; v < 8; ++v) {
    w.insert(w.end(), {(v & 1) ? h : -h, (v & 2) ? h : -h, (v & 4) ? h : -h});
  }
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  w.push_back(12);
  for (const auto& f : faces) w.insert(w.end(), {f[0], f[1], f[2]});
  return w;
}

// A fan of `n` thin triangles around the origin, as many vertices as the file allows.
std::vector<int32_t> fan_mesh(int32_t n) {
  std::vector<int32_t> w = {n};
  for (int32_t i = 0; i < n; ++i) w.insert(w.end(), {(i % 64 - 31) * 16384, (i / 64 - 6) * 32768, (i % 7) * 65536});
  const int32_t faces = (2500 - 2 - 3 * n) / 3;
  w.push_back(faces);
  for (int32_t f = 0; f < faces; ++f) w.insert(w.end(), {0, 1 + f % (n - 1), 1 + (f + 1) % (n - 1)});
  return w;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> mesh_seeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  seeds.emplace_back("box.bare", fx3d::mesh_file_bytes(box_mesh(65536)));
  seeds.emplace_back("box-limit.bare", fx3d::mesh_file_bytes(box_mesh(524287)));
  seeds.emplace_back("triangle.bare", fx3d::mesh_file_bytes({3, -65536, 0, 0, 65536, 0, 0, 0, 65536, 0, 1, 0, 1, 2}));
  seeds.emplace_back("fan.bare", fx3d::mesh_file_bytes(fan_mesh(700)));
  seeds.emplace_back("empty.bare", fx3d::mesh_file_bytes({0, 0}));
  return seeds;
}

// An 8-bit RGBA picture whose pixels run through the opacity edges (0, 248, 249, 255), black
// and full fields. Empty if it cannot be encoded.
std::vector<uint8_t> rgba_png(int width, int height) {
  std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
  constexpr uint8_t alphas[] = {0, 248, 249, 255, 128};
  for (std::size_t i = 0; i < pixels.size() / 4; ++i) {
    const bool black = i % 3 == 0;
    pixels[4 * i] = black ? 0 : uint8_t(i * 37);
    pixels[4 * i + 1] = black ? 0 : (i % 5 == 1 ? 255 : uint8_t(i * 11));
    pixels[4 * i + 2] = black ? 0 : uint8_t(i);
    pixels[4 * i + 3] = alphas[(i / 7) % std::size(alphas)];
  }
  std::string error;
  std::vector<uint8_t> png = tools::encode_png(pixels, width, height, tools::PngColour::rgba, tools::PNG_SMALLEST, error);
  if (png.empty()) std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
  return png;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> picture_seeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  seeds.emplace_back("rgba-5x3.png", rgba_png(5, 3));
  seeds.emplace_back("rgba-320x240.png", rgba_png(320, 240));
  seeds.emplace_back("rgba-351x271.png", rgba_png(351, 271));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::pair<const char*, std::vector<std::pair<std::string, std::vector<uint8_t>>>> sets[] = {
      {"module", module_seeds()}, {"mesh", mesh_seeds()}, {"picture", picture_seeds()}};
  int written = 0;
  for (const auto& [folder, seeds] : sets) {
    std::error_code ec;
    std::filesystem::create_directories(out / folder, ec);
    if (ec) {
      std::fprintf(stderr, "fuzz_seeds: cannot make %s: %s\n", (out / folder).c_str(), ec.message().c_str());
      return 1;
    }
    for (const auto& [name, bytes] : seeds) {
      std::string error = "nothing to write";
      if (bytes.empty() || !tools::write_file_whole((out / folder / name).string(), bytes, error)) {
        std::fprintf(stderr, "fuzz_seeds: %s/%s: %s\n", folder, name.c_str(), error.c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("fuzz_seeds: %d seeds in %s\n", written, out.c_str());
  return 0;
}
