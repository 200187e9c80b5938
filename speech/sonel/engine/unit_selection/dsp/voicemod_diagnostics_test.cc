/*
 * Checks the text loader, the comparison of units and the answers of the writers that store
 * nothing. Loader cases pass through a real file in a scratch directory. The comparison cases
 * start from identical dummy units and alter one part at a time, so a failure points at a single
 * check. The stream names are tested on a small built utterance.
 */
#include "speech/sonel/engine/unit_selection/dsp/voicemod_diagnostics.h"

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace voicemod_diagnostics {
namespace {

// Writes the bytes to a scratch file, opens it and returns what the loader makes of it.
std::string Load(const file::ScratchDir& dir, const std::string& bytes) {
  std::unique_ptr<tts::FileResource> resource(tts::SimpleFileResource::Open(
      dir.Write("text", bytes), tts::FileResource::READ));
  // A null resource does not crash the next call, since the loader accepts it and returns an empty
  // text.
  EXPECT_NE(resource, nullptr);
  // Starts with content so that each case also shows that the loader clears the string.
  std::string text = "old";
  EXPECT_TRUE(LoadFromFileResource(&text, resource.get()));
  return text;
}

TEST(VoicemodDiagnosticsTest, LoadingStopsAtZeroOrAtTheEnd) {
  file::ScratchDir dir;
  // The explicit length 5 keeps the bytes after the zero, where a plain C string would end at
  // "ab".
  EXPECT_EQ(Load(dir, std::string("ab\0cd", 5)), "ab");
  // No terminating zero: the end of the file ends the text.
  EXPECT_EQ(Load(dir, "abc"), "abc");
  EXPECT_EQ(Load(dir, ""), "");
  // Longer than two growth steps of 1024, so the buffer has to grow several times.
  EXPECT_EQ(Load(dir, std::string(3000, 'x')).size(), 3000u);
}

TEST(VoicemodDiagnosticsTest, DummyUnitAndComparison) {
  UnitAudio a, b;
  CreateDummyUnitAudio(&a);
  CreateDummyUnitAudio(&b);
  EXPECT_EQ(a.samples.size(), 2000u);
  EXPECT_EQ(a.samples[1999], 1999);
  EXPECT_EQ(a.pitchmarks.size(), 24u);
  EXPECT_EQ(a.pitchmarks.back(), 1920);
  EXPECT_EQ(a.start_joint.envelope.size(), 512u);
  EXPECT_TRUE(ApproximatelyEqual(a, b));
  // Only b is altered; a stays the untouched reference for the loop below.
  b.samples[5] += 1;  // within the tolerance
  EXPECT_TRUE(ApproximatelyEqual(a, b));
  // Each entry makes one change just large enough to count: 2 for samples and pitchmarks, whose
  // tolerance is 1, but 1 for a frame field, which must match exactly.
  struct Change {
    const char* what;
    void (*apply)(UnitAudio*);
  } changes[] = {
      {"samples", [](UnitAudio* u) { u->samples[5] += 2; }},
      {"extras", [](UnitAudio* u) { u->trailing_extra_samples.pop_back(); }},
      {"pitchmarks", [](UnitAudio* u) { u->pitchmarks[3] += 2; }},
      {"voicing", [](UnitAudio* u) { u->voicing[2] = false; }},
      {"a frame field", [](UnitAudio* u) { u->mid_frame_centre += 1; }},
  };
  for (const Change& c : changes) {
    // A fresh unit per round keeps one change from hiding whether the next is detected.
    UnitAudio changed;
    CreateDummyUnitAudio(&changed);
    c.apply(&changed);
    EXPECT_FALSE(ApproximatelyEqual(a, changed)) << c.what;
  }
}

TEST(VoicemodDiagnosticsTest, StreamNamesAndWritersThatWriteNothing) {
  LinguisticUtterance u;
  testing_util::UtteranceBuilder(&u).Simple("p", {"ab"}, true);
  EXPECT_EQ(GetAcousticStreamName(u, u.phrases()), "phrase");
  EXPECT_EQ(GetAcousticStreamName(u, u.syllables()), "syllable");
  EXPECT_EQ(GetAcousticStreamName(u, u.specifications()), "spec");
  // The token stream has no name in the lookup, so it exercises the fallback.
  EXPECT_EQ(GetAcousticStreamName(u, u.tokens()), "unknown");
  EXPECT_FALSE(SaveLinguisticUtteranceToWavesurferTranscriptionLabelFiles(u, "x"));
  UnitAudio unit;
  EXPECT_FALSE(SaveUnitAudio(unit, "x"));
  EXPECT_FALSE(LoadUnitAudio("x", &unit));
}

}  // namespace
}  // namespace voicemod_diagnostics
}  // namespace sonel
}  // namespace speech
