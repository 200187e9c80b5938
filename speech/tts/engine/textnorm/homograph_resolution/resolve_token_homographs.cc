/*
 * Walks an utterance's tokens from left to right and gives each one found in the homograph map one
 * of its listed readings. Run picks the key, TryResolve looks it up, ResolveHomograph tests the
 * conditions in a fixed order, and Resolve applies the chosen definition and reports whether it
 * took effect. That result drives the search: false sends it on to the next candidate. Tokens are
 * rewritten in place, so later tokens see the earlier results as neighbours. InitGrm has to
 * succeed before Run, which reads the stored map and grammar.
 */
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_token_homographs.h"

#include "google/protobuf/text_format.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/token_semiotic_class.h"

namespace speech {
namespace tts {
namespace {

typedef google::protobuf::RepeatedPtrField<std::string> Strings;

bool Contains(const Strings& list, const std::string& value) {
  for (const std::string& entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// The first token from i + step on, in steps of `step`, with a spelling
// that is no stop word, or (not punctuation) a non-empty name that is none.
const Token* FindNeighborToken(const LinguisticStructure& structure, int i, int step,
                               const Strings& stop_words) {
  for (int j = i + step; j >= 0 && j < structure.tokens_size(); j += step) {
    const Token& token = structure.tokens(j);
    if (token.has_spelling() && !Contains(stop_words, token.spelling())) return &token;
    // A token spelled like a stop word is still returned if its name is not on the list: "Big"
    // spelled "big" is passed over only when both forms are listed. Punctuation without a spelling
    // is passed over, so the search can cross commas.
    if (token.type() != Token::PUNCT && !token.name().empty() &&
        !Contains(stop_words, token.name())) {
      return &token;
    }
  }
  return nullptr;
}

// Null stands for no neighbour and matches no word.
bool Matches(const Token* token, const std::string& word) {
  return token != nullptr && (token->spelling() == word || token->name() == word);
}

}  // namespace

ResolveTokenHomographs::ResolveTokenHomographs() : GrmAlgorithm("resolve_token_homographs") {}

bool ResolveTokenHomographs::InitGrm(const GrmManager* grm, const HomographMap& map) {
  // The map is stored before Init runs, so it is replaced even when the call returns false.
  map_ = map;
  set_grm(grm);
  return Init();
}

bool ResolveTokenHomographs::InitGrm(const GrmManager* grm,
                                     const HomographDefinitions& definitions) {
  HomographMap map;
  ExtractHomographMapFrom(definitions, &map);
  return InitGrm(grm, map);
}

bool ResolveTokenHomographs::Run(Utterance* utterance, bool diagnostics) const {
  // The engine core keeps no diagnostics.
  TextnormDiagnostics* record =
      form_ == AlgorithmForm::kEngineCore ? nullptr : GetDiagnostics(utterance, diagnostics);
  for (int i = 0; i < utterance->linguistic().tokens_size(); ++i) {
    const Token& token = utterance->linguistic().tokens(i);
    std::string key;
    if (!token.spelling().empty()) {
      key = token.spelling();
    } else if (!token.name().empty() && token.has_verbatim()) {
      // A name serves as key only when the token's verbatim field is set; punctuation with just a
      // name is skipped.
      key = token.name();
    } else {
      continue;
    }
    TryResolve(i, key, utterance, record);
  }
  return true;
}

void ResolveTokenHomographs::TryResolve(int i, const std::string& key, Utterance* utterance,
                                        TextnormDiagnostics* diagnostics) const {
  Token* token = utterance->mutable_linguistic()->mutable_tokens(i);
  const auto found = map_.find(key);
  // An empty list counts as no entry. ResolveHomograph relies on this, as it reads definitions[0]
  // without a check.
  if (found == map_.end() || found->second.empty()) {
    // Tokens of other types are looked up too, and for them a miss is normal, so they cause no
    // warning.
    if (token->type() == Token::HOMOGRAPH) {
      FORM_LOG(form_, WARNING, "No resolution rule found for known homograph [" << key << "]",
               "No resolution rule found for known homograph [%s]", key.c_str());
    }
    return;
  }
  // A key taken from the name becomes the spelling, because context matching and the engine core's
  // translation read the spelling. It stays even if no reading applies.
  if (!token->has_spelling()) token->set_spelling(key);
  if (!ResolveHomograph(i, found->second, utterance, diagnostics)) {
    FORM_LOG(form_, WARNING, "Failed to resolve homograph [" << key << "].",
             "Failed to resolve homograph [%s].", key.c_str());
  }
}

bool ResolveTokenHomographs::ResolveHomograph(int i,
                                              const std::vector<HomographDefinition>& definitions,
                                              Utterance* utterance,
                                              TextnormDiagnostics* diagnostics) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  Token* token = structure->mutable_tokens(i);
  // A single definition is applied without testing its conditions, so one marked sentence_final is
  // used in any position.
  if (definitions.size() == 1) return Resolve(definitions[0], token, diagnostics);
  const int count = structure->tokens_size();
  // Only the token at i is ever rewritten, so pointers to its neighbours
  // stay valid.
  auto token_at = [structure](int j) -> const Token* {
    // Punctuation counts as no neighbour: in ", bass" previous is null, just as at index 0.
    return structure->tokens(j).type() == Token::PUNCT ? nullptr : &structure->tokens(j);
  };
  const Token* previous = i > 0 ? token_at(i - 1) : nullptr;
  const Token* next = i + 1 < count ? token_at(i + 1) : nullptr;

  // 1. Contexts.
  for (const HomographDefinition& definition : definitions) {
    for (const HomographContext& context : definition.context()) {
      const std::vector<std::string> pieces = SplitContextPattern(context.pattern(), form_);
      const bool match =
          context.has_index()
              ? MatchLargeContext(*structure, i, pieces, context.full_match_only(),
                                  context.index())
              : MatchLargeContext(*structure, i, pieces, context.full_match_only());
      // A match whose reading fails to apply does not end the search; the next context is tried,
      // even within the same definition.
      if (match && Resolve(definition, token, diagnostics)) return true;
    }
  }
  // 2. Semiotic classes; without a next token, the one after a punctuation.
  std::string class_after;
  if (next != nullptr) {
    class_after = TokenSemioticClass(*next);
  } else if (i < count - 2) {
    // Reached with punctuation at i + 1. For "bass , 3" i is 0 and count is 3, so 0 < 1 holds and
    // token 2 supplies the class; for "bass ," 0 < 0 fails. Just one token is stepped over, and
    // the left side has no such step.
    class_after = TokenSemioticClass(structure->tokens(i + 2));
  }
  const std::string class_before = previous != nullptr ? TokenSemioticClass(*previous) : "";
  const bool has_class_after = next != nullptr || i < count - 2;
  for (const HomographDefinition& definition : definitions) {
    // Definitions form the outer loop, so an earlier definition's before_semclass wins over a
    // later one's follow_semclass.
    if (previous != nullptr && Contains(definition.follow_semclass(), class_before) &&
        Resolve(definition, token, diagnostics)) {
      return true;
    }
    if (has_class_after && Contains(definition.before_semclass(), class_after) &&
        Resolve(definition, token, diagnostics)) {
      return true;
    }
  }
  // 3. Neighbouring words, stop words skipped.
  for (const HomographDefinition& definition : definitions) {
    // Searched anew for each definition, which has its own stop words. In "one big apple" with
    // stop word "big", the search from 0 passes 1 and returns token 2. Unlike previous and next,
    // these neighbours may lie beyond punctuation.
    const Token* before = FindNeighborToken(*structure, i, -1, definition.stop_word());
    const Token* after = FindNeighborToken(*structure, i, 1, definition.stop_word());
    for (const std::string& word : definition.follow_word()) {
      if (Matches(before, word) && Resolve(definition, token, diagnostics)) {
        return true;
      }
    }
    for (const std::string& word : definition.before_word()) {
      if (Matches(after, word) && Resolve(definition, token, diagnostics)) {
        return true;
      }
    }
  }
  // 4. Sentence position.
  for (const HomographDefinition& definition : definitions) {
    // Null also means adjacent punctuation, so a word before a comma counts as sentence-final
    // here.
    if (((definition.sentence_initial() && previous == nullptr) ||
         (definition.sentence_final() && next == nullptr)) &&
        Resolve(definition, token, diagnostics)) {
      return true;
    }
  }
  // 5. Proper names.
  for (const HomographDefinition& definition : definitions) {
    if (((definition.follow_proper() && previous != nullptr && IsProper(*previous)) ||
         (definition.before_proper() && next != nullptr && IsProper(*next))) &&
        Resolve(definition, token, diagnostics)) {
      return true;
    }
  }
  // 6. Text, which is also the translation's input.
  for (const HomographDefinition& definition : definitions) {
    // Compares the name, whose case may differ from the key's: name "BASS" matches text "BASS"
    // while the spelling looked up is "bass".
    if (definition.has_text() && token->name() == definition.text() &&
        Resolve(definition, definition.text(), token, diagnostics)) {
      return true;
    }
  }
  // 7. Part of speech.
  if (token->has_syntax() && token->syntax().has_category()) {
    const std::string category = token->syntax().category();
    for (const HomographDefinition& definition : definitions) {
      if (Contains(definition.pos_category(), category) &&
          Resolve(definition, token, diagnostics)) {
        return true;
      }
    }
  }
  // 8. Default.
  for (const HomographDefinition& definition : definitions) {
    if (definition.is_default() && Resolve(definition, token, diagnostics)) return true;
  }
  // Also reached when a default exists but could not be applied. The first definition is then used
  // without regard to its conditions.
  FORM_LOG(form_, WARNING, "No default set for homograph [" << token->spelling() << "]",
           "No default set for homograph [%s]", token->spelling().c_str());
  return Resolve(definitions[0], token, diagnostics);
}

bool ResolveTokenHomographs::Resolve(const HomographDefinition& definition,
                                     const std::string& input, Token* token,
                                     TextnormDiagnostics* diagnostics) const {
  // A translation rule takes precedence over a wordid in the same definition; if the rule fails,
  // that wordid is not tried instead.
  if (definition.has_translation_rule()) {
    // The engine core translates the token's own spelling, whatever input
    // the step chose.
    const std::string text = form_ == AlgorithmForm::kEngineCore ? token->spelling() : input;
    const std::string& rule = definition.translation_rule();
    std::string output;
    if (!RewriteBytes(rule, text, "", &output, diagnostics)) {
      FORM_LOG(form_, ERROR,
               "Failed to rewrite homograph [" << token->spelling() << "] with rule " << rule
                                               << ".",
               "Failed to rewrite homograph [%s] with rule %s.", token->spelling().c_str(),
               rule.c_str());
      return false;
    }
    // Merging into a copy keeps the token unchanged when the output does not parse, since a failed
    // merge can leave fields half set. On success, fields the output does not mention, such as the
    // name, carry over.
    Token merged = *token;
    if (!google::protobuf::TextFormat::MergeFromString(output, &merged)) {
      FORM_LOG(form_, ERROR, "Failed to merge grammar output [" << output << "]",
               "Failed to merge grammar output [%s]", output.c_str());
      return false;
    }
    *token = merged;
    // Type and spelling are set after the merge, so they override what the grammar output gave.
    // With the spelling gone, later context patterns no longer match this token by its word.
    token->set_type(Token::SEMIOTIC_CLASS);
    token->clear_spelling();
    return true;
  }
  if (!definition.wordid().empty()) {
    token->set_type(Token::HOMOGRAPH);
    token->set_wordid(definition.wordid());
    return true;
  }
  // A matching context without a reading: noted when diagnostics are kept.
  if (diagnostics != nullptr) {
    LogCodeRewrite("Matching context [" + input + "] for token [" + token->DebugString() +
                       "] without resolution.",
                   diagnostics);
  }
  return false;
}

bool ResolveTokenHomographs::MatchLargeContext(const LinguisticStructure& structure, int i,
                                               const std::vector<std::string>& pieces,
                                               bool full_match_only, int position) const {
  if (pieces.empty()) return false;
  // The window runs from start up to but not including end. For "no one" with the homograph at i =
  // 1 and position 1, start is 0 and end is 2. A window reaching past either end of the token list
  // is rejected.
  const int start = i - position;
  const int count = structure.tokens_size();
  const int end = start + static_cast<int>(pieces.size());
  if (start < 0 || end > count) return false;
  for (size_t k = 0; k < pieces.size(); ++k) {
    // A token without a spelling reads as the empty string, so it matches an empty piece and no
    // other.
    if (structure.tokens(start + static_cast<int>(k)).spelling() != pieces[k]) return false;
  }
  if (full_match_only) {
    // Each token outside the window must be a phrase break: "| full |" passes, while "| full now
    // |" fails at "now".
    for (int j = 0; j < count; ++j) {
      if ((j < start || j >= end) && !structure.tokens(j).phrase_break()) return false;
    }
  }
  return true;
}

bool ResolveTokenHomographs::MatchLargeContext(const LinguisticStructure& structure, int i,
                                               const std::vector<std::string>& pieces,
                                               bool full_match_only) const {
  const std::string& spelling = structure.tokens(i).spelling();
  for (size_t k = 0; k < pieces.size(); ++k) {
    // The first piece equal to the spelling fixes the position. With "one by one" that is piece 0
    // even when i is the last word, so a context for that place needs an index.
    if (pieces[k] == spelling) {
      return MatchLargeContext(structure, i, pieces, full_match_only, static_cast<int>(k));
    }
  }
  FORM_LOG(form_, ERROR, "Could not find homograph [" << spelling << "] in phrase",
           "Could not find homograph [%s] in phrase", spelling.c_str());
  return false;
}

}  // namespace tts
}  // namespace speech
