/*
 * Turns the says of an utterance's sentence into tokens appended to its linguistic structure.
 * Initialization loads the grammar rules and has to succeed before Run is called. Text and
 * addresses go through the rules as a cascade, each rule reading the best path of the one before,
 * and the last path is parsed into tokens; word ids are checked against the lexicons, and pauses
 * and semiotic classes become tokens directly. Since tokens are only appended, a step finds the
 * ones it owns by the token count taken before it began. A false result leaves the tokens appended
 * so far in place.
 */
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grammar/compact/lookahead_grammar_fst.h"
#include "grammar/compact/lookahead_rule_expansion.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/tts/engine/phonology/base/stress_assigner.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/character_names/character_names.h"
#include "speech/tts/engine/textnorm/english_text.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"
#include "speech/tts/engine/textnorm/protobuf_serializer.h"
#include "speech/tts/engine/textnorm/token_semiotic_class.h"
#include "speech/tts/engine/utterance/request_bounds.h"

namespace speech {
namespace tts {

const char kRequiredFstName[] = "TOKENIZE_AND_CLASSIFY";

namespace {

// Looked for as a part of the FST's type name, so every type that contains it counts as lookahead.
const char kLookAheadTypeMark[] = "ilabel_lookahead";

}  // namespace

TokenizeAndClassifyGrm::TokenizeAndClassifyGrm() : GrmAlgorithm("tokenize_and_classify_grm") {}

// Loads the rules in the order of the params, which is the order TokenizeText applies them in. The
// lexicon and the converter are kept as pointers, so they must outlive their use here; either may
// be null, and the code then skips the lookups that need it.
bool TokenizeAndClassifyGrm::InitAndUpdateGrm(const TextnormParams& params,
                                              const PhonologyDefinitions& definitions,
                                              const Utf8CaseConverter* converter,
                                              const Lexicon* lexicon, GrmManager* manager) {
  set_grm(manager);
  if (!InitRequiring(kRequiredFstName)) return false;
  for (const FstRule& rule : params.tokenization_rule()) {
    if (!CheckRule(rule.name()) || !AddFst(rule.name(), manager)) return false;
  }
  // Without configured rules the required FST is the whole cascade.
  if (params.tokenization_rule_size() == 0 && !AddFst(kRequiredFstName, manager)) return false;
  lexicon_ = lexicon;
  converter_ = converter;
  definitions_ = definitions;
  return true;
}

bool TokenizeAndClassifyGrm::AddFst(const std::string& rule, GrmManager* manager) {
  const nlp_fst::StdFst* fst = manager->GetFst(rule);
  if (fst == nullptr) {
    FORM_LOG(form_, ERROR, "TokenizeAndClassifyGrm: Missing FST " << rule << ".",
             "TokenizeAndClassifyGrm: Missing FST %s.", rule.c_str());
    return false;
  }
  // Read before the expansion replaces fst, because TokenizeText needs to know later that the
  // input of this rule must be relabeled.
  const bool lookahead = fst->Type().find(kLookAheadTypeMark) != std::string::npos;
  if (lookahead) {
    // The manager keeps the expanded form; a rule another algorithm has
    // expanded already is handed back as it is.
    fst = nlp_fst::grm_utils::ExpandLookAheadRule(manager, rule);
    if (fst == nullptr) {
      FORM_LOG(form_, ERROR, "Failed to expand FST - its type is not known.",
               "Failed to expand FST - its type is not known.");
      return false;
    }
  }
  // The three vectors grow together and only after every check has passed, so one index describes
  // the same rule in all of them.
  rule_fsts_.push_back(fst);
  rule_names_.push_back(rule);
  lookahead_.push_back(lookahead);
  return true;
}

bool TokenizeAndClassifyGrm::Run(Utterance* utterance, bool diagnostics) const {
  return Run(utterance, diagnostics, nullptr);
}

// Puts a phrase break token before and after the tokens of all says, so a sentence without says
// still yields two tokens. The first say that fails ends the run, without the closing break.
bool TokenizeAndClassifyGrm::Run(Utterance* utterance, bool diagnostics,
                                 const Lexicon* user_lexicon) const {
  TextnormDiagnostics* record =
      GetDiagnostics(utterance, diagnostics && form_ == AlgorithmForm::kPipeline);
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  const Sentence& sentence = utterance->sentence();
  // Tested before the opening phrase break is appended, so a refused sentence adds no tokens.
  if (!PausesWithinRequestBound(sentence)) return false;
  AddPhraseToUtterance(&helper);
  for (int i = 0; i < sentence.say_size(); ++i) {
    const Say& say = sentence.say(i);
    // A say may give many tokens, and a letters say many parts; this index lets the features below
    // reach all of them and none of an earlier say.
    const int first = helper.structure().tokens_size();
    if (say.has_letters()) {
      // Characters: the letters and digits the grammar reads, the others by
      // their English names.
      for (const LetterPiece& letters : CharacterPieces(say.letters(), NameLanguage::kEnglish)) {
        // Each part is a copy, so it keeps the say's other fields, such as its voice modification.
        // A part set as text takes the first branch of ProcessSay and is read by the rules.
        Say part = say;
        if (letters.letters) {
          part.set_letters(letters.text);
        } else {
          part.set_text(letters.text);
        }
        if (!ProcessSay(part, i, utterance, record, user_lexicon)) return false;
      }
    } else if (!ProcessSay(say, i, utterance, record, user_lexicon)) {
      return false;
    }
    if (say.has_morphosyntactic_features()) {
      PropagateMorphoSyntacticFeatures(say.morphosyntactic_features(), first,
                                       utterance->mutable_linguistic());
    }
  }
  AddPhraseToUtterance(&helper);
  // Runs after the last say because it scans the whole structure. An empty mark must not get
  // through: searching for an empty string succeeds at position 0, so every EXL token with a
  // spelling would pass for a stressed one.
  if (!definitions_.spelling_stress_mark().empty()) PropagateSpellingStress(utterance->mutable_linguistic());
  FORM_VERBOSE(form_, "Tokenize: Tokens\n" << helper.TokensToString() << "\n\n",
               "Tokenize: Tokens\n%s\n\n", helper.TokensToString().c_str());
  return true;
}

// Takes the first kind of content it finds, in the order text, address, words, word sequence,
// pause, and treats the rest as a semiotic class. Whatever the branch, the new tokens then get the
// say as parent and its voice modification.
bool TokenizeAndClassifyGrm::ProcessSay(const Say& say, int say_index, Utterance* utterance,
                                        TextnormDiagnostics* diagnostics,
                                        const Lexicon* user_lexicon) const {
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  const int first = helper.structure().tokens_size();
  if (say.has_text()) {
    if (!TokenizeTextInPieces(say.text(), utterance, diagnostics)) return false;
    // Tokens parsed from the rules' output may lack a type, unlike those of the word, pause and
    // class branches, which set it themselves.
    RetypeTokens(first, utterance);
  } else if (say.has_address()) {
    nlp_fst::StdVectorFst scratch;
    ProtobufSerializer serializer(&say.address(), &scratch, 0);
    serializer.set_form(form_);
    // The address enters the rules as token text in braces. It goes to TokenizeText whole, since a
    // cut would leave neither piece with a complete pair of braces.
    if (!TokenizeText("address { " + serializer.SerializeToString() + " }", utterance,
                      diagnostics)) {
      return false;
    }
    RetypeTokens(first, utterance);
  } else if (say.has_words()) {
    // The non-empty pieces between single spaces (the engine core's splitter
    // gives the same pieces).
    for (const std::string& id : sonel::string_utils::SplitString(say.words(), ' ')) {
      // An empty variant tells AddWord to leave the variant unset.
      if (!AddWord(id, "", utterance, user_lexicon)) return false;
    }
  } else if (say.word_sequence_size() > 0) {
    for (const MarkupWord& word : say.word_sequence()) {
      if (!AddWord(word.id(), word.variant(), utterance, user_lexicon)) return false;
    }
  } else if (say.has_pause()) {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_wordid("sil");
    token->set_type(Token::PUNCT);
    token->set_pause_duration(BoundedPause(say.pause()));
  } else {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_type(Token::SEMIOTIC_CLASS);
    if (!SaySemioticClassAsToken(say, token, form_)) return false;
  }
  LinguisticStructure* structure = utterance->mutable_linguistic();
  // All parts of a letters say arrive with the same index, so their tokens share one parent.
  for (int i = first; i < structure->tokens_size(); ++i) {
    structure->mutable_tokens(i)->mutable_links()->set_parent(say_index);
  }
  if (say.has_voicemod()) AddVoiceMod(BoundedVoiceMod(say.voicemod()), first, structure);
  return true;
}

namespace {

// The end of the next piece of `text` from `begin` (see
// TokenizeTextInPieces).
size_t PieceEnd(const std::string& text, size_t begin, size_t max_bytes) {
  // Subtracting is sound because begin never passes the end of the text; the rest fits, so it is
  // the last piece.
  if (text.size() - begin <= max_bytes) return text.size();
  const size_t limit = begin + max_bytes;
  size_t space = std::string::npos;
  // Goes backwards from the limit, so the last newline or sentence end in the window wins, and a
  // plain space counts only when there is neither. With begin 0 and 10 bytes allowed, "Hi. Go on
  // now" notes the space that ends at 10, then returns 4 for the one after the full stop, giving
  // "Hi. ". The separator stays with the piece it ends.
  for (size_t i = limit; i > begin; --i) {
    const char c = text[i - 1];
    if (c == '\n') return i;
    // The bound keeps text[i - 2] inside the piece and rules out a piece made of a single space.
    if (c == ' ' && i >= begin + 2) {
      const char before = text[i - 2];
      if (before == '.' || before == '?' || before == '!') return i;
      // The first space met from the back is the last one in the window, which gives the longest
      // piece.
      if (space == std::string::npos) space = i;
    }
  }
  if (space != std::string::npos) return space;
  // A run without spaces: up to its end.
  const size_t next = text.find_first_of(" \n", limit);
  // Such a piece may be longer than max_bytes; cutting it at the limit could split a word or a
  // UTF-8 character. The result is always past begin, so the caller's loop advances.
  return next == std::string::npos ? text.size() : next + 1;
}

}  // namespace

bool TokenizeAndClassifyGrm::TokenizeTextInPieces(const std::string& input, Utterance* utterance,
                                                  TextnormDiagnostics* diagnostics) const {
  // A NUL byte would become the rules' empty label and silently join the
  // words on either side: it separates them, as a space does.
  std::string separated;
  if (input.find('\0') != std::string::npos) {
    separated = input;
    // One byte replaces one byte, so offsets into the text stay the same.
    for (char& c : separated) {
      if (c == '\0') c = ' ';
    }
  }
  // An empty copy means there was no NUL, because an input that has one is at least a byte long.
  const std::string& text = separated.empty() ? input : separated;
  if (text.size() <= kMaxPieceBytes) return TokenizeText(text, utterance, diagnostics);
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = PieceEnd(text, begin, kMaxPieceBytes);
    if (!TokenizeText(text.substr(begin, end - begin), utterance, diagnostics)) return false;
    // The next piece starts where this one ended, so the pieces cover the text without gaps or
    // overlaps.
    begin = end;
  }
  return true;
}

// Composes the text with each rule in turn and parses the last best path. A rule that accepts
// nothing fails the whole text, and no token is added then, since parsing starts only after the
// last rule.
bool TokenizeAndClassifyGrm::TokenizeText(const std::string& text, Utterance* utterance,
                                          TextnormDiagnostics* diagnostics) const {
  if (text.empty()) return true;
  // Lives to the end of the method because its MapSpan is needed again once the tokens are parsed.
  std::optional<EnglishGrammarText> english_text;
  if (definitions_.language() == "en") english_text.emplace(text);
  const std::string& grammar_text = english_text ? english_text->text() : text;
  nlp_fst::StdVectorFst input;
  if (!StringToFst(grammar_text, &input)) {
    FORM_LOG(form_, ERROR, "Failed to tokenize input: [" << text << "]",
             "Failed to tokenize input: [%s]", text.c_str());
    return false;
  }
  // Kept only for the diagnostics, which show what each rule read; the composition uses the input
  // FST.
  std::string rule_input = text;
  for (size_t i = 0; i < rule_fsts_.size(); ++i) {
    const nlp_fst::StdFst& rule = *rule_fsts_[i];
    // A lookahead rule uses its own numbering of labels, so the input has to be renumbered before
    // the composition or the labels would not match. This is done per rule, as each input is a new
    // path.
    if (lookahead_[i] && !nlp_fst::grm_utils::RelabelKnownLookAheadFstTypes(rule, &input)) {
      FORM_LOG(form_, ERROR, "Failed to relabel input FST (unknown type: " << rule.Type() << ").",
               "Failed to relabel input FST (unknown type: %s).", rule.Type().c_str());
      return false;
    }
    nlp_fst::ComposeFstOptions<nlp_fst::StdArc> options;
    options.gc = FLAGS_fst_default_cache_gc;
    // Where collection is on, a zero limit keeps the cache of the lazy composition minimal; the
    // result is copied out once, so old states are not needed again.
    options.gc_limit = 0;
    nlp_fst::StdVectorFst result(nlp_fst::ComposeFst<nlp_fst::StdArc>(input, rule, options));
    // Drops the states that are not on a path from the start to a final state. If nothing is left
    // there is no start state, which is how a rejected input shows below.
    nlp_fst::Connect(&result);
    const bool accepted = result.Start() != nlp_fst::kNoStateId &&
                          result.Properties(nlp_fst::kError, false) == 0;
    // The best path is searched once: the rule's output string is read off
    // that path, not off the lattice again.
    nlp_fst::StdVectorFst path;
    std::string output;
    if (accepted) {
      BestPath(result, &path);
      PathToString(path, &output);
    }
    // Recorded before the rejection is acted on, so the rule that failed appears too, with an
    // empty output.
    if (diagnostics != nullptr) {
      LogGrmRewrite(rule_names_[i], rule_input, output, accepted, diagnostics);
    }
    if (!accepted) {
      FORM_LOG(form_, ERROR, "Failed to tokenize input: [" << text << "]",
               "Failed to tokenize input: [%s]", text.c_str());
      return false;
    }
    // The path itself goes on, not just its output string, so the next composition still has the
    // input side that leads back to the bytes read.
    input = std::move(path);
    rule_input = std::move(output);
  }
  // Taken before parsing, so the spans of earlier pieces and says are not mapped a second time.
  const int first = utterance->linguistic().tokens_size();
  ProtobufParser parser(&input);
  parser.set_form(form_);
  if (!parser.ParseTokensFromFST(utterance, true, true)) {
    FORM_LOG(form_, ERROR, "Error in reading token string.", "Error in reading token string.");
    return false;
  }
  // The rules read the altered English text, so the token spans count in that text and are mapped
  // back. A token without both indexes has no span to map.
  if (english_text && english_text->changed()) {
    LinguisticStructure* structure = utterance->mutable_linguistic();
    for (int i = first; i < structure->tokens_size(); ++i) {
      Token* token = structure->mutable_tokens(i);
      if (!token->has_start_index() || !token->has_end_index()) continue;
      uint32_t start = token->start_index();
      uint32_t end = token->end_index();
      english_text->MapSpan(&start, &end);
      token->set_start_index(start);
      token->set_end_index(end);
    }
  }
  return true;
}

// Gives a type to the tokens from first_token on. A token with neither name nor type is a semiotic
// class, and a named one without a type is looked up in the lexicon. A letters or verbatim token
// that gets past the first test becomes an ordinary word if the lexicon has its spelling.
void TokenizeAndClassifyGrm::RetypeTokens(int first_token, Utterance* utterance) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = first_token; i < structure->tokens_size(); ++i) {
    Token* token = structure->mutable_tokens(i);
    if (!token->has_name() && !token->has_type()) {
      token->set_type(Token::SEMIOTIC_CLASS);
    } else if (token->has_letters() || token->has_verbatim()) {
      const std::string text = token->has_letters() ? token->letters() : token->verbatim();
      // Tested in lower case because SetTokenType looks the name up in that form too.
      if (lexicon_ != nullptr && converter_ != nullptr &&
          lexicon_->ContainsSpelling(converter_->ToLower(text))) {
        token->set_name(text);
        token->clear_letters();
        token->clear_verbatim();
        token->clear_type();
        SetTokenType(*lexicon_, *converter_, token);
      }
    } else if (!token->has_type() && lexicon_ != nullptr && converter_ != nullptr) {
      SetTokenType(*lexicon_, *converter_, token);
    }
  }
}

