/*
 * Gathers the language resources for Chinese pronunciation, hands them to the stream's own
 * algorithm_ and then runs that algorithm on each utterance. Initialisation has to succeed before
 * the first ModifyUtterance, since that is what sets the algorithm up.
 */
#include "speech/tts/engine/pipeline/textnorm/chinese_pronounce_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/language/homograph_definitions_resource.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"

namespace speech {
namespace tts {

Res ChinesePronounceStream::InitFromResources(const ResourceReferenceParams& references) {
  const Phonology* phonology = nullptr;
  Res res = resource_manager()->Get<Phonology>(references.phonology_ref(), &phonology);
  // Returning at the first failure matters for more than the status: lexicon and homographs are
  // dereferenced further down and start out null.
  if (!res.ok()) return res;
  const LexiconResource* lexicon = nullptr;
  res = resource_manager()->Get<LexiconResource>(references.lexicon_ref(), &lexicon);
  if (!res.ok()) return res;
  // Unlike PronounceStream, a G2P that is named but cannot be fetched is an
  // error.
  const G2pFst* g2p = nullptr;
  // An unset reference and one set to an empty name are treated alike: g2p stays null and
  // InitPronounce is still called.
  if (references.has_g2p_fst_ref() && !references.g2p_fst_ref().empty()) {
    res = resource_manager()->Get<G2pFst>(references.g2p_fst_ref(), &g2p);
    if (!res.ok()) return res;
  }
  const HomographDefinitionsResource* homographs = nullptr;
  res = resource_manager()->Get<HomographDefinitionsResource>(references.basic_homographs_ref(),
                                                              &homographs);
  if (!res.ok()) return res;
  if (!algorithm_.InitPronounce(phonology, lexicon->lexicon(), homographs->default_word_ids(),
                                g2p)) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  return Res(0);
}

bool ChinesePronounceStream::ModifyUtterance(Utterance* utterance) const {
  // The algorithm's result is the stage's result, and the diagnostics flag is read from the
  // session parameters anew for each utterance.
  return algorithm_.Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(ChinesePronounceStream);

}  // namespace tts
}  // namespace speech
