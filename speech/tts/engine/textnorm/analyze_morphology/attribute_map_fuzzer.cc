// Fuzzes AttributeMap::Load on arbitrary bytes and, when they load, composes
// features for an analysis and current values made of the map's own pairs.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "speech/tts/engine/pipeline/resources/string_file_resource.h"
#include "speech/tts/engine/textnorm/analyze_morphology/attribute_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  speech::tts::StringFileResource resource(&bytes);
  speech::tts::AttributeMap map;
  if (!map.Load(&resource)) return 0;
  std::map<std::string, std::string> analysis;
  std::vector<std::string> current;
  for (const auto& m : map.proto().cases()) {
    analysis[m.category()] = m.source();
    current.push_back(m.dest());
  }
  for (const auto& m : map.proto().gender_numbers()) analysis[m.category()] = m.source();
  std::string features;
  map.ComposeFeatures(analysis, current, &features);
  return 0;
}
