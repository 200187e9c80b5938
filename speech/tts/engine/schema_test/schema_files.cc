/*
 * Keeps the list of the engine's schema files and turns it into protobuf descriptors. SchemaFiles
 * is the single source of the paths, and LoadSchemaFiles looks them up one by one in the pool of
 * generated descriptors. The list is made once and shared by all callers, while the descriptor
 * vector is made anew on each call. Neither function reports a path that the pool does not know,
 * so callers that care have to look for it themselves, as schema_files_test.cc does.
 */
#include "speech/tts/engine/schema_test/schema_files.h"

#include "google/protobuf/descriptor.h"

namespace speech {
namespace tts {

// The vector is created on the first call, which the language makes thread-safe for a local
// static, and is deliberately never deleted. The returned reference therefore stays valid even in
// code that runs during static destruction at exit. A new schema file needs its path here, spelled
// exactly as the compiler registered it, and the count of 106 in schema_files_test.cc raised with
// it. That test also rejects duplicates and any import that is not itself listed, but it does not
// check the order.
const std::vector<std::string>& SchemaFiles() {
  // Registration order of the library.
  static const std::vector<std::string>* const kFiles =
      new std::vector<std::string>{
    "i18n/languages/proto/languages.proto",
    "learning/netrel/hierarchical_softmax_tree.proto",
    "learning/grad_boost/model_suite.proto",
    "learning/grad_boost/model.proto",
    "location/unified/proto/location_descriptor.proto",
    "net/proto/mesyl_message_set.proto",
    "nlp/morphology/morphology.proto",
    "speech/decoder2/fst_search_params.proto",
    "speech/mirel3/core/loggable.proto",
    "speech/mirel3/core/params.proto",
    "speech/mirel3/pipeline/pipeline.proto",
    "speech/mirel3/resource/resource.proto",
    "speech/mirel3/logs/loggable_tag.proto",
    "speech/sonel/engine/hmm/synthesizer/hmm_diags.proto",
    "speech/sonel/engine/voice_conversion/voice_conversion_freq_warp_transforms.proto",
    "speech/sonel/engine/vocoder/corvane_params.proto",
    "speech/sonel/voice_building/nn/trainer/nn_data.proto",
    "speech/sonel/voice_building/nn/trainer/nn_data_stats.proto",
    "speech/sonel/voice_building/nn/trainer/nn_data_raw.proto",
    "speech/sonel/public/velarto_markup.proto",
    "speech/sonel/public/speech_morphing_transform.proto",
    "speech/sonel/public/sonel.proto",
    "speech/sonel/public/linguistic_utterance.proto",
    "speech/sonel/public/linear_transform.proto",
    "speech/sonel2/arch/frame.proto",
    "speech/sonel2/arch/stats.proto",
    "speech/sonel2/arch/item.proto",
    "speech/sonel2/arch/token.proto",
    "speech/sonel2/arch/unit_selection.proto",
    "speech/portable/i18n/dummy.proto",
    "speech/synthesizer/ferrin2/proto/engine_specific.proto",
    "speech/lstm/model.proto",
    "speech/tts/engine/utterance/audio_buffer.proto",
    "speech/tts/engine/utterance/links.proto",
    "speech/tts/engine/utterance/diagnostics_wrapper.proto",
    "speech/tts/engine/utterance/syntax.proto",
    "speech/tts/engine/utterance/specification.proto",
    "speech/tts/engine/utterance/timing_info.proto",
    "speech/tts/engine/utterance/diagnostics.proto",
    "speech/tts/engine/utterance/unit_selection_data.proto",
    "speech/tts/engine/utterance/lm_score.proto",
    "speech/tts/engine/utterance/features.proto",
    "speech/tts/engine/utterance/syllable.proto",
    "speech/tts/engine/utterance/word.proto",
    "speech/tts/engine/utterance/acoustic_frame_config.proto",
    "speech/tts/engine/utterance/linguistic_structure.proto",
    "speech/tts/engine/utterance/token.proto",
    "speech/tts/engine/utterance/coverage.proto",
    "speech/tts/engine/utterance/phoneme.proto",
    "speech/tts/engine/utterance/utterance.proto",
    "speech/tts/engine/utterance/parametric_synthesis_data.proto",
    "speech/tts/engine/hmm/labels/hmm_features.proto",
    "speech/tts/engine/dsp/vocoding/vocoder_config.proto",
    "speech/tts/engine/dsp/wavegen/wavegen_config.proto",
    "speech/tts/engine/dsp/base/dsp_coder_types.proto",
    "speech/tts/engine/neural_network/parametric_synthesis_config.proto",
    "speech/tts/engine/neural_network/lstm_portable/model.proto",
    "speech/tts/engine/unit_selection/unit_selection_diagnostics.proto",
    "speech/tts/engine/unit_selection/lattice.proto",
    "speech/tts/engine/unit_selection/unit_selection_config.proto",
    "speech/tts/engine/pipeline/resources/sonel1_hybrid_synthesizer_resource_params.proto",
    "speech/tts/engine/pipeline/resources/resource_reference_params.proto",
    "speech/tts/engine/pipeline/resources/lexicon_resource_params.proto",
    "speech/tts/engine/pipeline/resources/treemap_config_resource_params.proto",
    "speech/tts/engine/pipeline/resources/grm_far_resource_params.proto",
    "speech/tts/engine/pipeline/resources/sonel1_unit_selection_voice_resource_params.proto",
    "speech/tts/engine/pipeline/resources/hmm_voice_resource_params.proto",
    "speech/tts/engine/pipeline/resources/sonel1_wavegen_resource_params.proto",
    "speech/tts/engine/pipeline/resources/voice_params.proto",
    "speech/tts/engine/pipeline/resources/g2p_fst_resource_params.proto",
    "speech/tts/engine/pipeline/resources/utf8_utils_resource_params.proto",
    "speech/tts/engine/pipeline/core/data_source_params.proto",
    "speech/tts/engine/pipeline/core/utterance_to_event_params.proto",
    "speech/tts/engine/pipeline/neural_network/lstm_model_resource_params.proto",
    "speech/tts/engine/pipeline/specification/add_specification_resource_params.proto",
    "speech/tts/engine/pipeline/textnorm/japanese/japanese_tokenizer_ruzen_resource_params.proto",
    "speech/tts/engine/pipeline/textnorm/pronounce/japanese_pronounce_resource_params.proto",
    "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_grm_resource_params.proto",
    "speech/tts/engine/pipeline/vocoder/vocoding_resource_params.proto",
    "speech/tts/engine/config/engine_config.proto",
    "speech/tts/engine/phonology/analysis/report.proto",
    "speech/tts/engine/phonology/base/phonology_defs.proto",
    "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.proto",
    "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.proto",
    "speech/tts/engine/textnorm/japanese/number_suffix/suffix_word_verbalizer_rules.proto",
    "speech/tts/engine/textnorm/pronounce/pronounce.proto",
    "speech/tts/engine/textnorm/textnorm_diagnostics.proto",
    "speech/tts/engine/textnorm/select_variants/variant_model.proto",
    "speech/tts/engine/textnorm/analyze_morphology/attribute_map.proto",
    "speech/tts/engine/textnorm/base/roman_numeral_context_words.proto",
    "speech/tts/engine/textnorm/base/textnorm_params.proto",
    "speech/tts/engine/nlp/maxent_ranker/ranker_model.proto",
    "speech/tts/engine/controller/api/session_params.proto",
    "speech/tts/engine/controller/api/tts_controller_event_type.proto",
    "speech/tts/engine/controller/api/tts_controller_event.proto",
    "speech/tts/engine/controller/api/read_status.proto",
    "speech/tts/engine/eval/performance_info.proto",
    "speech/tts/public/output_info.proto",
    "speech/tts/public/address.proto",
    "speech/tts/public/lexicon.proto",
    "speech/tts/public/semiotic_classes.proto",
    "speech/tts/public/speech_morphing_target.proto",
    "speech/tts/public/prosody.proto",
    "speech/tts/public/tts_markup.proto",
    "speech/tts/public/voice_mod.proto",
    "speech/tts/public/advanced_voice_mod.proto",
      };
  // Returned by reference to const, so callers share one list and cannot change it; a caller that
  // needs another container makes its own copy.
  return *kFiles;
}

// Calling this for its side effect alone is legitimate: the extension tests drop the result and
// only want the files built before they search the pool.
std::vector<const google::protobuf::FileDescriptor*> LoadSchemaFiles() {
  std::vector<const google::protobuf::FileDescriptor*> files;
  // The pool holds the schemas compiled and linked into this binary. It owns the descriptors and
  // lives as long as the program, so the returned raw pointers must not be deleted and do not go
  // stale.
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  // Walking the list, not the pool, is what gives the result the registration order and keeps out
  // other files that happen to be linked in.
  for (const std::string& path : SchemaFiles()) {
    // An unknown path yields null and is skipped, so the vector holds no null entries. It may be
    // shorter than SchemaFiles(), though: with one path missing, each later descriptor sits one
    // position before its path, so the two must not be matched by index.
    if (const auto* file = pool->FindFileByName(path)) files.push_back(file);
  }
  return files;
}

}  // namespace tts
}  // namespace speech
