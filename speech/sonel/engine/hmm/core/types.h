// The small enumerations of HMM synthesis and their names: the model
// (stream) types, the pool compression types, and the voice types 0 to 11
// with what each voice type implies.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_TYPES_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_TYPES_H_

#include <cstdint>
#include <string>

namespace speech {
namespace sonel {
namespace hmm {

// The streams of a voice; the numbers are stored and compared.
enum ModelType : int32_t {
  kModelDur = 0,
  kModelMcp = 1,
  kModelMe = 2,
  kModelLf0 = 3,
  kModelSupraSegmental = 4,
};

// "dur", "mcp", "me", "lf0", "supra_segmental"; any other value logs
// "Unknown model type" at ERROR and gives "UNKNOWN!".
std::string ModelType2Str(ModelType type);

// How the pdf pools of a voice are stored.
enum CompressionType : int32_t {
  kCompressionStandard = 0,   // plain floats
  kCompression16Bit = 1,      // quantized, 16-bit codes
  kCompression8Bit = 2,       // quantized, 8-bit codes
  kCompressionLossless = 3,   // lossless binary
};

// "16bit compression" (1), "8bit compression" (2), "lossless binary" (3),
// "flexible" for any other value (0 included).
std::string CompressionTypeToString(CompressionType type);

// The voice type that stands for "unknown".
constexpr int kUnknownVoiceType = 12;

// Exactly "0" ... "11" give 0 ... 11; any other text (" 5", "05", "5a")
// gives kUnknownVoiceType.
int Str2VoiceType(const std::string& text);

// Excitation kinds implied by a voice type (the numbers of the synthesis
// parameters' excitation types).
enum VoiceExcitationType : int32_t {
  kVoiceExcitationAperiodicMixed = 0,
  kVoiceExcitationCosineMixed = 1,
  kVoiceExcitationPulse = 3,
  kVoiceExcitationUnknown = 4,
};

// What a voice type implies.
struct VoiceTypeProperties {
  bool has_mixed_excitation;  // an "me" stream
  bool has_supra_segmental;   // a "supra_segmental" stream
  bool is_f0_gtd;             // GTD pdfs in the F0 pool instead of MSD pdfs
  VoiceExcitationType excitation;
  bool f0_is_frequency;       // F0 values are frequencies (not log F0)
};

// The properties of voice types 0 to 11; null for any other value.
const VoiceTypeProperties* GetVoiceTypeProperties(int voice_type);

// The mixture macro tag in the pdf names of a voice.
constexpr char kMixtureMacroTag[] = "untied";

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_TYPES_H_
