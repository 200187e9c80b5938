/*
 * Walks an utterance's tokens in order and appends the words they stand for. Resolved tokens and
 * punctuation go straight to AddWord and AddSil, while semiotic classes are rewritten by the
 * grammar in VerbalizeSemioticClass, split by AddWords and matched against the lexicon by
 * ClassifyWord. New words are all made in AddWordHelper, which ties word and token together
 * through their links. InitGrm must have returned true before Run, since it fills the rules, the
 * pause table and the borrowed pointers that the const methods read.
 */
#include "speech/tts/engine/textnorm/verbalize_grm.h"

#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "google/protobuf/descriptor.h"
#include "google/protobuf/message.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/protobuf_serializer.h"
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"

// With the flag on, Run goes to the next token after a failure and still returns true, so a caller
// cannot learn of the failure from the result.
BASE_DEFINE_bool(continue_after_failure, true,
                 "If this flag is set to true continues after a verbalization failure.");

namespace speech {
namespace tts {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

const char kAllRule[] = "ALL";
const char kRedupRule[] = "REDUP";
const char kParensRule[] = "PARENS";
// Used both as the item the grammar writes for a silence and as the id of the silence word. AddSil
// recognises a preceding silence by this id.
const char kSilence[] = "sil";

// The classes that may be duplicated, in the order they are tried.
const char* const kDuplicableTypes[] = {"date", "decimal", "fraction", "measure",
                                        "money", "ordinal", "time"};

// The pieces of `text` between single spaces, empty ones dropped.
std::vector<std::string> SplitAtSpaces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // The bound is inclusive so that the last piece ends the loop by moving start to size + 1. For
  // "a  b" the pieces are "a", an empty one that is dropped, and "b"; an empty text takes one pass
  // and yields nothing.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The position of `token` among the tokens of `structure`; -1 when it is
// not one of them.
int TokenIndex(const LinguisticStructure& structure, const Token* token) {
  // Compares addresses, not contents, so two equal tokens keep different indexes and a copy of a
  // token yields -1.
  for (int i = 0; i < structure.tokens_size(); ++i) {
    if (&structure.tokens(i) == token) return i;
  }
  return -1;
}

TextnormParams::Pause MakePause(const char* name, Token::PauseLength length, float duration) {
  TextnormParams::Pause pause;
  pause.set_name(name);
  pause.set_length(length);
  pause.set_duration(duration);
  return pause;
}

}  // namespace

// In seconds. The three defaults are used only when the parameters list no pauses.
const float VerbalizeGrm::kDefaultShortPauseLength = 0.05f;
const float VerbalizeGrm::kDefaultMediumPauseLength = 0.08f;
const float VerbalizeGrm::kDefaultLongPauseLength = 0.19f;

VerbalizeGrm::VerbalizeGrm() : GrmAlgorithm("verbalize_grm") {}

// A false return can leave some members already replaced, so the object must not be run
// afterwards.
bool VerbalizeGrm::InitGrm(const GrmManager& grm, const TextnormParams& params,
                           const Phonology& phonology, const Lexicon& lexicon) {
  set_grm(&grm);
  if (!InitRequiring(kAllRule)) return false;
  lexicon_ = &lexicon;
  phonology_ = &phonology;
  // Language "xx" and region "XX" give the prefix "xx-XX." and the default variant "xx-XX.0".
  variant_prefix_ = phonology.language() + "-" + phonology.region() + ".";
  default_variant_ = variant_prefix_ + "0";
  factorization_ = 0;
  for (const std::string& name : params.number_factorization()) {
    const unsigned bits = FactorNumbers::ScaleBits(name);
    // Zero bits mark an unknown name, so a valid scale must have at least one bit set for the
    // union below to work.
    if (bits == 0) {
      FORM_LOG(form_, ERROR, "Unknown number factorization: " << name,
               "Unknown number factorization: %s", name.c_str());
      return false;
    }
    factorization_ |= bits;
  }
  rules_.clear();
  for (const FstRule& rule : params.verbalization_rule()) {
    if (!CheckRule(rule.name()) ||
        !CheckOptionalRule(rule.parens()) ||
        !CheckOptionalRule(rule.redup())) {
      return false;
    }
    rules_.push_back(rule);
  }
  // The optional rules are attached only if the grammar has them, so a grammar with "ALL" alone
  // still works. After this block rules_ is never empty.
  if (rules_.empty()) {
    FstRule rule;
    rule.set_name(kAllRule);
    if (HasRule(kRedupRule)) rule.set_redup(kRedupRule);
    if (HasRule(kParensRule)) rule.set_parens(kParensRule);
    rules_.push_back(rule);
  }
  // Order matters: lookups take the first match, and the first entry also serves as the fallback
  // for an unknown pause. The block below guarantees that such an entry exists.
  pauses_.assign(params.pause().begin(), params.pause().end());
  if (pauses_.empty()) {
    pauses_.push_back(MakePause("short", Token::PAUSE_SHORT, kDefaultShortPauseLength));
    pauses_.push_back(MakePause("medium", Token::PAUSE_MEDIUM, kDefaultMediumPauseLength));
    pauses_.push_back(MakePause("long", Token::PAUSE_LONG, kDefaultLongPauseLength));
    pauses_.push_back(MakePause("none", Token::PAUSE_NONE, 0.0f));
  }
  // Adds to the set without clearing it, so types set earlier through SetDuplicatedMessageType
  // stay in force.
  for (const std::string& type : params.duplicated_message_types()) {
    SetDuplicatedMessageType(type);
  }
  return true;
}

void VerbalizeGrm::SetDuplicatedMessageType(const std::string& type) {
  // Repeats have no effect, and a name that is not in kDuplicableTypes is stored but never matched
  // by ApplyDuplicator.
  duplicated_types_.insert(type);
}

bool VerbalizeGrm::Run(Utterance* utterance, bool diagnostics) const {
  TextnormDiagnostics* record =
      GetDiagnostics(utterance, diagnostics && form_ == AlgorithmForm::kPipeline);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  // Must come before the loop, because the styles are written into the very fields that are
  // serialized there.
  AssignStyles(utterance);
  // Inside the switch, "continue" means the token is dealt with, while "break" leads to the error
  // line at the bottom of the loop. That error is only logged and does not make Run fail.
  for (int i = 0; i < structure->tokens_size(); ++i) {
    Token* token = structure->mutable_tokens(i);
    switch (token->type()) {
      case Token::PUNCT:
        // An explicit duration wins over a phrase break, and a phrase break over the pause length.
        // A token with a duration of 0.3 and a phrase break gets 0.3, not the medium pause; one
        // with none of the three adds no word.
        if (token->has_pause_duration()) {
          AddSil(token->pause_duration(), structure, token);
        } else if (token->phrase_break()) {
          AddSil(Token::PAUSE_MEDIUM, structure, token);
        } else if (token->pause_length() != Token::PAUSE_NONE) {
          AddSil(token->pause_length(), structure, token);
        }
        continue;
      case Token::SEMIOTIC_CLASS:
      case Token::WORD_NEEDS_VERBALIZATION: {
        // A skipped token yields neither words nor an error.
        if (token->skip()) continue;
        FORM_VERBOSE(form_, "Verbalizing: [" << ToString(*token) << "]\n", "Verbalizing: [%s]\n",
                     ToString(*token).c_str());
        std::string words;
        // When a rule rejects the token, words is still empty, so with the flag on the AddWords
        // call below adds nothing.
        if (!VerbalizeSemioticClass(*token, &words, record) && !FLAGS_continue_after_failure) {
          return false;
        }
        AddWords(words, structure, token);
        continue;
      }
      case Token::WORD:
        if (token->has_wordid()) {
          Word* word = AddWord(token->wordid(), Word::WORD, structure, token);
          // The token's variant is taken without asking the lexicon, unlike the variants in
          // grammar output, which go through SetPossibleVariant.
          if (token->has_variant()) {
            word->set_variant(token->variant());
            word->set_variant_forced(true);
          }
          continue;
        }
        break;
      case Token::HOMOGRAPH:
        if (token->has_spelling()) {
          Word* word = AddWord(Word::HOMOGRAPH, structure, token);
          if (token->has_wordid()) word->set_id(token->wordid());
          continue;
        }
        break;
      case Token::EXL:
        if (token->has_spelling()) {
          AddWord(Word::EXL, structure, token);
          continue;
        }
        break;
      default:
        break;
    }
    FORM_LOG(form_, ERROR, "Unable to verbalize token [" << ToString(*token) << "]",
             "Unable to verbalize token [%s]", ToString(*token).c_str());
  }
  // Uses AddWord and not AddSil, because AddSil would merge with a lone silence and leave a single
  // word. An utterance with one silence thus ends up with two.
  if (structure->words_size() <= 1 && structure->tokens_size() > 0) {
    AddWord(kSilence, Word::WORD, structure, structure->mutable_tokens(structure->tokens_size() - 1));
  }
  if (structure->words_size() > 0) {
    // With a single word both lines act on the same one.
    structure->mutable_words(0)->clear_pause_length();
    structure->mutable_words(structure->words_size() - 1)->clear_pause_length();
  }
  return true;
}

// Works on a copy, so the clearing and duplicating below leave the utterance's token as it was.
// The words are written only at the end, after every rule has succeeded.
bool VerbalizeGrm::VerbalizeSemioticClass(const Token& token, std::string* words,
                                          TextnormDiagnostics* diagnostics) const {
  Token copy = token;
  // The name is kept for WORD_NEEDS_VERBALIZATION alone. The fields cleared after it are
  // bookkeeping and should not become part of the markup that the rules have to read.
  if (copy.type() != Token::WORD_NEEDS_VERBALIZATION) copy.clear_name();
  copy.clear_links();
  copy.clear_type();
  copy.clear_start_index();
  copy.clear_end_index();
  copy.clear_phrase_break();
  copy.clear_skip();
  copy.clear_next_space();
  copy.clear_user_features();
  copy.clear_voice_mod();
  copy.clear_syntax();
  copy.clear_spelling();
  copy.clear_wordid();
  std::string type;
  if (ApplyDuplicator(&copy, &type)) {
    FORM_VERBOSE(form_, "Duplicated semiotic class of type " << type << " in code.",
                 "Duplicated semiotic class of type %s in code.", type.c_str());
  }
  nlp_fst::StdVectorFst input;
  ProtobufSerializer serializer(&copy, &input, factorization_);
  // Set before SerializeToFst, so that the serializer works in the same form as this object.
  serializer.set_form(form_);
  serializer.SerializeToFst();
  for (const FstRule& rule : rules_) {
    if (rule.has_redup() && !rule.redup().empty()) {
      nlp_fst::StdVectorFst doubled;
      // A reduplication that fails or comes out empty is no error; the main rule then sees the
      // input without a doubled reading.
      if (Rewrite(rule.redup(), input, "", "", &doubled, diagnostics) && doubled.NumStates() > 0) {
        // Concat extends its first argument, so the second has to be a separate object. If the
        // redup rule yields "x", doubled becomes "xx", and after the union the input offers both
        // its former readings and "xx".
        const nlp_fst::StdVectorFst once = doubled;
        nlp_fst::Concat(&doubled, once);
        nlp_fst::Union(&input, doubled);
        // Removes the epsilon arcs that Concat and Union introduce.
        nlp_fst::RmEpsilon(&input);
        std::string text;
        if (VerboseLogging(form_) && FstToString(doubled, &text)) {
          FORM_VERBOSE(form_, "Reduplication successful: " << text, "Reduplication successful: %s",
                       text.c_str());
        }
      }
    }
    nlp_fst::StdVectorFst output;
    // An output without states counts as a failure even when Rewrite reports success.
    if (!Rewrite(rule.name(), input, rule.parens(), "", &output, diagnostics) ||
        output.NumStates() == 0) {
      // A verbatim token that no rule reads is reported, not failed.
      const std::string markup = ToString(copy);
      if (copy.has_verbatim()) {
        FORM_LOG(form_, INFO,
                 "Failure to verbalize in FST " << rule.name() << ": for markup [" << markup
                                                << "] (and permutations)\n",
                 "Failure to verbalize in FST %s: for markup [%s] (and permutations)\n",
                 rule.name().c_str(), markup.c_str());
        // Success with no text: words is left untouched, so Run adds no words for this token and
        // does not stop, whatever the flag says.
        return true;
      }
      FORM_LOG(form_, WARNING,
               "Failure to verbalize in FST " << rule.name() << ": for markup [" << markup
                                              << "] (and permutations)\n",
               "Failure to verbalize in FST %s: for markup [%s] (and permutations)\n",
               rule.name().c_str(), markup.c_str());
      return false;
    }
    // The next rule reads this rule's whole output, not just one string of it.
    input = output;
  }
  return FstToString(input, words);
}

// Picks the class by the order of kDuplicableTypes and stops after one. If date and time are both
// configured and present, date is doubled and time stays in its own field.
bool VerbalizeGrm::ApplyDuplicator(Token* token, std::string* type) const {
  if (duplicated_types_.empty()) return false;
  const Reflection* reflection = token->GetReflection();
  for (const char* name : kDuplicableTypes) {
    if (duplicated_types_.count(name) == 0) continue;
    const FieldDescriptor* field = Token::descriptor()->FindFieldByName(name);
    if (field == nullptr || !reflection->HasField(*token, field)) continue;
    Duplicator duplicator;
    // A name added to kDuplicableTypes needs a repeated message field of the same name in
    // Duplicator.
    const FieldDescriptor* repeated = Duplicator::descriptor()->FindFieldByName(name);
    const Message& value = reflection->GetMessage(*token, field);
    for (int copy = 0; copy < 2; ++copy) {
      duplicator.GetReflection()->AddMessage(&duplicator, repeated)->CopyFrom(value);
    }
    // Has to follow the copying, because value refers to the message inside this field.
    reflection->ClearField(token, field);
    *token->mutable_duplicator() = duplicator;
    *type = name;
    return true;
  }
  return false;
}

// A sentence style replaces a style the class already has. Classes that the token or the style
// does not carry are left alone.
void VerbalizeGrm::AssignStyles(Utterance* utterance) const {
  if (!utterance->sentence().has_style()) return;
  const Style& style = utterance->sentence().style();
  const Reflection* style_reflection = style.GetReflection();
  static const char* const kStyled[] = {"fraction", "time", "measure",
                                        "telephone", "date", "money"};
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = 0; i < structure->tokens_size(); ++i) {
    Token* token = structure->mutable_tokens(i);
    if (token->type() != Token::SEMIOTIC_CLASS) continue;
    const Reflection* reflection = token->GetReflection();
    for (const char* name : kStyled) {
      const FieldDescriptor* field = Token::descriptor()->FindFieldByName(name);
      const FieldDescriptor* style_field = Style::descriptor()->FindFieldByName(name);
      // The presence test on the token comes before MutableMessage, which would otherwise create
      // an empty class in it.
      if (field == nullptr || style_field == nullptr || !reflection->HasField(*token, field) ||
          !style_reflection->HasField(style, style_field)) {
        continue;
      }
      Message* value = reflection->MutableMessage(token, field);
      const FieldDescriptor* target = value->GetDescriptor()->FindFieldByName("style");
      if (target == nullptr || target->cpp_type() != FieldDescriptor::CPPTYPE_INT32) continue;
      // GetInt32 requires an int32 field, so each name in kStyled that Style knows must be one
      // there.
      value->GetReflection()->SetInt32(value, target,
                                       style_reflection->GetInt32(style, style_field));
    }
  }
}