// Accepts a word id known to the main lexicon or to the user's. In the pipeline form the user's
// words are the entries of the sentence itself; in the other form they come from the lexicon
// handed to Run, which may be null.
bool TokenizeAndClassifyGrm::AddWord(const std::string& wordid, const std::string& variant,
                                     Utterance* utterance, const Lexicon* user_lexicon) const {
  const bool in_lexicon = lexicon_ != nullptr && lexicon_->ContainsWordId(wordid);
  const bool in_user_lexicon =
      form_ == AlgorithmForm::kPipeline
          ? LexiconHelper::ContainsWordId(utterance->sentence().entry(), wordid)
          : user_lexicon != nullptr && user_lexicon->ContainsWordId(wordid);
  if (!in_lexicon && !in_user_lexicon) {
    FORM_LOG(form_, ERROR, "Wordid " << wordid << " (specified via markup) not in" << " lexicon",
             "Wordid %s (specified via markup) not in lexicon", wordid.c_str());
    return false;
  }
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  Token* token = helper.AppendTokenWithoutLinks();
  token->set_wordid(wordid);
  token->set_type(Token::WORD);
  if (variant.empty()) return true;
  LexicalWord word;
  // The variant is checked against the main lexicon alone, whichever lexicon the word id was found
  // in.
  if (lexicon_ == nullptr || !lexicon_->GetWord(wordid, &word)) return false;
  if (!word.ContainsPronunciation(variant)) {
    FORM_LOG(form_, ERROR,
             "Variant " << variant << " of word " << wordid << " (from markup) not in lexicon",
             "Variant %s of word %s (from markup) not in lexicon", variant.c_str(),
             wordid.c_str());
    return false;
  }
  token->set_variant(variant);
  return true;
}

