// Fuzzes the SSML reader: any bytes read as a document (requests of at
// most 64 bytes of text), its sentences cut by a splitter of
// blank-separated pieces; the check and the stream agree with the whole
// reading. Hostile documents (entity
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
  const std::string error = speech::tts::ReadSsml(text, cut, &document, 64);
  // The check refuses what the whole reading refuses, and a stream of a
  // checked document gives the same requests.
  speech::tts::SsmlDocument checked;
  if (speech::tts::CheckSsml(text, 64, &checked) != error) __builtin_trap();
  if (!error.empty()) return 0;
  speech::tts::SsmlStream stream(text, cut, 64);
  size_t streamed = 0;
  for (speech::tts::SsmlRequest request; stream.Next(&request);) {
    if (streamed >= document.requests.size() ||
        request.sentence.SerializeAsString() !=
            document.requests[streamed].sentence.SerializeAsString()) {
      __builtin_trap();
    }
    ++streamed;
  }
  if (streamed != document.requests.size() || !stream.error().empty()) __builtin_trap();
  for (speech::tts::SsmlRequest& request : document.requests) {
    speech::tts::ApplyControls({2.0, 1.5, 0.5}, &request.sentence);
    request.sentence.ByteSizeLong();
  }
  return 0;
}
