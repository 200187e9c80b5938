// Russian rules that run after disambiguation: present or future forms of
// "быть", suppletive plurals (человек -> люди, год -> лет, ребенок -> дети),
// the case of numbers written in digits (a number takes the oblique case of
// the noun after it, and is nominative after a category word such as
// "корпус") and animate accusatives read as genitives. The generation-side
// selectors pick among generated word forms with the same tables.
//
// All text comparisons are on lower-cased text (Russian case rules). An
// analysis that lacks "POS" or "BASE_FORM" matches no rule.
#ifndef NLP_MORPHOLOGY_RUSSIAN_LEXICON_UTILS_H_
#define NLP_MORPHOLOGY_RUSSIAN_LEXICON_UTILS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "nlp/morphology/morphology_utilities.h"

namespace nlp {
namespace morphology {

class RussianLexiconUtils {
 public:
  // Fills the tables once; later calls do nothing. Run before any other
  // call, during initialisation (it takes no lock).
  static void Initialize();

  // Markers: each adds its key only when the analysis lacks it.
  // "tense" = "present" for "есть", else "future", on present-future forms
  // of "быть"; returns whether the analysis is one.
  static bool MarkPresentFutureTenseOfToBe(const std::string& token, AttributeMap* analysis);
  // "suppletive" = "true" when the token starts with its lemma's suppletive
  // stem, else "false"; returns whether the lemma has one.
  static bool MarkSuppletiveForms(const std::string& token, AttributeMap* analysis);
  // "archaic" = "true" on archaic instrumental adjective forms (-ою, -ею).
  static bool MarkArchaicForms(const std::string& token, AttributeMap* analysis);

  // Case fixes over a sentence (one analysis per token).
  static void FixDigitCaseNonOblique(const std::vector<std::string>& tokens,
                                     std::vector<AttributeMap>* analyses);
  static void FixDigitCaseAfterCategoryWords(const std::vector<std::string>& tokens,
                                             std::vector<AttributeMap>* analyses);
  static void ConvertAnimatesToGenitive(const std::vector<std::string>& tokens,
                                        std::vector<AttributeMap>* analyses);

  static bool IsPresentTenseOfToBe(const std::string& word);
  static bool IsPresentFutureToBe(const AttributeMap& analysis);
  static bool IsArchaicForm(const std::string& word, const AttributeMap& analysis);
  // The stem the lemma's plural forms start with, or empty.
  static std::string GetSuppletivePrefixIfAny(const AttributeMap& analysis);

  // Generation side: keep the forms that fit the analysis' marker.
  static void SelectCorrectTenseOfToBe(const AttributeMap& analysis,
                                       std::vector<std::string>* forms);
  static void SelectCorrectSuppletiveForms(const AttributeMap& analysis,
                                           std::vector<std::string>* forms);
  static void RemoveArchaicFormsIfOthersAvailable(const AttributeMap& analysis,
                                                  std::vector<std::string>* forms);

 private:
  static bool initialized_;
  static std::map<std::string, std::string> suppletive_prefixes_;
  static std::set<std::string> oblique_cases_;
  static std::set<std::string> category_words_;
};

}  // namespace morphology
}  // namespace nlp

#endif  // NLP_MORPHOLOGY_RUSSIAN_LEXICON_UTILS_H_
