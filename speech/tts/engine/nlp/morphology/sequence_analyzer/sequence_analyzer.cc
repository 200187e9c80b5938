/*
 * Gives each token of a sentence one morphological analysis by weighing the lexicon's candidates
 * against classifier predictions. Analyze collects the candidates of all tokens, turns them into
 * features, and then for each token picks a candidate, decides whether to trust it or treat the
 * word as out of vocabulary (OOV), and converts it to output accordingly; a language hook then
 * adjusts the whole sentence. Init must succeed first, and it keeps plain pointers into the pack,
 * which therefore has to outlive the analyzer. PortableSequenceAnalyzer selects the Russian or
 * Polish setup by language code.
 */
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"

#include <utility>

#include "nlp/morphology/russian_lexicon_utils.h"
#include "speech/portable/compat/logging.h"

// Read only in ConvertAnalysis, so tokens converted as OOV print nothing. An empty name turns the
// output off.
BASE_DEFINE_string(sequence_analyzer_debug_attribute, "",
                   "Prints debug information in cases where we output a different value for "
                   "this attribute from the classifier's prediction.");

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {
namespace {

using ::nlp::morphology::MorphologyUtilities;

// Stands both for an attribute a candidate lacks and for the models' label for "no value", so the
// two can be compared directly.
const char kNone[] = "NONE";

// Only a missing attribute becomes NONE; one that is present but empty comes back empty.
std::string ValueOrNone(const AttributeMap& analysis, const std::string& name) {
  const auto it = analysis.find(name);
  return it == analysis.end() ? std::string(kNone) : it->second;
}

bool StartsWith(const std::string& text, const char* start) {
  return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// The C locale's punctuation class, ASCII only.
bool IsAsciiPunctuation(char c) {
  // Bytes of multi-byte UTF-8 characters are 0x80 or above and fall in none of the ranges, so a
  // token starting with « is not punctuation here.
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
         (u >= 0x7B && u <= 0x7E);
}

std::string Join(const std::vector<std::string>& tokens) {
  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) out += ' ';
    out += tokens[i];
  }
  return out;
}

}  // namespace

SequenceAnalyzer::~SequenceAnalyzer() = default;

// Takes ownership of creator, even when it returns false; the pack is only borrowed.
bool SequenceAnalyzer::Init(::nlp::morphology::FeatureAttributeCreator* creator,
                            const MorphologyPack* pack) {
  attribute_ratio_threshold_ = 1.0;
  pos_ratio_threshold_ = 1.0;
  creator_.reset(creator);
  // Load makes the same check, but a pack whose Load failed or was never called can still arrive
  // here.
  const std::string missing = MissingModel(pack->config(), pack->models());
  if (!missing.empty()) {
    LOG(ERROR) << "The pack has no model for attribute " << missing;
    // With no creator, Analyze reports that it was used before Init instead of running on half-set
    // state.
    creator_.reset();
    return false;
  }
  features_maker_.reset(creator_->CreateFeaturesMaker());
  config_ = &pack->config();
  feature_ids_ = &pack->models().feature_ids();
  // A repeated Init must not keep pointers to models of the earlier pack.
  models_.clear();
  for (const auto& model : pack->models().models()) models_[model.first] = model.second.get();
  return true;
}

const grad_boost::Model* SequenceAnalyzer::FindModel(const std::string& name) const {
  const auto it = models_.find(name);
  return it == models_.end() ? nullptr : it->second;
}

