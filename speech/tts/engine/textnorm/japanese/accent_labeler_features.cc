/*
 * Turns a word of an utterance into a row of string columns for a CRF accent labeller, and builds
 * the template text that refers to those columns by number. GetFeaturesSeed reads the word and its
 * parent token into a seed. ExtractFeatures of either feature set normalises the seed, has the two
 * shared Set helpers fill a local ALFeatureMap, then copies the map into the row in a fixed order.
 * Missing values travel as "*", so a row keeps its width. Templates address columns by position,
 * so the row order and the numbers in CreateTemplate must change together.
 */
#include "speech/tts/engine/textnorm/japanese/accent_labeler_features.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

const char kOrth[] = "kCRF_orth";
const char kPos[] = "kCRF_pos";
const char kIsNumber[] = "kCRF_IsNumber";
const char kIsCounterSuffix[] = "kCRF_IsCounterSuffix";
const char kCounterSuffixType[] = "kCRF_CounterSuffixType";
const char kPron[] = "kCRF_pron";
const char kNmora[] = "kCRF_Nmora";
// Set to "1" for readings of one or two moras.
const char kTwo[] = "kCRF_Two";
const char kHasSpecialSound[] = "kCRF_HasSpecialSound";
const char kAType1[] = "kCRF_aType1";
const char kRelAType[] = "kCRF_RelAType";
// Slots 1-2 hold the first two moras, 3-5 the moras around the accent nucleus, 6-7 the last two.
// Short readings repeat moras across slots.
const char* const kMora[] = {"kCRF_Mora1", "kCRF_Mora2", "kCRF_Mora3", "kCRF_Mora4",
                             "kCRF_Mora5", "kCRF_Mora6", "kCRF_Mora7"};
// Types are written as one letter, index 0 as "a" up to index 12 as "m".
constexpr int kCounterSuffixTypes = 13;

// Works byte by byte. With ASCII arguments this leaves multi-byte UTF-8 characters intact, since
// none of their bytes is in the ASCII range.
std::string Replace(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

// A decimal int (optional sign); false for anything else or out of range.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  // strtol reports overflow through errno but never clears it, so an older error would otherwise
  // look like a failure here.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The INT_MIN and INT_MAX tests matter where long is wider than int. *value stays untouched on
  // failure.
  if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

void StarEmpty(std::vector<std::string>* columns) {
  for (std::string& c : *columns) {
    if (c.empty()) c = "*";
  }
}

// One trailing "," removed; false (and an error logged) for no string.
bool RemoveTrailingComma(std::string* text) {
  if (text == nullptr) {
    LOG(ERROR) << "Found null str object.";
    return false;
  }
  if (!text->empty() && text->back() == ',') text->pop_back();
  return true;
}

}  // namespace

const std::string& ALFeatureMap::Get(const std::string& name) const {
  // Allocated once and never freed, so the returned reference stays valid even during program
  // exit.
  static const std::string* const kUnset = new std::string("*");
  const auto it = values_.find(name);
  return it == values_.end() ? *kUnset : it->second;
}

bool ALFeaturesInterface::GetFeaturesSeed(const Utterance& utterance, int index,
                                          ALFeaturesSeed* seed) {
  const LinguisticStructure& structure = utterance.linguistic();
  // Both the word index and its parent link are checked before they are used as indices; on
  // failure the seed is left as it was.
  if (index < 0 || index >= structure.words_size()) {
    LOG(ERROR) << "Accent features: no word " << index << " (the utterance has "
               << structure.words_size() << ")";
    return false;
  }
  const Word& word = structure.words(index);
  const int parent = word.links().parent();
  if (parent < 0 || parent >= structure.tokens_size()) {
    LOG(ERROR) << "Accent features: word " << index << " links to token " << parent
               << ", which the utterance does not hold";
    return false;
  }
  const Token& token = structure.tokens(parent);
  seed->orth = index == token.links().first_child() ? token.name() : "*";
  std::string pron;
  int accent = 0;
  // Tested first so that the last branch cannot take the id "sil" for a reading.
  if (word.id() == "sil") {
    seed->pron = "*";
    seed->accent_type = "*";
  } else if (TTSUtils::GetPronunciationAndAccent(word.id(), &pron, &accent)) {
    seed->pron = pron;
    seed->accent_type = std::to_string(accent);
  } else {
    seed->pron = word.id();
    seed->accent_type = "*";
  }
  // The POS string describes the whole token, so it is passed on only when the token is a single
  // word.
  const bool one_word = token.links().first_child() == token.links().last_child();
  seed->pos = one_word && token.has_user_features() && !token.user_features().empty()
                  ? token.user_features()
                  : "*";
  return true;
}