void VerbalizeGrm::AddWords(const std::string& words, LinguisticStructure* structure,
                            Token* token) const {
  for (const std::string& item : SplitAtSpaces(words)) {
    // "ke sil|long kk|0" gives a word, a silence with the pause named "long", and a word with
    // variant "0". The length test below keeps a bare "sil|" from becoming a pause with an empty
    // name; it is classified like any other item.
    if (item == kSilence) {
      AddSil(Token::PAUSE_MEDIUM, structure, token);
    } else if (item.size() > 4 && item.compare(0, 4, "sil|") == 0) {
      AddSil(item.substr(4), structure, token);
    } else {
      // The word first gets the whole item as its spelling, bar and variant included; ClassifyWord
      // then replaces it.
      ClassifyWord(item, AddWordHelper(item, structure, token));
    }
  }
}

Word* VerbalizeGrm::AddWordHelper(const std::string& spelling, LinguisticStructure* structure,
                                  Token* token) const {
  LinguisticStructureHelper helper(structure);
  Word* word = helper.AppendWordWithoutLinks();
  const int index = word->links().own_index();
  Links* links = token->mutable_links();
  const bool core = form_ == AlgorithmForm::kEngineCore;
  // The first child is set once and the last child on each call, so a token that yields words 3, 4
  // and 5 ends with the range 3 to 5.
  if (!links->has_first_child() || (!core && links->first_child() < 0)) {
    links->set_first_child(index);
  }
  links->set_last_child(index);
  // The engine core uses the token's position in the structure, so token must be an element of it.
  // The pipeline relies on the token's own index and writes -1 when there is none.
  word->mutable_links()->set_parent(core ? TokenIndex(*structure, token)
                                    : token->links().has_own_index() ? token->links().own_index()
                                                                     : -1);
  if (!spelling.empty()) word->set_spelling(spelling);
  // A starting value that stays in place unless a known variant is found later.
  word->set_variant(default_variant_);
  if (token->has_voice_mod()) *word->mutable_voice_mod() = token->voice_mod();
  return word;
}

