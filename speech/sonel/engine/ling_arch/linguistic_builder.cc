/*
 * Builds linguistic utterances, linked lists of phrases, tokens, words, syllables, phonemes and
 * specifications, from word lists or from text, and writes word lists back as text. One path takes
 * an utterance that already holds words, looks up each pronunciation, hangs syllables and phonemes
 * under the word and then adds specifications. The other paths parse line-based text in which
 * blocks such as "/ WORDID ..." carry the features of one item, with one shared block parser
 * behind them. Parsers that return a pointer hand over ownership, and give null after a failure.
 */
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

typedef LinguisticItem Item;

// The null check lets callers pass an item that may not exist, such as the phrase of a word
// without a parent.
bool Has(const Item* item, const char* key) { return item != nullptr && item->contains(key); }

// False covers three cases alike: no item, no such key, or a value that GetString does not
// deliver. Callers that need to tell them apart must test separately.
bool Get(const Item* item, const char* key, std::string* value) {
  return Has(item, key) && item->GetString(key, value);
}

bool Contains(const std::string& line, const char* part) {
  return line.find(part) != std::string::npos;
}

}  // namespace

const TreeMap& LinguisticBuilder::params() const {
  // Allocated once and never deleted, so the returned reference stays valid even while other
  // statics are destroyed at exit.
  static const TreeMap* const kEmpty = new TreeMap;
  return params_ != nullptr ? *params_ : *kEmpty;
}

const LinguisticAttributes* LinguisticBuilder::cf() const {
  if (attributes_ == nullptr) SONEL_FATAL("Linguistic attributes are NULL");
  return attributes_;
}

// Takes the phones from the word's own "pron" if it has one, otherwise from a lexicon, then
// appends syllables and phonemes to the utterance. Every failure returns before the first Append,
// so a failed word leaves no partial syllables or phonemes behind.
bool LinguisticBuilder::FillPronFromLexicon(LinguisticUtterance* utt, LinguisticItem* word) const {
  std::string name;
  if (!Get(word, "name", &name)) {
    SONEL_ERROR("Word does not contain name: %s",
                word != nullptr ? word->ToString().c_str() : "NULL");
    return false;
  }
  std::vector<std::string> phones;
  std::string variant;
  std::string pron;
  if (Get(word, "pron", &pron)) {
    // An explicit pronunciation wins over both lexicons, and such a word needs no variant.
    phones = string_utils::SplitString(pron, ' ');
  } else if (!utt->sentence_controls().contains("tarvel_prons")) {
    if (!Get(word, "variant", &variant)) {
      SONEL_ERROR("Wordid \"%s\" does not have a variant set!", name.c_str());
      return false;
    }
    variant = LookupVariant(variant);
    // The user lexicon is used only for names it contains; all other names fall back to the main
    // lexicon. If neither is available, phones stays empty and the check below reports it.
    const Lexicon* source =
        user_lexicon_ != nullptr && user_lexicon_->Contains(name) ? user_lexicon_ : lexicon_;
    if (source != nullptr) phones = string_utils::SplitString(source->PronMap(name, variant), ' ');
  }
  if (phones.empty()) {
    SONEL_ERROR("Didn't find wordid \"%s\" variant \"%s\" in lexicon ", name.c_str(),
                variant.c_str());
    return false;
  }
  std::string voicing, factor;
  // The results are ignored on purpose: both features are optional, and an empty string later
  // means that nothing is copied to the phonemes.
  Get(word, "voicing_type", &voicing);
  Get(word, "duration_factor", &factor);
  float pause = 0.0f;
  // A pause is passed on only for the word "sil". The flag also records that GetFloat succeeded,
  // so the loop does not use a pause value that was not read.
  const bool pause_word = Has(word, "pause") && name == "sil" && word->GetFloat("pause", &pause);

  // The first syllable is opened before the loop because "." only separates syllables. The phones
  // "a . b" thus give two syllables, one holding a and one holding b.
  Item* syllable = utt->syllables()->Append();
  word->AppendDaughter(syllable);
  const size_t n = phones.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& phone = phones[i];
    if (phone == ".") {
      syllable = utt->syllables()->Append();
      word->AppendDaughter(syllable);
      continue;
    }
    Item* phoneme = utt->phonemes()->Append();
    syllable->AppendDaughter(phoneme);
    const std::string bare = SetStress(phone, syllable);
    phoneme->set("name", bare);
    if (!voicing.empty()) {
      phoneme->set("voicing_type", voicing);
      if (voicing == "stress") {
        // Positions count entries of phones, separators included. For "a . b", n is 3, so a at
        // index 0 starts the word and b at index 2 ends it.
        if (i == 0) phoneme->set("start_word", true);
        if (i + 1 == n) phoneme->set("end_word", true);
        // SetStress shortens a phone only when it finds a stress symbol, so a changed name is what
        // marks the phoneme as a vowel here.
        phoneme->set("vowel", bare != phone);
      }
    }
    if (!factor.empty()) phoneme->set("duration_factor", factor);
    if (pause_word) {
      TreeMap* command = phoneme->features().add("voicemod_command");
      if (command != nullptr) {
        Val* value = new Val;
        value->SetFloat(pause);
        command->set_val("pause", value);
      }
    }
  }
  return true;
}