// Gives 5 unigram and 4 bigram lines per column from 1 up: 18 columns make 9 * 17 = 153 lines.
std::string ALFeaturesInterface::CommonTemplate(int columns) {
  std::string text;
  char line[128];
  for (int i = -2; i <= 2; ++i) {
    for (int j = 1; j < columns; ++j) {
      snprintf(line, sizeof(line), "UU%d_%2.2d:%%x[%d,%d]\n", i, j, i, j);
      text += line;
    }
  }
  for (int j = -2; j <= 1; ++j) {
    for (int k = 1; k < columns; ++k) {
      snprintf(line, sizeof(line), "UB%d_%d_%2.2d:%%x[%d,%d]/%%x[%d,%d]\n", j, j + 1, k, j, k,
               j + 1, k);
      text += line;
    }
  }
  return text;
}

void ALFeaturesInterface::SetOrthAndPosFeatures(const std::string& orth, const std::string& pos,
                                                ALFeatureMap* features) {
  features->Set(kOrth, orth);
  // With no POS only the surface is set, and the number and counter features read "*".
  if (pos.empty()) return;
  features->Set(kPos, pos);
  if (TTSUtils::IsNumberPos(pos)) features->Set(kIsNumber, "1");
  if (TTSUtils::IsCounterSuffixPos(pos)) {
    features->Set(kIsCounterSuffix, "1");
    // The first matching type wins, so a surface that fits several gets the lowest letter.
    for (int i = 0; i < kCounterSuffixTypes; ++i) {
      if (TTSUtils::IsCounterSuffixType(orth, i)) {
        features->Set(kCounterSuffixType, std::string(1, static_cast<char>('a' + i)));
        break;
      }
    }
  }
}

void ALFeaturesInterface::SetPronAndMoraFeatures(const std::string& pron,
                                                 const std::string& accent_type,
                                                 ALFeatureMap* features) {
  features->Set(kPron, pron);
  const std::vector<std::string> m = TTSUtils::SplitIntoMoras(pron);
  const int n = static_cast<int>(m.size());
  features->Set(kNmora, std::to_string(n));
  if (n == 1 || n == 2) features->Set(kTwo, "1");
  if (TTSUtils::IsSpecialSound(pron)) features->Set(kHasSpecialSound, "1");
  // -1 stands for "no accent known"; a seed that spells out "-1" is treated the same way.
  int a = -1;
  if (!accent_type.empty() && accent_type != "*") {
    if (!ParseInt(accent_type, &a)) {
      LOG(ERROR) << "Accent type should be digit:[" << accent_type << "]";
      return;
    }
    if (a != -1) features->Set(kAType1, std::to_string(a));
  }
  if (n > 0 && a != -1) {
    // The order matters: 0 is tested before n - 1, so a one-mora reading with accent 0 gives
    // "non". For さくら, accent 2 is n - 1 and gives the last two moras, "くら"; accent 3 would give
    // "last".
    if (a == 0) {
      features->Set(kRelAType, "non");
    } else if (a == n) {
      features->Set(kRelAType, "last");
    } else if (a == n - 1 && n >= 2) {
      features->Set(kRelAType, m[n - 2] + m[n - 1]);
    }
  }
  if (n >= 1) {
    features->Set(kMora[0], m[0]);
    features->Set(kMora[6], m[n - 1]);
  }
  if (n >= 2) {
    features->Set(kMora[1], m[1]);
    features->Set(kMora[5], m[n - 2]);
  }
  if (a != -1) {
    // Moras around the accent nucleus (a-2, a-1, a), where they exist.
    for (int k = 0; k < 3; ++k) {
      // The accent type counts moras from 1 and m from 0, so the nucleus m[a - 1] lands in the
      // middle slot, Mora4. For てんき with accent 1 the indices are -1, 0 and 1: Mora3 stays unset,
      // Mora4 is て and Mora5 is ん.
      const long index = static_cast<long>(a) - 2 + k;
      if (index >= 0 && index < n) features->Set(kMora[2 + k], m[index]);
    }
  }
}

