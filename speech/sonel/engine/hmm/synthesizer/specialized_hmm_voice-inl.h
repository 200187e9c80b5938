// The voice file of SpecializedHmmVoiceBase (see its header); instantiated
// for the four traits in specialized_hmm_voice_base.cc.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_INL_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_INL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/hmm/core/io_section_tags.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice_base.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace voice_internal {

// Pdf counts per state, whatever the pool kind.
inline uint32_t NumStates(const StandardPdfPool& pool) { return pool.num_states(); }
inline uint32_t NumStates(const StandardF0PdfPool& pool) { return pool.num_states(); }
inline uint32_t NumStates(const LosslessPdfPool& pool) { return pool.num_states(); }
inline uint32_t NumStates(const LosslessF0PdfPool& pool) { return pool.num_states(); }
template <typename T>
uint32_t NumStates(const QuantizedPdfPool<T>& pool) { return pool.num_states(); }
template <typename T>
uint32_t NumStates(const QuantizedF0PdfPool<T>& pool) { return pool.num_states(); }

inline uint32_t NumPdfs(const StandardPdfPool& pool, uint32_t s) { return pool.num_pdfs(s); }
inline uint32_t NumPdfs(const StandardF0PdfPool& pool, uint32_t s) { return pool.num_pdfs(s); }
inline uint32_t NumPdfs(const LosslessPdfPool& pool, uint32_t s) { return pool.num_pdfs(s); }
inline uint32_t NumPdfs(const LosslessF0PdfPool& pool, uint32_t s) {
  return pool.pool().num_pdfs(s);
}
template <typename T>
uint32_t NumPdfs(const QuantizedPdfPool<T>& pool, uint32_t s) { return pool.num_pdfs(s); }
template <typename T>
uint32_t NumPdfs(const QuantizedF0PdfPool<T>& pool, uint32_t s) {
  return pool.pool().num_pdfs(s);
}

// Calls visit(pdf index) for every leaf of tree `index` of a set; false as
// soon as visit returns false.
template <typename Visit>
bool VisitLeafNodes(const RegularTreeNode* node, const Visit& visit) {
  // A missing node has no leaves to object to, so an empty tree passes. The && below stops the
  // walk at the first leaf that visit refuses.
  if (node == nullptr) return true;
  if (node->IsLeaf()) return visit(node->pdf_index());
  return VisitLeafNodes(node->yes(), visit) && VisitLeafNodes(node->no(), visit);
}
template <typename Visit>
bool VisitLeaves(const RegularDecisionTreeSet& set, size_t index, const Visit& visit) {
  return VisitLeafNodes(set.trees()[index]->root_node(), visit);
}
inline size_t NumTrees(const RegularDecisionTreeSet& set) { return set.trees().size(); }

template <typename Visit>
bool VisitLeaves(const CompactDecisionTreeSet& set, size_t index, const Visit& visit) {
  const CompactDecisionTree& tree = set.tree(index);
  // Nodes are found by bit position, but children are addressed by rank: a node of rank 2 has its
  // children at bits 5 and 6, whatever its own position. A set bit with neither child is a leaf,
  // and value(r) is then its pdf index.
  for (uint32_t i = 0; i < tree.num_bits(); ++i) {
    if (!tree.HasNode(i)) continue;
    const uint32_t r = tree.Rank(i);
    if (tree.HasNode(2 * r + 1) || tree.HasNode(2 * r + 2)) continue;
    if (!visit(static_cast<int>(tree.value(r)))) return false;
  }
  return true;
}
inline size_t NumTrees(const CompactDecisionTreeSet& set) { return set.size(); }

// Checks every tree of the stream `type` against its pool: tree i serves
// state i (the one duration tree and the supra-segmental trees use state 0
// of their pools), and each of its leaves must name a pdf of that state.
template <typename Set, typename Pool>
bool CheckStream(ModelType type, const Set* set, const Pool& pool) {
  const std::string name = ModelType2Str(type);
  if (set == nullptr) {
    SONEL_ERROR("No decision trees for stream \"%s\"", name.c_str());
    return false;
  }
  const bool one_state = type == kModelDur || type == kModelSupraSegmental;
  const size_t trees = NumTrees(*set);
  // Only a surplus is refused; a stream with fewer trees than states passes. Several
  // supra-segmental trees may share state 0, so their number is not limited here.
  if (!one_state && trees > NumStates(pool)) {
    SONEL_ERROR("Stream \"%s\" has %d trees for %d states", name.c_str(), static_cast<int>(trees),
                static_cast<int>(NumStates(pool)));
    return false;
  }
  for (size_t i = 0; i < trees; ++i) {
    const uint32_t state = one_state ? 0 : static_cast<uint32_t>(i);
    // A pool without that state counts as holding 0 pdfs, so each leaf of the tree is refused and
    // num_pdfs is not called with a state out of range.
    const uint32_t count = state < NumStates(pool) ? NumPdfs(pool, state) : 0;
    const bool ok = VisitLeaves(*set, i, [&](int pdf) {
      // Pdf indices start at 1: with a count of 3 a leaf may name 1, 2 or 3. Testing the sign
      // first keeps a negative pdf from turning into a large unsigned value. The first refusal
      // ends the walk, so a tree logs at most one error here.
      if (pdf >= 1 && static_cast<uint32_t>(pdf) <= count) return true;
      SONEL_ERROR("Tree %d of stream \"%s\" names pdf %d, but its state has %d pdfs",
                  static_cast<int>(i), name.c_str(), pdf, static_cast<int>(count));
      return false;
    });
    if (!ok) return false;
  }
  return true;
}

}  // namespace voice_internal

