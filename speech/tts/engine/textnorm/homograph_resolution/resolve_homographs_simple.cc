/*
 * Writes an id into the HOMOGRAPH words of an utterance that have none, changing the utterance in
 * place. Run hands each such word to ResolveHomograph, which looks the spelling up in map_ and
 * tries one kind of condition over all its definitions before going on to the next kind. Whichever
 * step decides, the id is written through Resolve. Token data is reached through a word's parent
 * link, so the steps that need a token pass over a word without one. Init has to come before Run,
 * since lookups in an empty map_ fail and leave the words without ids.
 */
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_homographs_simple.h"

#include "nlp/morphology/morphology_utilities.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/token_semiotic_class.h"
#include "strings/split.h"

namespace speech {
namespace tts {
namespace {

// Silence is recognised by a word's id, not by its type or spelling.
const char kSilence[] = "sil";

bool Contains(const google::protobuf::RepeatedPtrField<std::string>& list,
              const std::string& value) {
  for (const std::string& entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// The token a word was made from; null when it names none.
const Token* ParentToken(const LinguisticStructure& structure, const Word& word) {
  if (!word.has_links() || !word.links().has_parent()) return nullptr;
  const int parent = word.links().parent();
  // Negative links and links past the last token both end here, so callers need to test only for
  // null.
  if (parent < 0 || parent >= structure.tokens_size()) return nullptr;
  return &structure.tokens(parent);
}

// The first word from i + step on, in steps of `step`, with a spelling that
// is not a stop word; null when the walk leaves the words.
const Word* FindNeighborWord(const LinguisticStructure& structure, int i, int step,
                             const google::protobuf::RepeatedPtrField<std::string>& stop_words) {
  // For "to not *record" with the stop word "not", i = 2 and step = -1: word 1 is skipped and word
  // 0, "to", is returned. Words without a spelling are skipped as well.
  for (int j = i + step; j >= 0 && j < structure.words_size(); j += step) {
    const Word& word = structure.words(j);
    if (word.has_spelling() && !Contains(stop_words, word.spelling())) return &word;
  }
  return nullptr;
}

}  // namespace

bool ResolveHomographsSimple::Init(const HomographMap& map,
                                   const Utf8CaseConverter* case_converter) {
  map_ = map;
  // A null converter is accepted: LowerBaseForm then fails, and analyses are compared only as they
  // stand.
  case_converter_ = case_converter;
  return true;
}

bool ResolveHomographsSimple::Run(Utterance* utterance) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = 0; i < structure->words_size(); ++i) {
    const Word& word = structure->words(i);
    if (word.type() != Word::HOMOGRAPH || word.has_id()) continue;
    // False comes back only for a spelling without definitions; the loop goes on, so one unknown
    // spelling does not hold up later words.
    if (!ResolveHomograph(i, utterance)) {
      FORM_LOG(form_, WARNING, "Failed to resolve homograph [" << word.spelling() << "].",
               "Failed to resolve homograph [%s].", word.spelling().c_str());
    }
  }
  return true;
}

bool ResolveHomographsSimple::ResolveHomograph(int i, Utterance* utterance) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  Word* word = structure->mutable_words(i);
  const auto found = map_.find(word->spelling());
  // The empty check protects definitions[0] below.
  if (found == map_.end() || found->second.empty()) {
    FORM_LOG(form_, ERROR,
             "No homograph resolution rules found for [" << word->spelling() << "]",
             "No homograph resolution rules found for [%s]", word->spelling().c_str());
    return false;
  }
  const std::vector<HomographDefinition>& definitions = found->second;
  // A sole definition is taken without testing its conditions: "solo" gets solo_1 at the start of
  // an utterance although it asks for sentence_final.
  if (definitions.size() == 1) return Resolve(definitions[0], word);
  if (ResolveByMorphosyntax(*structure, definitions, word)) return true;