bool ALFeaturesForRuzen::ExtractFeatures(const ALFeaturesSeed& seed,
                                         std::vector<std::string>* columns) const {
  const std::string orth = Replace(seed.orth, ' ', '_');
  const std::string pron = TTSUtils::ToHiragana(Replace(seed.pron, ' ', '_'));
  std::vector<std::string> fields;
  TTSUtils::SplitCSV(Replace(seed.pos, ' ', '_'), &fields);
  std::string pos;
  for (size_t i = 0; i < fields.size() && i < 3; ++i) {
    // Fields after the first empty or "*" one are dropped even if filled: "名詞,数,*,*" becomes
    // "名詞,数".
    if (fields[i].empty() || fields[i] == "*") break;
    if (i > 0) pos += ",";
    pos += fields[i];
  }
  ALFeatureMap f;
  SetOrthAndPosFeatures(orth, pos, &f);
  // A malformed accent type is only logged there; the row is still produced, with the accent
  // features as "*".
  SetPronAndMoraFeatures(pron, seed.accent_type, &f);
  *columns = {f.Get(kOrth),         f.Get(kPron),      f.Get(kAType1),   f.Get(kPos),
              f.Get(kIsNumber),     f.Get(kIsCounterSuffix), f.Get(kNmora), f.Get(kRelAType),
              f.Get(kTwo),          f.Get(kHasSpecialSound), "*"};
  // The 11 values above and these seven make up kColumns, the width the template is built for.
  for (const char* mora : kMora) columns->push_back(f.Get(mora));
  StarEmpty(columns);
  return true;
}

std::string ALFeaturesForRuzen::CreateTemplate() const { return CommonTemplate(kColumns); }

std::string ALFeaturesFromUniDic::GetPOS(const std::vector<std::string>& fields) {
  constexpr size_t kPosFields = 4;
  if (fields.size() < kPosFields) {
    LOG(ERROR) << "Number of fields(" << fields.size() << "is less than the position of POS("
               << kPosFields << ").";
    return "";
  }
  std::string pos;
  // Stops at the first "*", so 名詞, 普通名詞, *, 一般 gives "名詞-普通名詞".
  for (size_t i = 0; i < kPosFields && fields[i] != "*"; ++i) {
    if (i > 0) pos += "-";
    pos += fields[i];
  }
  return pos;
}

