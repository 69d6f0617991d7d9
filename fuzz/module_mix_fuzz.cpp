// libFuzzer's entry point for the module_mix target.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::module_mix_input(data, size);
  return 0;
}
