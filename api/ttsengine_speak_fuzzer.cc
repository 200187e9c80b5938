// Fuzzes ttsengine_speak: the input bytes are the text, spoken on the
// default voice of the seed build's data (fuzz/data/ttsengine), opened once.
// Each input speaks at most 2,000 bytes and 5 seconds of audio, so that a
// run tries many texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/ttsengine/ttsengine.h"
#include "base/fuzzing/fuzz_support.h"

namespace {

ttsengine* engine = nullptr;

int Listen(const int16_t*, size_t count, void* user) {
  size_t* left = static_cast<size_t*>(user);
  if (count >= *left) return 1;
  *left -= count;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  char error[512];
  engine = ttsengine_open(nullptr, fuzzing::DataPath("ttsengine").c_str(), error, sizeof error);
  if (engine == nullptr) {
    std::fprintf(stderr, "ttsengine_speak_fuzzer: %s\n", error);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 2000 ? size : 2000);
  size_t left = 5 * static_cast<size_t>(ttsengine_sample_rate(engine));
  const int result = ttsengine_speak(engine, text.c_str(), TTSENGINE_TEXT, &Listen, &left);
  if (result < -1 || result > 1) std::abort();
  return 0;
}
