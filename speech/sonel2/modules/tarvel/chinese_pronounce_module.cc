/*
 * Prepares the Chinese pronunciation algorithm, which the constructor has already handed to the
 * base class; running it is inherited. Setup reduces the homograph definitions to default word
 * ids, loads the transducer, and passes both on with the system's phonology and lexicon.
 */
#include "speech/sonel2/modules/tarvel/chinese_pronounce_module.h"

#include <map>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"

namespace speech {
namespace sonel {

bool ChinesePronounceModule::Setup(const ProjectFile* project) {
  const char kKey[] = "resolve_homographs_simple";
  if (!project->contains(kKey)) {
    SONEL_ERROR("Couldn't find definition of \"%s\" in project file.", kKey);
    return false;
  }
  tts::HomographDefinitions definitions;
  if (!LoadProtocolBuffer(project, kKey, &definitions)) {
    SONEL_ERROR("Failed to load homographs!");
    return false;
  }
  std::map<std::string, std::string> default_word_ids;
  tts::ChinesePronounce::ExtractDefaultWordIds(definitions, &default_word_ids);
  // Must come before InitPronounce, which receives the transducer through g2p(). A failed load
  // ends Setup with the algorithm not yet initialized.
  if (!LoadG2p(project, mutable_g2p())) return false;
  return chinese_.InitPronounce(&system()->phonology(), system()->lexicon(), default_word_ids,
                                g2p());
}

static TTSModuleFactory register_chinese_pronounce("chinese_pronounce",
                                                   &CreateTTSModule<ChinesePronounceModule>);

}  // namespace sonel
}  // namespace speech
