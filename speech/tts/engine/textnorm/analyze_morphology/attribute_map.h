// speech::tts::AttributeMap: turns the analysis of one word (attribute name
// -> value) into the morphosyntactic-features string of a token, from an
// AttributeMapProto (attribute_map.proto) that lists, per slot, which
// analyzer pair stands for which feature value.
//
// ComposeFeatures fills three slots (gender-and-number G, case C, number N):
// the token's current values that a slot's value set knows, else the first
// attribute (by name) of the analysis that the slot maps. Without G and C the
// result is empty; otherwise "__" then "N," (when set), G, "," (when G and C
// are both set) and C. Definiteness is indexed but never written.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ATTRIBUTE_MAP_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ATTRIBUTE_MAP_H_

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "google/protobuf/repeated_field.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/textnorm/analyze_morphology/attribute_map.pb.h"

namespace speech {
namespace tts {

class AttributeMap {
 public:
  typedef std::map<std::pair<std::string, std::string>, std::string> Mappings;

  // Copies the record and indexes its four lists. Always true.
  bool Init(const AttributeMapProto& proto);
  // The whole file as a binary record: false after "Failed to read
  // attribute map!" or "Failed to parse attribute map!" (text format, or a
  // record missing a required field).
  bool Load(FileResource* resource);
  // Always true; see above.
  bool ComposeFeatures(const std::map<std::string, std::string>& analysis,
                       const std::vector<std::string>& current, std::string* features) const;

  const std::string& default_features() const { return proto_.default_features(); }
  const AttributeMapProto& proto() const { return proto_; }

 private:
  // The first mapping of a pair wins; every dest enters the value set.
  void FillFromProto(const google::protobuf::RepeatedPtrField<AttributeMapProto::Mapping>& list,
                     Mappings* map, std::set<std::string>* values) const;

  AttributeMapProto proto_;
  Mappings gender_numbers_;
  std::set<std::string> gender_number_values_;
  Mappings cases_;
  std::set<std::string> case_values_;
  Mappings definiteness_;
  std::set<std::string> definiteness_values_;
  Mappings numbers_;
  std::set<std::string> number_values_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_ATTRIBUTE_MAP_H_