bool ALFeaturesFromUniDic::ExtractFeatures(const ALFeaturesSeed& seed,
                                           std::vector<std::string>* columns) const {
  const std::string orth = Replace(seed.orth, ' ', '_');
  const std::string pron = TTSUtils::ToHiragana(Replace(seed.pron, ' ', '_'));
  std::vector<std::string> f;
  TTSUtils::SplitCSV(Replace(seed.pos, ' ', '_'), &f);
  // Guarantees that the fixed indices up to f[25] exist, and that GetPOS gets its four fields,
  // however short the seed's POS string is.
  if (f.size() < static_cast<size_t>(kFields)) f.resize(kFields, "*");
  // Must run before GetPOS, which stops at "*" but not at an empty field.
  for (std::string& field : f) {
    if (field.empty()) field = "*";
  }
  const std::string pos = GetPOS(f);
  ALFeatureMap m;
  SetOrthAndPosFeatures(orth, pos, &m);
  SetPronAndMoraFeatures(pron, seed.accent_type, &m);
  *columns = {m.Get(kOrth),  m.Get(kPron), m.Get(kPos),    f[4],
              f[5],          f[7],         f[12],          f[13],
              f[25],         f[24],        f[25],          m.Get(kNmora),
              m.Get(kIsNumber), m.Get(kIsCounterSuffix), m.Get(kRelAType),
              m.Get(kCounterSuffixType), m.Get(kTwo), m.Get(kHasSpecialSound)};
  // The moras take columns 18 to 24, aType1 25, the combination types 26 to 28 and the modified
  // accent 29. CreateTemplate uses these numbers.
  for (const char* mora : kMora) columns->push_back(m.Get(mora));
  columns->push_back(m.Get(kAType1));
  // The combination types of the accent-combination field, one trailing
  // comma removed.
  bool ok = true;
  using ConType = bool (*)(const std::string&, std::string*);
  for (ConType get : {static_cast<ConType>(&TTSUtils::GetConTypeVerb),
                      static_cast<ConType>(&TTSUtils::GetConTypeAdj),
                      static_cast<ConType>(&TTSUtils::GetConTypeNoun)}) {
    std::string con_type;
    // A type that is not found still takes its column, so later columns do not shift.
    if (!get(f[24], &con_type)) con_type = "*";
    // The call stands left of && so that the comma is removed for each type, whatever ok already
    // holds.
    ok = RemoveTrailingComma(&con_type) && ok;
    columns->push_back(con_type);
  }
  // The accent type after the modification rule "M<type>@<value>".
  std::string modified;
  int type = 0, value = 0;
  if (TTSUtils::ModTypeParser(f[25], &type, &value)) {
    int a = -1;
    // A missing or malformed accent is silently taken as unknown here.
    if (!ParseInt(seed.accent_type, &a)) a = -1;
    const int n = static_cast<int>(TTSUtils::SplitIntoMoras(pron).size());
    long e = -1;
    // Type 1 counts back from the end of the word: six moras with M1@1 give 5. Type 2 does so only
    // for accent 0 and otherwise keeps the accent. Type 4 lowers the accent by the value, so 3
    // with value 1 gives 2, but keeps 0, 1 and unknown.
    if (type == 1) {
      e = static_cast<long>(n) - value;
    } else if (type == 2) {
      e = a == 0 ? static_cast<long>(n) - value : a;
    } else if (type == 4) {
      e = a;
      if (a != -1 && a != 0 && a != 1) e = static_cast<long>(a) - value;
    }
    // Negative results, unknown accents and other rule types leave the string empty, which
    // StarEmpty turns into "*".
    if (e >= 0) modified = std::to_string(e);
  }
  columns->push_back(modified);
  StarEmpty(columns);
  return ok;
}

std::string ALFeaturesFromUniDic::CreateTemplate() const {
  std::string text = CommonTemplate(kColumns);
  // Each pair joins a column of the previous, current or next word with a column of the current
  // word. {9, 25} sets the combination field f[24] against the accent type; {26, 2} sets the verb
  // combination type against the POS.
  static const int kPairs[][2] = {{9, 25},  {9, 29},  {26, 2},  {27, 2},
                                  {28, 2},  {26, 29}, {27, 29}, {28, 29}};
  static const char* const kRows[] = {"-1", "0", "1"};
  char line[128];
  // Runs on across all pairs, giving each of the 8 * 3 lines its own id, US00 to US23.
  int number = 0;
  for (const auto& pair : kPairs) {
    for (const char* row : kRows) {
      snprintf(line, sizeof(line), "US%2.2d:%%x[%s,%d]/%%x[0,%d]\n", number++, row, pair[0],
               pair[1]);
      text += line;
    }
  }
  // In CRF++ a bare "B" line adds features over the previous and current output labels.
  return text + "B\n";
}

}  // namespace japanese
}  // namespace tts
}  // namespace speech
