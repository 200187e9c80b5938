#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grammar/utf8/utf8_utils.h"
#include "i18n/unicode/unicode_utils.h"
#include "japanese_segmenter/number/number_util.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "strings/split.h"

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

// Latin letters (vowels with macron too), digits and spaces: what the
// transliterator or the letter names read.
bool IsLatinWord(const std::string& text) {
  return TTSUtils::IsLatinAlphaNumber(text) || TTSUtils::IsAllAlphabets(text);
}

// One Latin letter: ASCII, or a vowel with macron as romanised Japanese
// writes it (tōkyō stays one word).
bool IsUpperLetter(const std::string& c) {
  return TTSUtils::IsUpperLatinAlpha(c) || c == "Ā" || c == "Ē" || c == "Ī" || c == "Ō" || c == "Ū";
}
bool IsLowerLetter(const std::string& c) {
  return TTSUtils::IsLowerLatinAlpha(c) || c == "ā" || c == "ē" || c == "ī" || c == "ō" || c == "ū";
}

// The most digits the verbalizer reads as a number (four groups of four, up
// to 兆); a longer number is read digit by digit.
constexpr size_t kMaxNumberDigits = 16;

// Calls `visit` with the byte offset, the bytes and the code point of each
// UTF-8 character of `text` in turn (a byte that starts no character stands
// alone).
template <typename Visit>
void ForEachCharacter(const std::string& text, Visit visit) {
  int offset = 0;
  const int size = static_cast<int>(text.size());
  while (offset < size) {
    const int start = offset;
    wchar_t code_point = 0;
    UnicodeUtils::DecodeUtf8Char(text.c_str(), &offset, &code_point);
    if (offset <= start) offset = start + 1;
    if (offset > size) offset = size;
    visit(start, text.substr(start, offset - start), code_point);
  }
}

// Whether the UTF-8 character `c` is a kanji numeral: a digit (〇 to 九) or
// a unit (十 百 千 万 億 兆).
bool IsKanjiDigit(const std::string& c) {
  static const std::set<std::string> digits = {"〇", "一", "二", "三", "四",
                                               "五", "六", "七", "八", "九"};
  return digits.count(c) > 0;
}
bool IsKanjiUnit(const std::string& c) {
  return c == "十" || c == "百" || c == "千" || c == "万" || c == "億" || c == "兆";
}

// The first and the last UTF-8 character of `text`; empty when it has none.
std::string FirstCharacter(const std::string& text) {
  std::string first;
  ForEachCharacter(text, [&](int, const std::string& c, wchar_t) {
    if (first.empty()) first = c;
  });
  return first;
}
std::string LastCharacter(const std::string& text) {
  std::string last;
  ForEachCharacter(text, [&](int, const std::string& c, wchar_t) { last = c; });
  return last;
}

// Whether the UTF-8 character `c` is a kanji digit or unit.
bool IsKanjiNumeral(const std::string& c) { return IsKanjiDigit(c) || IsKanjiUnit(c); }

constexpr char kZero[] = "〇";
constexpr size_t kZeroSize = sizeof(kZero) - 1;
constexpr char kSign[] = "印";
constexpr char kCross[] = "×";

// How many times `text` repeats 〇, with nothing else; 0 otherwise.
size_t CountZeros(const std::string& text) {
  if (text.empty() || text.size() % kZeroSize != 0) return 0;
  for (size_t at = 0; at < text.size(); at += kZeroSize) {
    if (text.compare(at, kZeroSize, kZero) != 0) return 0;
  }
  return text.size() / kZeroSize;
}

// The stripped surface of nodes[i]; empty past the end.
std::string Surface(const std::vector<Node>& nodes, size_t i) {
  return i < nodes.size() ? Stripped(nodes[i].surface) : std::string();
}

// The index of the nearest node after (or, not `forward`, before) nodes[i]
// that is not white space; nodes.size() when there is none.
size_t NextWord(const std::vector<Node>& nodes, size_t i, bool forward) {
  while (forward ? i + 1 < nodes.size() : i > 0) {
    i = forward ? i + 1 : i - 1;
    if (!Surface(nodes, i).empty()) return i;
  }
  return nodes.size();
}

