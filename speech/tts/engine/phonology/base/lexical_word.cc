/*
 * Converts lexicon words between their text or protobuf form and nested words, pronunciations and
 * syllables. LexicalWord::FromString() parses an entry and passes it to FromProto(), which hands
 * each selected pronunciation text to LexicalPronunciation::FromString(); that cuts the text at
 * '.' tokens and lets a new syllable parse each piece. Telling vowels from consonants rests on the
 * legal-vowel list, whose pointer goes down from word to pronunciation to syllable, so a
 * default-constructed object cannot parse. Printing runs the same path upwards, each level joining
 * the texts of the one below.
 */
#include "speech/tts/engine/phonology/base/lexical_word.h"

#include <google/protobuf/text_format.h>

#include <algorithm>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/text_pieces.h"

namespace speech {
namespace tts {
namespace {

// Shared by the syllable and pronunciation parsers, which both refuse a null or empty vowel list.
const char kNoLegalVowels[] = "Cannot call FromString() unless legal_vowels are defined";

}  // namespace

// Names the classes that are not content, so a value added to the enum later counts as content
// until it is listed here.
bool IsContent(LexiconProto_Entry_Syntax syntax) {
  switch (syntax) {
    case LexiconProto_Entry_Syntax_FUNCTION:
    case LexiconProto_Entry_Syntax_FUNCTION_NR:
    case LexiconProto_Entry_Syntax_FUNCTION_AR:
    case LexiconProto_Entry_Syntax_FOREIGN_FUNCTION_AR:
    case LexiconProto_Entry_Syntax_SILENCE:
    case LexiconProto_Entry_Syntax_LETTER:
    case LexiconProto_Entry_Syntax_FOREIGN_LETTER:
      return false;
    default:
      return true;
  }
}

std::string LexiconSyntaxToString(LexiconProto_Entry_Syntax syntax) {
  if (!LexiconProto_Entry_Syntax_IsValid(syntax)) return std::string();
  return LexiconProto_Entry_Syntax_Name(syntax);
}

// ---------------------------------------------------------------- syllable

LexicalSyllable::LexicalSyllable() = default;

LexicalSyllable::LexicalSyllable(const std::vector<std::string>* legal_vowels)
    : legal_vowels_(legal_vowels) {}

void LexicalSyllable::set_onset(const std::list<std::string>& onset) {
  onset_.assign(onset.begin(), onset.end());
}

void LexicalSyllable::set_coda(const std::list<std::string>& coda) {
  coda_.assign(coda.begin(), coda.end());
}

// Leaves legal_vowels_ alone, so the syllable can parse again; FromString() relies on this.
void LexicalSyllable::Clear() {
  onset_.clear();
  vowel_.clear();
  coda_.clear();
  stress_ = -1;
}

// The vowel is pushed even when empty, so a cleared syllable gives one empty string, not an empty
// list.
std::vector<std::string> LexicalSyllable::phonemes() const {
  std::vector<std::string> result = onset_;
  result.push_back(vowel_);
  result.insert(result.end(), coda_.begin(), coda_.end());
  return result;
}

bool LexicalSyllable::IsEqual(const LexicalSyllable& other) const {
  return onset_ == other.onset_ && vowel_ == other.vowel_ && coda_ == other.coda_ &&
         stress_ == other.stress_;
}

std::string LexicalSyllable::ToString(bool with_stress) const {
  std::string text = internal::JoinPieces(onset_, " ");
  if (!text.empty()) text += " ";
  text += vowel_;
  // Parsed silence has stress 0, which must not be printed, because FromString() recognises
  // silence only by the bare word "sil".
  if (with_stress && vowel_ != "sil" && stress_ != -1) text += std::to_string(stress_);
  if (!coda_.empty()) text += " " + internal::JoinPieces(coda_, " ");
  return text;
}

bool LexicalSyllable::FromString(const std::string& text, std::string* error) {
  // Stripped first so that " sil " is recognised and error texts carry no outer blanks; the
  // pronunciation parser passes pieces with a trailing space.
  const std::string stripped = internal::StripWhitespace(text);
  if (legal_vowels_ == nullptr || legal_vowels_->empty()) {
    *error = kNoLegalVowels;
    return false;
  }
  // Onset and coda are filled with push_back() below, so old contents have to go first.
  Clear();
  // Silence is handled before the vowel lookup and so need not be in the legal-vowel list.
  if (stripped == "sil") {
    vowel_ = "sil";
    stress_ = 0;
    return true;
  }
  // Other tokens go to the onset until the vowel appears and to the coda after it: "k l a1 n"
  // gives onset k l, vowel a with stress 1 and coda n.
  bool seen_vowel = false;
  for (const std::string& token : internal::SplitSkippingEmpty(stripped)) {
    if (token == ".") {
      *error = "Extra syllable boundary marker '.' found in syllable";
      Clear();
      return false;
    }
    // The token is compared whole, stress included: with only a1 and a0 listed, a plain "a" is
    // filed as a consonant.
    if (std::find(legal_vowels_->begin(), legal_vowels_->end(), token) == legal_vowels_->end()) {
      (seen_vowel ? coda_ : onset_).push_back(token);
      continue;
    }
    if (seen_vowel) {
      *error = "Second vowel found in syllable: " + stripped;
      Clear();
      return false;
    }
    seen_vowel = true;
    // The text before the stress digit becomes the vowel and the digit the stress, so "a1" is
    // stored as "a" and 1.
    size_t cut = std::string::npos;
    for (char digit = '0'; digit <= '8'; ++digit) {
      cut = token.find(digit);
      if (cut != std::string::npos) {
        vowel_ = token.substr(0, cut);
        stress_ = digit - '0';
        break;
      }
    }
    if (cut == std::string::npos) vowel_ = token;
  }
  // With a1 listed but not a, "k a t" ends here: its three tokens all sit in the onset and are
  // dropped again.
  if (!seen_vowel) {
    *error = "Syllable is missing a vowel: " + stripped;
    Clear();
    return false;
  }
  return true;
}

bool LexicalSyllable::FromString(const std::string& text) {
  std::string error;
  if (FromString(text, &error)) return true;
  LOG(ERROR) << error;
  return false;
}

// ----------------------------------------------------------- pronunciation

LexicalPronunciation::LexicalPronunciation() = default;

LexicalPronunciation::LexicalPronunciation(const std::vector<std::string>* legal_vowels)
    : legal_vowels_(legal_vowels) {}

// The pointer goes into the syllables_ vector, so adding or removing a syllable later can
// invalidate it. Fill the syllable before the next change.
LexicalSyllable* LexicalPronunciation::add_syllable() {
  syllables_.emplace_back(legal_vowels_);
  return &syllables_.back();
}

// Moves the existing syllables up by one index and invalidates pointers to them.
LexicalSyllable* LexicalPronunciation::add_syllable_to_front() {
  syllables_.insert(syllables_.begin(), LexicalSyllable(legal_vowels_));
  return &syllables_.front();
}

// The index must lie between 0 and syllable_size() - 1. Later syllables move down by one.
void LexicalPronunciation::remove_syllable(int index) {
  syllables_.erase(syllables_.begin() + index);
}

std::vector<int> LexicalPronunciation::stresses() const {
  std::vector<int> result;
  for (const LexicalSyllable& syllable : syllables_) result.push_back(syllable.stress());
  return result;
}

std::vector<std::string> LexicalPronunciation::phonemes(bool with_stress) const {
  std::vector<std::string> result;
  for (const LexicalSyllable& syllable : syllables_) {
    result.insert(result.end(), syllable.onset().begin(), syllable.onset().end());
    result.push_back(with_stress ? syllable.vowel() + std::to_string(syllable.stress())
                                 : syllable.vowel());
    result.insert(result.end(), syllable.coda().begin(), syllable.coda().end());
  }
  return result;
}

std::string LexicalPronunciation::phoneme_string(bool with_stress) const {
  std::vector<std::string> texts;
  for (const LexicalSyllable& syllable : syllables_) texts.push_back(syllable.ToString(with_stress));
  return internal::JoinPieces(texts, " ");
}

std::string LexicalPronunciation::ToString() const {
  std::vector<std::string> texts;
  for (const LexicalSyllable& syllable : syllables_) texts.push_back(syllable.ToString(true));
  // The blanks around the dot make it a token of its own, which is what FromString() cuts at.
  return internal::JoinPieces(texts, " . ");
}

bool LexicalPronunciation::IsEqual(const LexicalPronunciation& other) const {
  // The loop indexes both vectors with one counter, so the sizes must agree first.
  if (syllables_.size() != other.syllables_.size()) return false;
  for (size_t i = 0; i < syllables_.size(); ++i) {
    if (!syllables_[i].IsEqual(other.syllables_[i])) return false;
  }
  return true;
}

bool LexicalPronunciation::FromString(const std::string& text, std::string* error) {
  if (legal_vowels_ == nullptr || legal_vowels_->empty()) {
    *error = kNoLegalVowels;
    return false;
  }
  Clear();
  std::vector<std::string> tokens = internal::SplitSkippingEmpty(text);
  // The extra '.' closes the last syllable, so no separate step is needed after the loop. It also
  // makes empty text fail, as the only token is then a '.' with nothing pending.
  tokens.push_back(".");
  std::string pending;
  for (const std::string& token : tokens) {
    if (token != ".") {
      pending += token + " ";
      continue;
    }
    // Nothing is pending when a '.' stands first or follows another one. "a1 ." becomes a1 . .
    // through the token added above, and the second '.' fails here.
    if (pending.empty()) {
      *error = "Trailing syllable marker: " + text;
      return false;
    }
    if (!add_syllable()->FromString(pending, error)) return false;
    pending.clear();
  }
  return true;
}

bool LexicalPronunciation::FromString(const std::string& text) {
  std::string error;
  if (FromString(text, &error)) return true;
  LOG(ERROR) << error;
  return false;
}

// -------------------------------------------------------------------- word

LexicalWord::LexicalWord() = default;

// The empty pronunciation gets the list too, so a copy of it taken from p() for an unknown id can
// still parse.
LexicalWord::LexicalWord(const std::vector<std::string>* legal_vowels)
    : empty_pronunciation_(legal_vowels), legal_vowels_(legal_vowels) {}

const LexicalPronunciation& LexicalWord::p(const std::string& id) const {
  // "default" is an alias here, not a key. The map is sorted by id, so begin() is the smallest:
  // with "b" and "a_exl" it is "a_exl".
  if (id == "default") {
    return pronunciations_.empty() ? empty_pronunciation_ : pronunciations_.begin()->second;
  }
  auto it = pronunciations_.find(id);
  return it == pronunciations_.end() ? empty_pronunciation_ : it->second;
}

// Gives null where the const form gives empty_pronunciation_, so callers cannot edit that shared
// object. A call on a non-const word picks this form and needs a null check.
LexicalPronunciation* LexicalWord::p(const std::string& id) {
  if (id == "default") {
    return pronunciations_.empty() ? nullptr : &pronunciations_.begin()->second;
  }
  auto it = pronunciations_.find(id);
  return it == pronunciations_.end() ? nullptr : &it->second;
}

// Spellings have no "default" alias; that name is looked up like another id.
const std::string& LexicalWord::s(const std::string& id) const {
  auto it = spellings_.find(id);
  return it == spellings_.end() ? empty_spelling_ : it->second;
}

// Tests the literal id, so "default" can be absent here although p("default") finds a
// pronunciation.
bool LexicalWord::ContainsPronunciation(const std::string& id) const {
  return pronunciations_.count(id) > 0;
}

bool LexicalWord::ContainsSpelling(const std::string& id) const {
  return spellings_.count(id) > 0;
}

std::vector<std::string> LexicalWord::pronunciationids() const {
  std::vector<std::string> ids;
  for (const auto& item : pronunciations_) ids.push_back(item.first);
  return ids;
}

std::vector<std::string> LexicalWord::spellingids() const {
  std::vector<std::string> ids;
  for (const auto& item : spellings_) ids.push_back(item.first);
  return ids;
}

void LexicalWord::SetSpelling(const std::string& id, const std::string& spelling) {
  spellings_[id] = spelling;
}

void LexicalWord::SetPronunciation(const std::string& id,
                                   const LexicalPronunciation& pronunciation) {
  // emplace() does not overwrite an existing key, so the old value must be erased first.
  pronunciations_.erase(id);
  pronunciations_.emplace(id, pronunciation);
}

void LexicalWord::SetUniquePronunciation(const std::string& id,
                                         const LexicalPronunciation& pronunciation) {
  // Erased before the search, so the id disappears when its new value already exists elsewhere.
  // With a = "r a1 d" and c = "r e1 d", setting c to "r a1 d" leaves only a.
  pronunciations_.erase(id);
  for (const auto& item : pronunciations_) {
    if (item.second.IsEqual(pronunciation)) return;
  }
  pronunciations_.emplace(id, pronunciation);
}

void LexicalWord::RemovePronunciationById(const std::string& id) { pronunciations_.erase(id); }

void LexicalWord::KeepPronunciation(const std::string& substring) {
  for (auto it = pronunciations_.begin(); it != pronunciations_.end();) {
    // erase() returns the next valid iterator, and the increment happens only when the element
    // stays. An empty substring is found in every id and so removes nothing here.
    it = it->first.find(substring) == std::string::npos ? pronunciations_.erase(it) : ++it;
  }
}

void LexicalWord::RemovePronunciation(const std::string& substring) {
  for (auto it = pronunciations_.begin(); it != pronunciations_.end();) {
    // The opposite test to KeepPronunciation(): an empty substring removes every pronunciation.
    it = it->first.find(substring) != std::string::npos ? pronunciations_.erase(it) : ++it;
  }
}

void LexicalWord::Clear() {
  pronunciations_.clear();
  spellings_.clear();
  wordid_.clear();
}

bool LexicalWord::FromProto(const LexiconProto_Entry& entry, const std::string& spelling_prefix,
                            const std::string& pronunciation_prefix) {
  // Stored before any check, and spellings and pronunciations follow as they are read, so a false
  // result can leave the word partly filled. Nothing is cleared, so items under other ids stay.
  wordid_ = entry.id();
  bool any_spelling = false;
  for (const auto& spelling : entry.s()) {
    // Tests whether the id starts with the prefix. An empty prefix compares zero characters and
    // matches every id, which the one-argument form uses to take the whole entry.
    if (spelling.id().compare(0, spelling_prefix.size(), spelling_prefix) != 0) continue;
    SetSpelling(spelling.id(), spelling.v());
    any_spelling = true;
  }
  if (!any_spelling && entry.id() != "sil") {
    LOG(ERROR) << "No valid spellings found in: " << entry.DebugString();
    return false;
  }
  bool any_pronunciation = false;
  for (const auto& pron : entry.p()) {
    if (pron.id().compare(0, pronunciation_prefix.size(), pronunciation_prefix) != 0) continue;
    // Parsed into a local first, so a text that fails does not enter the map.
    LexicalPronunciation pronunciation(legal_vowels_);
    if (!pronunciation.FromString(pron.v())) return false;
    SetPronunciation(pron.id(), pronunciation);
    any_pronunciation = true;
  }
  if (!any_pronunciation) {
    LOG(ERROR) << "No valid pronunciations found in: " << entry.DebugString();
    return false;
  }
  // Fields absent from the entry leave the word's current values in place.
  if (entry.has_c()) comment_ = entry.c();
  if (entry.has_syn()) syntax_ = entry.syn();
  if (entry.has_m()) morphology_ = entry.m();
  return true;
}

bool LexicalWord::FromProto(const LexiconProto_Entry& entry) {
  return FromProto(entry, std::string(), std::string());
}

bool LexicalWord::FromString(const std::string& text) {
  Clear();
  LexiconProto_Entry entry;
  // The text is the entry's body only, without the "w {...}" that ToString() puts around it.
  if (!google::protobuf::TextFormat::ParseFromString(text, &entry)) {
    LOG(ERROR) << "Error in reading entry: " << text;
    return false;
  }
  return FromProto(entry);
}

std::string LexicalWord::ToString() const {
  std::string text = "w {id: \"" + wordid_ + "\" ";
  for (const auto& item : pronunciations_) {
    text += "p {id: \"" + item.first + "\" v: \"" + item.second.ToString() + "\"} ";
  }
  // Spaces go between spellings, whereas each pronunciation above brings its own trailing space.
  bool first = true;
  for (const auto& item : spellings_) {
    if (!first) text += " ";
    first = false;
    text += "s {id: \"" + item.first + "\" v: \"" + item.second + "\"}";
  }
  // In single-line mode the printed fields end with a space, so the closing brace can follow
  // directly, as in "m { pos: VERB }".
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  printer.SetUseUtf8StringEscaping(true);
  std::string morphology;
  printer.PrintToString(morphology_, &morphology);
  if (!morphology.empty()) text += " m { " + morphology + "}";
  if (syntax_ != LexiconProto_Entry_Syntax_UNSPECIFIED) {
    text += " syn: " + LexiconSyntaxToString(syntax_);
  }
  text += " c: \"" + comment_ + "\"}";
  return text;
}

// Not the opposite of IsContentWord(): silence and letters are neither.
bool LexicalWord::IsFunctionWord() const {
  return syntax_ == LexiconProto_Entry_Syntax_FUNCTION ||
         syntax_ == LexiconProto_Entry_Syntax_FUNCTION_NR ||
         syntax_ == LexiconProto_Entry_Syntax_FUNCTION_AR ||
         syntax_ == LexiconProto_Entry_Syntax_FOREIGN_FUNCTION_AR;
}

// Overlaps with the other classes: FOREIGN_FUNCTION_AR is also a function word and FOREIGN_LETTER
// also a letter.
bool LexicalWord::IsForeign() const {
  return syntax_ == LexiconProto_Entry_Syntax_FOREIGN ||
         syntax_ == LexiconProto_Entry_Syntax_FOREIGN_FUNCTION_AR ||
         syntax_ == LexiconProto_Entry_Syntax_FOREIGN_LETTER;
}

bool LexicalWord::IsLetter() const {
  return syntax_ == LexiconProto_Entry_Syntax_LETTER ||
         syntax_ == LexiconProto_Entry_Syntax_FOREIGN_LETTER;
}

}  // namespace tts
}  // namespace speech
