// Debugging aids of voice modification and joint smoothing, used when the
// voicemod parameter "output_diagnostics" is set: log dumps of the
// linguistic streams, comparison and construction of unit audio for checks,
// and the writers of label files, factor tracks and unit audio, which write
// nothing in this build (those returning bool report false; callers go on
// without them).
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICEMOD_DIAGNOSTICS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICEMOD_DIAGNOSTICS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace speech {
namespace tts {
class FileResource;
}  // namespace tts
namespace sonel {

class LinguisticStream;
class LinguisticUtterance;
class UnitAudio;

namespace voicemod_diagnostics {

// INFO lines "<index>: <item text>" of the word, syllable, phoneme and
// specification streams.
void LogLinguisticUtteranceInformation(const LinguisticUtterance& utterance);
void LogLinguisticStreamInformation(const LinguisticStream& stream);
// "phrase", "word", "syllable", "phoneme" or "spec", else "unknown".
std::string GetAcousticStreamName(const LinguisticUtterance& utterance,
                                  const LinguisticStream* stream);
// The resource's characters up to a zero character or its end; true.
bool LoadFromFileResource(std::string* text, tts::FileResource* resource);
bool ApproximatelyEqualVectors(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                               double tolerance);
// Samples (within 1), pitchmarks (within 1), voicing and the frame fields.
bool ApproximatelyEqual(const UnitAudio& a, const UnitAudio& b);
// 2000 samples 0 .. 1999 with 100 extra samples 0 .. 99 at each end, 16 kHz,
// frame centres 80, 960 and 1920, voiced pitchmarks every 80 samples from
// 80 to 1920 and two flat 512-bin envelopes of gain 1.
void CreateDummyUnitAudio(UnitAudio* unit);
// Names each queued unit and the current one, and saves them (which fails
// here, logged per file).
void StoreSpectralJointSmoothingDebuggingInfo(const std::vector<UnitAudio*>& queue, int unit,
                                              const UnitAudio& current);

// The writers: nothing is written in this build.
bool SaveLinguisticUtteranceToWavesurferTranscriptionLabelFiles(
    const LinguisticUtterance& utterance, const std::string& name);
bool SaveLinguisticStreamToWavesurferTranscriptionLabelFile(const LinguisticStream& stream,
                                                            const std::string& name);
bool SaveUnitAudio(const UnitAudio& unit, const std::string& name);
bool LoadUnitAudio(const std::string& name, UnitAudio* unit);
bool SaveAudio(const std::vector<int16_t>& samples, float rate, const std::string& name);
bool SavePitchMarks(const std::vector<int>& pitchmarks, float rate, const std::string& name);
void SaveModificationFactors(const std::map<std::string, std::vector<float>>& factors,
                             const std::string& name);
void SaveUnitAudioDebugInfo(const UnitAudio& unit, const std::string& suffix);

}  // namespace voicemod_diagnostics
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICEMOD_DIAGNOSTICS_H_
