#include "api/splitter/word_starts/word_starts.h"

#include <cctype>
#include <string>
#include <vector>

#include "i18n/unicode/unicode_utils.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace {

constexpr char kTokenizerStage[] = "JapaneseTokenizerRuzenStream";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A token of a dictionary word or a mark, as opposed to one the grammar
// made of a number, symbol or unknown run.
bool IsWordOrMark(const Token& token) {
  const bool semiotic = token.has_cardinal() || token.has_ordinal() || token.has_digit() ||
                        token.has_decimal() || token.has_fraction() || token.has_time() ||
                        token.has_measure() || token.has_percent() || token.has_date() ||
                        token.has_address() || token.has_telephone() || token.has_money() ||
                        token.has_electronic() || token.has_verbatim() || token.has_letters();
  return !semiotic && (token.has_wordid() || token.type() == Token::PUNCT);
}

// `text` normalised character by character as the tokenizer normalises it
// whole, white space left out, with the offset in `text` of the character
// each byte comes from and whether the byte begins that character's form.
struct Normalised {
  std::string text;
  std::vector<size_t> origin;
  std::vector<bool> first;
};
Normalised NormaliseByCharacter(std::string_view text) {
  Normalised out;
  const std::string copy(text);
  int offset = 0;
  const int size = static_cast<int>(copy.size());
  while (offset < size) {
    const int start = offset;
    wchar_t code_point = 0;
    UnicodeUtils::DecodeUtf8Char(copy.c_str(), &offset, &code_point);
    if (offset <= start || offset > size) break;  // not UTF-8: the tokenizer refuses it
    const std::string character = copy.substr(start, offset - start);
    std::string form = japanese::TTSUtils::NormalizeString(character);
    bool first = true;
    for (const char c : form) {
      if (IsSpace(c)) continue;
      out.text += c;
      out.origin.push_back(static_cast<size_t>(start));
      out.first.push_back(first);
      first = false;
    }
  }
  return out;
}

// The word starts of `tokenizer` (not owned) in a text: where a token of
// its analysis starts after a dictionary word or a mark (not inside or
// right after a run of number, symbol or unknown tokens, which the grammar
// reads as one and whose counter the number stage reads with it: 三匹
// さんびき); none from where the text, normalised as the tokenizer
// normalises it, no longer matches the tokens' names.
WordStarts TokenizerWordStarts(const JapaneseTokenizerRuzen* tokenizer) {
  if (tokenizer == nullptr) return nullptr;
  return [tokenizer](std::string_view text) {
    std::vector<size_t> starts;
    japanese::InputText piece;
    piece.set_text(std::string(text));
    Utterance utterance;
    if (!tokenizer->TokenizeText({piece}, &utterance, nullptr)) return starts;
    const Normalised normalised = NormaliseByCharacter(text);
    size_t at = 0;  // in normalised.text
    bool after_word = false;
    for (const Token& token : utterance.linguistic().tokens()) {
      std::string name;
      for (const char c : token.name()) {
        if (!IsSpace(c)) name += c;
      }
      if (name.empty()) continue;
      if (normalised.text.compare(at, name.size(), name) != 0) break;
      if (after_word && normalised.first[at]) starts.push_back(normalised.origin[at]);
      after_word = IsWordOrMark(token);
      at += name.size();
    }
    return starts;
  };
}

}  // namespace

WordStarts JapaneseWordStarts(const TtsController& controller,
                              const mirel::PipelineDef& definition) {
  const mirel::ResourceManager* resources = controller.GetResourceManager();
  if (resources == nullptr) return nullptr;
  for (const mirel::StreamDef& stream : definition.stream()) {
    if (stream.classname() != kTokenizerStage) continue;
    const std::string& name =
        stream.params().GetExtension(ResourceReferenceParams::id).japanese_tokenizer_ruzen_ref();
    const JapaneseTokenizerRuzen* tokenizer = nullptr;
    if (resources->Get<JapaneseTokenizerRuzen>(name, &tokenizer).ok()) {
      return TokenizerWordStarts(tokenizer);
    }
  }
  return nullptr;
}

}  // namespace tts
}  // namespace speech
