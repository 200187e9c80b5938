/*
 * Translates analyzer attributes into feature values through indexes built from a proto. Load
 * parses the bytes and passes the record to Init, which gives every slot a map from (category,
 * source) to output value and a set of its output values. ComposeFeatures only reads them: the
 * maps translate a word's analysis, and the sets recognise which slot a current value belongs to.
 */
#include "speech/tts/engine/textnorm/analyze_morphology/attribute_map.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

bool AttributeMap::Init(const AttributeMapProto& proto) {
  proto_ = proto;
  FillFromProto(proto_.gender_numbers(), &gender_numbers_, &gender_number_values_);
  FillFromProto(proto_.cases(), &cases_, &case_values_);
  FillFromProto(proto_.definiteness(), &definiteness_, &definiteness_values_);
  FillFromProto(proto_.numbers(), &numbers_, &number_values_);
  return true;
}

void AttributeMap::FillFromProto(
    const google::protobuf::RepeatedPtrField<AttributeMapProto::Mapping>& list, Mappings* map,
    std::set<std::string>* values) const {
  for (const AttributeMapProto::Mapping& mapping : list) {
    map->emplace(std::make_pair(mapping.category(), mapping.source()), mapping.dest());
    values->insert(mapping.dest());
  }
}

bool AttributeMap::Load(FileResource* resource) {
  std::string bytes;
  if (resource == nullptr || resource->ReadToString(&bytes, -1) < 0) {
    LOG(ERROR) << "Failed to read attribute map!";
    return false;
  }
  AttributeMapProto proto;
  // An empty file gets past the read and fails here, because the record lacks a required field.
  if (!proto.ParseFromString(bytes)) {
    LOG(ERROR) << "Failed to parse attribute map!";
    return false;
  }
  return Init(proto);
}

bool AttributeMap::ComposeFeatures(const std::map<std::string, std::string>& analysis,
                                   const std::vector<std::string>& current,
                                   std::string* features) const {
  std::string current_gn, current_case, current_number;
  for (const std::string& value : current) {
    // A later value of the same slot replaces an earlier one, and a value in none of the sets is
    // dropped.
    if (gender_number_values_.count(value) > 0) current_gn = value;
    if (case_values_.count(value) > 0) current_case = value;
    if (number_values_.count(value) > 0) current_number = value;
  }
  std::string gn, case_value, number;
  const auto take = [](const Mappings& map, const std::pair<std::string, std::string>& key,
                       std::string* slot) {
    // Keeps the first hit. The analysis is a sorted map, so "animacy" is tried before "case", and
    // animate with genitive gives "acc", not "gen".
    if (!slot->empty()) return;
    const auto found = map.find(key);
    if (found != map.end()) *slot = found->second;
  };
  for (const auto& attribute : analysis) {
    const auto key = std::make_pair(attribute.first, attribute.second);
    take(gender_numbers_, key, &gn);
    take(cases_, key, &case_value);
    take(numbers_, key, &number);
  }
  // Overrides slot by slot: a current "gen" with a masculine nominative analysis gives
  // "__masc,gen".
  if (!current_gn.empty()) gn = current_gn;
  if (!current_case.empty()) case_value = current_case;
  if (!current_number.empty()) number = current_number;
  features->clear();
  if (gn.empty() && case_value.empty()) return true;
  *features = "__";
  // This comma needs no check, since the return above guarantees that a gender or case value
  // follows.
  if (!number.empty()) *features += number + ",";
  *features += gn;
  if (!gn.empty() && !case_value.empty()) *features += ",";
  *features += case_value;
  return true;
}

}  // namespace tts
}  // namespace speech
