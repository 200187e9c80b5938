/*
 * Turns a sentence's say items into the tokens of the utterance's linguistic structure, in
 * sentence order and between two phrase breaks. Run walks the items: neighbouring text items are
 * gathered and handed together to the virtual TokenizeText, which a subclass may replace, while
 * other items become tokens through ProcessSay. The code appends to one shared token list, so the
 * list size noted before an item is handled marks where its tokens begin, and links and voice
 * changes are applied from there to the end. InitGrm has to succeed before TokenizeText can
 * rewrite with the grammar.
 */
#include "speech/tts/engine/textnorm/japanese/tokenizer/tokenizer_grm.h"

#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/character_names/character_names.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"
#include "speech/tts/engine/textnorm/token_semiotic_class.h"
#include "speech/tts/engine/utterance/request_bounds.h"

namespace speech {
namespace tts {

// Shared by InitGrm, which requires this rule, and TokenizeText, which rewrites with it, so the
// rule checked is the rule used.
const char kFstName[] = "TOKENIZE";

namespace {

bool IsTextItem(const Say& say) { return say.has_text() || say.has_verbal_info(); }

}  // namespace

TokenizerGrm::TokenizerGrm() : GrmAlgorithm("tokenizer_grm") {}
TokenizerGrm::~TokenizerGrm() = default;

bool TokenizerGrm::InitGrm(const GrmManager& grm) {
  set_required_fst_name(kFstName);
  set_grm(&grm);
  return Init();
}

// The pause check comes before the first append, so a sentence it rejects gains no tokens. A later
// failure returns at once: tokens appended so far stay, and the closing phrase break is missing.
bool TokenizerGrm::Run(Utterance* utterance, bool diagnostics) const {
  TextnormDiagnostics* record = GetDiagnostics(utterance, diagnostics);
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  const Sentence& sentence = utterance->sentence();
  if (!PausesWithinRequestBound(sentence)) return false;
  AddPhraseToUtt(&helper);
  std::vector<japanese::InputText> pending;
  for (int i = 0; i < sentence.say_size(); ++i) {
    const Say& say = sentence.say(i);
    if (say.has_letters()) {
      // Characters: the letters the grammar reads, the others by their
      // Japanese names (kana and kanji as text).
      for (const LetterPiece& letters : CharacterPieces(say.letters(), NameLanguage::kJapanese)) {
        const int first = utterance->linguistic().tokens_size();
        if (letters.letters) {
          // The copy keeps the item's other fields, such as its voice change, for ProcessSay; only
          // the letters are narrowed to this piece.
          Say part = say;
          part.set_letters(letters.text);
          if (!ProcessSay(part, utterance)) return false;
        } else {
          japanese::InputText piece;
          piece.set_say(i);
          piece.set_text(letters.text);
          if (say.has_voicemod()) *piece.mutable_voice_mod() = BoundedVoiceMod(say.voicemod());
          // Tokenized at once rather than queued in pending, so names and letters keep their order
          // within the item.
          if (!TokenizeText({piece}, utterance, record)) return false;
        }
        SetSay(first, i, utterance->mutable_linguistic());
      }
      continue;
    }
    if (!IsTextItem(say)) {
      const int first = utterance->linguistic().tokens_size();
      if (!ProcessSay(say, utterance)) return false;
      SetSay(first, i, utterance->mutable_linguistic());
      continue;
    }
    japanese::InputText piece;
    piece.set_say(i);
    if (say.has_text()) {
      piece.set_text(say.text());
    } else {
      piece.set_text(say.verbal_info().text());
      piece.set_pronunciation(say.verbal_info().pronunciation());
    }
    if (say.has_voicemod()) *piece.mutable_voice_mod() = BoundedVoiceMod(say.voicemod());
    pending.push_back(piece);
    // Flushes when the next item is not text, so pending is empty whenever one of the other
    // branches runs. Text, text, pause, text gives a call with two pieces, the pause token, then a
    // call with one piece.
    if (i + 1 == sentence.say_size() || !IsTextItem(sentence.say(i + 1))) {
      if (!TokenizeText(pending, utterance, record)) return false;
      pending.clear();
    }
  }
  AddPhraseToUtt(&helper);
  return true;
}

// Leaves the parent link to the caller, which knows the item's index.
bool TokenizerGrm::ProcessSay(const Say& say, Utterance* utterance) const {
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  const int first = utterance->linguistic().tokens_size();
  if (say.has_words()) {
    const std::string& words = say.words();
    size_t start = 0;
    // An empty stretch gives no token: "a  b" with two spaces yields "a" at 0, nothing at 2 and
    // "b" at 3, then start is 5, past the size 4, and the loop ends.
    while (start <= words.size()) {
      size_t end = words.find(' ', start);
      if (end == std::string::npos) end = words.size();
      if (end > start) {
        Token* token = helper.AppendTokenWithoutLinks();
        token->set_wordid(words.substr(start, end - start));
        token->set_type(Token::WORD);
      }
      start = end + 1;
    }
  } else if (say.word_sequence_size() > 0) {
    for (const MarkupWord& word : say.word_sequence()) {
      Token* token = helper.AppendTokenWithoutLinks();
      token->set_wordid(word.id());
      token->set_variant(word.variant());
      token->set_type(Token::WORD);
    }
  } else if (say.has_pause()) {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_wordid("sil");
    token->set_type(Token::PUNCT);
    token->set_pause_duration(BoundedPause(say.pause()));
  } else {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_type(Token::SEMIOTIC_CLASS);
    if (!SaySemioticClassAsToken(say, token)) return false;
  }
  if (say.has_voicemod()) AddVoiceMod(first, BoundedVoiceMod(say.voicemod()), &helper);
  return true;
}

void TokenizerGrm::AddPhraseToUtt(LinguisticStructureHelper* helper) const {
  Token* token = helper->AppendTokenWithoutLinks();
  token->set_type(Token::PUNCT);
  token->set_name("");
  token->set_phrase_break(true);
}

void TokenizerGrm::AddVoiceMod(int first, const VoiceMod& voice_mod,
                               LinguisticStructureHelper* helper) const {
  LinguisticStructure* structure = helper->mutable_structure();
  for (int i = first; i < structure->tokens_size(); ++i) {
    // Merging overwrites just the fields set in voice_mod; others already on the token stay.
    structure->mutable_tokens(i)->mutable_voice_mod()->MergeFrom(voice_mod);
  }
}

// Reaches to the end of the list, so it must run before the next item's tokens are appended. The
// parent is the item's index in the sentence.
void TokenizerGrm::SetSay(int first, int say, LinguisticStructure* structure) {
  for (int i = first; i < structure->tokens_size(); ++i) {
    structure->mutable_tokens(i)->mutable_links()->set_parent(say);
  }
}

bool TokenizerGrm::TokenizeText(const std::vector<japanese::InputText>& pieces,
                                Utterance* utterance, TextnormDiagnostics* diagnostics) const {
  for (const japanese::InputText& piece : pieces) {
    const int first = utterance->linguistic().tokens_size();
    nlp_fst::StdVectorFst input;
    if (!StringToFst(piece.text(), &input)) {
      LOG(ERROR) << "Failed to compile input into FST: [" << piece.text() << "]";
      return false;
    }
    nlp_fst::StdVectorFst output;
    // A rewrite can succeed yet yield an empty FST; having no start state, it holds no path to
    // parse and counts as failure.
    if (!Rewrite(kFstName, input, "", "", &output, diagnostics) ||
        output.Start() == nlp_fst::kNoStateId) {
      LOG(ERROR) << "Failed to tokenize input: [" << piece.text() << "]";
      return false;
    }
    nlp_fst::StdVectorFst path;
    // Reduces the competing tokenizations to the single cheapest one before parsing.
    nlp_fst::ShortestPath(output, &path);
    ProtobufParser parser(&path);
    if (!parser.ParseTokensFromFST(utterance, true, false)) return false;
    if (piece.has_say()) SetSay(first, piece.say(), utterance->mutable_linguistic());
  }
  return true;
}

}  // namespace tts
}  // namespace speech
