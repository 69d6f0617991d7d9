// The capture's output formats in one table: what --format calls each, the name ending that
// chooses it from the output's name, and what the encoder is told. No file or process work
// here: the tool's main starts the encoder with these arguments.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

enum class Writes {
  video,       // frames into an encoder, then muxed with the WAV into one file
  png_frames,  // a folder of PNG frames and audio.wav
  nothing,     // render only; stills are still written
};

struct OutputFormat {
  std::string_view name;       // as --format takes it
  std::string_view extension;  // the output name's ending that chooses it; "" if none does
  Writes writes;
  std::span<const std::string_view> video_codec;  // the encoder's arguments for the frames
  std::span<const std::string_view> muxing;       // and for the sound and container of the muxed file
};

// Every format, in the order --help and the messages name them.
std::span<const OutputFormat> output_formats();

// The format of that --format name, or null.
const OutputFormat* find_output_format(std::string_view name);

// The video format whose extension the output's name ends with, or null.
const OutputFormat* video_format_of(std::string_view output);

// The names for a message: "mp4, webm, png or null".
std::string output_format_names();

// The encoder's argument vector for a video format: raw frames as they are (RGB565, the
// frame's size) on its standard input at `fps`, each pixel enlarged `scale` times, into
// `video_out`.
std::vector<std::string> encode_arguments(const OutputFormat& format, int fps, int scale, const std::string& video_out);

// The argument vector that muxes the encoded frames and the WAV into `out`.
std::vector<std::string> mux_arguments(const OutputFormat& format, const std::string& video, const std::string& audio,
                                       const std::string& out);

}  // namespace capture
