#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "outputs.h"

#include "music/music.h"

extern char** environ;

namespace capture {

bool write_frame_png(const std::string& path, common::ConstFrameBuffer frame, int scale, std::string& error) {
  // Written under a temporary name and renamed once complete: a picture by that name is
  // never half-written.
  const std::string temp = path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One scaled row, built before setjmp so nothing with a destructor lives across it.
  std::vector<uint8_t> row(std::size_t(common::FRAME_WIDTH) * std::size_t(scale) * 3);
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    const int saved = errno;
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(temp.c_str());
    error = "cannot write " + path + ": " + (saved != 0 ? std::strerror(saved) : "libpng failed");
    return false;
  }
  errno = 0;
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(common::FRAME_WIDTH * scale), png_uint_32(common::FRAME_HEIGHT * scale), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < common::FRAME_HEIGHT; ++y) {
    uint8_t* out = row.data();
    for (int x = 0; x < common::FRAME_WIDTH; ++x) {
      const Rgb8 c = rgb565_to_rgb8(frame[std::size_t(y * common::FRAME_WIDTH + x)]);
      for (int k = 0; k < scale; ++k) {
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
      }
    }
    for (int k = 0; k < scale; ++k) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool flushed = std::fflush(f) == 0;
  const int saved = errno;
  if (std::fclose(f) != 0 || !flushed) {
    error = "cannot write " + path + ": " + std::strerror(flushed ? errno : saved);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

namespace {

void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_u16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, std::string& error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t header[44] = {};
  std::memcpy(header, "RIFF", 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put_u32(header + 16, 16);
  put_u16(header + 20, 1);       // PCM
  put_u16(header + 22, music::MUSIC_CHANNELS);
  put_u32(header + 24, music::MUSIC_RATE);
  put_u32(header + 28, music::MUSIC_RATE * music::MUSIC_FRAME_BYTES);
  put_u16(header + 32, music::MUSIC_FRAME_BYTES);
  put_u16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  if (std::fwrite(header, 1, sizeof header, file_) == sizeof header) return true;
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

bool WavWriter::write(const int16_t* samples, int frames) {
  if (!file_) return false;
  uint8_t buffer[4096];
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, int(sizeof buffer / 4));
    for (int i = 0; i < n * 2; ++i) put_u16(buffer + 2 * i, uint16_t(samples[2 * done + i]));  // little-endian on any host
    if (std::fwrite(buffer, 4, std::size_t(n), file_) != std::size_t(n)) {
      error_ = "cannot write " + path_ + ": " + std::strerror(errno);
      return false;
    }
    done += n;
  }
  frames_ += uint64_t(frames);
  return true;
}

bool WavWriter::close() {
  if (!file_) return error_.empty();
  if (frames_ > WAV_MAX_FRAMES) {
    std::fclose(file_);
    file_ = nullptr;
    error_ = path_ + ": more sound than a WAV file can hold";
    return false;
  }
  const uint32_t data_bytes = uint32_t(frames_ * 4);
  uint8_t v[4];
  bool ok = std::fseek(file_, 4, SEEK_SET) == 0;
  put_u32(v, 36 + data_bytes);
  ok = ok && std::fwrite(v, 1, 4, file_) == 4 && std::fseek(file_, 40, SEEK_SET) == 0;
  put_u32(v, data_bytes);
  ok = ok && std::fwrite(v, 1, 4, file_) == 4 && std::fflush(file_) == 0;
  const int saved = errno;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (!ok && error_.empty()) error_ = "cannot write " + path_ + ": " + std::strerror(saved != 0 ? saved : errno);
  return ok && error_.empty();
}

EncoderProcess::~EncoderProcess() {
  if (pid_ > 0) finish();
}

bool EncoderProcess::start(const std::vector<std::string>& argv, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "cannot create a pipe";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> args = c_argv(argv);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    error = "cannot start " + argv[0];
    return false;
  }
  // A dying encoder must come back as a failed write, not kill the capture.
  std::signal(SIGPIPE, SIG_IGN);
  pid_ = pid;
  fd_ = fds[1];
  return true;
}

bool EncoderProcess::write(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

bool EncoderProcess::finish() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  int status = 0;
  const bool waited = pid_ > 0 && waitpid(pid_, &status, 0) == pid_;
  pid_ = -1;
  return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args = c_argv(argv);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace capture
