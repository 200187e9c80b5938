/*
 * Gives voice modification and joint smoothing ways to inspect their data. Linguistic streams are
 * walked item by item into the log, and two units can be compared part by part, with the first
 * difference reported. A fixed artificial unit can be built as known input for such comparisons.
 * The save and load functions at the end ignore their arguments and hold no state. The joint
 * smoothing dump calls one of them, so its file names reach the log as errors.
 */
#include "speech/sonel/engine/unit_selection/dsp/voicemod_diagnostics.h"

#include <cstdio>
#include <cstdlib>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace voicemod_diagnostics {
namespace {

// Goes to standard output, not through the logger, as one line of space-separated values: {1, -2}
// under the name audio1 prints `audio1 = [ 1 -2 ];`.
void PrintVector(const char* name, const std::vector<int16_t>& v) {
  if (v.empty()) {
    printf("%s = []\n", name);
    return;
  }
  printf("%s = [ ", name);
  for (int16_t x : v) printf("%d ", x);
  printf("];\n");
}

// Allows each pair of samples to differ by 1. On a mismatch, including one of length alone, both
// vectors are printed in full, so long units give long output.
bool EqualSamples(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  if (ApproximatelyEqualVectors(a, b, 1.0)) return true;
  SONEL_DEBUG("Equal: samples differ");
  PrintVector("audio1", a);
  PrintVector("audio2", b);
  return false;
}

}  // namespace

// Follows the next() links from the head, numbering items from 0. An empty stream logs nothing.
void LogLinguisticStreamInformation(const LinguisticStream& stream) {
  int i = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next(), ++i) {
    SONEL_INFO("%d: %s", i, item->ToString().c_str());
  }
}

// All four streams must exist, since each pointer is dereferenced without a test. Numbering
// restarts at 0 for each stream, and no heading separates them in the log. Phrases are not logged.
void LogLinguisticUtteranceInformation(const LinguisticUtterance& utterance) {
  LogLinguisticStreamInformation(*utterance.words());
  LogLinguisticStreamInformation(*utterance.syllables());
  LogLinguisticStreamInformation(*utterance.phonemes());
  LogLinguisticStreamInformation(*utterance.specifications());
}

// Streams are matched by address, not by content, so a stream of another utterance gives "unknown"
// even if its items are the same.
std::string GetAcousticStreamName(const LinguisticUtterance& utterance,
                                  const LinguisticStream* stream) {
  if (stream == utterance.phrases()) return "phrase";
  if (stream == utterance.words()) return "word";
  if (stream == utterance.syllables()) return "syllable";
  if (stream == utterance.phonemes()) return "phoneme";
  if (stream == utterance.specifications()) return "spec";
  return "unknown";
}

bool LoadFromFileResource(std::string* text, tts::FileResource* resource) {
  // Earlier content is dropped before the null test, so a null resource counts as an empty text
  // and not as an error.
  text->clear();
  if (resource == nullptr) return true;
  // Ends at a zero character or at the end of the resource (get_char < 0),
  // so a file without a terminating zero is read once, not forever.
  for (int c = resource->get_char(); c > 0; c = resource->get_char()) {
    // Raises the capacity by at least 1024 characters whenever the string is full, so the append
    // below finds room.
    if (text->size() == text->capacity()) text->reserve(text->capacity() + 1024);
    text->push_back(static_cast<char>(c));
  }
  return true;
}

// Vectors of different length are unequal whatever the tolerance; two empty ones are equal. The
// limit itself still passes: with tolerance 1.0 the samples 5 and 6 match, 5 and 7 do not.
bool ApproximatelyEqualVectors(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                               double tolerance) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The operands are promoted to int before the subtraction, so even -32768 - 32767 = -65535
    // does not wrap around.
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

