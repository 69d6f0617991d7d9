// Resolving an output, its temporary and its rename into place (see output_target.h).
#include "files/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tools {
namespace {

// Linux's own limit on following links in one lookup.
constexpr int MAX_LINK_HOPS = 40;
constexpr std::size_t NAME_MAX_BYTES = 255;

std::string cannot_write(const std::string& path, int saved_errno) {
  return "cannot write " + path + ": " + reason(saved_errno);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Where a link found at `link_path` leads: its text, read relative to the link's folder.
bool read_link(const std::string& link_path, std::string& out) {
  std::vector<char> text(4096);
  const ssize_t n = ::readlink(link_path.c_str(), text.data(), text.size());
  if (n < 0 || std::size_t(n) >= text.size()) return false;
  const std::string target(text.data(), std::size_t(n));
  out = !target.empty() && target[0] == '/' ? target : folder_of(link_path) + target;
  return true;
}

// The system's rule for links in a folder anyone may write to that has the sticky bit (as
// /tmp): one is followed only by its owner or when the folder's owner owns it. Otherwise
// another user could aim a name this program is about to write at any file it may write.
// The tools follow links themselves, so the system's own check never sees them: it is made
// here.
bool link_may_be_followed(const std::string& link_path, const struct stat& link) {
  const std::string folder = folder_of(link_path);
  struct stat dir {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return false;
  const bool shared_sticky = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared_sticky || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Whether this user may write the file itself. The superuser may write any file, but a file
// whose owner took every write bit away is one nobody meant to be replaced.
bool writable(const std::string& path, const struct stat& st) {
  if (::geteuid() == 0) return (st.st_mode & 0222) != 0;
  return ::access(path.c_str(), W_OK) == 0;
}

std::string is_input(const std::string& path, const FileIdentity& identity, const OutputRules& rules) {
  if (const InputFile* input = input_with_identity(identity, rules.inputs))
    return path + " leads to " + input->path + ", which this run reads; it is not written over";
  return "";
}

}  // namespace

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string reason(int saved_errno) { return saved_errno != 0 ? std::strerror(saved_errno) : "unknown error"; }

std::string resolve_output(const std::string& path, OutputTarget& target, const OutputRules& rules) {
  target = OutputTarget{};
  if (path.empty()) return "no file name given";
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return cannot_write(path, errno);
      target.path = p;  // a new file (or a link's missing target): made by this run
      target.mode = new_file_mode();
      return "";
    }
    if (S_ISLNK(st.st_mode)) {
      if (!rules.follow_links)
        return path + " is a symbolic link where this tool writes a file of its own; it is not followed";
      if (!link_may_be_followed(p, st))
        return cannot_write(path, EACCES) +
               " (a symbolic link in a folder shared by everyone, owned by another user: not followed)";
      if (hops == MAX_LINK_HOPS) return path + ": too many levels of symbolic links";
      if (!read_link(p, p)) return cannot_write(path, errno);
      continue;
    }
    if (S_ISDIR(st.st_mode)) return path + " is a folder";
    if (!S_ISREG(st.st_mode) && !rules.follow_links)
      return path + " is not a regular file where this tool writes a file of its own";
    if (std::string input = is_input(path, {st.st_dev, st.st_ino}, rules); !input.empty()) return input;
    if (S_ISREG(st.st_mode) && !rules.replace_read_only && !writable(p, st))
      return path + " is read-only; pass --force to replace it";
    target.path = p;
    target.direct = !S_ISREG(st.st_mode);
    target.mode = st.st_mode & 07777;
    return "";
  }
}

std::string check_opened(int fd, const std::string& path, const OutputRules& rules) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return cannot_write(path, errno);
  return is_input(path, {st.st_dev, st.st_ino}, rules);
}

int create_temporary(const std::string& target, const std::string& suffix, std::string& temporary) {
  const std::string folder = folder_of(target);
  std::string base = target.substr(folder.size());
  if (base.empty()) base = "file";
  const std::size_t room = NAME_MAX_BYTES - std::string(".XXXXXX").size() - suffix.size();
  if (base.size() > room) base.resize(room);
  std::string name = folder + base + ".XXXXXX" + suffix;
  const int fd = ::mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
  if (fd >= 0) temporary = name;
  return fd;
}

std::string make_temporary(const std::string& target, const std::string& suffix, std::string& temporary) {
  const int fd = create_temporary(target, suffix, temporary);
  if (fd < 0) return cannot_write(target, errno);
  ::close(fd);
  return "";
}

std::string put_in_place(const std::string& temporary, const OutputTarget& target, bool sync) {
  if (::chmod(temporary.c_str(), target.mode) != 0 || std::rename(temporary.c_str(), target.path.c_str()) != 0) {
    const int saved = errno;
    std::remove(temporary.c_str());
    return "cannot rename the temporary file to " + target.path + ": " + reason(saved);
  }
  if (sync) sync_folder_of(target.path);
  return "";
}

void sync_folder_of(const std::string& path) {
  const std::string folder = folder_of(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems cannot sync a folder (EINVAL): nothing more can be done there
  ::close(fd);
}

void sync_file_system(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

}  // namespace tools
