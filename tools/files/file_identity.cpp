// File identities (see file_identity.h).
#include "files/file_identity.h"

#include <sys/stat.h>

namespace tools {

bool file_identity(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  identity = {st.st_dev, st.st_ino};
  return true;
}

std::vector<InputFile> input_files(std::span<const std::string> paths) {
  std::vector<InputFile> inputs;
  for (const std::string& path : paths) {
    InputFile input{path, {}};
    if (file_identity(path, input.identity)) inputs.push_back(std::move(input));
  }
  return inputs;
}

const InputFile* input_with_identity(const FileIdentity& identity, std::span<const InputFile> inputs) {
  for (const InputFile& input : inputs)
    if (input.identity == identity) return &input;
  return nullptr;
}

const std::string* output_is_input(const std::string& output, std::span<const std::string> inputs) {
  FileIdentity out;
  if (!file_identity(output, out)) return nullptr;
  for (const std::string& input : inputs) {
    FileIdentity in;
    if (file_identity(input, in) && in == out) return &input;
  }
  return nullptr;
}

}  // namespace tools
