/*
 * Answers word lookups by asking a core lexicon and copying what it returns into pipeline word
 * objects. The constructor gathers the function words and the pronunciation prefix, and Initialize
 * adds the legal vowels that GetWord hands to each pronunciation it parses. A lookup by spelling
 * first finds the word ids and then runs GetWord on each of them. The lexicon's type decides
 * whether syntax comes from the function word list or from the lexicon itself.
 */
#include "speech/sonel/engine/phonology/lexicon_adapter/lexicon_adapter.h"

#include <map>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"

namespace speech {
namespace sonel {
namespace {

// The strings of the list at the dotted `path`, or null.
const std::vector<std::string>* StringList(const TreeMap& params, const std::string& path) {
  if (!params.dot_contains(path)) return nullptr;
  const Val* val = params.dot_val(path);
  return val == nullptr ? nullptr : val->string_list();
}

// Removes digits at any position, so "eh1" becomes "eh" and can be compared with the vowel list,
// which has no stress digits.
std::string WithoutDigits(const std::string& phoneme) {
  std::string out;
  for (char c : phoneme) {
    if (c < '0' || c > '9') out.push_back(c);
  }
  return out;
}

}  // namespace

LexiconAdapter::LexiconAdapter(const sonel::Lexicon* lexicon, const TreeMap* params)
    : lexicon_(lexicon), params_(params) {
  if (params_ == nullptr) return;
  if (const std::vector<std::string>* function = StringList(*params_, "word_type.function")) {
    // A list element may hold several ids separated by spaces.
    for (const std::string& entry : *function) {
      // For "the of" the first round inserts "the" and moves start to 4, the second inserts "of"
      // and moves it to 7, past the end. Doubled spaces give an empty piece, which is skipped.
      size_t start = 0;
      while (start < entry.size()) {
        size_t end = entry.find(' ', start);
        if (end == std::string::npos) end = entry.size();
        if (end > start) function_words_.insert(entry.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  if (lexicon_ != nullptr && lexicon_->type() == sonel::Lexicon::COMPRESSED_SPELLINGS_MARISA &&
      params_->contains("language")) {
    const std::string* language = params_->GetVal("language")->string_value();
    if (language != nullptr) pronunciation_prefix_ = *language + ".";
  }
}

bool LexiconAdapter::Initialize(const TreeMap& params) {
  const std::vector<std::string>* all = StringList(params, "phone_defs.all_with_stress");
  if (all == nullptr) {
    SONEL_ERROR("Params does not contain phone_defs.all_with_stress.");
    return false;
  }
  const std::vector<std::string>* vowel_list = StringList(params, "phone_defs.vowel");
  if (vowel_list == nullptr) {
    SONEL_ERROR("Params does not contain phone_defs.vowel.");
    return false;
  }
  const std::set<std::string> vowels(vowel_list->begin(), vowel_list->end());
  for (const std::string& phoneme : *all) {
    // The phoneme is stored with its digit and in the order of the full list: "ae0" and "ae1" both
    // match the vowel "ae" and stay separate entries.
    if (vowels.count(WithoutDigits(phoneme)) > 0) legal_vowels_.push_back(phoneme);
  }
  if (legal_vowels_.empty()) {
    SONEL_ERROR("Failed to find any legal vowels. Something must be wrong.");
    return false;
  }
  return true;
}

bool LexiconAdapter::GetWord(const std::string& word_id, tts::LexicalWord* word) const {
  word->set_wordid(word_id);
  const std::map<std::string, std::string> spellings = lexicon_->AllSpellingsMap(word_id);
  for (const auto& spelling : spellings) word->SetSpelling(spelling.first, spelling.second);
  const std::map<std::string, std::string> prons = lexicon_->AllPronsMap(word_id);
  for (const auto& pron : prons) {
    tts::LexicalPronunciation pronunciation(&legal_vowels_);
    // Returning here leaves syntax and morphology unset, while the id, the spellings and the
    // earlier pronunciations stay in the word.
    if (!pronunciation.FromString(pron.second)) return false;
    word->SetPronunciation(pronunciation_prefix_ + pron.first, pronunciation);
  }
  if (lexicon_->type() == sonel::Lexicon::COMPRESSED_SPELLINGS_MARISA) {
    // This branch writes a syntax even for an id the lexicon does not know, so callers must go by
    // the return value to learn whether the word exists.
    word->set_syntax(function_words_.count(word_id) > 0 ? tts::LexiconProto_Entry_Syntax_FUNCTION
                                                        : tts::LexiconProto_Entry_Syntax_CONTENT);
  } else {
    const LexiconProto_Entry_Syntax syntax = lexicon_->Syntax(word_id);
    // An unspecified syntax is not written, so a value the caller set beforehand survives.
    if (syntax != tts::LexiconProto_Entry_Syntax_UNSPECIFIED) word->set_syntax(syntax);
  }
  lexicon_->Morphology(word_id, word->mutable_morphology());
  // One of the two is enough, since a compiled lexicon can give pronunciations without spellings.
  return !spellings.empty() || !prons.empty();
}

bool LexiconAdapter::GetWordsFromSpelling(const std::string& spelling,
                                          std::vector<tts::LexicalWord>* words) const {
  const std::vector<std::string> ids = lexicon_->WordIdsFromSpelling(spelling);
  if (ids.empty()) return false;
  // Resizing comes after the check for no ids, so an unknown spelling leaves the caller's vector
  // as it was. If a later word fails, the vector already has its new size and the words before it
  // are filled.
  words->resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    // GetWord adds to what a word holds: an element kept from an earlier
    // answer would otherwise carry that word's spellings and pronunciations.
    tts::LexicalWord& word = (*words)[i];
    word = tts::LexicalWord();
    if (!GetWord(ids[i], &word)) return false;
  }
  return true;
}

bool LexiconAdapter::ContainsWordId(const std::string& word_id) const {
  return !word_id.empty() && lexicon_->Contains(word_id);
}

bool LexiconAdapter::ContainsSpelling(const std::string& spelling) const {
  return lexicon_->IsValidSpelling(spelling);
}

int LexiconAdapter::Size() const { return lexicon_->Size(); }

}  // namespace sonel
}  // namespace speech
