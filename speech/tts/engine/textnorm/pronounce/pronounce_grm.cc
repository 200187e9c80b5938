/*
 * Gives each word of an utterance its phonemes by carrying the words through a parallel
 * PronUtterance message. RunWithUserLexicon builds that message and a vector of lexicon entries,
 * both indexed like the utterance's words, so the word count has to stay equal between the steps.
 * ApplyRule passes a message through a grammar rule as text, turning it into an FST and parsing
 * the best output path back. FindPronunciation turns component ids into phoneme strings, and
 * SynchronizeUtterance writes these into the utterance and takes out the words left empty.
 * InitPronounce has to come first, because the later steps use the phonology, the grammar and the
 * variant prefix it stores.
 */
#include "speech/tts/engine/textnorm/pronounce/pronounce_grm.h"

#include <algorithm>
#include <utility>

#include "grammar/abstract/abstract_grm_manager.h"
#include "grammar/compact/lookahead_rule_expansion.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"
#include "speech/tts/engine/textnorm/protobuf_serializer.h"
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce_grm.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

namespace speech {
namespace tts {
namespace {

// Compared with both spellings and ids: an EXL word spelled this way gets an id of its own, and a
// neighbour with this id takes no merged word.
const char kSilence[] = "sil";
const char kDefaultVariant[] = "default";
const char kLookAheadTypeMark[] = "ilabel_lookahead";
const char kLeft[] = "LEFT";
const char kRight[] = "RIGHT";

std::string MessageText(const google::protobuf::Message& message) {
  return PrintToString(message, true, false);
}

// A word that asks for no variant is treated as asking for "default", so callers never handle an
// empty name.
std::string RequestedVariant(const Word& word) {
  return word.variant().empty() ? kDefaultVariant : word.variant();
}

}  // namespace

const char PronounceGrm::kReservedRuleName[] = "LEXICON";
const char PronounceGrm::kParserFstName[] = "PARSER_MARKUP";
const char PronounceGrm::kPostLexicalFstName[] = "POSTLEXICAL_MARKUP";

PronounceGrm::PronounceGrm() = default;

// The null checks apply to the engine core's form only. In either form the phonology is
// dereferenced for the prefix, so callers must pass one; the grammar may be null.
bool PronounceGrm::InitPronounce(const Phonology* phonology, const Lexicon* lexicon,
                                 const G2pFst* g2p, GrmManager* grm, bool lexical_precedence) {
  if (engine_core() && phonology == nullptr) {
    SONEL_ERROR("phonology pointer must not be null");
    return false;
  }
  if (engine_core() && lexicon == nullptr) {
    SONEL_ERROR("lexicon pointer must not be null");
    return false;
  }
  Pronounce::InitPronounce(phonology, lexicon, g2p);
  // Language "en" and region "US" give "en-US.", which FindComponentPronunciation puts before
  // variants that begin with a digit.
  rule_id_prefix_ = phonology->language() + "-" + phonology->region() + ".";
  lexical_precedence_ = lexical_precedence;
  set_grm(grm);
  // The post-lexical rule is expanded only after the parser rule went through, so a first failure
  // leaves the second rule as it was.
  return ExpandLookAheadFst(grm, kParserFstName) && ExpandLookAheadFst(grm, kPostLexicalFstName);
}

// Having nothing to expand counts as success: no grammar, no such rule, or a rule of another type.
// Only a failed expansion gives false.
bool PronounceGrm::ExpandLookAheadFst(GrmManager* grm, const std::string& rule) const {
  if (grm == nullptr) return true;
  const nlp_fst::StdFst* fst = grm->GetFst(rule);
  if (fst == nullptr) return true;
  // A substring test, so a longer type name that contains the mark is expanded as well.
  if (fst->Type().find(kLookAheadTypeMark) == std::string::npos) return true;
  if (nlp_fst::grm_utils::ExpandLookAheadRule(grm, rule) == nullptr) {
    FORM_LOG(form_, ERROR, "Failed to expand FST - its type is not known.",
             "Failed to expand FST - its type is not known.");
    return false;
  }
  return true;
}

bool PronounceGrm::EntryFromLexicon(const Utterance& utterance, const std::string& word_id,
                                    LexicalWord* entry, const Lexicon* user_lexicon) const {
  // Once the user lexicon holds the id, its answer is final: a failed read there does not fall
  // through to the voice lexicon.
  if (UserLexiconContainsWordid(utterance, word_id, user_lexicon)) {
    return GetWordFromUserLexicon(utterance, word_id, entry, user_lexicon);
  }
  return lexicon_ != nullptr && lexicon_->GetWord(word_id, entry);
}

bool PronounceGrm::EntryFromLexicon(const Utterance& utterance, Word* word, LexicalWord* entry,
                                    const Lexicon* user_lexicon) const {
  // The id is tried before the spelling, and a hit here leaves the word's id alone. Only a hit by
  // spelling renames the word.
  if (EntryFromLexicon(utterance, word->id(), entry, user_lexicon)) return true;
  std::vector<LexicalWord> words;
  if (!GetWordsFromUserLexiconBySpelling(utterance, word->spelling(), &words, user_lexicon)) {
    return false;
  }
  // With spelling "read", the id becomes "read" if the voice lexicon has no such id and "read_exl"
  // if it has. The suffix keeps the user's pronunciation from passing under the id of a different
  // voice lexicon entry.
  const bool known = lexicon_ != nullptr && lexicon_->ContainsWordId(word->spelling());
  word->set_id(known ? word->spelling() + "_exl" : word->spelling());
  *entry = words.front();
  return true;
}

bool PronounceGrm::EntryFromG2p(const std::string& spelling, LexicalWord* entry) const {
  if (!engine_core() && compat::FLAGS_v >= 2) LOG(INFO) << "Fall-back on G2p for: " << spelling;
  if (g2p_ != nullptr && g2p_->CreateWord(spelling, entry)) return true;
  // The entry is filled on failure too, so the caller can read phonemes from it without looking at
  // the result first.
  SetSilence(entry);
  return false;
}

// On a parse failure `output` may already be partly filled. Callers therefore pass a fresh message
// and move it over their own only when this returns true.
bool PronounceGrm::ApplyRule(const std::string& rule, const google::protobuf::Message& input,
                             google::protobuf::Message* output,
                             TextnormDiagnostics* /*diagnostics*/) const {
  if (grm() == nullptr || rule.empty()) {
    FORM_LOG(form_, ERROR, "Grammar failed because of bad Fst", "Grammar failed because of bad Fst");
    return false;
  }
  if (engine_core() && !HasRule(rule)) {
    SONEL_ERROR("Failed to find input FST %s", rule.c_str());
    return false;
  }
  nlp_fst::StdVectorFst input_fst;
  ProtobufSerializer serializer(&input, &input_fst, 0);
  serializer.SerializeToFst();
  nlp_fst::StdVectorFst composed;
  // Composition can succeed and still yield an FST without a start state, which means that the
  // rule accepts no reading of this input.
  if (!Compose(rule, &input_fst, &composed) || composed.Start() == nlp_fst::kNoStateId) {
    FORM_LOG(form_, WARNING, "Failed to apply rule " << rule << " to input: " << MessageText(input),
             "Failed to apply rule %s to input: %s", rule.c_str(), MessageText(input).c_str());
    return false;
  }
  nlp_fst::StdVectorFst path;
  // The parser follows the first arc of each state, so the alternatives must be cut down to the
  // single best path before it runs.
  nlp_fst::ShortestPath(composed, &path);
  ProtobufParser parser(&path);
  if (parser.ParseMessageFromFST(output)) return true;
  // This is for the log line only: keeping the output side and dropping epsilons leaves just the
  // bytes the rule produced. It changes `path`, so it has to follow the parse attempt.
  nlp_fst::Project(&path, nlp_fst::ProjectType::OUTPUT);
  nlp_fst::RmEpsilon(&path);
  std::string text;
  nlp_grm_language::PrintBytes(path, &text);
  FORM_LOG(form_, WARNING,
           "Failed to parse " << text << " resulted by " << rule
                              << " to the protocol buffer message",
           "Failed to parse %s resulted by %s to the protocol buffer message", text.c_str(),
           rule.c_str());
  return false;
}

bool PronounceGrm::RunWithUserLexicon(Utterance* utterance, bool diagnostics,
                                      const Lexicon* user_lexicon) const {
  TextnormDiagnostics* record =
      utterance != nullptr ? RunDiagnostics(utterance, diagnostics) : nullptr;
  if (utterance == nullptr) {
    FORM_LOG(form_, ERROR, "utterance pointer must not be null",
             "utterance pointer must not be null");
    return false;
  }
  // Phonemes already present mean the work is done, so a second run over the same utterance
  // succeeds and changes nothing.
  if (utterance->linguistic().phonemes_size() > 0) {
    FORM_LOG(form_, WARNING, "Utterance already has phonemes, skipping pronounce module",
             "Utterance already has phonemes, skipping pronounce module");
    return true;
  }
  LinguisticStructure* structure = utterance->mutable_linguistic();
  PronUtterance pron_utterance;
  // One slot per word, in word order. Later steps take an empty wordid() as the sign that the word
  // has no entry.
  std::vector<LexicalWord> entries(structure->words_size(), NewWord());
  for (int i = 0; i < structure->words_size(); ++i) {
    Word* word = structure->mutable_words(i);
    PronWord_Component* component = pron_utterance.add_word()->add_component();
    // EXL words skip the lookup here and carry their spelling as component id.
    // FindComponentPronunciation looks that id up later if it differs from the word's own.
    if (word->type() == Word::EXL) {
      component->set_id(word->spelling() == kSilence ? "sil_exl" : word->spelling());
    } else {
      // The result is not needed, as the entry itself shows whether something was found. The
      // component id must be set after this call, because a hit by spelling changes the word's id.
      EntryFromLexicon(*utterance, word, &entries[i], user_lexicon);
      component->set_id(word->id());
    }
  }

  if (grm() != nullptr && HasRule(kParserFstName)) {
    const bool verbose = Tracing();
    // Here the rule reads the text of a whole PronUtterance, so it can use context across words.
    // The marker tells it which words are unknown, and FindPronunciation removes it again.
    if (!lexical_precedence_) {
      for (int i = 0; i < pron_utterance.word_size(); ++i) {
        if (entries[i].wordid().empty()) {
          pron_utterance.mutable_word(i)->mutable_component(0)->set_rule(kReservedRuleName);
        }
      }
      if (verbose) Trace("Pronounce Parser: Input " + MessageText(pron_utterance));
      PronUtterance parsed;
      if (ApplyRule(kParserFstName, pron_utterance, &parsed, record)) {
        pron_utterance = std::move(parsed);
        if (verbose) Trace("Pronounce Parser: Output " + MessageText(pron_utterance));
      }
    } else {
      for (int i = 0; i < pron_utterance.word_size(); ++i) {
        // In this mode the rule reads the text of one PronWord, not of a PronUtterance, and words
        // with an entry keep their lexicon id. A rejected word keeps its original component and
        // goes on to the later lookups.
        if (!entries[i].wordid().empty()) continue;
        if (verbose) Trace("Pronounce Parser: Input " + MessageText(pron_utterance));
        PronWord parsed;
        if (ApplyRule(kParserFstName, pron_utterance.word(i), &parsed, record)) {
          *pron_utterance.mutable_word(i) = std::move(parsed);
          if (verbose) Trace("Pronounce Parser: Output " + MessageText(pron_utterance));
        }
      }
    }
    // From here on words are matched by index alone, so a different count would give phonemes to
    // the wrong words.
    if (pron_utterance.word_size() != structure->words_size()) {
      FORM_LOG(form_, ERROR,
               "Parse grammar outputs a different number of words than the utterance",
               "Parse grammar outputs a different number of words than the utterance");
      return false;
    }
  }

  FindPronunciation(utterance, entries, &pron_utterance, user_lexicon);

  if (grm() != nullptr && HasRule(kPostLexicalFstName)) {
    const bool verbose = Tracing();
    if (verbose) Trace("Post-lexical: Input " + MessageText(pron_utterance));
    PronUtterance rewritten;
    // A failure leaves `pron_utterance` untouched, and the run goes on with the phonemes found
    // before the rule.
    if (ApplyRule(kPostLexicalFstName, pron_utterance, &rewritten, record)) {
      pron_utterance = std::move(rewritten);
      if (verbose) Trace("Post-lexical: Output " + MessageText(pron_utterance));
    } else {
      FORM_LOG(form_, WARNING, "Failed post lexical treatment on: " << MessageText(pron_utterance),
               "Failed post lexical treatment on: %s", MessageText(pron_utterance).c_str());
    }
  }
  return SynchronizeUtterance(utterance, pron_utterance);
}

bool PronounceGrm::FindPronunciation(Utterance* utterance, const std::vector<LexicalWord>& entries,
                                     PronUtterance* pron_utterance,
                                     const Lexicon* user_lexicon) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  const int count = std::min(pron_utterance->word_size(), structure->words_size());
  for (int i = 0; i < count; ++i) {
    PronWord* pron_word = pron_utterance->mutable_word(i);
    Word* word = structure->mutable_words(i);
    // The index is passed by pointer because the callee may collapse all components into one and
    // set it to 0. The loop then ends, as component 0 is the only one left.
    for (int j = 0; j < pron_word->component_size(); ++j) {
      const bool ok =
          FindComponentPronunciation(entries[i], utterance, word, pron_word, &j, user_lexicon);
      // A word read from several components gets an id of its own once the last one is found.
      // Spelling "foobar" split in two becomes "foobar", or "foobar_grm" when the voice lexicon
      // already uses that id.
      if (ok && j > 0 && j == pron_word->component_size() - 1) {
        const bool known = lexicon_ != nullptr && lexicon_->ContainsWordId(word->spelling());
        word->set_id(known ? word->spelling() + "_grm" : word->spelling());
      }
      // Fetched again by index, since the call above may have replaced the components. Ids and the
      // marker are cleared so that the post-lexical rule does not see them.
      PronWord_Component* component = pron_word->mutable_component(j);
      component->clear_id();
      if (component->rule() == kReservedRuleName) component->clear_rule();
    }
  }
  return true;
}

// Tries four sources in turn: phonemes the grammar already supplied, the entry looked up
// beforehand, a lookup by the component's id, and finally the converter on the whole word's
// spelling.
bool PronounceGrm::FindComponentPronunciation(const LexicalWord& entry, Utterance* utterance,
                                              Word* word, PronWord* pron_word, int* index,
                                              const Lexicon* user_lexicon) const {
  PronWord_Component* component = pron_word->mutable_component(*index);
  if (component->has_phonemes()) return true;
  const bool single = pron_word->component_size() == 1;
  // The entry was looked up for the whole word under its own id, so it fits only while the parser
  // has neither split nor renamed the word.
  if (single && !entry.wordid().empty() && word->id() == component->id()) {
    const std::string variant = RequestedVariant(*word);
    // A variant the entry lacks: the default pronunciation, as a looked-up
    // component gets, rather than an empty one that would drop the word.
    if (variant != kDefaultVariant && !entry.ContainsPronunciation(variant)) {
      FORM_LOG(form_, WARNING,
               "Requested variant " << variant << " not found in word " << entry.wordid(),
               "Requested variant %s not found in word %s", variant.c_str(),
               entry.wordid().c_str());
      component->set_phonemes(entry.p(kDefaultVariant).ToString());
    } else {
      component->set_phonemes(entry.p(variant).ToString());
    }
    return true;
  }
  LexicalWord found = NewWord();
  if (word->id() != component->id()) {
    std::string id = component->id();
    std::string variant = kDefaultVariant;
    // With prefix "en-US.", id "read|2" splits into id "read" and variant "en-US.2", while
    // "read|noun" keeps the variant "noun". Without a bar the variant is "default".
    const size_t bar = id.find('|');
    if (bar != std::string::npos) {
      variant = id.substr(bar + 1);
      id = id.substr(0, bar);
      if (!variant.empty() && variant[0] >= '0' && variant[0] <= '9') {
        variant = rule_id_prefix_ + variant;
      }
    }
    if (EntryFromLexicon(*utterance, id, &found, user_lexicon)) {
      // A sole component stands for the whole word, so the word takes over its id and variant. For
      // split words FindPronunciation sets the id after the last component.
      if (single) {
        word->set_id(id);
        word->set_variant(variant);
      }
      // One branch is a character array, so the expression yields a temporary string; binding it
      // to a const reference keeps it alive for the next line.
      const std::string& used = found.ContainsPronunciation(variant) ? variant : kDefaultVariant;
      component->set_phonemes(std::as_const(found).p(used).ToString());
      return true;
    }
    // One part without an entry makes the whole split useless. All components go, including
    // phonemes already found, and a single new one takes the converter's reading of the full
    // spelling. The old component pointer must not be used after the clear, hence the new
    // assignment.
    if (!single) {
      pron_word->clear_component();
      component = pron_word->add_component();
      *index = 0;
    }
  }
  if (EntryFromG2p(word->spelling(), &found)) {
    const bool known = lexicon_ != nullptr && lexicon_->ContainsWordId(word->spelling());
    word->set_id(known ? word->spelling() + "_exl" : word->spelling());
  }
  // An entry without pronunciations yields an empty string, which SynchronizeUtterance treats like
  // a word emptied by the post-lexical rule.
  component->set_phonemes(found.p_size() > 0 ? std::as_const(found).p(kDefaultVariant).ToString()
                                             : "");
  return false;
}

// Works from left to right and changes the utterance as it goes, so after a false return the
// earlier words are already written or removed.
bool PronounceGrm::SynchronizeUtterance(Utterance* utterance,
                                        const PronUtterance& pron_utterance) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  if (pron_utterance.word_size() != structure->words_size()) {
    FORM_LOG(form_, ERROR, "Inconsistent number of words before filling the utterance",
             "Inconsistent number of words before filling the utterance");
    return false;
  }
  LinguisticStructureHelper helper(structure);
  int removed = 0;
  for (int i = 0; i < pron_utterance.word_size(); ++i) {
    // Maps the grammar's index to the shrinking word list: if word 1 of three was removed, i = 2
    // with removed = 1 gives w = 1.
    const int w = i - removed;
    const PronWord& pron_word = pron_utterance.word(i);
    Word* word = structure->mutable_words(w);
    if (pron_word.component_size() > 1) {
      // The engine core's text has two blanks before "for".
      FORM_LOG(form_, WARNING,
               "After post lexical treatment there must be no more than one component "
               "for each word",
               "After post lexical treatment there must be no more than one component  "
               "for each word");
      return false;
    }
    // A grammar word without any component has nothing to read from.
    if (pron_word.component_size() == 0) {
      FORM_LOG(form_, ERROR, "Grammar output has no component for wordid " << word->id(),
               "Grammar output has no component for wordid %s", word->id().c_str());
      return false;
    }
    const PronWord_Component& component = pron_word.component(0);
    if (!component.phonemes().empty()) {
      LexicalPronunciation pronunciation(&phonology_->legal_vowels());
      if (!pronunciation.FromString(component.phonemes())) {
        FORM_LOG(form_, ERROR,
                 "Could not parse pronunciation " << component.phonemes() << " for wordid "
                                                  << word->id(),
                 "Could not parse pronunciation %s for wordid %s", component.phonemes().c_str(),
                 word->id().c_str());
        return false;
      }
      AddPronunciation(utterance, pronunciation, word, SyllableParent(*utterance, *word));
      continue;
    }
    // Taken anew in each round, since removals shorten the list.
    const int last = structure->words_size() - 1;
    // Ids are joined directly and spellings with a space: "going" followed by an emptied "to"
    // becomes id "goingto" and spelling "going to". A word at the start or after silence has no
    // left neighbour to join.
    if (w > 0 && structure->words(w - 1).id() != kSilence && component.rule() == kLeft) {
      Word* previous = structure->mutable_words(w - 1);
      std::string id = previous->id() + word->id();
      if (lexicon_ != nullptr && lexicon_->ContainsWordId(id)) id += "_grm";
      previous->set_id(id);
      previous->set_spelling(previous->spelling() + " " + word->spelling());
    } else if (w < last && structure->words(w + 1).id() != kSilence &&
               component.rule() == kRight) {
      // The next word has not been visited yet; its own phonemes are written in the following
      // round, under the merged id.
      Word* next = structure->mutable_words(w + 1);
      std::string id = word->id() + next->id();
      if (lexicon_ != nullptr && lexicon_->ContainsWordId(id)) id += "_grm";
      next->set_id(id);
      next->set_spelling(word->spelling() + " " + next->spelling());
    } else {
      FORM_LOG(form_, WARNING,
               "Couldn't merge wordid " << word->id() << " with an empty pronunciation to a sibling",
               "Couldn't merge wordid %s with an empty pronunciation to a sibling",
               word->id().c_str());
    }
    // The empty word is removed even when no neighbour took it, in which case its spelling is
    // dropped with it.
    helper.RemoveWord(w);
    ++removed;
  }
  return true;
}

// The type of `algorithm` selects the overload. False means a failed rule expansion or, in the
// engine core's form, a missing phonology or lexicon.
bool InitPronounce(const Phonology* phonology, const Lexicon* lexicon, const G2pFst* g2p,
                   GrmManager* grm, const TextnormParams& /*params*/, bool lexical_precedence,
                   PronounceGrm* algorithm) {
  return algorithm->InitPronounce(phonology, lexicon, g2p, grm, lexical_precedence);
}

bool InitPronounce(const Phonology* phonology, const Lexicon* lexicon, const G2pFst* g2p,
                   GrmManager* grm, const TextnormParams& params, bool /*lexical_precedence*/,
                   CompoundPronounceGrm* algorithm) {
  return algorithm->InitPronounce(params, grm, phonology, lexicon, g2p);
}

}  // namespace tts
}  // namespace speech
