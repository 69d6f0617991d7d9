// One function per fuzz target: the whole work done with one input. The libFuzzer entry points
// (*_fuzz.cpp) and the regression replay program (replay_main.cpp) both call them, so an input
// found by the fuzzer replays exactly as it failed. Each function starts from fresh state (a new
// music value, the generator reseeded) and hands its loader a private copy of exactly `size`
// bytes, so the address sanitizer sees any read past the end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Loads the bytes as a module on a virtual clock with a driver that mixes nothing, then runs
// 8 seconds of the replayer's ticks, reading the music clock ten times a second.
void module_input(const uint8_t* data, std::size_t size);

// Loads the bytes as a module on the real mixer, then mixes half a second of it into a
// 256-frame buffer with a quarter second of fast-forward in the middle, reading the music
// clock after every buffer as the frame loop does.
void module_mix_input(const uint8_t* data, std::size_t size);

// Decodes the bytes as a PNG picture; when it decodes, checks it against every entry of the
// show's picture list and converts a copy of it with each of the three modes.
void picture_input(const uint8_t* data, std::size_t size);

// Loads the bytes as a mesh file and, when accepted, draws it once with the object scene's
// matrix at the point where the object flies through the viewer's plane.
void mesh_input(const uint8_t* data, std::size_t size);

}  // namespace fuzz