// An empty sentence succeeds even before Init. On a false return the output may be partly filled:
// tokens before the failing one are converted, later ones are left empty.
bool SequenceAnalyzer::Analyze(const std::vector<std::string>& tokens,
                               std::vector<AttributeMap>* analyses,
                               std::vector<AttributeMap>* /*other*/) const {
  analyses->clear();
  if (tokens.empty()) return true;
  if (creator_ == nullptr) {
    LOG(ERROR) << "Sequence analyzer used before Init";
    return false;
  }
  ::nlp::morphology::CandidateLists candidates(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    // The second token also counts as sentence-initial when the first begins with ASCII
    // punctuation: in the sentence ( Мама both tokens are initial.
    const bool initial =
        i == 0 || (i == 1 && !tokens[0].empty() && IsAsciiPunctuation(tokens[0][0]));
    // Not fatal by itself; a token that ends up without candidates stops the analysis in the loop
    // below.
    if (!creator_->GetLexiconAttributes(initial, tokens[i], &candidates[i])) {
      VLOG(1) << "Warning: Failed to get attributes for: " << tokens[i];
    }
  }
  ::nlp::morphology::FeatureSets features;
  // Needs the candidates of the whole sentence, so the loop above has to finish before any token
  // is decided.
  features_maker_->GetFeatures(candidates, tokens, nullptr, &features);
  analyses->resize(tokens.size());
  Instance instance;
  for (size_t j = 0; j < tokens.size(); ++j) {
    VLOG(1) << "----------------------------  " << j << " " << tokens[j];
    for (const AttributeMap& candidate : candidates[j]) {
      VLOG(1) << MorphologyUtilities::AttributesToString(candidate);
    }
    FeaturesToInstance(features[j], &instance);
    // One word without candidates fails the whole sentence. The test must come before
    // ChooseBestAnalysis, whose CHECK would end the process on an empty list.
    if (candidates[j].empty()) {
      LOG(ERROR) << "No analyses for word: " << tokens[j]
                 << " as part of sentence: " << Join(tokens);
      return false;
    }
    const int best = ChooseBestAnalysis(candidates[j], instance);
    bool oov = false;
    if (!ShouldAssumeOOV(candidates[j], instance, best, &oov)) return false;
    const bool ok = oov ? ConvertAnalysisAsOOV(candidates[j][best], instance, tokens[j],
                                               &(*analyses)[j])
                        : ConvertAnalysis(candidates[j][best], instance, &(*analyses)[j]);
    if (!ok) return false;
  }
  // Reached only when every token was converted, so the hook sees a complete sentence.
  PostProcess(tokens, analyses);
  if (::compat::FLAGS_v >= 1) {
    for (size_t i = 0; i < analyses->size(); ++i) {
      VLOG(1) << i << " " << MorphologyUtilities::AttributesToString((*analyses)[i]);
    }
  }
  return true;
}

// Turns feature names into the numeric events the models take, each with value 1. Names the pack's
// dictionary lacks are dropped, so a token may end up with an empty instance, which is still
// passed to the models.
void SequenceAnalyzer::FeaturesToInstance(const std::set<std::string>& features,
                                          Instance* instance) const {
  instance->clear();
  instance->reserve(features.size());
  for (const std::string& feature : features) {
    unsigned int id = 0;
    const bool known = feature_ids_->Lookup(feature, &id);
    VLOG(3) << feature << " " << (known ? static_cast<int64_t>(id) : -1);
    if (known) instance->push_back(grad_boost::Event{static_cast<int32_t>(id), 1.0f});
  }
}

// Returns the highest probability among the given values, counting a value the model does not know
// as 0. With nom 0.2 and gen 0.5, the values {acc, gen, nom} give 0.5 and "gen". Ties go to the
// first value in set order, and when nothing is above 0 the result is 0 and best stays empty.
double SequenceAnalyzer::GetMax(const std::map<std::string, double>& probabilities,
                                const std::set<std::string>& values, std::string* best) {
  double max = 0.0;
  if (best != nullptr) best->clear();
  for (const std::string& value : values) {
    const auto it = probabilities.find(value);
    const double p = it == probabilities.end() ? 0.0 : it->second;
    if (p > max) {
      max = p;
      if (best != nullptr) *best = value;
    }
  }
  return max;
}

