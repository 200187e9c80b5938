// Fuzzes the SSML reader: any bytes read as a document, its sentences cut
// by a splitter of blank-separated pieces. Hostile documents (entity
// declarations, billion laughs, deep nesting, a long text) are among the
// seeds in testdata/fuzz.
//
// Expat salts its hash tables with random bytes; the harness gives it the
// same bytes every time, so that one input always takes one path and the
// same seed always fuzzes the same inputs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/ssml/speaking_controls.h"
#include "speech/tts/engine/ssml/ssml_reader.h"

extern "C" void arc4random_buf(void* buffer, size_t size) { std::memset(buffer, 0x5a, size); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto cut = [](const std::string& piece) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < piece.size()) {
      size_t end = piece.find(". ", start);
      if (end == std::string::npos) end = piece.size() - 1;
      pieces.push_back(piece.substr(start, end + 1 - start));
      start = end + 1;
    }
    return pieces;
  };
  speech::tts::SsmlDocument document;
  if (!speech::tts::ReadSsml(text, cut, &document).empty()) return 0;
  for (speech::tts::SsmlRequest& request : document.requests) {
    speech::tts::ApplyControls({2.0, 1.5, 0.5}, &request.sentence);
    request.sentence.ByteSizeLong();
  }
  return 0;
}
