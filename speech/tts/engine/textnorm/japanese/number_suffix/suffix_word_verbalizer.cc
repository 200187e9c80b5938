/*
 * Works out how a number and its counter sound together, using rules compiled by Load. Verbalize
 * tries the exceptions on the joined surfaces first; failing that, it restores the suffix's base
 * reading, finds a category for it and walks that category's rewrite list. The first rule that
 * matches the number reading decides both outputs. Compiled patterns are owned by one cache, and
 * the rule tables hold plain pointers into it, so the cache and the tables must be cleared
 * together.
 */
#include "speech/tts/engine/textnorm/japanese/number_suffix/suffix_word_verbalizer.h"

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

// Special values of a rule's output; other suffix outputs are taken as literal readings.
constexpr char kKeep[] = "*";
constexpr char kVoiced[] = "VOICED";
constexpr char kUnvoiced[] = "UNVOICED";

// The voiced or semi-voiced form of a hiragana, or the hiragana itself.
wchar_t ChangeFirstKana(wchar_t c, bool voiced) {
  // Each kana of this row takes three code points in a row, plain, voiced and semi-voiced (は 306F,
  // ば 3070, ぱ 3071), so every third one is plain.
  const bool h_row = c >= 0x306F && c <= 0x307B && (c - 0x306F) % 3 == 0;  // は ひ ふ へ ほ
  if (voiced) {
    // Plain kana are odd from か (304B) to ち (3061), each followed by its voiced form. The small っ
    // at 3063 then shifts the parity, which is why つ, て and と are listed separately.
    if (c >= 0x304B && c <= 0x3061 && c % 2 == 1) return c + 1;  // か..ち
    if (c == 0x3064 || c == 0x3066 || c == 0x3068) return c + 1;  // つ て と
    if (h_row) return c + 1;
    if (c == 0x308F) return 0x3070;  // わ -> ば
    return c;
  }
  // The unvoiced change gives the semi-voiced form, two code points on: ほ (307B) becomes ぽ (307D).
  // A kana outside this row, わ aside, stays as it is.
  if (h_row) return c + 2;
  if (c == 0x308F) return 0x3071;  // わ -> ぱ
  return c;
}

}  // namespace

// These names are searched for inside the feature string, and the one found serves directly as the
// name of a rewrite list. They are fixed for the object's life; Clear leaves them alone.
SuffixWordVerbalizer::SuffixWordVerbalizer()
    : special_categories_({"ハ半濁", "ハ混合", "ヒ半濁", "ヒ混合", "フ半濁", "フ混合", "ヘ半濁",
                           "ヘ混合", "ホ半濁", "ホ混合", "ワ半濁"}) {}

SuffixWordVerbalizer::~SuffixWordVerbalizer() = default;

void SuffixWordVerbalizer::Clear() {
  categories_.clear();
  rules_.clear();
  exceptions_.clear();
  patterns_.clear();
}

// Returns the cached pattern or compiles and stores a new one, so equal pattern strings share one
// RE2. The pointer stays valid until Clear, because the map holds unique_ptrs and a rehash does
// not move the RE2 itself. A pattern that fails is not stored, and null is returned.
const RE2* SuffixWordVerbalizer::CreateRegexp(const std::string& pattern) {
  const auto found = patterns_.find(pattern);
  if (found != patterns_.end()) return found->second.get();
  std::unique_ptr<RE2> compiled(new RE2(pattern, RE2::Quiet));
  if (!compiled->ok()) {
    LOG(ERROR) << "Failed to compile [" << pattern << "].";
    return nullptr;
  }
  // The pointer is taken before the move below empties the unique_ptr.
  const RE2* result = compiled.get();
  patterns_.emplace(pattern, std::move(compiled));
  return result;
}

bool SuffixWordVerbalizer::Load(const SuffixWordVerbalizerRules& rules) {
  Clear();
  for (const Category& category : rules.category()) {
    const RE2* suffix = CreateRegexp(category.re());
    const RE2* reading = CreateRegexp(category.reading_re());
    if (suffix == nullptr || reading == nullptr) return false;
    categories_.push_back({suffix, reading, category.rule()});
  }
  for (const RewriteRule& rule : rules.rule()) {
    if (!rule.has_name()) continue;
    // Rules with the same name gather in one list in message order, and that order decides which
    // is tried first.
    std::vector<Rule>& list = rules_[rule.name()];
    if (!rule.has_re() || !rule.has_number_output() || !rule.has_suffix_output()) {
      // The null pattern marks the stop entry, so rules placed after it in the same list are not
      // reached.
      list.push_back({nullptr, "", ""});
      continue;
    }
    const RE2* pattern = CreateRegexp(rule.re());
    if (pattern == nullptr) return false;
    list.push_back({pattern, rule.number_output(), rule.suffix_output()});
  }
  for (const ExceptionRule& exception : rules.exception_rule()) {
    const RE2* pattern = CreateRegexp(exception.re());
    if (pattern == nullptr) return false;
    exceptions_.push_back({pattern, exception.number_output(), exception.suffix_output()});
  }
  return true;
}