Word* VerbalizeGrm::AddWord(Word::Type type, LinguisticStructure* structure,
                            Token* token) const {
  Word* word = AddWordHelper(token->spelling(), structure, token);
  word->set_type(type);
  if (token->has_spelling_with_stress()) {
    word->set_spelling_with_stress(token->spelling_with_stress());
  }
  return word;
}

Word* VerbalizeGrm::AddWord(const std::string& id, Word::Type type,
                            LinguisticStructure* structure, Token* token) const {
  Word* word = AddWord(type, structure, token);
  word->set_id(id);
  return word;
}

Word* VerbalizeGrm::AddSil(float seconds, LinguisticStructure* structure, Token* token) const {
  // Looks at the last word of the whole structure, so silences merge across tokens too. The word
  // returned may then belong to an earlier token, and the current one gets no child link.
  if (structure->words_size() > 0 &&
      structure->words(structure->words_size() - 1).id() == kSilence) {
    Word* last = structure->mutable_words(structure->words_size() - 1);
    // The longer pause wins and they are not added: 0.05 after 0.19 leaves 0.19.
    if (seconds > last->pause_length()) last->set_pause_length(seconds);
    return last;
  }
  Word* word = AddWordHelper(kSilence, structure, token);
  word->set_type(Word::WORD);
  word->set_id(kSilence);
  // A silence is known by its id and carries no spelling.
  word->clear_spelling();
  // A zero duration, as for the default pause "none", makes a silence with pause_length unset.
  if (seconds > 0) word->set_pause_length(seconds);
  return word;
}

