// Fuzzes the phonology definitions: the input as the text of a
// PhonologyDefinitions set up into a Phonology, then a pronunciation parsed
// against it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::tts::Phonology phonology;
  if (!phonology.Setup(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  speech::tts::LexicalPronunciation pronunciation(&phonology.legal_vowels());
  pronunciation.FromString("hh ax0 . l ow1");
  return 0;
}
