// Fuzzes the project file reader: the input is a project file (a table of
// contents naming data files), loaded plain and mapped, and every name the
// engine-core systems look up is checked, read and resolved, and its file
// opened (for reading only) under the harness's data directory, then
// edited.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace {

// The names that the module system, the text normalizer and the voices
// look up, and two names no project uses.
const char* const kNames[] = {
    "modules", "ActiveLexicon", "DataParamsFile", "phonology", "engine_config",
    "resolve_homographs_simple", "tokenize_and_classify", "verbalize", "g2p_fst", "lexicon",
    "unit_selection_voice", "hmm_voice", "", "a.b"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    speech::sonel::ProjectFile project;
    if (!project.Load(file)) return;
    project.set_prefix(fuzzing::DataPath("project"));
    for (const char* name : kNames) {
      if (!project.contains(name)) continue;
      project.get(name);
      project.get_full(name);
      speech::tts::SimpleFileResource opened;
      project.Open(&opened, name, speech::tts::FileResource::DEFAULT_HINT);
    }
    project.set("modules", "test");
    project.Remove("phonology");
    project.Remove("modules");
  });
  return 0;
}
