// Puts a run's complete temporaries in place together: every output replaces its old file,
// or none does. No libpng here.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tools {

// Owns the temporaries handed to it: those not put in place are removed when it goes.
class Commit {
 public:
  Commit() = default;
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;
  ~Commit() { abandon(); }

  // A complete temporary, to become `target` with permissions `mode`. `synced`: its data is on
  // disk already; otherwise run() forces the whole file system to disk once first.
  void add(const std::string& temporary, const std::string& target, mode_t mode, bool synced);

  // Renames every temporary over its target. An old file is moved aside first and, should a
  // later rename fail (a name turned into a folder meanwhile, a full folder), every target
  // gets its old file back and nothing new stays. Returns "" or why not: "cannot rename the
  // temporary file to PATH: <reason>".
  std::string run();

  // Takes over `other`'s temporaries, to be put in place with these.
  void take(Commit& other);

  // Removes every temporary not yet put in place.
  void abandon();

  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::string temporary, target;
    mode_t mode;
    std::string old;  // the old file, moved aside during run()
  };
  std::vector<Entry> entries_;
  bool all_synced_ = true;
};

}  // namespace tools