// Checks run in a fixed order and stop at the first difference, so the log names one cause even
// when several parts differ. The spectral envelopes and gains of the joints take no part in the
// result.
bool ApproximatelyEqual(const UnitAudio& a, const UnitAudio& b) {
  if (!EqualSamples(a.leading_extra_samples, b.leading_extra_samples) ||
      !EqualSamples(a.trailing_extra_samples, b.trailing_extra_samples) ||
      !EqualSamples(a.samples, b.samples)) {
    return false;
  }
  // Starts as the size test and also guards the loop, so lists of unequal length are never
  // indexed. The first pair more than 1 apart ends the loop.
  bool marks = a.pitchmarks.size() == b.pitchmarks.size();
  for (size_t i = 0; marks && i < a.pitchmarks.size(); ++i) {
    marks = std::abs(a.pitchmarks[i] - b.pitchmarks[i]) <= 1;
  }
  if (!marks) {
    SONEL_DEBUG("Equal: pitchmarks differ");
    return false;
  }
  // Voicing is compared through its text form, the same text that is logged on a difference.
  if (a.voicing.ToString() != b.voicing.ToString()) {
    SONEL_DEBUG("Equal: differ:\naudio1.voicing = [ %s ];\naudio2.voicing = [ %s ];\n",
                a.voicing.ToString().c_str(), b.voicing.ToString().c_str());
    return false;
  }
  // The table gives each field the same test and log line; values are held as double so that one
  // row type fits them all. Unlike samples and pitchmarks they must match exactly: frame centres
  // of 960 and 961 make the units unequal.
  const struct {
    const char* name;
    double a, b;
  } fields[] = {
      {"sampling_rate", a.sampling_rate, b.sampling_rate},
      {"first_frame_centre", static_cast<double>(a.first_frame_centre),
       static_cast<double>(b.first_frame_centre)},
      {"mid_frame_centre", static_cast<double>(a.mid_frame_centre),
       static_cast<double>(b.mid_frame_centre)},
      {"last_frame_centre", static_cast<double>(a.last_frame_centre),
       static_cast<double>(b.last_frame_centre)},
      {"last_frame_end", static_cast<double>(a.last_frame_end),
       static_cast<double>(b.last_frame_end)},
      {"unit_duration", static_cast<double>(a.unit_duration),
       static_cast<double>(b.unit_duration)},
  };
  for (const auto& f : fields) {
    if (f.a != f.b) {
      SONEL_DEBUG("Equal: %s differ (%f != %f)", f.name, f.a, f.b);
      return false;
    }
  }
  return true;
}

// Sets the same values on each call, whatever the unit held before, so two units built here
// compare as equal.
void CreateDummyUnitAudio(UnitAudio* unit) {
  unit->samples.resize(2000);
  for (int i = 0; i < 2000; ++i) unit->samples[i] = static_cast<int16_t>(i);
  unit->leading_extra_samples.resize(100);
  unit->trailing_extra_samples.resize(100);
  for (int i = 0; i < 100; ++i) {
    unit->leading_extra_samples[i] = static_cast<int16_t>(i);
    unit->trailing_extra_samples[i] = static_cast<int16_t>(i);
  }
  unit->sampling_rate = 16000;
  unit->first_frame_centre = 80;
  unit->mid_frame_centre = 960;
  unit->last_frame_centre = 1920;
  unit->last_frame_end = 1999;
  unit->unit_duration = 1920;
  // Needed when the unit is reused: the loop below appends, and old marks would otherwise stay in
  // front.
  unit->pitchmarks.clear();
  for (int p = 80; p <= 1920; p += 80) unit->pitchmarks.push_back(p);
  // Must follow the pitchmark loop, because the bit count is taken from it: (1920 - 80) / 80 + 1 =
  // 24 bits, one per mark.
  unit->voicing = BitVector(static_cast<uint32_t>(unit->pitchmarks.size()), true);
  unit->start_joint.envelope.assign(512, 0.0f);
  unit->start_joint.gain = 1.0f;
  unit->end_joint.envelope.assign(512, 0.0f);
  unit->end_joint.gain = 1.0f;
}

// A failed save does not stop the dump: each queue entry is tried in turn, then the current unit.
// Entry 0 for unit 7 is named `matunit_7.joint_smoothing.audio_queue_0_of_3.UnitAudio`.
void StoreSpectralJointSmoothingDebuggingInfo(const std::vector<UnitAudio*>& queue, int unit,
                                              const UnitAudio& current) {
  char name[1024];
  for (size_t i = 0; i < queue.size(); ++i) {
    snprintf(name, sizeof(name), "matunit_%d.joint_smoothing.audio_queue_%d_of_%d.UnitAudio",
             unit, static_cast<int>(i), 3);
    // The null test has to come first, as the save dereferences the pointer. An empty queue slot
    // is logged just like a failed write.
    if (queue[i] == nullptr || !SaveUnitAudio(*queue[i], name)) {
      SONEL_ERROR("Error writing file `%s`\n", name);
    }
  }
  snprintf(name, sizeof(name), "matunit_%d.joint_smoothing.current_unit.UnitAudio", unit);
  if (!SaveUnitAudio(current, name)) SONEL_ERROR("Error writing file `%s`\n", name);
}

bool SaveLinguisticUtteranceToWavesurferTranscriptionLabelFiles(const LinguisticUtterance&,
                                                                const std::string&) {
  return false;
}
bool SaveLinguisticStreamToWavesurferTranscriptionLabelFile(const LinguisticStream&,
                                                            const std::string&) {
  return false;
}
bool SaveUnitAudio(const UnitAudio&, const std::string&) { return false; }
// The unit is left untouched, so a caller must look at the result before using it as loaded data.
bool LoadUnitAudio(const std::string&, UnitAudio*) { return false; }
bool SaveAudio(const std::vector<int16_t>&, float, const std::string&) { return false; }
bool SavePitchMarks(const std::vector<int>&, float, const std::string&) { return false; }
void SaveModificationFactors(const std::map<std::string, std::vector<float>>&,
                             const std::string&) {}
void SaveUnitAudioDebugInfo(const UnitAudio&, const std::string&) {}

}  // namespace voicemod_diagnostics
}  // namespace sonel
}  // namespace speech
