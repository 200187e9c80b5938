/*
 * Applies Russian rules to token analyses by writing marker and case attributes into them, and
 * filters lists of word forms by the same rules. The static tables must be filled first: while
 * they are empty, the suppletive and digit rules find no match. The tense and suppletive markers
 * written on one side are what the selectors read on the other, whereas archaic forms are
 * recognised afresh from the word and its analysis. The two digit passes can write the same case
 * attribute, so whichever runs later wins.
 */
#include "nlp/morphology/russian_lexicon_utils.h"

#include <algorithm>

#include "i18n/unicode/utf8_case_converter.h"
#include "speech/portable/compat/logging.h"
#include "strings/numbers.h"

namespace nlp {
namespace morphology {
namespace {

// Built on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
const speech::tts::Utf8CaseConverter& Converter() {
  static const speech::tts::Utf8CaseConverter* converter =
      new speech::tts::Utf8CaseConverter("ru");
  return *converter;
}

// Literals and table keys compared with the result must be lower case themselves, or they would
// never match.
std::string Lower(const std::string& text) { return Converter().ToLower(text); }

// The size check comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A text shorter than the start compares unequal; an empty start matches any text.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool HasAsciiDigit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

// A missing attribute and an empty value look the same to callers.
std::string Value(const AttributeMap& analysis, const char* name) {
  const auto it = analysis.find(name);
  return it == analysis.end() ? std::string() : it->second;
}

}  // namespace

bool RussianLexiconUtils::initialized_ = false;
std::map<std::string, std::string> RussianLexiconUtils::suppletive_prefixes_;
std::set<std::string> RussianLexiconUtils::oblique_cases_;
std::set<std::string> RussianLexiconUtils::category_words_;

void RussianLexiconUtils::Initialize() {
  if (initialized_) return;
  suppletive_prefixes_ = {{"человек", "люд"}, {"год", "лет"}, {"ребенок", "дет"}};
  // Genitive is not in this set, so a number before a genitive noun keeps the case it has.
  oblique_cases_ = {"dative", "instrumental", "prepositional"};
  category_words_ = {"д.", "дом", "вл.", "владение", "к.", "корпус", "стр.", "строение", "/",
                     "дробь"};
  Converter();
  initialized_ = true;
}

bool RussianLexiconUtils::IsPresentTenseOfToBe(const std::string& word) {
  return Lower(word) == "есть";
}

bool RussianLexiconUtils::IsPresentFutureToBe(const AttributeMap& analysis) {
  const auto pos = analysis.find("POS");
  const auto base = analysis.find("BASE_FORM");
  if (pos == analysis.end() || base == analysis.end()) return false;
  return Lower(pos->second) == "verb_present_future" && Lower(base->second) == "быть";
}

bool RussianLexiconUtils::IsArchaicForm(const std::string& word, const AttributeMap& analysis) {
  const auto base = analysis.find("BASE_FORM");
  if (base == analysis.end()) return false;
  const std::string lemma = Lower(base->second);
  // The lemma test limits the rule to adjective-like words: новою with the lemma новый matches in
  // the instrumental, while водою with the lemma вода does not.
  if (!EndsWith(lemma, "ый") && !EndsWith(lemma, "ий")) return false;
  if (Lower(Value(analysis, "case")) != "instrumental") return false;
  const std::string lower = Lower(word);
  for (const char* ending : {"ою", "ею", "оюся", "еюся"}) {
    if (EndsWith(lower, ending)) return true;
  }
  return false;
}

std::string RussianLexiconUtils::GetSuppletivePrefixIfAny(const AttributeMap& analysis) {
  const auto base = analysis.find("BASE_FORM");
  if (base == analysis.end()) return std::string();
  const auto it = suppletive_prefixes_.find(Lower(base->second));
  return it == suppletive_prefixes_.end() ? std::string() : it->second;
}

bool RussianLexiconUtils::MarkPresentFutureTenseOfToBe(const std::string& token,
                                                       AttributeMap* analysis) {
  if (!IsPresentFutureToBe(*analysis)) return false;
  // insert leaves an existing tense as it is, and the result is still true.
  analysis->insert({"tense", IsPresentTenseOfToBe(token) ? "present" : "future"});
  return true;
}

bool RussianLexiconUtils::MarkSuppletiveForms(const std::string& token, AttributeMap* analysis) {
  const std::string stem = GetSuppletivePrefixIfAny(*analysis);
  if (stem.empty()) return false;
  // For the lemma год, лет gives true and года gives false.
  analysis->insert({"suppletive", StartsWith(Lower(token), stem) ? "true" : "false"});
  return true;
}

bool RussianLexiconUtils::MarkArchaicForms(const std::string& token, AttributeMap* analysis) {
  if (!IsArchaicForm(token, *analysis)) return false;
  analysis->insert({"archaic", "true"});
  return true;
}

void RussianLexiconUtils::FixDigitCaseNonOblique(const std::vector<std::string>& tokens,
                                                 std::vector<AttributeMap>* analyses) {
  std::string next_case;  // the following token's case before this pass
  // Runs from right to left; the test before the decrement ends the unsigned loop at 0 and skips
  // empty input. Extra entries in the longer list are ignored.
  for (size_t i = std::min(tokens.size(), analyses->size()); i-- > 0;) {
    AttributeMap& analysis = (*analyses)[i];
    const std::string own_case = Value(analysis, "case");
    if (HasAsciiDigit(tokens[i]) && oblique_cases_.count(next_case) > 0) {
      analysis["case"] = next_case;
    }
    // Passes on the case read before any change, so a fix does not spread: in "5 10 домами" the 10
    // takes the noun's instrumental, but 5 sees only the case 10 had before.
    next_case = own_case;
  }
}

void RussianLexiconUtils::FixDigitCaseAfterCategoryWords(const std::vector<std::string>& tokens,
                                                         std::vector<AttributeMap>* analyses) {
  const size_t n = std::min(tokens.size(), analyses->size());
  // Starts at 1 because the rule looks at the lemma of the token before.
  for (size_t i = 1; i < n; ++i) {
    if (!HasAsciiDigit(tokens[i])) continue;
    const auto base = (*analyses)[i - 1].find("BASE_FORM");
    if (base != (*analyses)[i - 1].end() && category_words_.count(Lower(base->second)) > 0) {
      (*analyses)[i]["case"] = "nominative";
    }
  }
}

void RussianLexiconUtils::ConvertAnimatesToGenitive(const std::vector<std::string>& /*tokens*/,
                                                    std::vector<AttributeMap>* analyses) {
  for (AttributeMap& analysis : *analyses) {
    if (Value(analysis, "animacy") != "animate" || Value(analysis, "case") != "accusative") {
      continue;
    }
    const std::string gender_number = Value(analysis, "gender-number");
    // A combined gender-number value decides alone; the separate attributes are read only without
    // it. So feminine-singular stays accusative, whatever gender and number say.
    if (!gender_number.empty()) {
      if (gender_number == "masculine-singular" || gender_number == "undefined-plural") {
        analysis["case"] = "genitive";
      }
    } else if (Value(analysis, "gender") == "masculine" || Value(analysis, "number") == "plural") {
      analysis["case"] = "genitive";
    }
  }
}

void RussianLexiconUtils::SelectCorrectTenseOfToBe(const AttributeMap& analysis,
                                                   std::vector<std::string>* forms) {
  const std::string tense = Value(analysis, "tense");
  if (tense.empty()) return;
  if (!IsPresentFutureToBe(analysis)) {
    LOG(ERROR) << "Tense attribute present but this is not a form of 'to be'.";
  }
  // Any tense other than present counts as future: present keeps only есть, and the rest keep
  // everything else. The list can end up empty.
  const bool present = tense == "present";
  std::vector<std::string> kept;
  for (const std::string& form : *forms) {
    if (IsPresentTenseOfToBe(form) == present) kept.push_back(form);
  }
  forms->swap(kept);
}

void RussianLexiconUtils::SelectCorrectSuppletiveForms(const AttributeMap& analysis,
                                                       std::vector<std::string>* forms) {
  const std::string suppletive = Value(analysis, "suppletive");
  if (suppletive.empty()) return;
  const bool wanted = ParseLeadingBoolValue(suppletive.c_str(), false);
  const std::string stem = GetSuppletivePrefixIfAny(analysis);
  if (stem.empty()) LOG(ERROR) << "Suppletive attribute set but no known suppletive form.";
  std::vector<std::string> kept;
  for (const std::string& form : *forms) {
    // With the marker false and the lemma год, года is kept and лет is dropped.
    if (StartsWith(Lower(form), stem) == wanted) kept.push_back(form);
  }
  forms->swap(kept);
}

void RussianLexiconUtils::RemoveArchaicFormsIfOthersAvailable(const AttributeMap& analysis,
                                                              std::vector<std::string>* forms) {
  std::vector<std::string> modern;
  for (const std::string& form : *forms) {
    if (!IsArchaicForm(form, analysis)) modern.push_back(form);
  }
  // Swaps only when some forms, but not all, are archaic, so a list of archaic forms alone is left
  // whole instead of being emptied.
  if (!modern.empty() && modern.size() < forms->size()) forms->swap(modern);
}

}  // namespace morphology
}  // namespace nlp
