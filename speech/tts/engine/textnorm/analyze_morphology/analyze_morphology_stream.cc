/*
 * Fetches the shared resources once, binds them to the AnalyzeMorphology member and then passes
 * each utterance to its Run. InitFromResources must have succeeded before ModifyUtterance is
 * called.
 */
#include "speech/tts/engine/textnorm/analyze_morphology/analyze_morphology_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/textnorm/analyze_morphology/morphology_resources.h"

namespace speech {
namespace tts {

Res AnalyzeMorphologyStream::InitFromResources(const ResourceReferenceParams& references) {
  const PortableSequenceAnalyzerResource* resource = nullptr;
  Res res = resource_manager()->Get<PortableSequenceAnalyzerResource>(
      references.morph_portable_sequence_analyzer_ref(), &resource);
  if (!res.ok()) return res;
  const Phonology* phonology = nullptr;
  res = resource_manager()->Get<Phonology>(references.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  // The addresses of the analyzer and the map are kept, so their resource must outlive this
  // stream. The stress mark is copied, and nothing here refers to the phonology afterwards.
  morphology_.Init(*resource->analyzer(), *resource->attribute_map(),
                   phonology->definitions().spelling_stress_mark());
  return Res(0);
}

bool AnalyzeMorphologyStream::ModifyUtterance(Utterance* utterance) const {
  return morphology_.Run(utterance);
}

REGISTER_CLASS(AnalyzeMorphologyStream);

}  // namespace tts
}  // namespace speech