std::string LinguisticBuilder::LookupVariant(const std::string& variant) const {
  // A text lexicon names pronunciations "<language>.<variant>"; a compiled
  // one reads the variant as an index.
  if (lexicon_ == nullptr || lexicon_->IsCompiled()) return variant;
  // With language "en", variant "0" becomes "en.0", while "en.0" is returned as it is, so applying
  // this twice does no harm.
  std::string language;
  if (params().contains("language")) {
    const std::string* value = params().GetVal("language")->string_value();
    if (value != nullptr) language = *value;
  }
  const std::string prefix = language + ".";
  return variant.find(prefix) != std::string::npos ? variant : prefix + variant;
}

// Returns the phone without its stress mark and stores the mark on the syllable. If "1" is a name
// in the stress mapping, "a1" returns "a" and sets stress to "1". A phone with no known symbol
// comes back unchanged and leaves the syllable's stress untouched.
std::string LinguisticBuilder::SetStress(const std::string& phone, LinguisticItem* syllable) const {
  if (phone == "sil") {
    syllable->set("stress", "sil");
    return "sil";
  }
  std::string result = phone;
  for (const std::string& symbol : cf()->stress_mapping().names()) {
    // Searching for an empty string matches at position 0, which would cut the whole phone away.
    if (symbol.empty()) continue;
    const size_t at = phone.find(symbol);
    if (at == std::string::npos) continue;
    syllable->set("stress", symbol);
    // Cuts from the original phone, not from an earlier result, and drops everything from the
    // symbol onwards. If several symbols match, the last one in the mapping's order decides both
    // the stress and the cut.
    result = phone.substr(0, at);
  }
  return result;
}

// Expects the words to be in place already. When a word fails, the items made for earlier words
// remain in the caller's utterance, so it should not be used as complete after a false return.
bool LinguisticBuilder::WordIdsToUtterance(LinguisticUtterance* utt) const {
  if (!params().contains("unit_type")) {
    SONEL_ERROR("Missing unit_type in params");
    return false;
  }
  // A unit_type that is not a string counts as not diphone rather than as an error.
  const bool diphone = params().GetVal("unit_type")->string_value() != nullptr &&
                       *params().GetVal("unit_type")->string_value() == "diphone";
  for (Item* word = utt->words()->head(); word != nullptr; word = word->next()) {
    // The tail must be read before the pronunciation is filled in, since it marks where this
    // word's phonemes will begin. It is null for the first word of an empty list, and the loop
    // below then starts from the head.
    Item* before = utt->phonemes()->tail();
    if (!FillPronFromLexicon(utt, word)) {
      std::string name;
      Get(word, "name", &name);
      SONEL_ERROR("Failed to fetch pronunciation for \"%s\" from lexicon", name.c_str());
      return false;
    }
    // The phonemes just made: exactly this word's.
    for (Item* p = before != nullptr ? before->next() : utt->phonemes()->head(); p != nullptr;
         p = p->next()) {
      // A diphone spans two neighbouring phonemes, so the first phoneme of the utterance has no
      // predecessor to pair with. Four phonemes therefore yield three specifications.
      if (diphone && p->prev() == nullptr) continue;
      Item* spec = utt->specifications()->Append();
      p->first_daughter(spec);
      p->last_daughter(spec);
    }
  }
  // Runs once after the loop, when every word has its phonemes and specifications linked.
  if (!FillSpecification(utt, false, false)) {
    SONEL_ERROR("Failed to make specification");
    return false;
  }
  return true;
}

