#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

#include "re2/re2.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

const RE2& HiraganaPattern() {
  static const RE2* const pattern = new RE2("^[\\p{Hiragana}ー]+$");
  return *pattern;
}

}  // namespace

bool TTSUtils::IsHiragana(const std::string& text) {
  return RE2::PartialMatch(text, HiraganaPattern());
}

bool TTSUtils::IsValidPron(const std::string& text) { return IsHiragana(text); }

}  // namespace japanese
}  // namespace tts
}  // namespace speech