template <typename Traits>
SpecializedHmmVoiceBase<Traits>::SpecializedHmmVoiceBase() {
  set_compression_type(Traits::kCompression);
}

// Reads the sections in the order in which Save writes them, each reader starting where the one
// before it stopped. Save puts a VoiceInfo ahead of the opening tag and Load does not read one, so
// the file must already stand past it. A failure returns at once and undoes nothing, so a voice
// whose Load returned false may be partly filled.
template <typename Traits>
bool SpecializedHmmVoiceBase<Traits>::Load(tts::FileResource* file, TreeMap* /*config*/) {
  const std::string tag = MakeOpenTag(SectionNames::kTagTresk);
  const std::string line = file_utils::getline(file);
  if (line != tag) {
    if (is_embedded()) {
      SONEL_ERROR("Not a Tresk HMM voice file");
    } else {
      SONEL_ERROR("Not a Tresk HMM voice file. Expecting %s found %s", tag.c_str(), line.c_str());
    }
    return false;
  }
  // The header has to come first: model_types() and the flags passed to pools_.Load describe what
  // the later sections contain.
  if (!LoadHeader(file)) return false;
  if (!trees_.Load(file, model_types())) return false;
  if (file_utils::getline(file) != MakeOpenTag(SectionNames::kTagModels)) {
    SONEL_ERROR("Opening tag \"%s\" not found", SectionNames::kTagModels);
    return false;
  }
  if (!pools_.Load(file, has_mixed_excitation(), has_supra_segmental(), is_f0_gtd())) {
    SONEL_ERROR("Failed to load models");
    return false;
  }
  if (file_utils::GetToken(file) != MakeCloseTag(SectionNames::kTagModels)) {
    SONEL_ERROR("Closing tag \"%s\" not found", SectionNames::kTagModels);
    return false;
  }
  if (!LoadDynamicWindows(file) || !LoadGlobalVariance(file)) return false;
  std::string token;
  // The mapping's reader hands back the token it stopped at, and the closing tag is compared with
  // that instead of being read again.
  if (!LoadRegressionClassMapping(file, &token)) return false;
  if (token != MakeCloseTag(SectionNames::kTagTresk)) {
    SONEL_ERROR("Closing tag \"%s\" is missing", SectionNames::kTagTresk);
    return false;
  }
  // Trees and pools come from separate sections, so their agreement can only be checked once both
  // are loaded.
  if (!CheckModels()) return false;
  if (!InitializePrerequisiteData()) {
    compat::LogMessage("ERROR", false).stream() << "Error: !(InitializePrerequisiteData())";
    compat::BreakpointOnError();
    return false;
  }
  return true;
}

template <typename Traits>
bool SpecializedHmmVoiceBase<Traits>::CheckModels() const {
  if (sample_rate() < 1 || sample_rate() > 48000) {
    SONEL_ERROR("Invalid sampling rate: %d Hz", static_cast<int>(sample_rate()));
    return false;
  }
  if (frame_period() < 1 || frame_period() > 2000) {
    SONEL_ERROR("Invalid frame period: %d", static_cast<int>(frame_period()));
    return false;
  }
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(frequency_warping() >= 0 && frequency_warping() <= 1)) {
    SONEL_ERROR("Invalid frequency warping factor: %f", frequency_warping());
    return false;
  }
  // The synthesizers model 3 or 5 emitting states and address the middle
  // ones directly.
  if (pools_.num_states() != 3 && pools_.num_states() != 5) {
    SONEL_ERROR("Unsupported number of HMM states: %d (3 or 5 expected)",
                static_cast<int>(pools_.num_states()));
    return false;
  }
  for (ModelType type : model_types()) {
    const auto* set = trees_.Find(type);
    // This starts as true, so a type without a case below would pass unchecked; a new stream type
    // needs its own case, paired with its pool.
    bool ok = true;
    switch (type) {
      case kModelDur:
        ok = voice_internal::CheckStream(type, set, pools_.duration());
        break;
      case kModelMcp:
        ok = voice_internal::CheckStream(type, set, pools_.cepstra());
        break;
      case kModelMe:
        ok = voice_internal::CheckStream(type, set, pools_.mixed_excitation());
        break;
      case kModelLf0:
        ok = voice_internal::CheckStream(type, set, pools_.f0());
        break;
      case kModelSupraSegmental:
        ok = voice_internal::CheckStream(type, set, pools_.supra_segmental());
        break;
    }
    if (!ok) return false;
  }
  return true;
}