// A counter the dictionary names as one (歳, 時, 回, 点, 人, 時間).
bool IsCounterPos(const std::string& pos) { return pos.find("助数詞") != std::string::npos; }

// Suffixes after a person's name; the dictionary takes 様 after a number
// for the counter よう.
bool IsHonorific(const std::string& text) {
  return text == "さん" || text == "様" || text == "氏";
}

// What joins two marks in a list of them (〇と×, 〇か×, 〇、×).
bool IsMarkJoiner(const std::string& text) {
  return text == "と" || text == "か" || text == "や" || text == "も" || text == "、" ||
         text == "・";
}

// Sets the reading (and accent) of `node` and its part of speech, a common
// noun whose base form is its surface.
void ReadAsNoun(const std::string& pron, int accent, Node* node) {
  const std::string surface = Stripped(node->surface);
  const std::string katakana = TTSUtils::ToKatakana(pron);
  node->reading = pron + "_" + std::to_string(accent);
  node->left_pos = node->right_pos =
      "名詞,一般,*,*,*,*," + surface + "," + katakana + "," + katakana;
}

// The nodes with each run of 〇 that stands beside no numeral (white space
// between them aside) read as what it marks:
//   - one 〇 before a counter is the number zero, left to the grammar (〇歳
//     as 0歳);
//   - one 〇 right before 印 is the word まるじるし (read as 矢印 and 目印
//     are), before × the pair まるばつ;
//   - otherwise each 〇 reads まる: one is the mark (〇をつける), more a
//     placeholder (〇〇さん まるまる); 様 after them is the name's さま.
// A × beside a mark 〇, alone or across a joining particle, is the mark
// ばつ (〇と×), not the multiplication sign. Runs beside another numeral
// (一〇〇, 〇一二〇, 二〇 二四) stay numbers.
void ReadZeroMarks(std::vector<Node>* in) {
  const auto has_zero = [](const Node& node) {
    return node.surface.find(kZero) != std::string::npos;
  };
  if (std::none_of(in->begin(), in->end(), has_zero)) return;
  const std::vector<Node>& nodes = *in;
  const size_t n = nodes.size();
  std::vector<Node> out;
  std::vector<bool> mark;  // whether each node of `out` is the mark 〇
  auto keep = [&](size_t from, size_t to) {
    for (size_t j = from; j <= to; ++j) {
      out.push_back(nodes[j]);
      mark.push_back(false);
    }
  };
  for (size_t i = 0; i < n; ++i) {
    size_t zeros = CountZeros(Surface(nodes, i));
    if (zeros == 0) {
      keep(i, i);
      continue;
    }
    size_t last = i;
    for (size_t j = NextWord(nodes, i, true); CountZeros(Surface(nodes, j)) > 0;
         j = NextWord(nodes, j, true)) {
      zeros += CountZeros(Surface(nodes, j));
      last = j;
    }
    const size_t after = NextWord(nodes, last, true);
    const std::string next = Surface(nodes, after);
    // A kanji numeral across white space, which the normalisation leaves
    // between kanji (一〇 〇), or an Arabic digit right beside the run.
    auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const bool digit_before = i > 0 && !is_space(nodes[i].surface.front()) &&
                              TTSUtils::IsDigit(LastCharacter(nodes[i - 1].surface));
    const bool digit_after = last + 1 < n && !is_space(nodes[last].surface.back()) &&
                             TTSUtils::IsDigit(FirstCharacter(nodes[last + 1].surface));
    const bool beside_numeral =
        IsKanjiNumeral(LastCharacter(Surface(nodes, NextWord(nodes, i, false)))) ||
        IsKanjiNumeral(FirstCharacter(next)) || digit_before || digit_after;
    const bool zero = zeros == 1 && after < n && IsCounterPos(nodes[after].left_pos) &&
                      !IsHonorific(next);
    if (beside_numeral || zero) {
      keep(i, last);
      i = last;
      continue;
    }
    Node run = nodes[i];
    for (size_t j = i + 1; j <= last; ++j) run.surface += nodes[j].surface;
    const size_t end = run.surface.size() - kZeroSize;
    const bool touching =
        zeros == 1 && after == last + 1 && run.surface.compare(end, kZeroSize, kZero) == 0;
    const bool compound = touching && (next == kSign || next == kCross);
    if (compound) {
      run.surface += nodes[after].surface;
      if (next == kSign) {
        ReadAsNoun("まるじるし", 3, &run);
      } else {
        ReadAsNoun("まるばつ", 0, &run);
      }
    } else {
      std::string marks;
      for (size_t k = 0; k < zeros; ++k) marks += "まる";
      ReadAsNoun(marks, 0, &run);
    }
    out.push_back(run);
    mark.push_back(zeros == 1 && !compound);
    i = compound ? after : last;
    if (!compound && next == "様") {
      keep(last + 1, after);
      // The dictionary's 様 after a name.
      out.back().reading = "さま";
      out.back().left_pos = out.back().right_pos = "名詞,接尾,人名,*,*,*,*,*";
      i = after;
    }
  }
  // The × in a list of marks.
  for (size_t i = 0; i < out.size(); ++i) {
    if (Surface(out, i) != "×") continue;
    bool paired = false;
    for (bool forward : {false, true}) {
      size_t j = NextWord(out, i, forward);
      if (IsMarkJoiner(Surface(out, j))) j = NextWord(out, j, forward);
      paired = paired || (j < out.size() && mark[j]);
    }
    if (paired) ReadAsNoun("ばつ", 1, &out[i]);
  }
  *in = std::move(out);
}

