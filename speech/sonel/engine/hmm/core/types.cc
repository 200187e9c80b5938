/*
 * Names the model and compression types, reads a voice type from text, and looks up what a voice
 * type implies in one constant table indexed by its number. Str2VoiceType yields an index from 0
 * to 11 or the sentinel 12, and GetVoiceTypeProperties accepts either, answering the sentinel with
 * null.
 */
#include "speech/sonel/engine/hmm/core/types.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr VoiceExcitationType kAp = kVoiceExcitationAperiodicMixed;
constexpr VoiceExcitationType kUnknown = kVoiceExcitationUnknown;

// Indexed by voice type.
constexpr VoiceTypeProperties kVoiceTypes[] = {
    {false, false, false, kVoiceExcitationPulse, true},         // 0
    {true, false, false, kUnknown, false},                      // 1
    {true, false, false, kUnknown, true},                       // 2
    {true, false, false, kUnknown, true},                       // 3
    {true, false, false, kUnknown, false},                      // 4
    {true, false, false, kAp, true},                            // 5
    {true, false, false, kAp, false},                           // 6
    {true, false, false, kAp, false},                           // 7
    {true, false, true, kAp, true},                             // 8
    {true, false, false, kAp, true},                            // 9
    {true, false, false, kVoiceExcitationCosineMixed, true},    // 10
    {true, true, false, kUnknown, false},                       // 11
};
// The sentinel doubles as the table size, and the range check in GetVoiceTypeProperties rests on
// that: a new row needs a larger kUnknownVoiceType or the build stops here.
static_assert(sizeof(kVoiceTypes) / sizeof(kVoiceTypes[0]) == kUnknownVoiceType,
              "one entry per known voice type");

}  // namespace

std::string ModelType2Str(ModelType type) {
  switch (type) {
    case kModelDur:
      return "dur";
    case kModelMcp:
      return "mcp";
    case kModelMe:
      return "me";
    case kModelLf0:
      return "lf0";
    case kModelSupraSegmental:
      return "supra_segmental";
  }
  // Reached only by a number outside the enumerators, such as one cast from an integer.
  SONEL_ERROR("Unknown model type");
  return "UNKNOWN!";
}

std::string CompressionTypeToString(CompressionType type) {
  switch (type) {
    case kCompression16Bit:
      return "16bit compression";
    case kCompression8Bit:
      return "8bit compression";
    case kCompressionLossless:
      return "lossless binary";
    default:
      return "flexible";
  }
}

int Str2VoiceType(const std::string& text) {
  for (int type = 0; type < kUnknownVoiceType; ++type) {
    // Text is compared with the canonical decimal form instead of being parsed, so signs, padding
    // and overflow need no handling.
    if (text == std::to_string(type)) return type;
  }
  return kUnknownVoiceType;
}

const VoiceTypeProperties* GetVoiceTypeProperties(int voice_type) {
  // The type is signed, so both ends are checked. The result points into static storage and must
  // not be freed.
  if (voice_type < 0 || voice_type >= kUnknownVoiceType) return nullptr;
  return &kVoiceTypes[voice_type];
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