Word* VerbalizeGrm::AddSil(Token::PauseLength length, LinguisticStructure* structure,
                           Token* token) const {
  for (const TextnormParams::Pause& pause : pauses_) {
    if (pause.length() == length) return AddSil(pause.duration(), structure, token);
  }
  FORM_LOG(form_, WARNING, "Unknown pause type requested", "Unknown pause type requested");
  // With the default table the fallback is the short pause.
  return AddSil(pauses_.front().duration(), structure, token);
}

Word* VerbalizeGrm::AddSil(const std::string& name, LinguisticStructure* structure,
                           Token* token) const {
  for (const TextnormParams::Pause& pause : pauses_) {
    if (pause.name() == name) return AddSil(pause.duration(), structure, token);
  }
  FORM_LOG(form_, WARNING, "Unknown pause duration requested: " << name,
           "Unknown pause duration requested: %s", name.c_str());
  return AddSil(pauses_.front().duration(), structure, token);
}

void VerbalizeGrm::ClassifyWord(const std::string& item, Word* word) const {
  // Splits at the first bar: "ke_1|0" gives id "ke_1" and variant "0", and a further bar would
  // stay in the variant.
  const size_t bar = item.find('|');
  if (bar == std::string::npos) {
    ClassifyWord(item, "", word);
  } else {
    ClassifyWord(item.substr(0, bar), item.substr(bar + 1), word);
  }
}

