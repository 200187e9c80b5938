// Static operations on morphological analyses (attribute maps).
//
// The analysis string, the text form of one analysis: the value of
// "BASE_FORM" followed by "~~" (only when not empty), then every other
// attribute in name order as name + "=" + value, joined by "~~". Example:
// "record~~POS=NOUN~~number=sg". A sequence of analyses is their strings
// joined by single blanks.
//
// Escapes: a lemma holding "~" or "\" (or beginning "BASE_FORM="), and a
// name or value holding "~", "=" or "\", is written with "~" as "\_", "="
// as "\:" and "\" as "\\", so that every string the writer makes reads back
// as it was (a user token "a~~b" is its own lemma). Strings without those
// characters are written as they are; on reading, a backslash before any
// other character stays as it is.
#ifndef NLP_MORPHOLOGY_MORPHOLOGY_UTILITIES_H_
#define NLP_MORPHOLOGY_MORPHOLOGY_UTILITIES_H_

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nlp/morphology/morphology.pb.h"

namespace nlp {
namespace morphology {

typedef std::map<std::string, std::string> AttributeMap;

class Config;  // config.h

// A value with its probability.
struct ProbOfValue {
  std::string value;
  double prob = 0.0;
};

// Per token: attribute name -> its values with their probabilities.
typedef std::map<std::string, std::vector<ProbOfValue>> AttributePredictions;

class MorphologyUtilities {
 public:
  // One state of the n-best search over a flat confusion network.
  struct State {
    int back = -1;      // index into the previous slot's kept states
    double cost = 0.0;  // summed -ln p of the chosen values
    AttributeMap analysis;  // the slot's chosen attribute
  };
  // Slots of one attribute each; token_end[i] is the number of slots up to
  // and including token i's.
  struct FlatConfusionNetwork {
    std::vector<AttributePredictions> slots;
    std::vector<int> token_end;
  };
  // One n-best result: an analysis per slot (or per token) and its cost.
  typedef std::pair<std::vector<AttributeMap>, double> Path;

  // Parses one analysis string into `attributes` (cleared first); the base
  // form goes under "BASE_FORM". Attributes are read only when the rest
  // holds "POS=", "IS_PREFIX=" or "IS_SUFFIX="; the first value of a
  // repeated name is kept. A rest that is not a "~"-separated list of
  // name=value pieces is refused: false, `attributes` left holding only the
  // base form.
  static bool AttributesFromAnalyzedToken(const std::string& analysis, AttributeMap* attributes);

  // The analysis string of `attributes`; the second form appends.
  static std::string AttributesToString(const AttributeMap& attributes);
  static void AttributesToString(const AttributeMap& attributes, std::string* out);
  // The strings of `analyses` joined by blanks; the second form appends.
  static std::string AttributesToString(const std::vector<AttributeMap>& analyses);
  static void AttributesToString(const std::vector<AttributeMap>& analyses, std::string* out);

  // The lemma part of an analysis string (unescaped) and the position where
  // the attributes start (-1 for an empty string).
  static void GetBaseFormFromToken(const std::string& analysis, std::string* base, int* position);
  // The lemmas of blank-separated analysis strings, joined by blanks.
  static std::string GetBaseForm(const std::string& analyses);
  // One analysis per blank-separated analysis string; false when one is
  // refused (it is still appended, holding its base form).
  static bool StringSequenceToAttributeVector(const std::string& analyses,
                                              std::vector<AttributeMap>* out);

  // Feature strings joined by "~~"; the second form appends.
  static std::string FeaturesToString(const std::set<std::string>& features);
  static void FeaturesToString(const std::set<std::string>& features, std::string* out);
  // name + "=" + value.
  static std::string MakeFeatureString(const std::string& name, const std::string& value);

  // The analysis has "IS_SUFFIX" or "IS_PREFIX".
  static bool IsAffix(const AttributeMap& analysis);
  // Assigns the attributes not in `names` into `rest`; true when every one
  // of `names` is present.
  static bool GetAttributesExcept(const AttributeMap& analysis, const std::set<std::string>& names,
                                  AttributeMap* rest);
  // Replaces `names` by the configured attributes of the analysis' part of
  // speech that it lacks, in name order.
  static void GetAttributesToPredict(const AttributeMap& analysis, const Config& config,
                                     std::vector<std::string>* names);
  // The analysis has every configured attribute of its part of speech;
  // false without "POS".
  static bool IsCompleteForConfig(const AttributeMap& analysis, const Config& config);

  // Tab-separated key=value fields; false for a field that is not one
  // (`pairs` then holds the fields parsed so far and empty pairs).
  static bool ParseRKVLine(const std::string& line,
                           std::vector<std::pair<std::string, std::string>>* pairs);
  // Attribute name -> its value at each position ("" where absent); false
  // for an empty name.
  static bool AttributesToRKVSequence(const std::vector<AttributeMap>& analyses,
                                      std::map<std::string, std::vector<std::string>>* out);

  // The records; false when the counts disagree (`offsets` may be null).
  static bool PopulateProtoFromAnalyzerOutput(const std::vector<std::string>& tokens,
                                              const std::vector<AttributeMap>& analyses,
                                              const std::vector<int>* offsets,
                                              AnalyzerOutput* out);
  static bool PopulateProtoFromGeneratorOutput(
      const std::vector<AttributeMap>& analyses,
      const std::vector<std::vector<std::string>>& surface_strings, GeneratorOutput* out);

  // n-best analyses from per-token predictions. A token without predictions
  // takes one slot {"NA": NONE 1.0}.
  static void BuildFlatConfusionNetwork(const std::vector<AttributePredictions>& predictions,
                                        FlatConfusionNetwork* network);
  // Up to n paths of one analysis per slot, cheapest first; false for a slot
  // that is not flat or has no values, or a non-positive probability.
  static bool ExtractFlatNBest(const std::vector<AttributePredictions>& slots, int n,
                               std::vector<Path>* paths);
  // Merges each path's slots into one analysis per token, skipping "NA".
  static bool GetTrueNBest(const std::vector<Path>& flat_paths, const std::vector<int>& token_end,
                           int token_count, std::vector<Path>* out);
  static bool ExtractNBestPredictions(int n, const std::vector<AttributePredictions>& predictions,
                                      std::vector<Path>* out);

  // The escapes of the analysis string, exposed for tests.
  static std::string Escape(const std::string& text, bool lemma);
  static std::string Unescape(const std::string& text);
};

}  // namespace morphology
}  // namespace nlp

#endif  // NLP_MORPHOLOGY_MORPHOLOGY_UTILITIES_H_