// Reads the features of one block into the item. From "/ WORDID name a ; / PHRASE name p ; ",
// stream WORDID yields " name a ; ": the text from the first blank after the stream name up to the
// next "/ ", or to the end of the line for the last block.
bool LinguisticBuilder::ParseStreamInfo(const std::string& stream_name, const std::string& line,
                                        LinguisticItem* item) {
  const size_t at = line.find(stream_name);
  if (at == std::string::npos) {
    SONEL_ERROR("Stream name \"%s\" missing in line!", stream_name.c_str());
    return false;
  }
  const size_t blank = line.find(' ', at);
  if (blank == std::string::npos) return false;
  const size_t end = line.find("/ ", blank);
  const std::string block =
      line.substr(blank, end == std::string::npos ? std::string::npos : end - blank);
  return TreeMap::StringToTreeMap(block, &item->features(), nullptr);
}

// The first line is the utterance name; each later line describes one phoneme and may also open a
// phrase, word or syllable. Anything a line does not open continues from the previous lines.
LinguisticUtterance* LinguisticBuilder::FillSpecificationFromTL(const std::string& text,
                                                                bool make_specifications,
                                                                bool use_state_boundaries) const {
  // Held by a smart pointer so that each early return frees the partly built utterance; release()
  // at the end passes it to the caller.
  auto utt = std::make_unique<LinguisticUtterance>();
  const bool diphone = params_ != nullptr && params_->contains("unit_type") &&
                       params_->GetVal("unit_type")->string_value() != nullptr &&
                       *params_->GetVal("unit_type")->string_value() == "diphone";
  const std::vector<std::string> lines = string_utils::SplitString(text, '\n');
  if (lines.empty()) {
    SONEL_ERROR("TL text holds no line");
    return nullptr;
  }
  std::string name = lines[0];
  string_utils::StripQuotes(&name);
  utt->set_name(name);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == ".") continue;
    Item* phoneme = utt->phonemes()->Append();
    if (Contains(line, "PHONEME") && !ParseStreamInfo("PHONEME", line, phoneme)) {
      SONEL_ERROR("Failed to parse PHONEME stream in \"%s\"", line.c_str());
      return nullptr;
    }
    if (Has(phoneme, "end")) {
      // Only end times are read from the text, so the start is the previous phoneme's end, or 0
      // for the first. Ends of 0.1 and 0.25 give starts of 0 and 0.1.
      float start = 0.0f;
      const Item* prev = phoneme->prev();
      if (prev != nullptr && !(Has(prev, "end") && prev->GetFloat("end", &start))) {
        SONEL_ERROR("Previous phoneme has no end in \"%s\"", line.c_str());
        return nullptr;
      }
      phoneme->set("start", start);
    }
    // The tail is the phrase still open from earlier lines; it is null until some line has opened
    // one.
    Item* phrase = utt->phrases()->tail();
    if (Contains(line, "PHRASE")) {
      phrase = utt->phrases()->Append();
      if (!ParseStreamInfo("PHRASE", line, phrase)) {
        SONEL_ERROR("Failed to parse PHRASE stream in \"%s\"", line.c_str());
        return nullptr;
      }
    }
    Item* token = utt->tokens()->tail();
    Item* word = utt->words()->tail();
    if (Contains(line, "WORDID") && phrase != nullptr) {
      token = utt->tokens()->Append();
      phrase->AppendDaughter(token);
      word = utt->words()->Append();
      token->AppendDaughter(word);
      if (!ParseStreamInfo("WORDID", line, word)) {
        SONEL_ERROR("Failed to parse WORDID stream in \"%s\"", line.c_str());
        return nullptr;
      }
      std::string word_name;
      // The text has no separate token here, so the token takes its name from the word.
      if (Get(word, "name", &word_name)) token->set("name", word_name);
    }
    Item* syllable = utt->syllables()->tail();
    if (Contains(line, "SYLLABLE") && word != nullptr) {
      syllable = utt->syllables()->Append();
      syllable->first_daughter(phoneme);
      word->last_daughter(syllable);
      if (!ParseStreamInfo("SYLLABLE", line, syllable)) {
        SONEL_ERROR("Failed to parse SYLLABLE stream in \"%s\"", line.c_str());
        return nullptr;
      }
    }
    // After the first accepted line all four tails exist, so this can fail only before anything
    // has been opened.
    if (phrase == nullptr || token == nullptr || word == nullptr || syllable == nullptr) {
      SONEL_ERROR("TL text must open a phrase, a word and a syllable on its first line: \"%s\"",
                  line.c_str());
      return nullptr;
    }
    // Repeated for every line so that open items stretch to the newest phoneme. A second phoneme
    // line without SYLLABLE moves the current syllable's last daughter on to that phoneme.
    phrase->last_daughter(token);
    token->last_daughter(word);
    word->last_daughter(syllable);
    syllable->last_daughter(phoneme);
    // Same diphone rule as in WordIdsToUtterance: the first phoneme gets no specification, and a
    // SPECIFICATION block on its line is not read.
    if (make_specifications && (!diphone || phoneme->prev() != nullptr)) {
      Item* spec = utt->specifications()->Append();
      phoneme->first_daughter(spec);
      phoneme->last_daughter(spec);
      if (Contains(line, "SPECIFICATION") && !ParseStreamInfo("SPECIFICATION", line, spec)) {
        SONEL_ERROR("Failed to parse SPECIFICATION stream in \"%s\"", line.c_str());
        return nullptr;
      }
    }
  }
  if (make_specifications && !FillSpecification(utt.get(), true, use_state_boundaries)) {
    SONEL_ERROR("Failed to create specification");
    return nullptr;
  }
  return utt.release();
}