  const int count = structure->words_size();
  // Null stands for both "no word there" and "silence there". The sentence-position step relies on
  // this: in "sil *lead" the homograph counts as sentence initial.
  const Word* previous =
      i > 0 && structure->words(i - 1).id() != kSilence ? &structure->words(i - 1) : nullptr;
  const Word* next =
      i + 1 < count && structure->words(i + 1).id() != kSilence ? &structure->words(i + 1)
                                                                  : nullptr;
  // Semiotic classes; without a next word, one silence word is stepped over.
  const Word* class_after = next;
  // For "*record sil 3/cardinal", i = 0 and count = 3, so word 2 supplies the class. The bound
  // keeps i + 2 inside the words; the left side has no such step.
  if (class_after == nullptr && i < count - 2) class_after = &structure->words(i + 2);
  for (const HomographDefinition& definition : definitions) {
    if (previous != nullptr && Contains(definition.follow_semclass(),
                                        WordSemclass(*structure, *previous))) {
      return Resolve(definition, word);
    }
    if (class_after != nullptr && Contains(definition.before_semclass(),
                                           WordSemclass(*structure, *class_after))) {
      return Resolve(definition, word);
    }
  }
  // Sentence position.
  for (const HomographDefinition& definition : definitions) {
    // This runs after the semiotic classes, so a class match in any definition beats a position
    // match in an earlier one.
    if ((definition.sentence_initial() && previous == nullptr) ||
        (definition.sentence_final() && next == nullptr)) {
      return Resolve(definition, word);
    }
  }
  // Contexts.
  for (const HomographDefinition& definition : definitions) {
    for (const HomographContext& context : definition.context()) {
      // -1 asks MatchLargeContext to look for the homograph itself. An index counts the pieces
      // after the split, so in the engine-core form empty pieces count too.
      const int position = context.has_index() ? context.index() : -1;
      if (MatchLargeContext(*structure, i, SplitContextPattern(context.pattern(), form_),
                            position, context.full_match_only())) {
        return Resolve(definition, word);
      }
    }
  }
  // Neighbouring words, stop words skipped.
  for (const HomographDefinition& definition : definitions) {
    // Stop words belong to the definition, so the neighbours are looked up afresh for each one.
    const Word* before = FindNeighborWord(*structure, i, -1, definition.stop_word());
    const Word* after = FindNeighborWord(*structure, i, 1, definition.stop_word());
    if (before != nullptr && Contains(definition.follow_word(), before->spelling())) {
      return Resolve(definition, word);
    }
    if (after != nullptr && Contains(definition.before_word(), after->spelling())) {
      return Resolve(definition, word);
    }
  }
  // Proper names.
  for (const HomographDefinition& definition : definitions) {
    // Unlike the step before, this looks only at the adjacent words, so a silence or a stop word
    // in between prevents a match.
    if ((definition.follow_proper() && previous != nullptr && IsProper(*structure, *previous)) ||
        (definition.before_proper() && next != nullptr && IsProper(*structure, *next))) {
      return Resolve(definition, word);
    }
  }
  // Text of the word's token.
  const Token* token = ParentToken(*structure, *word);
  if (token != nullptr && token->has_name()) {
    for (const HomographDefinition& definition : definitions) {
      // The token's name keeps its capitals: "RECORD" can match here while the word's spelling is
      // "record".
      if (definition.has_text() && definition.text() == token->name()) {
        return Resolve(definition, word);
      }
    }
  }
  for (const HomographDefinition& definition : definitions) {
    if (definition.is_default()) return Resolve(definition, word);
  }
  FORM_LOG(form_, WARNING, "No default set for homograph [" << word->spelling() << "]",
           "No default set for homograph [%s]", word->spelling().c_str());
  // Resolve is still called, so the word gets an id and Run logs no failure for it.
  return Resolve(definitions[0], word);
}

bool ResolveHomographsSimple::ResolveByMorphosyntax(
    const LinguisticStructure& structure, const std::vector<HomographDefinition>& definitions,
    Word* word) const {
  const Token* token = ParentToken(structure, *word);
  if (token == nullptr || !token->has_syntax() ||
      token->syntax().ondrima_analyzer_features_size() == 0) {
    return false;
  }
  std::vector<std::string> pieces;
  SplitStringUsing(token->name(), " ", &pieces);
  // place stays 0 when no piece equals the spelling, for instance "record" against the name "big
  // Record"; the first analysis is then read. With the name "big record" it becomes 1.
  int place = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k] == word->spelling()) {
      place = static_cast<int>(k);
      break;
    }
  }
  // The analyses are expected one per piece of the name; a word placed
  // beyond them has no analysis of its own, and this step does not apply.
  if (place >= token->syntax().ondrima_analyzer_features_size()) return false;
  const std::string& features = token->syntax().ondrima_analyzer_features(place);
  std::string lowered;
  if (!LowerBaseForm(features, &lowered)) {
    FORM_LOG(form_, WARNING, "Cannot lowercase base form from " << features,
             "Cannot lowercase base form from %s", features.c_str());
    // Equal strings make the loop below stop after its first pass.
    lowered = features;
  }
  // The analysis unchanged, then (when it differs) with its base form lowered.
  const std::string* analyses[] = {&features, &lowered};
  // The analysis is the outer loop, so an unchanged match in a later definition beats a lowered
  // match in an earlier one. "Record~~POS=VERB" finds nothing at first, then matches as
  // "record~~POS=VERB".
  for (const std::string* analysis : analyses) {
    if (analysis == &lowered && lowered == features) break;
    for (const HomographDefinition& definition : definitions) {
      if (Contains(definition.morphosyntactic_features(), *analysis)) {
        if (form_ == AlgorithmForm::kPipeline) {
          VLOG(1) << "Features " << *analysis << " for word " << word->spelling()
                  << " found. Set word id to " << definition.wordid();
        }
        FORM_CORE_DEBUG(form_, "Features %s for word %s found. Set word id to %s",
                        analysis->c_str(), word->spelling().c_str(),
                        definition.wordid().c_str());
        return Resolve(definition, word);
      }
    }
  }
  return false;
}

