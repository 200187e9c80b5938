// The text form of one morphological analysis (an attribute map): the value
// of "BASE_FORM" followed by "~~" (only when not empty), then every other
// attribute in name order as name + "=" + value, joined by "~~". Example:
// "record~~POS=NOUN~~number=sg".
#ifndef NLP_MORPHOLOGY_MORPHOLOGY_UTILITIES_H_
#define NLP_MORPHOLOGY_MORPHOLOGY_UTILITIES_H_

#include <map>
#include <string>

namespace nlp {
namespace morphology {

typedef std::map<std::string, std::string> AttributeMap;

class MorphologyUtilities {
 public:
  // Parses one analysis string into `attributes` (cleared first); the base
  // form goes under "BASE_FORM". Attributes are read only when the rest
  // holds "POS=", "IS_PREFIX=" or "IS_SUFFIX="; the first value of a
  // repeated name is kept. A rest that is not a "~"-separated list of
  // name=value pieces is refused: false, `attributes` left holding only the
  // base form.
  static bool AttributesFromAnalyzedToken(const std::string& analysis, AttributeMap* attributes);

  // The analysis string of `attributes`.
  static std::string AttributesToString(const AttributeMap& attributes);

  // The lemma part of an analysis string and the position where the
  // attributes start (-1 for an empty string).
  static void GetBaseFormFromToken(const std::string& analysis, std::string* base, int* position);
};

}  // namespace morphology
}  // namespace nlp

#endif  // NLP_MORPHOLOGY_MORPHOLOGY_UTILITIES_H_
