// The four storage kinds of HMM voices: which decision-tree registry and
// which pool set a voice class holds, the COMPRESSION value of its file and
// the voice header type it writes.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_VOICE_TRAITS_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_VOICE_TRAITS_H_

#include <cstdint>

#include "speech/sonel/engine/hmm/core/types.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf_pools.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"

namespace speech {
namespace sonel {
namespace hmm {

// Plain float pools and HTS text trees.
struct StandardHmmVoiceTraits {
  typedef RegularDecisionTreeRegistry Trees;
  typedef StandardPdfPools Pools;
  static constexpr CompressionType kCompression = kCompressionStandard;
  static constexpr voiceinfo::Type kVoiceInfoType = voiceinfo::HMM;
  static constexpr bool kHasDecisionTreeDiagnostics = true;
  static constexpr bool kIsBigEndian = false;
};

// Quantized pools with 16-bit (unsigned short) or 8-bit (unsigned char)
// codes and compact trees.
template <typename Code>
struct QuantizedHmmVoiceTraits {
  static_assert(sizeof(Code) == 1 || sizeof(Code) == 2, "8-bit or 16-bit codes");
  typedef CompactDecisionTreeRegistry Trees;
  typedef PdfPools<QuantizedPdfPool<Code>, QuantizedF0PdfPool<Code>> Pools;
  static constexpr CompressionType kCompression =
      sizeof(Code) == 2 ? kCompression16Bit : kCompression8Bit;
  static constexpr voiceinfo::Type kVoiceInfoType = voiceinfo::COMPRESSED_HMM;
  static constexpr bool kHasDecisionTreeDiagnostics = false;
  static constexpr bool kIsBigEndian = true;
};

// Lossless binary pools and compact trees.
struct BinaryHmmVoiceTraits {
  typedef CompactDecisionTreeRegistry Trees;
  typedef LosslessPdfPools Pools;
  static constexpr CompressionType kCompression = kCompressionLossless;
  static constexpr voiceinfo::Type kVoiceInfoType = voiceinfo::COMPRESSED_HMM;
  static constexpr bool kHasDecisionTreeDiagnostics = false;
  static constexpr bool kIsBigEndian = true;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_VOICE_TRAITS_H_
