/*
 * Registers the module under its project name at static initialization; setup and running are
 * inherited.
 */
#include "speech/sonel2/modules/tarvel/compound_pronounce_module.h"

namespace speech {
namespace sonel {

static TTSModuleFactory register_compound_pronounce("compound_pronounce",
                                                    &CreateTTSModule<CompoundPronounceModule>);

}  // namespace sonel
}  // namespace speech
