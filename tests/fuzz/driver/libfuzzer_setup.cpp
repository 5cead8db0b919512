// The setup of a harness under libFuzzer, which brings its own main().
#include "fuzz/driver/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orvane::KeepAwayFromUserFiles();
  return 0;
}