// ---- WordID text ----

std::string LinguisticBuilder::ToWLString(const LinguisticUtterance& utt,
                                          const std::string& kept_features) const {
  // The pieces are read in pairs, level then feature, so an odd count means a malformed list. The
  // pieces word, x, phrase, y keep x on each word and y on each phrase.
  const std::vector<std::string> pieces = string_utils::SplitString(kept_features, ",:");
  if (pieces.size() % 2 != 0) {
    SONEL_ERROR("incorrect `kept_features`: `%s`", kept_features.c_str());
    return "";
  }
  // Appends " <feature> <value> ; " for every kept feature of `level`;
  // false after an ERROR line when the item lacks one.
  auto kept = [&pieces](const char* level, const Item* item, std::string* out) {
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
      if (pieces[i] != level) continue;
      const std::string& feature = pieces[i + 1];
      if (!Has(item, feature.c_str())) {
        SONEL_ERROR("WordID text: %s lacks the kept feature '%s'", level, feature.c_str());
        return false;
      }
      *out += feature + " " + item->GetVal(feature)->ToString() + " ; ";
    }
    return true;
  };
  std::string text = "VelartoFile WordID\nVersion 01\n";
  // Phrases are compared by pointer, not by name, so two adjacent phrases with equal names still
  // get a PHRASE block each. A word in the same phrase as the one before it gets none, and
  // WLStringToWordIds reads that as a continuation.
  const Item* last_phrase = nullptr;
  for (const Item* word = utt.words()->head(); word != nullptr; word = word->next()) {
    std::string name, variant, phrase_name;
    if (!Get(word, "name", &name) || !Get(word, "variant", &variant)) {
      SONEL_ERROR("WordID text: word without name or variant: %s", word->ToString().c_str());
      return "";
    }
    text += "/ WORDID name " + Val(name).ToString() + " ; variant " + Val(variant).ToString() +
            " ; ";
    if (!kept("word", word, &text)) return "";
    const Item* phrase = word->parent() != nullptr ? word->parent()->parent() : nullptr;
    if (phrase != last_phrase) {
      if (!Get(phrase, "name", &phrase_name)) {
        SONEL_ERROR("WordID text: word without a named phrase: %s", word->ToString().c_str());
        return "";
      }
      text += "/ PHRASE name " + Val(phrase_name).ToString() + " ; ";
      if (!kept("phrase", phrase, &text)) return "";
      last_phrase = phrase;
    }
    text += "\n";
  }
  return text;
}