void TokenizeAndClassifyGrm::AddVoiceMod(const VoiceMod& voice_mod, int first_token,
                                         LinguisticStructure* structure) const {
  for (int i = first_token; i < structure->tokens_size(); ++i) {
    *structure->mutable_tokens(i)->mutable_voice_mod() = voice_mod;
  }
}

void TokenizeAndClassifyGrm::AddPhraseToUtterance(LinguisticStructureHelper* helper) const {
  Token* token = helper->AppendTokenWithoutLinks();
  token->set_type(Token::PUNCT);
  // Setting even an empty name makes the field present on the token.
  token->set_name("");
  token->set_phrase_break(true);
}

void TokenizeAndClassifyGrm::PropagateMorphoSyntacticFeatures(
    const std::string& features, int first_token, LinguisticStructure* structure) const {
  for (int i = first_token; i < structure->tokens_size(); ++i) {
    TokenMorphoSyntaxManipulator::PutOnToken(features, structure->mutable_tokens(i), false);
  }
}

// Uses a stress mark in the spelling to pick a lexicon word for tokens that the plain lookup left
// as EXL. The spelling is looked up without its mark, and the first word with a pronunciation that
// has primary stress on the marked syllable makes the token a WORD.
void TokenizeAndClassifyGrm::PropagateSpellingStress(LinguisticStructure* structure) const {
  const std::string& mark = definitions_.spelling_stress_mark();
  for (int i = 0; i < structure->tokens_size(); ++i) {
    Token* token = structure->mutable_tokens(i);
    if (!token->has_spelling() || token->spelling().find(mark) == std::string::npos ||
        token->type() != Token::EXL) {
      continue;
    }
    std::string vowel;
    int k = -1;
    std::vector<LexicalWord> words;
    if (lexicon_ != nullptr && DetectStressedSyllable(definitions_, token->spelling(), &vowel, &k) &&
        lexicon_->GetWordsFromSpelling(RemoveStressIfAny(token->spelling(), mark), &words)) {
      for (const LexicalWord& word : words) {
        bool found = false;
        for (const std::string& id : word.pronunciationids()) {
          const LexicalPronunciation& pronunciation = word.p(id);
          // The syllable index counts from 0, so the size is tested first: with k = 1 a
          // pronunciation needs at least two syllables, and stress(1) must be PRIMARY.
          if (pronunciation.syllable_size() > k && pronunciation.stress(k) == PRIMARY) {
            found = true;
            break;
          }
        }
        if (found) {
          token->set_type(Token::WORD);
          token->set_wordid(word.wordid());
          break;
        }
      }
    }
    // A match has changed the type to WORD, so a token that is still EXL found none and keeps its
    // marked spelling for later use.
    if (token->type() == Token::EXL) token->set_spelling_with_stress(token->spelling());
  }
}