void SuffixWordVerbalizer::Verbalize(const std::string& number, const std::string& suffix,
                                     const std::string& number_reading,
                                     const std::string& suffix_reading, const std::string& feature,
                                     std::string* number_output,
                                     std::string* suffix_output) const {
  if (number_output == nullptr || suffix_output == nullptr) {
    LOG(ERROR) << "Null output arguments.";
    return;
  }
  // The surfaces are joined without a separator and the match is partial: a pattern 1人 would also
  // hit 11人 unless it starts with ^.
  const std::string key = number + suffix;
  for (const Rule& exception : exceptions_) {
    if (!RE2::PartialMatch(key, *exception.pattern)) continue;
    *number_output = exception.number_output == kKeep ? number_reading : exception.number_output;
    *suffix_output = exception.suffix_output;
    return;
  }
  // The base reading is restored before the category is chosen, because both the category patterns
  // and the rewrite work on it. With no category it is also what the caller gets.
  const std::string reading = GetOriginalSuffixReadingFromFeature(suffix_reading, feature);
  const std::string category = GetSuffixCategory(suffix, reading, feature);
  if (category.empty()) {
    *number_output = number_reading;
    *suffix_output = reading;
    return;
  }
  RewriteNumberAndSuffix(category, number_reading, reading, number_output, suffix_output);
}

std::string SuffixWordVerbalizer::GetOriginalSuffixReadingFromFeature(
    const std::string& reading, const std::string& feature) {
  if (feature.empty()) return reading;
  std::vector<std::string> fields;
  TTSUtils::SplitCSV(feature, &fields);
  // Field 14 is read here and field 11 below, so shorter features keep the given reading; one with
  // nine fields, for example, returns at this point.
  if (fields.size() < 15 || fields[14] == "*" || fields[14] == "基本形") return reading;
  const std::string original = TTSUtils::ToHiragana(fields[11]);
  // A base reading that is not a valid pronunciation is dropped in favour of the one passed in.
  return TTSUtils::IsValidPron(original) ? original : reading;
}

std::string SuffixWordVerbalizer::GetSuffixCategory(const std::string& suffix,
                                                    const std::string& reading,
                                                    const std::string& feature) const {
  if (suffix.empty() || reading.empty()) return "";
  if (!feature.empty()) {
    for (const std::string& name : special_categories_) {
      // A name in the feature wins over the loaded categories, whose patterns are then not tried.
      if (feature.find(name) != std::string::npos) return name;
    }
  }
  for (const SuffixCategory& category : categories_) {
    VLOG(1) << "Finding suffix category: " << suffix << "=~" << category.suffix->pattern() << " "
            << reading << "=~" << category.reading->pattern() << ".";
    // Both patterns must match, so one surface can belong to different categories depending on its
    // reading; the first fit in load order is used.
    if (RE2::PartialMatch(suffix, *category.suffix) &&
        RE2::PartialMatch(reading, *category.reading)) {
      return category.rule;
    }
  }
  return "";
}

void SuffixWordVerbalizer::RewriteNumberAndSuffix(const std::string& category,
                                                  const std::string& number_reading,
                                                  const std::string& suffix_reading,
                                                  std::string* number_output,
                                                  std::string* suffix_output) const {
  *number_output = number_reading;
  *suffix_output = suffix_reading;
  // Both outputs already hold the plain readings, so each early return from here on leaves a
  // usable result.
  const auto list = rules_.find(category);
  if (list == rules_.end()) {
    LOG(ERROR) << "Could not find rewrite rule [" << category << "].";
    return;
  }
  for (const Rule& rule : list->second) {
    if (rule.pattern == nullptr) return;
    // Each rule starts from a fresh copy, since GlobalReplace edits its argument in place.
    std::string rewritten = number_reading;
    VLOG(1) << "Trying to replace number reading[ << " << number_reading << "]:["
            << rule.pattern->pattern() << "]=~s/[" << rule.pattern->pattern() << "]/["
            << rule.number_output << "]/";
    // The count is of replacements, not of changes, so a rule may put back the same text just to
    // alter the suffix. As an example, replacing ち$ with っ and output UNVOICED turns いち and ほん
    // into いっ and ぽん.
    if (RE2::GlobalReplace(&rewritten, *rule.pattern, rule.number_output) > 0) {
      *number_output = rewritten;
      *suffix_output = RewriteSuffixReading(suffix_reading, rule.suffix_output);
      VLOG(1) << "Rewriting suffix too: [" << suffix_reading << "] => [" << *suffix_output << "].";
      return;
    }
  }
}

std::string SuffixWordVerbalizer::RewriteSuffixReading(const std::string& reading,
                                                       const std::string& output) {
  if (output == kKeep) return reading;
  const bool voiced = output == kVoiced;
  // A literal output replaces the whole reading, even with an empty string.
  if (!voiced && output != kUnvoiced) return output;
  if (reading.empty()) return reading;
  int length = 0;
  wchar_t c = 0;
  UnicodeUtils::DecodeUtf8Char(reading.c_str(), &length, &c);
  // An invalid byte decodes as U+FFFD of length 1.
  if (length <= 0 || static_cast<size_t>(length) > reading.size() ||
      (c == 0xFFFD && length == 1)) {
    // A length beyond the reading means a character cut short; going on would make substr throw. A
    // real U+FFFD takes three bytes, so it is not mistaken for an invalid byte.
    LOG(ERROR) << "Illegal UTF8 input.";
    return reading;
  }
  const wchar_t to = ChangeFirstKana(c, voiced);
  if (to == c) return reading;
  char buffer[8];
  int written = 0;
  if (!UnicodeUtils::EncodeUtf8Char(to, &written, buffer)) return reading;
  // Only the first character's bytes are exchanged: for ほん, length is 3, ほ becomes ぼ or ぽ, and ん
  // follows unchanged.
  return std::string(buffer, written) + reading.substr(length);
}

}  // namespace japanese
}  // namespace tts
}  // namespace speech