// Tries the text as a word id first and only then as a spelling.
void VerbalizeGrm::ClassifyWord(const std::string& id, const std::string& variant,
                                Word* word) const {
  // Reads phonology_ before the lexicon is tested, so phonology_ must be set even where lexicon_
  // may be null.
  LexicalWord entry(&phonology_->legal_vowels());
  if (lexicon_ != nullptr && lexicon_->GetWord(id, &entry)) {
    word->set_id(id);
    word->set_type(Word::WORD);
    const size_t underscore = id.find('_');
    // For "ke_1" the part "ke" becomes the spelling if the lexicon knows it. Otherwise the entry's
    // first spelling is used, and the id itself if the entry has none.
    if (underscore != std::string::npos && lexicon_->ContainsSpelling(id.substr(0, underscore))) {
      word->set_spelling(id.substr(0, underscore));
    } else if (!entry.s().empty()) {
      word->set_spelling(entry.s().begin()->second);
    } else {
      word->set_spelling(id);
    }
    SetPossibleVariant(entry, variant, word);
    return;
  }
  word->set_spelling(id);
  if (lexicon_ == nullptr) {
    word->set_type(Word::EXL);
  } else {
    SetWordType(*lexicon_, word);
  }
  // An EXL word takes its spelling as id. A null lexicon always ends here, which is why the branch
  // below can use lexicon_ unchecked. For a homograph the variant is dropped without a message, as
  // no single entry has been chosen.
  if (word->type() == Word::EXL) {
    word->set_id(word->spelling());
  } else if (word->type() == Word::WORD && lexicon_->GetWord(word->id(), &entry)) {
    SetPossibleVariant(entry, variant, word);
  }
}

// Tries the variant as written, then with the language prefix, so "0" also matches "xx-XX.0". If
// neither is in the entry, the word keeps the default variant and only a warning is logged.
void VerbalizeGrm::SetPossibleVariant(const LexicalWord& entry, const std::string& variant,
                                      Word* word) const {
  if (variant.empty()) return;
  if (entry.ContainsPronunciation(variant)) {
    word->set_variant(variant);
    word->set_variant_forced(true);
    return;
  }
  const std::string prefixed = variant_prefix_ + variant;
  if (entry.ContainsPronunciation(prefixed)) {
    word->set_variant(prefixed);
    word->set_variant_forced(true);
    return;
  }
  FORM_LOG(form_, WARNING,
           "Unknown variant " << variant << "(or " << prefixed << ") in word " << entry.wordid(),
           "Unknown variant %s (or %s) in word %s", variant.c_str(), prefixed.c_str(),
           entry.wordid().c_str());
}

}  // namespace tts
}  // namespace speech
