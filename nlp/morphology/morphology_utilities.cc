/*
 * Converts analyses between their text form, "lemma~~KEY=value~~KEY=value", attribute maps and
 * protocol messages, and picks the n most probable analyses from per-attribute predictions.
 * Reading text starts at GetBaseFormFromToken, which finds the lemma and where the attributes
 * begin; AttributesFromAnalyzedToken splits the remainder, and Escape and Unescape keep the
 * separators apart from the content. For predictions, ExtractNBestPredictions flattens the tokens
 * into one row of slots, searches that row for the cheapest paths and folds the slots back into
 * tokens.
 */
#include "nlp/morphology/morphology_utilities.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "nlp/morphology/config.h"
#include "speech/portable/compat/logging.h"

namespace nlp {
namespace morphology {
namespace {

const char kBaseForm[] = "BASE_FORM";
const char kSeparator[] = "~~";

// A plain substring search: one marker anywhere in the remainder is enough.
// AttributesFromAnalyzedToken ignores a remainder without any of them, so such text is not an
// error.
bool HasAttributeMarker(const std::string& rest) {
  for (const char* marker : {"POS=", "IS_PREFIX=", "IS_SUFFIX="}) {
    if (rest.find(marker) != std::string::npos) return true;
  }
  return false;
}

// Pieces of `text` at any of `delimiters`, empty pieces dropped.
std::vector<std::string> SplitDropEmpty(const std::string& text, const char* delimiters) {
  std::vector<std::string> pieces;
  size_t at = 0;
  // The bound includes text.size(), where no piece is added and the loop then ends. In "a~~b"
  // split at "~", the empty stretch between the tildes is skipped, leaving "a" and "b".
  while (at <= text.size()) {
    size_t end = text.find_first_of(delimiters, at);
    if (end == std::string::npos) end = text.size();
    if (end > at) pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

// At most two parts at the first "=", empty parts allowed; false when a
// second "=" follows.
bool SplitKeyValue(const std::string& piece, std::string* key, std::string* value) {
  // "=x" gives an empty key and "a=" an empty value. On failure the outputs are left untouched.
  const size_t equals = piece.find('=');
  if (equals == std::string::npos || piece.find('=', equals + 1) != std::string::npos) {
    return false;
  }
  *key = piece.substr(0, equals);
  *value = piece.substr(equals + 1);
  return true;
}

}  // namespace

// Writes "~" as "\_", "=" as "\:" and doubles a backslash, so that the result holds no bare
// separator.
std::string MorphologyUtilities::Escape(const std::string& text, bool lemma) {
  // A lemma is not split at "=", so "a=b" stays as it is; once something else calls for escaping,
  // its "=" is escaped too, and "a=b~" becomes "a\:b\_". A lemma that starts with "BASE_FORM="
  // must be escaped, or GetBaseFormFromToken could take that start for a prefix and strip it.
  const bool needs = text.find_first_of(lemma ? "~\\" : "~=\\") != std::string::npos ||
                     (lemma && text.compare(0, 10, "BASE_FORM=") == 0);
  if (!needs) return text;
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '~') {
      out += "\\_";
    } else if (c == '=') {
      out += "\\:";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes Escape in one pass from left to right. A backslash before any other character, or at the
// end, is kept as it stands.
std::string MorphologyUtilities::Unescape(const std::string& text) {
  if (text.find('\\') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '_' || next == ':' || next == '\\') {
        out += next == '_' ? '~' : next == ':' ? '=' : '\\';
        // Skips the character just decoded, so that the second half of a doubled backslash cannot
        // begin another escape: "\\_" gives "\_", not "~".
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Finds the lemma and sets `position` to where the attributes start in the still escaped `s`:
// "dog~~POS=NOUN" gives "dog" and 5. A position equal to the size means nothing follows, and -1
// marks an empty input.
void MorphologyUtilities::GetBaseFormFromToken(const std::string& s, std::string* base,
                                               int* position) {
  base->clear();
  if (s.empty()) {
    *position = -1;
    return;
  }
  // The ten-character prefix is dropped when more than two characters follow it. "BASE_FORM=dog"
  // gives "dog", but "BASE_FORM=ab", at 12 characters, is kept whole.
  const size_t start = s.compare(0, 10, "BASE_FORM=") == 0 && s.size() > 12 ? 10 : 0;
  const size_t separator = s.find(kSeparator);
  size_t end;
  if (separator == std::string::npos) {
    end = s.size();
    *position = static_cast<int>(s.size());
  } else if (separator == start) {
    // The lemma itself begins with tildes.
    const size_t e = s.find_first_not_of('~', separator + 2);
    // Nothing but tildes follows, so there are no attributes and the lemma takes the rest.
    if (e == std::string::npos) {
      end = s.size();
      *position = static_cast<int>(s.size());
    } else {
      VLOG(1) << "end:  " << e << " substr: " << s.substr(separator, e);
      VLOG(1) << "seq_separator_pos:  " << e - 2;
      end = e - 2;
      *position = static_cast<int>(e);
    }
  } else {
    end = separator;
    *position = static_cast<int>(separator + 2);
  }
  if (end > start) *base = s.substr(start, end - start);
  // Reached when the separator has no lemma before it. For "~~POS=X" e is 2 and end is 0, so the
  // whole text becomes the lemma and the position is its size.
  if (base->empty()) {
    *base = s;
    *position = static_cast<int>(s.size());
  }
  *base = Unescape(*base);
}

// The lemma is stored under BASE_FORM in every case, even for empty input. An analysis without
// attributes succeeds; a piece that does not have exactly one "=" fails.
bool MorphologyUtilities::AttributesFromAnalyzedToken(const std::string& analysis,
                                                      AttributeMap* attributes) {
  attributes->clear();
  VLOG(1) << "initial token: " << analysis;
  std::string base;
  int position = 0;
  GetBaseFormFromToken(analysis, &base, &position);
  VLOG(1) << "base_form: " << base;
  (*attributes)[kBaseForm] = base;
  if (position < 0 || static_cast<size_t>(position) >= analysis.size()) return true;
  const std::string rest = analysis.substr(position);
  VLOG(1) << "token: " << analysis << " base_form: " << base << " pos_of_remainder: " << position
          << " remaining_token: " << rest;
  if (!HasAttributeMarker(rest)) return true;
  // Collected apart from the result, so a bad piece leaves just the lemma in `attributes`.
  AttributeMap parsed;
  // Splitting comes before unescaping; the other way round, an escaped "~" or "=" inside a value
  // would be taken for a separator.
  for (const std::string& piece : SplitDropEmpty(rest, "~")) {
    std::string key, value;
    if (!SplitKeyValue(piece, &key, &value)) return false;
    // emplace keeps the first value when a key is repeated.
    parsed.emplace(Unescape(key), Unescape(value));
  }
  // emplace again, so a BASE_FORM among the attributes does not replace the lemma already stored.
  for (const auto& attribute : parsed) attributes->emplace(attribute);
  return true;
}

// Appends to `text`, lemma first: BASE_FORM dog with POS NOUN gives "dog~~POS=NOUN". The lemma
// brings its own separator, so one without attributes ends in "~~", as in "dog~~".
void MorphologyUtilities::AttributesToString(const AttributeMap& attributes, std::string* text) {
  const auto base = attributes.find(kBaseForm);
  if (base != attributes.end() && !base->second.empty()) {
    *text += Escape(base->second, true);
    *text += kSeparator;
  }
  bool first = true;
  for (const auto& attribute : attributes) {
    if (attribute.first == kBaseForm) continue;
    if (!first) *text += kSeparator;
    first = false;
    *text += Escape(attribute.first, false);
    *text += '=';
    *text += Escape(attribute.second, false);
  }
}

std::string MorphologyUtilities::AttributesToString(const AttributeMap& attributes) {
  std::string text;
  AttributesToString(attributes, &text);
  return text;
}

// Puts one space between analyses, which is where StringSequenceToAttributeVector and GetBaseForm
// split them again.
void MorphologyUtilities::AttributesToString(const std::vector<AttributeMap>& analyses,
                                             std::string* out) {
  for (size_t i = 0; i < analyses.size(); ++i) {
    if (i > 0) *out += ' ';
    AttributesToString(analyses[i], out);
  }
}

std::string MorphologyUtilities::AttributesToString(const std::vector<AttributeMap>& analyses) {
  std::string text;
  AttributesToString(analyses, &text);
  return text;
}

// Reduces a sequence to its lemmas: "dog~~POS=NOUN run~~POS=VERB" gives "dog run".
std::string MorphologyUtilities::GetBaseForm(const std::string& analyses) {
  std::string out;
  for (const std::string& piece : SplitDropEmpty(analyses, " ")) {
    std::string base;
    int position = 0;
    GetBaseFormFromToken(piece, &base, &position);
    if (!out.empty()) out += ' ';
    out += base;
  }
  return out;
}

bool MorphologyUtilities::StringSequenceToAttributeVector(const std::string& analyses,
                                                          std::vector<AttributeMap>* out) {
  out->clear();
  bool ok = true;
  for (const std::string& piece : SplitDropEmpty(analyses, " ")) {
    out->emplace_back();
    // The call stands before "&& ok" so that it still runs after a failure. The output thus has
    // one map per piece, and a malformed piece is left with just its lemma.
    ok = AttributesFromAnalyzedToken(piece, &out->back()) && ok;
  }
  return ok;
}

// Joins the features in set order and appends them as they are, without escaping.
void MorphologyUtilities::FeaturesToString(const std::set<std::string>& features,
                                           std::string* out) {
  bool first = true;
  for (const std::string& feature : features) {
    if (!first) *out += kSeparator;
    first = false;
    *out += feature;
  }
}

std::string MorphologyUtilities::FeaturesToString(const std::set<std::string>& features) {
  std::string text;
  FeaturesToString(features, &text);
  return text;
}

std::string MorphologyUtilities::MakeFeatureString(const std::string& name,
                                                   const std::string& value) {
  return name + "=" + value;
}

// Having the key is what counts; its value is not read.
bool MorphologyUtilities::IsAffix(const AttributeMap& analysis) {
  return analysis.count("IS_SUFFIX") > 0 || analysis.count("IS_PREFIX") > 0;
}

// Adds to `rest` without clearing it, and fills it even when the result is false. True means that
// each of `names` was present in the analysis.
bool MorphologyUtilities::GetAttributesExcept(const AttributeMap& analysis,
                                              const std::set<std::string>& names,
                                              AttributeMap* rest) {
  size_t found = 0;
  for (const auto& attribute : analysis) {
    if (names.count(attribute.first) > 0) {
      ++found;
    } else {
      (*rest)[attribute.first] = attribute.second;
    }
  }
  return found == names.size();
}

void MorphologyUtilities::GetAttributesToPredict(const AttributeMap& analysis,
                                                 const Config& config,
                                                 std::vector<std::string>* names) {
  names->clear();
  const auto pos = analysis.find("POS");
  // HasAttributes is false for an unknown part of speech, so past this line GetPosAttributes
  // cannot return null and may be dereferenced.
  if (pos == analysis.end() || !config.HasAttributes(pos->second)) return;
  for (const auto& attribute : *config.GetPosAttributes(pos->second)) {
    // If the configuration gives NOUN case and number, an analysis with POS=NOUN and number yields
    // just case.
    if (analysis.count(attribute.first) == 0) names->push_back(attribute.first);
  }
}

bool MorphologyUtilities::IsCompleteForConfig(const AttributeMap& analysis,
                                              const Config& config) {
  const auto pos = analysis.find("POS");
  if (pos == analysis.end()) return false;
  std::vector<std::string> names;
  // Passing the part of speech alone makes the call return its whole attribute list, which is then
  // checked against the real analysis. A part of speech without configured attributes gives an
  // empty list, so the analysis counts as complete.
  GetAttributesToPredict({{"POS", pos->second}}, config, &names);
  for (const std::string& name : names) {
    if (analysis.count(name) == 0) return false;
  }
  return true;
}

// Empty fields between tabs are skipped, and nothing is unescaped. On failure `pairs` has its full
// size, but from the bad field on its entries are empty.
bool MorphologyUtilities::ParseRKVLine(const std::string& line,
                                       std::vector<std::pair<std::string, std::string>>* pairs) {
  const std::vector<std::string> pieces = SplitDropEmpty(line, "\t");
  pairs->assign(pieces.size(), {});
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!SplitKeyValue(pieces[i], &(*pairs)[i].first, &(*pairs)[i].second)) return false;
  }
  return true;
}

// Turns one map per token into one row per attribute. POS=NOUN followed by POS=VERB with
// tense=past gives POS the row NOUN, VERB and tense the row "", past.
bool MorphologyUtilities::AttributesToRKVSequence(
    const std::vector<AttributeMap>& analyses,
    std::map<std::string, std::vector<std::string>>* out) {
  for (size_t i = 0; i < analyses.size(); ++i) {
    for (const auto& attribute : analyses[i]) {
      if (attribute.first.empty()) return false;
      auto& values = (*out)[attribute.first];
      // Rows get their full length at first use, so tokens without the attribute keep an empty
      // string and positions still match the tokens.
      if (values.size() < analyses.size()) values.resize(analyses.size());
      values[i] = attribute.second;
    }
  }
  return true;
}

bool MorphologyUtilities::PopulateProtoFromAnalyzerOutput(
    const std::vector<std::string>& tokens, const std::vector<AttributeMap>& analyses,
    const std::vector<int>* offsets, AnalyzerOutput* out) {
  // Checked before `out` is cleared, so a mismatch leaves the message as it was.
  if (tokens.size() != analyses.size() || (offsets != nullptr && offsets->size() != tokens.size())) {
    LOG(ERROR) << "Token, analysis and offset counts differ";
    return false;
  }
  out->Clear();
  for (size_t i = 0; i < tokens.size(); ++i) {
    AnalyzedToken* token = out->add_analyzed_tokens();
    token->set_token(tokens[i]);
    // Without offsets the field stays unset rather than becoming zero.
    if (offsets != nullptr) token->set_byte_offset((*offsets)[i]);
    for (const auto& attribute : analyses[i]) {
      Attribute* a = token->add_attributes();
      a->set_key(attribute.first);
      a->set_value(attribute.second);
    }
  }
  return true;
}

// Entry i of both lists describes the same token. An empty list of surface strings is accepted and
// still gives a token.
bool MorphologyUtilities::PopulateProtoFromGeneratorOutput(
    const std::vector<AttributeMap>& analyses,
    const std::vector<std::vector<std::string>>& surface_strings, GeneratorOutput* out) {
  if (analyses.size() != surface_strings.size()) {
    LOG(ERROR) << "Analysis and surface-string counts differ";
    return false;
  }
  out->Clear();
  for (size_t i = 0; i < analyses.size(); ++i) {
    GeneratedToken* token = out->add_generated_tokens();
    for (const auto& attribute : analyses[i]) {
      Attribute* a = token->add_input_attributes();
      a->set_key(attribute.first);
      a->set_value(attribute.second);
    }
    for (const std::string& s : surface_strings[i]) token->add_surface_strings(s);
  }
  return true;
}

// Gives each attribute a slot of its own and records in token_end the slot index just past each
// token. A token with two attributes followed by an empty one gives three slots and ends 2 and 3.
void MorphologyUtilities::BuildFlatConfusionNetwork(
    const std::vector<AttributePredictions>& predictions, FlatConfusionNetwork* network) {
  network->slots.clear();
  network->token_end.clear();
  for (const AttributePredictions& token : predictions) {
    if (token.empty()) {
      // A token without predictions still needs a slot. With probability 1.0 the placeholder costs
      // -log(1) = 0, so it does not affect the ranking; GetTrueNBest takes it out again.
      network->slots.push_back({{"NA", {ProbOfValue{"NONE", 1.0}}}});
    } else {
      for (const auto& attribute : token) network->slots.push_back({attribute});
    }
    network->token_end.push_back(static_cast<int>(network->slots.size()));
  }
}

// Finds the n cheapest ways to choose one value per slot, the cost being the sum of -log(prob), so
// the lowest cost is the highest product. With n = 2 and slots a 0.6, b 0.4 and c 0.9, d 0.1, the
// paths are a c (0.54) and b c (0.36). An empty network or an n below 1 succeeds with no paths.
bool MorphologyUtilities::ExtractFlatNBest(const std::vector<AttributePredictions>& slots, int n,
                                           std::vector<Path>* paths) {
  paths->clear();
  if (slots.empty() || n <= 0) return true;
  // kept[i] holds the best partial paths ending at slot i, cheapest first; a state's back is an
  // index into kept[i - 1].
  std::vector<std::vector<State>> kept(slots.size());
  const auto cheaper = [](const State& a, const State& b) { return a.cost < b.cost; };
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].size() != 1) {
      LOG(ERROR) << "The confusion network is not flat!";
      return false;
    }
    const auto& attribute = *slots[i].begin();
    if (attribute.second.empty()) {
      LOG(ERROR) << "A slot of the confusion network has no values";
      return false;
    }
    std::vector<State> pushed;
    // The first slot has no predecessor, so one round with cost zero stands in for it.
    const int previous = i == 0 ? 1 : static_cast<int>(kept[i - 1].size());
    for (int s = 0; s < previous; ++s) {
      for (const ProbOfValue& value : attribute.second) {
        // Written as a negation so that NaN is refused along with zero and negative values; the
        // logarithm below needs a positive number.
        if (!(value.prob > 0.0)) {
          LOG(ERROR) << "Probability not positive in the confusion network: " << value.prob;
          return false;
        }
        State state;
        state.back = i == 0 ? -1 : s;
        state.cost = (i == 0 ? 0.0 : kept[i - 1][s].cost) - std::log(value.prob);
        state.analysis[attribute.first] = value.value;
        pushed.push_back(std::move(state));
      }
    }
    // Stable, so ties keep the order they were pushed in.
    std::stable_sort(pushed.begin(), pushed.end(), cheaper);
    // Cutting to n loses no result: a value costs the same whatever came before it, so a prefix
    // outside the n cheapest has n others at least as good for any ending.
    if (pushed.size() > static_cast<size_t>(n)) pushed.resize(n);
    kept[i] = std::move(pushed);
  }
  for (const State& last : kept.back()) {
    Path path;
    path.second = last.cost;
    path.first.resize(slots.size());
    const State* state = &last;
    // Walks back from the last slot to the first. The test comes before the decrement, so the
    // unsigned index stops after 0.
    for (size_t i = slots.size(); i-- > 0;) {
      path.first[i] = state->analysis;
      if (i > 0) state = &kept[i - 1][state->back];
    }
    paths->push_back(std::move(path));
  }
  return true;
}

// Folds flat paths back into one map per token, keeping cost and order. Results are appended to
// `out`, which is not cleared here.
bool MorphologyUtilities::GetTrueNBest(const std::vector<Path>& flat_paths,
                                       const std::vector<int>& token_end, int token_count,
                                       std::vector<Path>* out) {
  if (token_end.size() != static_cast<size_t>(token_count)) {
    LOG(ERROR) << "Token count differs from the confusion network";
    return false;
  }
  for (const Path& flat : flat_paths) {
    // The empty test comes first because back() must not be called on an empty vector.
    if (token_end.empty() || flat.first.size() != static_cast<size_t>(token_end.back())) {
      LOG(ERROR) << "Path length differs from the confusion network";
      return false;
    }
    Path merged;
    merged.second = flat.second;
    // Runs on across the tokens of one path. With ends 2 and 3, the first token takes slots 0 and
    // 1 and the second takes slot 2.
    size_t slot = 0;
    for (int end : token_end) {
      AttributeMap analysis;
      for (; slot < static_cast<size_t>(end); ++slot) {
        if (flat.first[slot].size() != 1) {
          LOG(ERROR) << "The path is not flat!";
          return false;
        }
        const auto& attribute = *flat.first[slot].begin();
        // Dropping the placeholder leaves an empty map, so the token keeps its place in the path.
        if (attribute.first != "NA") analysis.insert(attribute);
      }
      merged.first.push_back(std::move(analysis));
    }
    out->push_back(std::move(merged));
  }
  return true;
}

// `out` is cleared first because GetTrueNBest appends. Paths come out cheapest first, and there
// may be fewer than n when the slots allow fewer combinations.
bool MorphologyUtilities::ExtractNBestPredictions(
    int n, const std::vector<AttributePredictions>& predictions, std::vector<Path>* out) {
  out->clear();
  FlatConfusionNetwork network;
  BuildFlatConfusionNetwork(predictions, &network);
  std::vector<Path> flat;
  if (!ExtractFlatNBest(network.slots, n, &flat)) return false;
  return GetTrueNBest(flat, network.token_end, static_cast<int>(predictions.size()), out);
}

}  // namespace morphology
}  // namespace nlp