// `text` with every kanji number that holds the zero 〇 in Arabic digits,
// which the grammar reads: a run of digits alone digit for digit (二〇二四
// 2024, 〇一二〇 0120), one with units by its value (二〇万 200000). White
// space inside such a number does not break it (二〇 二四 2024), as the
// normalisation joins kanji that white space parts. Other kanji numbers are
// left to the grammar.
std::string KanjiNumbersWithZeroToArabic(const std::string& text) {
  std::string out, run, raw, space;  // raw: the run with its white space
  bool zero = false, units = false;
  auto flush = [&] {
    std::string arabic, kanji;
    if (!zero) {
      out += raw;
    } else if (!units) {
      ruzen::NumberUtil::KanjiNumberToArabicNumber(run, &arabic);
      out += arabic;
    } else if (ruzen::NumberUtil::NormalizeNumbers(run, false, &kanji, &arabic)) {
      out += arabic;
    } else {
      out += raw;
    }
    out += space;
    run.clear();
    raw.clear();
    space.clear();
    zero = units = false;
  };
  ForEachCharacter(text, [&](int, const std::string& c, wchar_t) {
    if (IsKanjiDigit(c) || IsKanjiUnit(c)) {
      raw += space + c;
      space.clear();
      run += c;
      zero = zero || c == kZero;
      units = units || IsKanjiUnit(c);
      return;
    }
    if (!run.empty() && c.size() == 1 && std::isspace(static_cast<unsigned char>(c[0]))) {
      space += c;
      return;
    }
    flush();
    out += c;
  });
  flush();
  return out;
}

// The digits of `integer` without leading zeros when there are more than
// the verbalizer reads as a number; empty otherwise.
std::string TooLongForANumber(const std::string& integer) {
  const size_t lead = integer.find_first_not_of('0');
  if (lead == std::string::npos || integer.size() - lead <= kMaxNumberDigits ||
      integer.find_first_not_of("0123456789") != std::string::npos) {
    return "";
  }
  return integer.substr(lead);
}

// Appends a word token `name` read `pron` (accent `accent`).
void AppendWord(const std::string& name, const std::string& pron, int accent,
                LinguisticStructure* structure) {
  Token* token = structure->add_tokens();
  token->set_name(name);
  token->set_wordid(pron + "_" + std::to_string(accent));
  token->set_spelling(pron);
}