// Scores each candidate by the product of the probabilities of its attribute values. Say VERB has
// 0.6 and NOUN 0.4, sg 0.3 and NONE 0.7, with each value compatible only with itself: VERB with sg
// scores 0.18 and NOUN without number 0.28, so the noun wins although the verb is the likelier
// part of speech.
int SequenceAnalyzer::ChooseBestAnalysis(const std::vector<AttributeMap>& candidates,
                                         const Instance& instance) const {
  CHECK(!candidates.empty());
  if (candidates.size() == 1) return 0;
  std::vector<double> scores(candidates.size(), 1.0);
  std::vector<double> p(candidates.size());
  std::map<std::string, double> probabilities;
  std::set<std::string> compatible;
  for (const auto& model : models_) {
    const std::string& attribute = model.first;
    const std::string first = ValueOrNone(candidates[0], attribute);
    bool all_same = true;
    for (size_t j = 1; j < candidates.size() && all_same; ++j) {
      all_same = ValueOrNone(candidates[j], attribute) == first;
    }
    // A value shared by all candidates would scale every score alike, so the prediction can be
    // saved.
    if (all_same) continue;
    probabilities.clear();  // a failed prediction leaves the map as it was
    model.second->Predict(instance, &probabilities);
    bool any = false;
    for (size_t j = 0; j < candidates.size(); ++j) {
      const std::string value = ValueOrNone(candidates[j], attribute);
      creator_->GetCompatibleValues(attribute, value, &compatible);
      // A candidate is credited with the best compatible label, not with the sum over them.
      p[j] = GetMax(probabilities, compatible, nullptr);
      VLOG(2) << attribute << " " << j << " " << value << " "
              << MorphologyUtilities::AttributesToString(candidates[j]) << " " << p[j] << " "
              << p[j] * scores[j];
      any = any || p[j] > 0.0;
    }
    // If the model supports none of the candidates, multiplying would set every score to 0 and
    // lose what the other models said.
    if (!any) continue;
    for (size_t j = 0; j < candidates.size(); ++j) scores[j] *= p[j];
  }
  int best = 0;
  for (size_t j = 1; j < candidates.size(); ++j) {
    // The strict comparison leaves ties to the earlier candidate, so the lexicon's order decides
    // them.
    if (scores[j] > scores[best]) best = static_cast<int>(j);
  }
  VLOG(1) << "Choosing hypothesis " << best << " p=" << scores[best];
  return best;
}

// The verdict goes to oov; the return value is false only on an error. The tests run from lexicon
// id to prefixes to part of speech, and the first that settles the matter ends the method.
bool SequenceAnalyzer::ShouldAssumeOOV(const std::vector<AttributeMap>& candidates,
                                       const Instance& instance, int best, bool* oov) const {
  *oov = false;
  const AttributeMap& chosen = candidates[best];
  if (creator_->HasLexiconIds()) {
    const auto id = chosen.find("id");
    // With a lexicon that gives ids, a chosen analysis without one is OOV whatever the models say,
    // except for punctuation and numbers.
    if (id == chosen.end() || id->second.empty()) {
      const auto pos = chosen.find("POS");
      if (pos == chosen.end()) {
        LOG(ERROR) << "Candidate without POS: " << MorphologyUtilities::AttributesToString(chosen);
        return false;
      }
      VLOG(1) << "No id, POS=" << pos->second;
      *oov = pos->second != "PNCT" && pos->second != "NUM";
      return true;
    }
  }
  for (const auto& model : models_) {
    if (!StartsWith(model.first, "PRE_")) continue;
    const std::string label = model.second->Predict(instance, nullptr);
    const std::string lex = ValueOrNone(chosen, model.first);
    // Both sides are NONE when there is no prefix. A model that predicts "по" for a candidate
    // without that attribute, or the reverse, makes the word OOV.
    if (label != lex) {
      VLOG(1) << "Inconsistent prefix, assume OOV.  attr=" << model.first
              << " prediction=" << label << " lex=" << lex;
      *oov = true;
      return true;
    }
  }
  const grad_boost::Model* pos_model = FindModel("POS");
  if (pos_model == nullptr) {
    LOG(ERROR) << "The pack has no model for POS";
    return false;
  }
  const std::string label = pos_model->Predict(instance, nullptr);
  std::set<std::string> compatible;
  // The predicted part of speech may match any candidate, not just the chosen one. ConvertAnalysis
  // can still change the part of speech afterwards, so a match elsewhere is no reason to give up
  // the lexicon entry.
  for (const AttributeMap& candidate : candidates) {
    const auto pos = candidate.find("POS");
    if (pos == candidate.end()) {
      LOG(ERROR) << "Candidate without POS: " << MorphologyUtilities::AttributesToString(candidate);
      return false;
    }
    creator_->GetCompatibleValues("POS", pos->second, &compatible);
    if (compatible.count(label) > 0) return true;
  }
  // Predicts again only to have probabilities for the log; the verdict is already settled.
  if (::compat::FLAGS_v >= 1) {
    std::map<std::string, double> probabilities;
    pos_model->Predict(instance, &probabilities);
    VLOG(1) << "No POS match -- assume OOV " << label << " " << probabilities[label];
    for (size_t j = 0; j < candidates.size(); ++j) {
      VLOG(1) << "  " << MorphologyUtilities::AttributesToString(candidates[j])
              << (static_cast<int>(j) == best ? " <--" : "");
    }
    VLOG(1) << "";
  }
  *oov = true;
  return true;
}

