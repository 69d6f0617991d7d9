// The capture's output formats (see output_formats.h).
#include "output_formats.h"

#include <array>

#include "common/frame.h"

namespace capture {
namespace {

using std::string_view;

constexpr string_view H264[] = {"-c:v", "libx264", "-preset", "medium", "-crf", "16", "-pix_fmt", "yuv420p"};
constexpr string_view AAC_MP4[] = {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"};
constexpr string_view VP9[] = {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1",
                               "-deadline", "good", "-cpu-used", "4", "-pix_fmt", "yuv420p"};
constexpr string_view OPUS_WEBM[] = {"-c:a", "libopus", "-b:a", "160k", "-f", "webm"};

constexpr std::array<OutputFormat, 4> FORMATS = {{
    {"mp4", ".mp4", Writes::video, H264, AAC_MP4},
    {"webm", ".webm", Writes::video, VP9, OPUS_WEBM},
    {"png", "", Writes::png_frames, {}, {}},
    {"null", "", Writes::nothing, {}, {}},
}};

bool ends_with(string_view s, string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

void append(std::vector<std::string>& to, std::span<const string_view> words) {
  for (string_view w : words) to.emplace_back(w);
}

}  // namespace

std::span<const OutputFormat> output_formats() { return FORMATS; }

const OutputFormat* find_output_format(string_view name) {
  for (const OutputFormat& f : FORMATS)
    if (f.name == name) return &f;
  return nullptr;
}

const OutputFormat* video_format_of(string_view output) {
  for (const OutputFormat& f : FORMATS)
    if (f.writes == Writes::video && ends_with(output, f.extension)) return &f;
  return nullptr;
}

std::string output_format_names() {
  std::string names;
  for (std::size_t i = 0; i < FORMATS.size(); ++i) {
    if (i > 0) names += i + 1 < FORMATS.size() ? ", " : " or ";
    names += FORMATS[i].name;
  }
  return names;
}

std::vector<std::string> encode_arguments(const OutputFormat& format, int fps, int scale, const std::string& video_out) {
  std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pixel_format", "rgb565le",
                                   "-video_size",
                                   std::to_string(common::FRAME_WIDTH) + "x" + std::to_string(common::FRAME_HEIGHT),
                                   "-framerate", std::to_string(fps), "-i", "-"};
  if (scale > 1) {
    const std::string s = std::to_string(scale);
    argv.insert(argv.end(), {"-vf", "scale=iw*" + s + ":ih*" + s + ":flags=neighbor"});
  }
  append(argv, format.video_codec);
  argv.push_back(video_out);
  return argv;
}

std::vector<std::string> mux_arguments(const OutputFormat& format, const std::string& video, const std::string& audio,
                                       const std::string& out) {
  std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error", "-i", video, "-i", audio, "-c:v", "copy"};
  append(argv, format.muxing);
  argv.push_back(out);
  return argv;
}

}  // namespace capture