// The numbers among the tokens from `first` on whose integer part is longer
// than the verbalizer reads (12,345,678,901,234,567) are read digit by
// digit: a cardinal becomes its digits; a decimal or a percentage the digits
// of its integer part, then てん and the digits of its fraction, then
// ぱーせんと.
void ReadLongNumbersDigitByDigit(int first, LinguisticStructure* structure) {
  std::vector<Token> tokens(structure->tokens().begin() + first, structure->tokens().end());
  while (structure->tokens_size() > first) structure->mutable_tokens()->RemoveLast();
  for (Token& token : tokens) {
    if (token.has_cardinal()) {
      const std::string digits = TooLongForANumber(token.cardinal().integer());
      if (!digits.empty()) {
        token.clear_cardinal();
        token.set_digit(digits);
      }
    }
    const bool percent = token.has_percent();
    const Decimal& number = percent ? token.percent() : token.decimal();
    const std::string digits = TooLongForANumber(number.integer_part());
    if ((!percent && !token.has_decimal()) || digits.empty()) {
      *structure->add_tokens() = token;
      continue;
    }
    const std::string name = token.name();
    const std::string fraction = number.fractional_part();
    Token* integer = structure->add_tokens();
    *integer = token;
    integer->clear_decimal();
    integer->clear_percent();
    integer->set_name(name.substr(0, name.find_first_of(".%")));
    integer->set_digit(digits);
    if (!fraction.empty()) {
      AppendWord(".", "てん", 0, structure);
      Token* fractional = structure->add_tokens();
      fractional->set_name(fraction);
      fractional->set_digit(fraction);
    }
    if (percent) AppendWord("%", "ぱーせんと", 3, structure);
  }
}

// The base letters of U+00C0..U+017F, "." where there is none or the letter
// stays: the vowels with macron, which romanised Japanese writes (tōkyō).
constexpr char kLatinBaseLetters[] =
    "AAAAAA.CEEEEIIII.NOOOOO.OUUUUY..aaaaaa.ceeeeiiii.nooooo.ouuuuy.y"
    "..AaAaCcCcCcCcDdDd..EeEeEeEeGgGgGgGgHh..Ii..IiIiIi..JjKk.LlLlLl."
    ".LlNnNnNn.....OoOo..RrRrRrSsSsSsSsTtTt..Uu..UuUuUuUuWwYyYZzZzZz.";
constexpr wchar_t kFirstLatinLetter = 0xC0;

// `text` with the Latin letters that carry a diacritic as their base letter
// (café cafe, jalapeño jalapeno), which the dictionary and the letter names
// know; other characters as they are.
std::string FoldLatinDiacritics(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  ForEachCharacter(text, [&out](int, const std::string& c, wchar_t code_point) {
    const size_t index = static_cast<size_t>(code_point - kFirstLatinLetter);
    if (code_point >= kFirstLatinLetter && index < sizeof(kLatinBaseLetters) - 1 &&
        kLatinBaseLetters[index] != '.') {
      out += kLatinBaseLetters[index];
    } else {
      out += c;
    }
  });
  return out;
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
    const std::string text = FoldLatinDiacritics(TTSUtils::NormalizeString(piece.text()));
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
    const int first = utterance->linguistic().tokens_size();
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
    if (piece.has_say()) SetSay(first, piece.say(), utterance->mutable_linguistic());
  }
  return true;
}

