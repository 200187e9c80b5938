/*
 * Gathers four resources from the manager and sets up one classifier over them. Init stops at the
 * first fetch that fails. It writes *out only after Setup succeeds, so on an error the caller's
 * pointer is left as it was.
 */
#include "speech/tts/engine/pipeline/textnorm/lseq/lseq_classifier_resource_builder.h"

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_data_resources.h"

namespace speech {
namespace tts {

Res LseqClassifierResourceBuilder::Init(const mirel::Params& /*params*/,
                                        const ResourceReferenceParams& references,
                                        const mirel::ResourceManager& manager,
                                        const std::string& /*search_path*/,
                                        std::unique_ptr<LseqClassifier>* out) const {
  // The fetched pointers are borrowed: nothing here frees them.
  const CompactRankerModel* model = nullptr;
  Res res = manager.Get<CompactRankerModel>(references.compact_ranker_model_ref(), &model);
  if (!res.ok()) return res;
  const GrmManager* grm = nullptr;
  res = manager.Get<GrmManager>(references.grm_far_ref(), &grm);
  if (!res.ok()) return res;
  const Phonology* phonology = nullptr;
  res = manager.Get<Phonology>(references.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  const LexiconResource* lexicon = nullptr;
  res = manager.Get<LexiconResource>(references.lexicon_ref(), &lexicon);
  if (!res.ok()) return res;
  auto classifier = std::make_unique<LseqClassifier>();
  // The model and phonology are dereferenced here, so their fetches must have succeeded by now.
  // The lexicon resource is a wrapper, and Setup gets the lexicon inside it.
  if (!classifier->Setup(*model, *phonology, lexicon->lexicon(), grm)) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  *out = std::move(classifier);
  return Res(0);
}

REGISTER_CLASS(LseqClassifierResourceBuilder);

}  // namespace tts
}  // namespace speech