// Reads the format that ToWLString writes, one word per line. Text from ToWLString begins with two
// header lines and needs with_header set; without it the first line must already be a word.
LinguisticUtterance* LinguisticBuilder::WLStringToWordIds(const std::string& text,
                                                          bool with_header) const {
  const std::vector<std::string> lines = string_utils::SplitString(text, "\r\n");
  size_t first = 0;
  if (with_header) {
    // Two header lines plus at least one word line; this also makes the access to lines[first]
    // below valid.
    if (lines.size() < 3) {
      SONEL_ERROR("Empty WordID file definition");
      return nullptr;
    }
    // Must match the header text in ToWLString exactly, as must the version line; change them
    // together.
    if (lines[0] != "VelartoFile WordID") {
      SONEL_ERROR("WordID file definition must start with\"VelartoFile WordID\" identifier");
      return nullptr;
    }
    if (lines[1] != "Version 01") {
      SONEL_ERROR("WordID file definition must have \"Version 01\" on second line");
      return nullptr;
    }
    first = 2;
  } else if (lines.empty()) {
    SONEL_ERROR("Empty WordID file definition");
    return nullptr;
  }
  // This guarantees that the first pass of the loop appends a phrase, so the phrase pointer is not
  // null when tokens are attached to it below.
  if (!Contains(lines[first], "PHRASE")) {
    SONEL_ERROR("WordID file definition must contain PHRASE definitionon first item\n");
    return nullptr;
  }
  auto utt = std::make_unique<LinguisticUtterance>();
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == ".") continue;
    Item* word = utt->words()->Append();
    if (!ParseStreamInfo("WORDID", line, word)) {
      SONEL_ERROR("Failed to parse WORDID stream in \"%s\"", line.c_str());
      return nullptr;
    }
    Item* phrase = utt->phrases()->tail();
    if (Contains(line, "PHRASE")) {
      phrase = utt->phrases()->Append();
      if (!ParseStreamInfo("PHRASE", line, phrase)) {
        SONEL_ERROR("Failed to parse PHRASE stream in \"%s\"", line.c_str());
        return nullptr;
      }
    }
    // Each word gets a token of its own, whether or not the line has a TOKEN block. Without the
    // block, the token borrows the word's name.
    Item* token = utt->tokens()->Append();
    if (Contains(line, "TOKEN")) {
      if (!ParseStreamInfo("TOKEN", line, token)) {
        SONEL_ERROR("Failed to parse TOKEN stream in \"%s\"", line.c_str());
        return nullptr;
      }
    } else {
      std::string name;
      if (Get(word, "name", &name)) token->set("name", name);
    }
    phrase->last_daughter(token);
    token->last_daughter(word);
  }
  return utt.release();
}

}  // namespace sonel
}  // namespace speech
