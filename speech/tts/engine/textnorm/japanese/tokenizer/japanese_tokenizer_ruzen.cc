#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.h"

#include <cstring>
#include <set>

#include "grammar/utf8/utf8_utils.h"
#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

namespace speech {
namespace tts {
namespace {

using japanese::TTSUtils;
using ruzen::tokenizer::Node;
using ruzen::tokenizer::SegmentationConstraint;

// Names that stay readable words after grammar tokenization.
const char* const kReadableSymbols[] = {
    "=", "%", "+", ".", "〒", "#", "$", "€", "£", "©", "&", "*", "♯", "♭", "°", "/",
    "<", ">", "∞", "\u2014", "×", "÷", "®", "@", "-", "~", "π", "ς", "M⊕", "M☉", "±", "ā",
    "ē", "ī", "ō", "ū", "Ā", "Ē", "Ī", "Ō", "Ū", "m", "t", "s", "h",
};

constexpr char kIkuPos[] = "動詞,自立,*,*,五段・カ行促音便,連用形,行く,*";

std::string Stripped(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Whether the token carries one of the semiotic classes a grammar writes.
bool HasSemioticClass(const Token& token) {
  return token.has_cardinal() || token.has_ordinal() || token.has_digit() || token.has_decimal() ||
         token.has_fraction() || token.has_time() || token.has_measure() || token.has_percent() ||
         token.has_date() || token.has_address() || token.has_telephone() || token.has_money() ||
         token.has_electronic() || token.has_verbatim() || token.has_letters();
}

}  // namespace

JapaneseTokenizerRuzen::JapaneseTokenizerRuzen() = default;
JapaneseTokenizerRuzen::~JapaneseTokenizerRuzen() = default;

bool JapaneseTokenizerRuzen::InitGrm(const GrmManager& grm, const std::vector<char>& dictionary) {
  if (segmenter_ == nullptr) {
    LOG(INFO) << "Initializing Ruzen dictionary ...";
    dictionary_.assign((dictionary.size() + 3) / 4, 0);
    if (!dictionary.empty()) std::memcpy(dictionary_.data(), dictionary.data(), dictionary.size());
    auto segmenter = std::make_unique<ruzen::tts::JapaneseSegmenter>();
    if (!segmenter->Init(reinterpret_cast<const char*>(dictionary_.data()), dictionary.size())) {
      LOG(ERROR) << "Failed to initialize Ruzen segmenter.";
      dictionary_.clear();
      return false;
    }
    segmenter_ = std::move(segmenter);
  }
  return TokenizerGrm::InitGrm(grm);
}

bool JapaneseTokenizerRuzen::Parse(const std::string& text,
                                   const std::vector<SegmentationConstraint>& constraints,
                                   std::vector<Node>* nodes) const {
  if (segmenter_ == nullptr) return false;
  std::lock_guard<std::mutex> lock(parse_lock_);
  return segmenter_->Parse(text.data(), text.size(), constraints, nodes);
}

bool JapaneseTokenizerRuzen::TokenizeText(const std::vector<japanese::InputText>& pieces,
                                          Utterance* utterance,
                                          TextnormDiagnostics* diagnostics) const {
  if (utterance == nullptr) {
    LOG(ERROR) << "Found null Utterance object.";
    return false;
  }
  for (const japanese::InputText& piece : pieces) {
    if (!Utf8Utils::IsStructurallyValid(piece.text().data(),
                                        static_cast<int>(piece.text().size()))) {
      LOG(ERROR) << "Invalid UTF-8 in text:[" << piece.text() << "]";
      return false;
    }
    const std::string text = TTSUtils::NormalizeString(piece.text());
    std::vector<SegmentationConstraint> constraints;
    if (piece.has_pronunciation()) {
      SegmentationConstraint reading;
      reading.type = SegmentationConstraint::kReading;
      reading.position = 0;
      reading.length = text.size();
      reading.reading = piece.pronunciation();
      constraints.push_back(reading);
    } else {
      GetSegmentationConstraint(text, &constraints);
    }
    if (text.empty()) continue;
    std::vector<Node> nodes;
    if (!Parse(text, constraints, &nodes)) {
      LOG(ERROR) << "Failed to segment text:[" << text << "]";
      return false;
    }
    RewriteNodes(&nodes);
    std::vector<const Node*> run;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (!IsNodeForGRM(nodes[i])) {
        VerbalizeNode(&piece, nodes[i], utterance);
        continue;
      }
      run.push_back(&nodes[i]);
      if (i + 1 == nodes.size() || !IsNodeForGRM(nodes[i + 1])) {
        TokenizeWithGRM(&piece, run, utterance, diagnostics);
        run.clear();
      }
    }
  }
  return true;
}

void JapaneseTokenizerRuzen::GetSegmentationConstraint(
    const std::string& text, std::vector<SegmentationConstraint>* constraints) const {
  constraints->clear();
  std::string prev;
  int offset = 0;
  const int size = static_cast<int>(text.size());
  while (offset < size) {
    const int start = offset;
    wchar_t code_point = 0;
    UnicodeUtils::DecodeUtf8Char(text.c_str(), &offset, &code_point);
    if (offset <= start) offset = start + 1;
    if (offset > size) offset = size;
    const std::string cur = text.substr(start, offset - start);
    if (start > 0) {
      const bool up = TTSUtils::IsUpperLatinAlpha(prev), lp = TTSUtils::IsLowerLatinAlpha(prev),
                 dp = TTSUtils::IsDigit(prev);
      const bool uc = TTSUtils::IsUpperLatinAlpha(cur), lc = TTSUtils::IsLowerLatinAlpha(cur),
                 dc = TTSUtils::IsDigit(cur);
      SegmentationConstraint constraint;
      constraint.position = static_cast<size_t>(start);
      if ((up && (uc || lc)) || (lp && lc) || (dp && dc) ||
          (TTSUtils::IsKana(prev) && TTSUtils::IsYoon(cur))) {
        constraint.type = SegmentationConstraint::kNoBoundary;
        constraints->push_back(constraint);
      }
      if (dp && !dc) {
        constraint.type = SegmentationConstraint::kBoundary;
        constraints->push_back(constraint);
      }
    }
    prev = cur;
  }
}

bool JapaneseTokenizerRuzen::RewriteNodes(std::vector<Node>* nodes) const {
  for (size_t i = 1; i < nodes->size(); ++i) {
    Node& node = (*nodes)[i];
    if (Stripped(node.surface) != "行") continue;
    const bool after_place = TTSUtils::IsProperNounPos((*nodes)[i - 1].left_pos);
    const bool after_place_and_noun = i > 1 && TTSUtils::IsProperNounPos((*nodes)[i - 2].left_pos) &&
                                      TTSUtils::IsNounPos((*nodes)[i - 1].left_pos);
    if (after_place || after_place_and_noun) {
      node.reading = "ゆき_0";
      node.left_pos = kIkuPos;
      node.right_pos = kIkuPos;
    }
  }
  return true;
}

bool JapaneseTokenizerRuzen::IsNodeForGRM(const Node& node) const {
  const std::string s = Stripped(node.surface);
  if (TTSUtils::IsKana(s)) return false;
  if (s.empty()) return true;
  if (TTSUtils::IsOOVPos(node.left_pos) ||
      (TTSUtils::IsSymbolOrNumberPos(node.left_pos) && !TTSUtils::IsPunctuationPos(node.left_pos)) ||
      s == "." || s == ",") {
    return true;
  }
  if (TTSUtils::IsLatinAlphaNumber(s)) {
    std::string pron;
    int accent = 0;
    return !GetPronunciationAndAccent(node, &pron, &accent);
  }
  return false;
}

bool JapaneseTokenizerRuzen::VerbalizeNode(const japanese::InputText* piece, const Node& node,
                                           Utterance* utterance) const {
  if (Stripped(node.surface).empty()) return true;
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  Token* token = helper.AppendTokenWithoutLinks();
  token->set_name(node.surface);
  token->set_type(Token::WORD);
  token->set_next_space(true);
  token->set_user_features(node.left_pos);
  std::string pron;
  int accent = 0;
  if (GetPronunciationAndAccent(node, &pron, &accent)) {
    token->set_wordid(pron + "_" + std::to_string(accent));
    token->set_spelling(pron);
  } else {
    token->set_type(Token::PUNCT);
    token->set_phrase_break(true);
  }
  if (piece != nullptr && piece->has_voice_mod()) *token->mutable_voice_mod() = piece->voice_mod();
  return true;
}

bool JapaneseTokenizerRuzen::TokenizeWithGRM(const japanese::InputText* piece,
                                             const std::vector<const Node*>& nodes,
                                             Utterance* utterance,
                                             TextnormDiagnostics* diagnostics) const {
  std::string joined;
  bool wanted = false;
  for (const Node* node : nodes) {
    joined += node->surface;
    // Symbols the dictionary lacks (an unknown "%") are read by the grammar
    // too; unknown Latin words are not.
    if (TTSUtils::IsSymbolOrNumberPos(node->left_pos) ||
        (TTSUtils::IsOOVPos(node->left_pos) && !TTSUtils::IsLatinAlphaNumber(Stripped(node->surface)))) {
      wanted = true;
    }
  }
  if (Stripped(joined).empty()) return true;
  const std::set<std::string> readable(std::begin(kReadableSymbols), std::end(kReadableSymbols));
  LinguisticStructure* structure = utterance->mutable_linguistic();
  const int first = structure->tokens_size();
  japanese::InputText input;
  input.set_text(joined);
  const bool has_voice_mod = piece != nullptr && piece->has_voice_mod();
  if (has_voice_mod) *input.mutable_voice_mod() = piece->voice_mod();
  bool tokenized = wanted && TokenizerGrm::TokenizeText({input}, utterance, diagnostics);
  if (!tokenized) {
    // A failed parse may have left tokens: they give way to the plain ones.
    while (structure->tokens_size() > first) structure->mutable_tokens()->RemoveLast();
    LinguisticStructureHelper helper(structure);
    for (const Node* node : nodes) {
      if (Stripped(node->surface).empty()) continue;
      Token* token = helper.AppendTokenWithoutLinks();
      token->set_name(node->surface);
      // A number the grammar cannot read (万 alone) keeps its reading.
      std::string pron;
      int accent = 0;
      if (wanted && TTSUtils::IsNumberPos(node->left_pos) &&
          GetPronunciationAndAccent(*node, &pron, &accent)) {
        token->set_wordid(pron + "_" + std::to_string(accent));
        token->set_spelling(pron);
      }
      if (has_voice_mod) *token->mutable_voice_mod() = piece->voice_mod();
    }
  }
  for (int i = first; i < structure->tokens_size(); ++i) {
    Token* token = structure->mutable_tokens(i);
    token->set_next_space(true);
    std::string features;
    token->set_user_features(GetFeature(token->name(), &features) ? features : "UNKNOWN");
    if (TTSUtils::IsSymbolPos(token->user_features())) token->set_type(Token::PUNCT);
    if (HasSemioticClass(*token)) {
      // A token the grammar classified keeps its class for the verbalizer.
      token->set_type(Token::SEMIOTIC_CLASS);
    } else if (readable.count(token->name()) > 0) {
      // A readable symbol is a word when the grammar gave it a reading;
      // without one it stays punctuation (no stage would read it).
      if (token->has_wordid()) {
        token->clear_type();
      } else {
        token->set_type(Token::PUNCT);
      }
    } else if (TTSUtils::IsLatinAlphaNumber(token->name()) ||
               TTSUtils::IsOOVPos(token->user_features())) {
      // Latin and unknown words are read later (transliteration, letters).
      token->set_type(Token::SEMIOTIC_CLASS);
      token->set_verbatim(token->name());
    }
    if (token->type() == Token::PUNCT) {
      token->set_phrase_break(true);
    } else if (has_voice_mod) {
      *token->mutable_voice_mod() = piece->voice_mod();
    }
    token->clear_start_index();
    token->clear_end_index();
  }
  return true;
}

bool JapaneseTokenizerRuzen::GetPronunciationAndAccent(const Node& node, std::string* pron,
                                                       int* accent) const {
  const std::string hiragana = TTSUtils::ToHiragana(node.reading);
  std::string p;
  int a = 0;
  if (TTSUtils::GetPronunciationAndAccent(hiragana, &p, &a)) {
    *pron = p;
    *accent = a;
    return TTSUtils::IsValidPron(p);
  }
  if (TTSUtils::IsValidPron(hiragana)) {
    *pron = hiragana;
    *accent = 0;
    return true;
  }
  const std::string derived = TTSUtils::ToHiragana(
      TTSUtils::ToLongVowelizedKatakana(TTSUtils::ToKatakana(node.surface)));
  if (!TTSUtils::IsValidPron(derived)) return false;
  *pron = derived;
  *accent = 0;
  return true;
}

bool JapaneseTokenizerRuzen::GetFeature(const std::string& text, std::string* features) const {
  std::vector<Node> nodes;
  if (text.empty() || !Parse(text, {}, &nodes) || nodes.size() != 1) return false;
  *features = nodes[0].left_pos;
  return true;
}

}  // namespace tts
}  // namespace speech