// Parses the analysis into attributes, lowers BASE_FORM and writes the text anew. It fails on an
// analysis that does not parse, one without a base form, or a null converter, and leaves *out
// untouched then.
bool ResolveHomographsSimple::LowerBaseForm(const std::string& features, std::string* out) const {
  nlp::morphology::AttributeMap attributes;
  if (!nlp::morphology::MorphologyUtilities::AttributesFromAnalyzedToken(features, &attributes)) {
    return false;
  }
  const auto base = attributes.find("BASE_FORM");
  if (base == attributes.end() || case_converter_ == nullptr) return false;
  base->second = case_converter_->ToLower(base->second);
  *out = nlp::morphology::MorphologyUtilities::AttributesToString(attributes);
  return true;
}

bool ResolveHomographsSimple::MatchLargeContext(const LinguisticStructure& structure, int i,
                                                const std::vector<std::string>& pieces,
                                                int position, bool full_match_only) const {
  // Without this check an empty pattern that has an index could match, as the loop below would
  // compare nothing.
  if (pieces.empty()) return false;
  const std::string& spelling = structure.words(i).spelling();
  if (position == -1) {
    // The first equal piece is taken; a pattern that repeats the spelling needs an index to put
    // the homograph on a later one.
    for (size_t k = 0; k < pieces.size() && position == -1; ++k) {
      if (pieces[k] == spelling) position = static_cast<int>(k);
    }
    if (position == -1) {
      FORM_LOG(form_, WARNING, "Could not find homograph [" << spelling << "] in phrase",
               "Could not find homograph [%s] in phrase", spelling.c_str());
      return false;
    }
  }
  // Lines up piece `position` with word i. "off the record" with the homograph at word 2 has
  // position 2, so start = 0 and end = 3.
  const int start = i - position;
  if (start < 0) return false;
  const int count = structure.words_size();
  const int end = start + static_cast<int>(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    const int j = start + static_cast<int>(k);
    // A word whose spelling is unset ends the match, so such a silence word inside a context is
    // not stepped over.
    if (j >= count || !structure.words(j).has_spelling() ||
        structure.words(j).spelling() != pieces[k]) {
      return false;
    }
  }
  // Words outside [start, end) must be silence. For "play record" in "sil play *record sil", start
  // = 1 and end = 3, and words 0 and 3 pass; a further word "now" would fail.
  if (full_match_only) {
    for (int j = 0; j < count; ++j) {
      if ((j < start || j >= end) && structure.words(j).id() != kSilence) return false;
    }
  }
  return true;
}

// Returns true so that callers can set the id and report success in one statement.
bool ResolveHomographsSimple::Resolve(const HomographDefinition& definition, Word* word) const {
  word->set_id(definition.wordid());
  return true;
}

std::string ResolveHomographsSimple::WordSemclass(const LinguisticStructure& structure,
                                                  const Word& word) const {
  const Token* token = ParentToken(structure, word);
  return token == nullptr ? std::string() : TokenSemioticClass(*token);
}

bool ResolveHomographsSimple::IsProper(const LinguisticStructure& structure,
                                       const Word& word) const {
  // The token's name is tested, not the word's spelling, because a lower-cased spelling could
  // never pass.
  const Token* token = ParentToken(structure, word);
  return token != nullptr && IsProperToken(*token);
}

}  // namespace tts
}  // namespace speech