// Settles one attribute between lexicon and model. The best label compatible with the lexicon
// value wins if the model's top label is at most ratio times as probable; otherwise the model
// decides alone. With gen from the lexicon at 0.3 and nom at 0.6, the quotient is 2, so a ratio of
// 1 gives nom and a ratio of 2.5 would keep gen.
bool SequenceAnalyzer::ResolveWithPrediction(const std::string& attribute,
                                             const Instance& instance, double ratio,
                                             const std::string& lexicon_value,
                                             std::string* value) const {
  std::set<std::string> compatible;
  // For NONE the set stays empty, which skips the lexicon's preference below.
  if (lexicon_value != kNone) creator_->GetCompatibleValues(attribute, lexicon_value, &compatible);
  const grad_boost::Model* model = FindModel(attribute);
  if (model == nullptr) {
    LOG(ERROR) << "The pack has no model for attribute " << attribute;
    return false;
  }
  std::map<std::string, double> probabilities;
  const std::string label = model->Predict(instance, &probabilities);
  if (!compatible.empty()) {
    std::string c;
    const double pc = GetMax(probabilities, compatible, &c);
    // The test for 0 has to come before the division.
    if (!c.empty() && pc != 0.0 && probabilities[label] / pc <= ratio) {
      *value = c;
      return true;
    }
  }
  // NONE is never an answer here: with NONE 0.7, sg 0.2 and pl 0.1 the result is sg. When no other
  // label has a probability above 0, value comes out empty and the call still succeeds.
  std::set<std::string> real;
  for (const auto& entry : probabilities) {
    if (entry.first != kNone) real.insert(entry.first);
  }
  GetMax(probabilities, real, value);
  return true;
}

// Builds the output for a word the lexicon is trusted on. Lemma, id and affixes come from the
// candidate, while the part of speech and the remaining attributes can be overruled by the models.
bool SequenceAnalyzer::ConvertAnalysis(const AttributeMap& candidate, const Instance& instance,
                                       AttributeMap* out) const {
  out->clear();
  const auto pos = candidate.find("POS");
  const auto base = candidate.find("BASE_FORM");
  if (pos == candidate.end() || base == candidate.end()) {
    LOG(ERROR) << "Candidate without POS or BASE_FORM: "
               << MorphologyUtilities::AttributesToString(candidate);
    return false;
  }
  std::string resolved;
  // Comes first because the resolved part of speech determines which attributes are filled in.
  if (!ResolveWithPrediction("POS", instance, pos_ratio_threshold_, pos->second, &resolved)) {
    return false;
  }
  VLOG(2) << pos->second << " " << resolved;
  (*out)["POS"] = resolved;
  for (const auto& entry : candidate) {
    if (IsAffixName(entry.first)) out->insert(entry);
  }
  // Looked up by the resolved part of speech, not the candidate's. If a noun is resolved to a verb
  // whose configuration lists only number, the noun's case does not reach the output.
  const auto* attributes = config_->GetPosAttributes(resolved);
  if (attributes == nullptr) {
    LOG(ERROR) << "The configuration does not know the part of speech " << resolved;
    return false;
  }
  for (const auto& attribute : *attributes) {
    const std::string& name = attribute.first;
    if (name == "POS" || IsAffixName(name)) continue;
    // For these attributes the lexicon value is withheld by passing NONE, so the prediction alone
    // decides.
    const bool free = freely_predicted_attributes_.count(name) > 0;
    std::string value;
    if (!ResolveWithPrediction(name, instance, free ? 1.0 : attribute_ratio_threshold_,
                               free ? std::string(kNone) : ValueOrNone(candidate, name),
                               &value)) {
      return false;
    }
    (*out)[name] = value;
  }
  (*out)["BASE_FORM"] = base->second;
  const auto id = candidate.find("id");
  if (id != candidate.end() && !id->second.empty()) (*out)["id"] = id->second;
  const auto alt = candidate.find("ALT_BASE_FORM");
  // The alternative lemma is passed on only when it says something the lemma does not.
  if (alt != candidate.end() && !alt->second.empty() && alt->second != base->second) {
    (*out)["ALT_BASE_FORM"] = alt->second;
  }
  const std::string& debug = FLAGS_sequence_analyzer_debug_attribute;
  if (!debug.empty()) {
    const grad_boost::Model* model = FindModel(debug);
    if (model != nullptr) {
      std::map<std::string, double> probabilities;
      const std::string label = model->Predict(instance, &probabilities);
      const std::string ours = ValueOrNone(*out, debug);
      if (label != ours) {
        LOG(INFO) << "Predict:" << label << " " << probabilities[label] << "   Output:" << ours
                  << " " << probabilities[ours] << "   Lexicon:" << ValueOrNone(candidate, debug);
        LOG(INFO) << "Lexicon: " << MorphologyUtilities::AttributesToString(candidate);
        LOG(INFO) << "Us: " << MorphologyUtilities::AttributesToString(*out);
      }
    }
  }
  return true;
}

