// Fuzzes the counter-suffix rules: the input read as a SuffixWordVerbalizerRules
// (binary, else text format, as the resource builder reads it), loaded into a
// verbalizer, and a few number-suffix pairs (kana, kanji, an empty reading and
// bytes that are not UTF-8) verbalized.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "google/protobuf/text_format.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/suffix_word_verbalizer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  speech::tts::japanese::SuffixWordVerbalizerRules rules;
  if (!rules.ParseFromString(bytes) && !google::protobuf::TextFormat::ParseFromString(bytes, &rules)) {
    return 0;
  }
  speech::tts::japanese::SuffixWordVerbalizer verbalizer;
  if (!verbalizer.Load(rules)) return 0;
  const char* const pairs[][5] = {
      {"三", "本", "さん", "ほん", "名詞,接尾,助数詞,*,*,*,本,ホン,ホン"},
      {"1", "人", "いち", "にん", ""},
      {"二十", "日", "にじゅー", "", ""},
      {"\xff", "\xfe", "\xe3\x81", "\xe3", "0,1,2,3,4,5,6,7,8,9,10,\xff,12,13,x"},
  };
  for (const auto& pair : pairs) {
    std::string number, suffix;
    verbalizer.Verbalize(pair[0], pair[1], pair[2], pair[3], pair[4], &number, &suffix);
  }
  return 0;
}