template <typename Traits>
bool SpecializedHmmVoiceBase<Traits>::InitializePrerequisiteData() {
  // Spectrum, aperiodicity and F0 share the cepstral stream's dimension.
  constexpr int kNumberSubStreams = 3;
  // The order plus 1 is the cepstral dimension, which must divide by 3. A dimension of 120 gives a
  // spectrum size of 40; 121 also gives 40 by truncation, and 40 * 3 = 120 then fails the check,
  // and with it Load.
  const int spectrum_size = (GetCepstralOrder() + 1) / kNumberSubStreams;
  SOFT_CHECK(spectrum_size * kNumberSubStreams == GetCepstralOrder() + 1, false);
  std::unique_ptr<CorvanePrerequisiteData<float>> vocoder_prerequisite_(
      new CorvanePrerequisiteData<float>);
  const uint32_t sample_rate_ = sample_rate();
  SOFT_CHECK(vocoder_prerequisite_->Initialize( static_cast<float>(sample_rate_), spectrum_size),
             false);
  // Until here the unique_ptr frees the data on an early return; release() gives up that ownership
  // and passes on a bare pointer.
  set_vocoder_data(vocoder_prerequisite_.release());
  return true;
}

// Mirrors Load section by section, with the VoiceInfo in front, so a change of order or content
// has to be made in both. The first failed write stops the rest, and what was already written
// stays in the file.
template <typename Traits>
bool SpecializedHmmVoiceBase<Traits>::Save(tts::FileResource* file) const {
  if (!VoiceInfo(Traits::kVoiceInfoType).Save(file) ||
      !WriteTextTag(file, MakeOpenTag(SectionNames::kTagTresk)) || !SaveHeader(file)) {
    return false;
  }
  if (!trees_.Save(file, model_types())) {
    SONEL_ERROR("Failed to save decision trees");
    return false;
  }
  if (!WriteTextTag(file, MakeOpenTag(SectionNames::kTagModels))) return false;
  if (!pools_.Save(file, has_mixed_excitation(), has_supra_segmental(), is_f0_gtd())) {
    if (!is_embedded()) SONEL_ERROR("Failed to save PDFs");
    return false;
  }
  return WriteTextTag(file, MakeCloseTag(SectionNames::kTagModels)) && SaveDynamicWindows(file) &&
         SaveGlobalVariance(file) && SaveRegressionClassMapping(file) &&
         WriteTextTag(file, MakeCloseTag(SectionNames::kTagTresk));
}

// True means the same traits and embedded flag, with configuration and pdfs equivalent under the
// tolerance. The trees are not compared, hence the warning, so two voices that differ only there
// count as equivalent.
template <typename Traits>
bool SpecializedHmmVoiceBase<Traits>::IsEquivalent(const HmmVoice& other, float tolerance) const {
  const auto* same = dynamic_cast<const SpecializedHmmVoiceBase<Traits>*>(&other);
  if (same == nullptr || same->is_embedded() != is_embedded()) {
    SONEL_INFO("Voices are of different classes");
    return false;
  }
  if (!HmmVoice::IsEquivalent(other, tolerance)) {
    SONEL_INFO("Configurations are not equivalent");
    return false;
  }
  SONEL_WARN("Trees are not being evaluated");
  if (!pools_.IsEquivalent(same->pools_, tolerance)) {
    SONEL_INFO("Pdfs are not equivalent");
    return false;
  }
  return true;
}

template <typename Traits>
int SpecializedHmmVoiceBase<Traits>::GetCepstralOrder() const {
  // The dimension counts coefficient 0, the order does not: dimension 40 is order 39. The cast
  // comes before the subtraction, so a dimension of 0 gives -1 instead of wrapping around.
  return static_cast<int>(pools_.cepstral_dimension()) - 1;
}

// The base class carries the voice data only: this method and the two below log an error and
// report failure as false, null and 0. SpecializedHmmVoice has its own versions, which run the
// synthesizer.
template <typename Traits>
bool SpecializedHmmVoiceBase<Traits>::Synthesize(TreeMap*, bool, SynthesisOutput*) {
  SONEL_ERROR("HMM synthesis is not available in this build");
  return false;
}

template <typename Traits>
SynthesisState* SpecializedHmmVoiceBase<Traits>::CreateSynthesisState(
    TreeMap*, const SpeechMorphingTransform*, LinguisticUtterance*) {
  SONEL_ERROR("HMM synthesis is not available in this build");
  return nullptr;
}

template <typename Traits>
int SpecializedHmmVoiceBase<Traits>::GenerateBuffer(SynthesisOutput*, int16_t*, unsigned,
                                                    SynthesisState*) {
  SONEL_ERROR("HMM synthesis is not available in this build");
  return 0;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_INL_H_
