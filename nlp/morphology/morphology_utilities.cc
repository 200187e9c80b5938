#include "nlp/morphology/morphology_utilities.h"

#include <vector>

namespace nlp {
namespace morphology {
namespace {

const char kBaseForm[] = "BASE_FORM";
const char kSeparator[] = "~~";

bool HasAttributeMarker(const std::string& rest) {
  for (const char* marker : {"POS=", "IS_PREFIX=", "IS_SUFFIX="}) {
    if (rest.find(marker) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void MorphologyUtilities::GetBaseFormFromToken(const std::string& s, std::string* base,
                                               int* position) {
  base->clear();
  if (s.empty()) {
    *position = -1;
    return;
  }
  const size_t start = s.compare(0, 10, "BASE_FORM=") == 0 && s.size() > 12 ? 10 : 0;
  const size_t separator = s.find(kSeparator);
  size_t end;
  if (separator == std::string::npos) {
    end = s.size();
    *position = static_cast<int>(s.size());
  } else if (separator == start) {
    // The lemma itself begins with tildes.
    const size_t e = s.find_first_not_of('~', separator + 2);
    if (e == std::string::npos) {
      end = s.size();
      *position = static_cast<int>(s.size());
    } else {
      end = e - 2;
      *position = static_cast<int>(e);
    }
  } else {
    end = separator;
    *position = static_cast<int>(separator + 2);
  }
  if (end > start) *base = s.substr(start, end - start);
  if (base->empty()) {
    *base = s;
    *position = static_cast<int>(s.size());
  }
}

bool MorphologyUtilities::AttributesFromAnalyzedToken(const std::string& analysis,
                                                      AttributeMap* attributes) {
  attributes->clear();
  std::string base;
  int position = 0;
  GetBaseFormFromToken(analysis, &base, &position);
  (*attributes)[kBaseForm] = base;
  if (position < 0 || static_cast<size_t>(position) >= analysis.size()) return true;
  const std::string rest = analysis.substr(position);
  if (!HasAttributeMarker(rest)) return true;
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t tilde = rest.find('~', at);
    if (tilde == std::string::npos) tilde = rest.size();
    if (tilde > at) pieces.push_back(rest.substr(at, tilde - at));
    at = tilde + 1;
  }
  AttributeMap parsed;
  for (const std::string& piece : pieces) {
    const size_t equals = piece.find('=');
    if (equals == std::string::npos || piece.find('=', equals + 1) != std::string::npos) {
      return false;
    }
    parsed.emplace(piece.substr(0, equals), piece.substr(equals + 1));
  }
  for (const auto& attribute : parsed) attributes->emplace(attribute);
  return true;
}

std::string MorphologyUtilities::AttributesToString(const AttributeMap& attributes) {
  std::string text;
  const auto base = attributes.find(kBaseForm);
  if (base != attributes.end() && !base->second.empty()) text = base->second + kSeparator;
  bool first = true;
  for (const auto& attribute : attributes) {
    if (attribute.first == kBaseForm) continue;
    if (!first) text += kSeparator;
    first = false;
    text += attribute.first + "=" + attribute.second;
  }
  return text;
}

}  // namespace morphology
}  // namespace nlp