// Stores the lower-cased name as the spelling and types the token by the number of lexicon words
// found for it: none gives EXL, one gives WORD with its id, and two or more give HOMOGRAPH with no
// id set, because the spelling alone does not decide between them.
void SetTokenType(const Lexicon& lexicon, const Utf8CaseConverter& converter, Token* token) {
  token->set_spelling(converter.ToLower(token->name()));
  std::vector<LexicalWord> words;
  // Cleared on failure so that whatever the lookup may have left in the list is not counted.
  if (!lexicon.GetWordsFromSpelling(token->spelling(), &words)) words.clear();
  if (words.size() == 1) {
    token->set_type(Token::WORD);
    token->set_wordid(words[0].wordid());
  } else if (words.size() > 1) {
    token->set_type(Token::HOMOGRAPH);
  } else {
    token->set_type(Token::EXL);
  }
}

// The same choice for a Word, but its spelling is looked up as it stands, so any lower-casing has
// to be done before the call.
void SetWordType(const Lexicon& lexicon, Word* word) {
  std::vector<LexicalWord> words;
  if (!lexicon.GetWordsFromSpelling(word->spelling(), &words)) words.clear();
  if (words.size() == 1) {
    word->set_type(Word::WORD);
    word->set_id(words[0].wordid());
  } else if (words.size() > 1) {
    word->set_type(Word::HOMOGRAPH);
  } else {
    word->set_type(Word::EXL);
  }
}

}  // namespace tts
}  // namespace speech
