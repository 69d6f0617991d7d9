// Putting temporaries in place together (see commit.h).
#include "files/commit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "files/output_target.h"

namespace tools {

void Commit::add(const std::string& temporary, const std::string& target, mode_t mode, bool synced) {
  entries_.push_back({temporary, target, mode, ""});
  all_synced_ = all_synced_ && synced;
}

std::string Commit::run() {
  if (entries_.empty()) return "";
  if (!all_synced_) sync_file_system(entries_.front().temporary);
  // A target that became a folder cannot be replaced: found before anything is renamed.
  for (const Entry& e : entries_) {
    struct stat st {};
    if (::lstat(e.target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      abandon();
      return "cannot rename the temporary file to " + e.target + ": " + reason(EISDIR);
    }
  }
  std::size_t done = 0;
  int failed_errno = 0;
  for (; done < entries_.size(); ++done) {
    Entry& e = entries_[done];
    if (::chmod(e.temporary.c_str(), e.mode) != 0) {
      failed_errno = errno;
      break;
    }
    // The old file under a name of its own beside it, so that it can come back.
    struct stat st {};
    if (::lstat(e.target.c_str(), &st) == 0) {
      std::string old;
      if (!make_temporary(e.target, ".old", old).empty()) {
        failed_errno = errno;
        break;
      }
      if (std::rename(e.target.c_str(), old.c_str()) != 0) {
        failed_errno = errno;
        std::remove(old.c_str());
        break;
      }
      e.old = old;
    }
    if (std::rename(e.temporary.c_str(), e.target.c_str()) != 0) {
      failed_errno = errno;
      if (!e.old.empty() && std::rename(e.old.c_str(), e.target.c_str()) == 0) e.old.clear();
      break;
    }
    e.temporary.clear();
  }
  if (done < entries_.size()) {
    const std::string failed_target = entries_[done].target;
    // Back as it was: every new file out, every old one back.
    for (std::size_t i = done; i-- > 0;) {
      Entry& e = entries_[i];
      if (!e.old.empty()) {
        std::rename(e.old.c_str(), e.target.c_str());
      } else {
        std::remove(e.target.c_str());
      }
      e.old.clear();
    }
    abandon();
    return "cannot rename the temporary file to " + failed_target + ": " + reason(failed_errno);
  }
  std::set<std::string> folders;
  for (Entry& e : entries_) {
    if (!e.old.empty()) std::remove(e.old.c_str());
    // One sync for each folder the targets are in.
    if (folders.insert(e.target.substr(0, e.target.find_last_of('/') + 1)).second) sync_folder_of(e.target);
  }
  entries_.clear();
  all_synced_ = true;
  return "";
}

void Commit::take(Commit& other) {
  entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
  all_synced_ = all_synced_ && other.all_synced_;
  other.entries_.clear();
  other.all_synced_ = true;
}

void Commit::abandon() {
  for (const Entry& e : entries_) {
    // An old file that could not be given back stays aside under its own name: never lost.
    if (!e.temporary.empty()) std::remove(e.temporary.c_str());
  }
  entries_.clear();
  all_synced_ = true;
}

}  // namespace tools
