/*
 * Turns tokens whose name decodes as a roman numeral into ordinals, years or cardinals, guided by
 * nearby context words. InitGrm checks both rules and builds the indexes; Run then filters tokens
 * by decoding them, Resolve walks outward over the neighbours, and ResolveContext picks a context
 * word and rewrites the token. The indexes hold pointers into context_words_, so the words must
 * not change after InitGrm. Tokens are rewritten in place from left to right, so a later numeral
 * sees an earlier resolved one without its spelling but still with its name.
 */
#include "speech/tts/engine/textnorm/roman_numerals/classify_roman_numerals.h"

#include <algorithm>

#include "speech/tts/engine/textnorm/homograph_resolution/homograph_map.h"

namespace speech {
namespace tts {
namespace {

const char kRomanNumeralRule[] = "ROMAN_NUMERAL";
const char kFeaturesRule[] = "MORPHOSYNTACTIC_FEATURES";

// Joins feature lists with commas: "a" followed by "__DEF" gives "a,__DEF". Empty features are
// skipped, so no stray comma appears and the field is not set for nothing.
template <typename M>
void AppendMorphosyntacticFeatures(M* message, const std::string& features) {
  if (features.empty()) return;
  if (!message->has_morphosyntactic_features()) {
    message->set_morphosyntactic_features(features);
  } else {
    message->set_morphosyntactic_features(message->morphosyntactic_features() + "," + features);
  }
}

// The feature mark of the definite, masculine and feminine ordinals.
const char* OrdinalMark(RomanNumeralContextWord::SemioticClass semclass) {
  switch (semclass) {
    case RomanNumeralContextWord::DEFINITE_ORDINAL:
      return "__DEF";
    case RomanNumeralContextWord::ORDINAL_MAS:
      return "__MAS";
    case RomanNumeralContextWord::ORDINAL_FEM:
      return "__FEM";
    // Null tells the caller to use the context word's own features instead.
    default:
      return nullptr;
  }
}

}  // namespace

ClassifyRomanNumerals::ClassifyRomanNumerals() : GrmAlgorithm("classify_roman_numerals") {}

bool ClassifyRomanNumerals::InitGrm(const GrmManager* grm) {
  set_grm(grm);
  set_required_fst_name(kRomanNumeralRule);
  if (!Init()) return false;
  // Init is given just one required rule name, so the second rule is checked here.
  if (!HasRule(kFeaturesRule)) {
    FORM_LOG(form_, ERROR, "No morphosyntactic features found!",
             "No morphosyntactic features found!");
    return false;
  }
  // A repeated InitGrm would otherwise list words twice or keep pointers to words since replaced.
  spelling_index_.clear();
  text_index_.clear();
  for (const RomanNumeralContextWord& word : context_words_.context()) {
    // A word with several spellings is listed under each one. Appending keeps the words' order,
    // which decides between words that share a spelling.
    for (const std::string& spelling : word.spelling()) spelling_index_[spelling].push_back(&word);
    // The engine core matches context words by spelling only.
    if (form_ == AlgorithmForm::kPipeline) {
      for (const std::string& text : word.text()) text_index_[text].push_back(&word);
    }
    // The widest window on each side bounds the scan in Resolve. With no context words both stay 0
    // and no neighbour is looked at.
    max_distance_before_ = std::max(max_distance_before_, word.max_distance_before());
    max_distance_after_ = std::max(max_distance_after_, word.max_distance_after());
  }
  return true;
}

std::string ClassifyRomanNumerals::DecodeRoman(const Token& token,
                                               TextnormDiagnostics* diagnostics) const {
  std::string number;
  if (!token.has_name() ||
      !RewriteBytes(kRomanNumeralRule, token.name(), "", &number, diagnostics)) {
    return "";
  }
  return number;
}

bool ClassifyRomanNumerals::Run(Utterance* utterance, bool diagnostics) const {
  // The engine core keeps no diagnostics.
  TextnormDiagnostics* record =
      form_ == AlgorithmForm::kEngineCore ? nullptr : GetDiagnostics(utterance, diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = 0; i < structure->tokens_size(); ++i) {
    // Decoding serves only as a filter here; ResolveContext decodes again to get the value. A
    // numeral that finds no context word stays unchanged.
    if (!DecodeRoman(structure->tokens(i), record).empty()) Resolve(i, structure, record);
  }
  return true;
}

bool ClassifyRomanNumerals::Resolve(int i, LinguisticStructure* structure,
                                    TextnormDiagnostics* diagnostics) const {
  Token* token = structure->mutable_tokens(i);
  bool all_proper = true;
  // Capping at i keeps the index from going below zero: for i = 2 and a widest window of 5, only
  // distances 1 and 2 are tried.
  for (int d = 1; d <= std::min(max_distance_before_, i); ++d) {
    const Token& neighbour = structure->tokens(i - d);
    if (ResolveContext(neighbour.spelling(), neighbour.name(), d, true, all_proper, token,
                       diagnostics)) {
      return true;
    }
    // Updated after the call, so the flag covers just the tokens strictly between the neighbour
    // and the numeral. At distance 1 there are none and it is true.
    all_proper = all_proper && IsProperToken(neighbour);
  }
  // The other side starts afresh; a token before the numeral that is not proper has no bearing on
  // the words after it.
  all_proper = true;
  // Number of tokens that follow: with 5 tokens and i = 3 it is 1.
  const int after = structure->tokens_size() - 1 - i;
  for (int d = 1; d <= std::min(max_distance_after_, after); ++d) {
    const Token& neighbour = structure->tokens(i + d);
    if (ResolveContext(neighbour.spelling(), neighbour.name(), d, false, all_proper, token,
                       diagnostics)) {
      return true;
    }
    all_proper = all_proper && IsProperToken(neighbour);
  }
  return false;
}

bool ClassifyRomanNumerals::ResolveContext(const std::string& spelling, const std::string& name,
                                           int distance, bool before, bool all_proper,
                                           Token* token,
                                           TextnormDiagnostics* diagnostics) const {
  const RomanNumeralContextWord* chosen = nullptr;
  // The text index is consulted only when no word matched by spelling qualifies; in the
  // engine-core form it is empty, so that lookup finds nothing.
  for (const Index* index : {&spelling_index_, &text_index_}) {
    const auto found = index->find(index == &spelling_index_ ? spelling : name);
    if (found == index->end()) continue;
    for (const RomanNumeralContextWord* word : found->second) {
      if (word->all_proper() && !all_proper) continue;
      const int low = before ? word->min_distance_before() : word->min_distance_after();
      const int high = before ? word->max_distance_before() : word->max_distance_after();
      // Both ends count: a window of 1 to 2 accepts distances 1 and 2. A word that misses does not
      // end the search, as the next one under the same key may have a wider window.
      if (distance >= low && distance <= high) {
        chosen = word;
        break;
      }
    }
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr) return false;

  // Nothing on the token has been touched up to here, so a failed match leaves it intact. The
  // clearing below spares the name, which the features rule still needs.
  const std::string number = DecodeRoman(*token, diagnostics);
  token->clear_letters();
  token->clear_spelling();
  token->clear_wordid();
  token->clear_verbatim();
  token->clear_cardinal();
  token->set_type(Token::SEMIOTIC_CLASS);
  std::string features;
  // Features are optional: if the rule rejects the name, the numeral is still classified, just
  // without them.
  if (!RewriteBytes(kFeaturesRule, token->name(), "", &features, diagnostics)) features.clear();
  switch (chosen->semclass()) {
    case RomanNumeralContextWord::ORDINAL:
    case RomanNumeralContextWord::DEFINITE_ORDINAL:
    case RomanNumeralContextWord::ORDINAL_MAS:
    case RomanNumeralContextWord::ORDINAL_FEM: {
      Ordinal* ordinal = token->mutable_ordinal();
      ordinal->set_integer(number);
      AppendMorphosyntacticFeatures(ordinal, features);
      const char* mark = OrdinalMark(chosen->semclass());
      // A mark replaces the context word's own features: a DEFINITE_ORDINAL with "a" from the rule
      // ends up as "a,__DEF", whatever the word itself lists.
      AppendMorphosyntacticFeatures(ordinal,
                                    mark != nullptr ? mark : chosen->morphosyntactic_features());
      break;
    }
    case RomanNumeralContextWord::YEAR: {
      Date* date = token->mutable_date();
      date->set_year(number);
      AppendMorphosyntacticFeatures(date, features);
      AppendMorphosyntacticFeatures(date, chosen->morphosyntactic_features());
      break;
    }
    // Any class not handled above is read as a cardinal. Only CARDINAL_FEM swaps the word's own
    // features for a fixed mark.
    default: {
      Cardinal* cardinal = token->mutable_cardinal();
      cardinal->set_integer(number);
      AppendMorphosyntacticFeatures(cardinal, features);
      AppendMorphosyntacticFeatures(
          cardinal, chosen->semclass() == RomanNumeralContextWord::CARDINAL_FEM
                        ? std::string("__FEM")
                        : chosen->morphosyntactic_features());
      break;
    }
  }
  return true;
}

}  // namespace tts
}  // namespace speech