// Builds the output from the models and the token's text alone. The lemma is the token less its
// predicted prefixes, and no id or alternative lemma is set.
bool SequenceAnalyzer::ConvertAnalysisAsOOV(const AttributeMap& /*candidate*/,
                                            const Instance& instance, const std::string& token,
                                            AttributeMap* out) const {
  out->clear();
  const grad_boost::Model* pos_model = FindModel("POS");
  if (pos_model == nullptr) {
    LOG(ERROR) << "The pack has no model for POS";
    return false;
  }
  (*out)["POS"] = pos_model->Predict(instance, nullptr);
  for (const auto& model : models_) {
    if (!IsAffixName(model.first)) continue;
    const std::string label = model.second->Predict(instance, nullptr);
    if (label == kNone) continue;
    (*out)[model.first] = label;
    // A prefix that would use up the whole word is dropped: for the token "по" with PRE_1
    // predicted as "по" nothing would remain, so the label goes and the lemma is "по".
    if (PeelPrefixes(token, *out).empty()) out->erase(model.first);
  }
  bool ok = true;
  // Tries the accepted prefixes together. If some are left that the rest of the word does not
  // start with, as "по" with "дом", all prefix labels are discarded; suffix labels stay.
  PeelPrefixes(token, *out, &ok);
  if (!ok) {
    VLOG(1) << "Illegal set of prefixes, assuming no prefixes";
    for (const auto& model : models_) {
      if (StartsWith(model.first, "PRE_")) out->erase(model.first);
    }
  }
  const auto* attributes = config_->GetPosAttributes((*out)["POS"]);
  if (attributes == nullptr) {
    LOG(ERROR) << "The configuration does not know the part of speech " << (*out)["POS"];
    return false;
  }
  for (const auto& attribute : *attributes) {
    const std::string& name = attribute.first;
    if (name == "POS" || IsAffixName(name)) continue;
    std::string value;
    if (!ResolveWithPrediction(name, instance, 1.0, kNone, &value)) return false;
    (*out)[name] = value;
  }
  (*out)["BASE_FORM"] = PeelPrefixes(token, *out);
  return true;
}

// Strips the analysis's PRE_ values from the front of the word, taking the longest match in each
// round whatever the attribute names. "перепоход" with "пере" and "по" loses "пере", then "по",
// and gives "ход". Lengths are in bytes. Suffix values are ignored, and ok may be null when the
// caller needs only the text.
std::string SequenceAnalyzer::PeelPrefixes(const std::string& word, const AttributeMap& analysis,
                                           bool* ok) {
  std::string result = word;
  std::vector<std::string> prefixes;
  for (const auto& entry : analysis) {
    if (StartsWith(entry.first, "PRE_")) prefixes.push_back(entry.second);
  }
  while (!prefixes.empty()) {
    int pick = -1;
    for (size_t i = 0; i < prefixes.size(); ++i) {
      if (result.compare(0, prefixes[i].size(), prefixes[i]) == 0 &&
          (pick < 0 || prefixes[i].size() > prefixes[pick].size())) {
        pick = static_cast<int>(i);
      }
    }
    // Nothing left matches; the remaining prefixes make ok false.
    if (pick < 0) break;
    result.erase(0, prefixes[pick].size());
    if (static_cast<size_t>(pick) == prefixes.size() - 1) {
      prefixes.clear();
      break;
    }
    // Fills the gap with the last entry. Their order does not matter, since every round looks at
    // all of them.
    prefixes[pick] = prefixes.back();
    prefixes.pop_back();
  }
  if (result != word) {
    VLOG(1) << word << " " << MorphologyUtilities::AttributesToString(analysis) << " --> "
            << result;
  }
  if (ok != nullptr) *ok = prefixes.empty();
  return result;
}