void JapaneseTokenizerRuzen::GetSegmentationConstraint(
    const std::string& text, std::vector<SegmentationConstraint>* constraints) const {
  constraints->clear();
  std::string prev;
  ForEachCharacter(text, [&](int start, const std::string& cur, wchar_t) {
    if (start > 0) {
      const bool up = IsUpperLetter(prev), lp = IsLowerLetter(prev), dp = TTSUtils::IsDigit(prev);
      const bool uc = IsUpperLetter(cur), lc = IsLowerLetter(cur), dc = TTSUtils::IsDigit(cur);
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
  });
}

bool JapaneseTokenizerRuzen::RewriteNodes(std::vector<Node>* nodes) const {
  ReadZeroMarks(nodes);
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
        (TTSUtils::IsOOVPos(node->left_pos) && !IsLatinWord(Stripped(node->surface)))) {
      wanted = true;
    }
  }
  if (Stripped(joined).empty()) return true;
  const std::set<std::string> readable(std::begin(kReadableSymbols), std::end(kReadableSymbols));
  LinguisticStructure* structure = utterance->mutable_linguistic();
  const int first = structure->tokens_size();
  japanese::InputText input;
  input.set_text(KanjiNumbersWithZeroToArabic(joined));
  const bool has_voice_mod = piece != nullptr && piece->has_voice_mod();
  if (has_voice_mod) *input.mutable_voice_mod() = piece->voice_mod();
  bool tokenized = wanted && TokenizerGrm::TokenizeText({input}, utterance, diagnostics);
  if (!tokenized) {
    // A failed parse may have left tokens: they give way to the plain ones.
    while (structure->tokens_size() > first) structure->mutable_tokens()->RemoveLast();
    LinguisticStructureHelper helper(structure);
    // A run of Latin words reads word by word, whatever nodes and white
    // space the segmenter made of it (" computer ", "abc def").
    std::vector<std::string> latin_words;
    SplitStringUsing(joined, " ", &latin_words);
    if (!std::all_of(latin_words.begin(), latin_words.end(), IsLatinWord)) latin_words.clear();
    for (const std::string& word : latin_words) {
      Token* token = helper.AppendTokenWithoutLinks();
      token->set_name(word);
      if (has_voice_mod) *token->mutable_voice_mod() = piece->voice_mod();
    }
    for (const Node* node : nodes) {
      if (!latin_words.empty() || Stripped(node->surface).empty()) continue;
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
  ReadLongNumbersDigitByDigit(first, structure);
  for (int i = first; i < structure->tokens_size(); ++i) {
    Token* token = structure->mutable_tokens(i);
    token->set_next_space(true);
    std::string features;
    token->set_user_features(GetFeature(token->name(), &features) ? features : "UNKNOWN");
    if (TTSUtils::IsSymbolPos(token->user_features())) token->set_type(Token::PUNCT);
    std::string pron;
    int accent = 0;
    const bool latin = !token->has_wordid() && (!HasSemioticClass(*token) || token->has_verbatim()) &&
                       IsLatinWord(Stripped(token->name()));
    if (latin && LookUpLatinWord(Stripped(token->name()), &features, &pron, &accent)) {
      // A Latin word the dictionary knows in another case (computer as
      // Computer) is that word.
      token->clear_verbatim();
      token->set_type(Token::WORD);
      token->set_wordid(pron + "_" + std::to_string(accent));
      token->set_spelling(pron);
      token->set_user_features(features);
    } else if (HasSemioticClass(*token)) {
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
    } else if (IsLatinWord(token->name()) || TTSUtils::IsOOVPos(token->user_features())) {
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

bool JapaneseTokenizerRuzen::LookUpLatinWord(const std::string& word, std::string* features,
                                             std::string* pron, int* accent) const {
  std::string lower = word, upper = word;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string capitalised = lower;
  if (!capitalised.empty()) capitalised[0] = upper[0];
  for (const std::string& variant : {capitalised, lower, upper}) {
    if (variant == word) continue;
    std::vector<SegmentationConstraint> constraints;
    GetSegmentationConstraint(variant, &constraints);
    std::vector<Node> nodes;
    if (!Parse(variant, constraints, &nodes) || nodes.size() != 1 ||
        TTSUtils::IsOOVPos(nodes[0].left_pos) || !GetPronunciationAndAccent(nodes[0], pron, accent)) {
      continue;
    }
    *features = nodes[0].left_pos;
    return true;
  }
  return false;
}

bool JapaneseTokenizerRuzen::GetFeature(const std::string& text, std::string* features) const {
  std::vector<Node> nodes;
  if (text.empty() || !Parse(text, {}, &nodes) || nodes.size() != 1) return false;
  *features = nodes[0].left_pos;
  return true;
}

}  // namespace tts
}  // namespace speech
