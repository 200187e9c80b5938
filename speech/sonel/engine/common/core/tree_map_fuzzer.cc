// Fuzzes the parameter files: a tree map and a project file loaded from the
// input, every entry printed back and the project's names resolved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel/engine/common/core/tree_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    speech::sonel::TreeMap map;
    if (map.Load(file)) {
      for (const auto& entry : map.entries()) {
        map.ToIOString(entry.first, entry.second);
        map.dot_contains(entry.first);
        map.flag(entry.first);
      }
    }
    file->Seek(speech::tts::FileResource::FROM_START, 0);
    speech::sonel::ProjectFile project;
    if (project.Load(file)) {
      for (const char* key : {"lexicon", "voice", "phonology", "engine_overrides", ""}) {
        project.contains(key);
        project.get_full(key);
      }
    }
  });
  return 0;
}