// The base Init takes over the creator, which refers to the pack's lexicon. The lexicon utilities
// are set up here because PostProcess relies on them.
bool RussianSequenceAnalyzer::Init(const MorphologyPack* pack) {
  auto* creator = new RussianFeatureAttributeCreator(&pack->lexicon());
  ::nlp::morphology::RussianLexiconUtils::Initialize();
  return SequenceAnalyzer::Init(creator, pack);
}

// Replaces a token that is just "-" by "--"; hyphens inside words are untouched. The change is
// made on a copy, which PostProcess also receives, so the caller's tokens stay as they were.
bool RussianSequenceAnalyzer::Analyze(const std::vector<std::string>& tokens,
                                      std::vector<AttributeMap>* analyses,
                                      std::vector<AttributeMap>* other) const {
  std::vector<std::string> copy = tokens;
  for (std::string& token : copy) {
    if (token == "-") token = "--";
  }
  return SequenceAnalyzer::Analyze(copy, analyses, other);
}

// Marks single words first, then runs the corrections that look at the whole sentence; each step
// works on what the earlier ones wrote.
void RussianSequenceAnalyzer::PostProcess(const std::vector<std::string>& tokens,
                                          std::vector<AttributeMap>* analyses) const {
  using ::nlp::morphology::RussianLexiconUtils;
  for (size_t i = 0; i < tokens.size() && i < analyses->size(); ++i) {
    AttributeMap& analysis = (*analyses)[i];
    VLOG(1) << "original     : " << tokens[i] << "\t"
            << MorphologyUtilities::AttributesToString(analysis);
    RussianLexiconUtils::MarkPresentFutureTenseOfToBe(tokens[i], &analysis);
    RussianLexiconUtils::MarkSuppletiveForms(tokens[i], &analysis);
    VLOG(1) << "postprocessed: " << tokens[i] << "\t"
            << MorphologyUtilities::AttributesToString(analysis);
  }
  RussianLexiconUtils::FixDigitCaseNonOblique(tokens, analyses);
  RussianLexiconUtils::FixDigitCaseAfterCategoryWords(tokens, analyses);
  RussianLexiconUtils::ConvertAnimatesToGenitive(tokens, analyses);
}

// The new analyzer is stored before its Init runs. If that fails it stays in place without a
// creator, so a later Analyze on a non-empty sentence returns false. An unsupported language
// leaves any earlier analyzer untouched.
bool PortableSequenceAnalyzer::Init(const std::string& language, const MorphologyPack* pack) {
  bool ok = false;
  if (language == "ru") {
    auto* analyzer = new RussianSequenceAnalyzer;
    analyzer_.reset(analyzer);
    ok = analyzer->Init(pack);
  } else if (language == "pl") {
    auto* analyzer = new SequenceAnalyzer;
    analyzer_.reset(analyzer);
    // Polish uses the base analyzer as it is and differs only in the creator passed in.
    ok = analyzer->Init(new PolishFeatureAttributeCreator(&pack->lexicon()), pack);
  } else {
    LOG(ERROR) << "Language " << language << " is currently unsupported";
    return false;
  }
  if (!ok) {
    LOG(ERROR) << "Failed to initialize analyzer for language " << language;
    return false;
  }
  return true;
}

bool PortableSequenceAnalyzer::Analyze(const std::vector<std::string>& tokens,
                                       std::vector<AttributeMap>* analyses,
                                       std::vector<AttributeMap>* other) const {
  // Before any Init even an empty sentence fails here, unlike in SequenceAnalyzer::Analyze.
  if (analyzer_ == nullptr) {
    LOG(ERROR) << "Sequence analyzer used before Init";
    return false;
  }
  return analyzer_->Analyze(tokens, analyses, other);
}

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
