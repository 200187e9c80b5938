// Whole and buffered synthesis of the full HMM voices: the small test voice
// for the frame accounting, the buffered splits and the error paths; the
// converted English (slt) and Japanese (m001) voices speaking from
// full-context labels. The listening files are left in
// <build>/test_audio/hmm_synthesizer/.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.pb.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesizer_imp-inl.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/testing/slt_fixture.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ScopedSonelLog;

const char kSentence[] =
    "the quick brown fox jumps over the lazy dog and it runs away to find a quiet place to rest";

// Without ENGINE_BINARY_DIR the result is empty, so the callers build paths such as
// /data/en-US/hmm/slt. The converted-voice tests then find no voice file there and skip.
std::string BinaryDir() {
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return dir == nullptr ? std::string() : std::string(dir);
}

// Writes `wave` to <build>/test_audio/hmm_synthesizer/<name>.wav.
void SaveForListening(const Wave& wave, const std::string& name) {
  const std::string dir = BinaryDir() + "/test_audio";
  // The results of mkdir are not checked, because the directories usually exist from an earlier
  // run. mkdir makes one level at a time, so the parent comes first. If a directory could not be
  // made, opening the file below it fails the test.
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/hmm_synthesizer").c_str(), 0755);
  std::unique_ptr<tts::SimpleFileResource> out(tts::SimpleFileResource::Open(
      dir + "/hmm_synthesizer/" + name + ".wav", tts::FileResource::WRITE));
  // A fatal assertion in a helper returns from the helper alone; the calling test goes on with its
  // remaining checks.
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(wave.Save(out.get()));
  ASSERT_TRUE(out->flush());
}

// Parses settings of the form "name value;". A text that does not parse is recorded as a non-fatal
// failure and the map is still returned, so callers need no null check. An empty text stands for a
// run without settings.
std::unique_ptr<TreeMap> Config(const std::string& text) {
  auto map = std::make_unique<TreeMap>();
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, map.get(), nullptr)) << text;
  return map;
}

// Whole synthesis of `labels`; the output keeps the utterance.
std::unique_ptr<SynthesisOutput> SynthesizeLabels(HmmVoice* voice, TreeMap* config,
                                                  const std::vector<std::string>& labels,
                                                  bool* ok) {
  auto output = std::make_unique<SynthesisOutput>();
  output->utterance = new LinguisticUtterance;
  // The utterance must hold its units before Synthesize runs, since the models are chosen from the
  // labels on them.
  LabelsToUtterance(labels, output->utterance);
  *ok = voice->Synthesize(config, false, output.get());
  // The output comes back even when *ok is false, so a test must look at *ok before it reads the
  // wave or the track.
  return output;
}

// The samples of buffered synthesis in chunks of `chunk`, with the call
// count; fails the test when the state does not finish.
std::vector<int16_t> SynthesizeBuffered(HmmVoice* voice, TreeMap* config,
                                        const std::vector<std::string>& labels, unsigned chunk,
                                        int* calls = nullptr) {
  // Declared before the state and so destroyed after it: the state is given a pointer to this
  // utterance and must not outlive it.
  LinguisticUtterance utterance;
  LabelsToUtterance(labels, &utterance);
  std::unique_ptr<SynthesisState> state(voice->CreateSynthesisState(config, nullptr, &utterance));
  EXPECT_NE(state, nullptr);
  std::vector<int16_t> samples;
  if (state == nullptr) return samples;
  // Guard samples follow the chunk, and the first of them is compared after each call. The odd
  // fill value makes an overrun by a silent sample visible too, which a buffer of zeros would
  // hide.
  std::vector<int16_t> buffer(chunk + 8, 12345);
  int n = 0;
  // The call limit ends the loop when a state keeps returning 0 samples without finishing or
  // failing; the check on finished() below then reports it. It is high enough for the one-sample
  // chunks of the short test voice.
  while (!state->finished() && !state->failed() && n < 1000000) {
    const int got = voice->GenerateBuffer(nullptr, buffer.data(), chunk, state.get());
    EXPECT_LE(got, static_cast<int>(chunk));
    EXPECT_EQ(buffer[chunk], 12345) << "wrote past the buffer";
    // Just the samples reported as written are kept, since the last call may fill less than a
    // chunk and the rest of the buffer is stale.
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
    ++n;
  }
  EXPECT_TRUE(state->finished());
  // A finished state yields nothing more and leaves the buffer alone.
  buffer[0] = 777;
  EXPECT_EQ(voice->GenerateBuffer(nullptr, buffer.data(), chunk, state.get()), 0);
  EXPECT_EQ(buffer[0], 777);
  // The count covers the calls of the loop and not the extra call on the finished state, so it can
  // be compared with the sample total divided by the chunk size and rounded up.
  if (calls != nullptr) *calls = n;
  return samples;
}

// Recomputes the frame count from the durations that synthesis wrote into the units' "uf" maps. A
// unit without such a map gives -1, which matches no real frame count and so fails the caller's
// comparison.
int TotalFrames(const LinguisticUtterance& utterance, int frame_period, int sample_rate) {
  double seconds = 0;
  for (const LinguisticItem* item = utterance.specifications()->head(); item != nullptr;
       item = item->next()) {
    if (!item->contains("uf") || item->GetVal("uf")->feats() == nullptr) return -1;
    const Val* uf = item->GetVal("uf");
    seconds += uf->feats()->GetVal("duration")->float_value();
  }
  // The sum is rounded once, not unit by unit, so small float errors in the durations cannot add
  // up to a frame. Eight units of 0.06 s at 16000 Hz and 80 samples a frame give 0.48 * 200 = 96
  // frames.
  return static_cast<int>(std::lround(seconds * sample_rate / frame_period));
}

// googletest builds a new fixture object for each test, so a test may damage the voice or change
// its type without touching the others.
class FixtureSynthesisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the voice has to exist before its cepstra are widened, and the models are
    // checked last, in the form the tests use. A fatal failure here keeps the test body from
    // running.
    ASSERT_TRUE(testing_util::BuildFixtureVoice(dir_, &voice_));
    testing_util::WidenFixtureCepstra(&voice_);
    ASSERT_TRUE(voice_.CheckModels());
  }

  // Units alternating between the centre phones "a" and "b".
  static std::vector<std::string> Labels(int n) {
    std::vector<std::string> labels;
    // Labels(3) gives x-a+y, x-b+y, x-a+y: neighbouring units differ in their centre phone while
    // the phones around it stay the same.
    for (int i = 0; i < n; ++i) labels.push_back(i % 2 == 0 ? "x-a+y" : "x-b+y");
    return labels;
  }

  // Declared before voice_ and so destroyed after it, which keeps the directory the voice was
  // built in until the voice is gone.
  file::ScratchDir dir_;
  StandardHmmVoice voice_;
};

TEST_F(FixtureSynthesisTest, WholeSynthesisGivesFramePeriodsWithTwoSilentFrames) {
  const std::vector<std::string> labels = Labels(6);
  bool ok = false;
  std::unique_ptr<SynthesisOutput> output = SynthesizeLabels(&voice_, nullptr, labels, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(output->wave, nullptr);
  ASSERT_NE(output->track, nullptr);
  const int frames = output->track->num_frames();
  // The checks below step back 160 samples from the end of the wave and need at least one frame
  // before them.
  ASSERT_GT(frames, 2);
  EXPECT_EQ(TotalFrames(*output->utterance, 80, 16000), frames);
  EXPECT_EQ(output->wave->sample_rate(), 16000);
  ASSERT_EQ(output->wave->num_samples(), frames * 80);
  const std::vector<int16_t>& samples = output->wave->samples();
  // The last 160 samples are two frames of 80. They are silent, while the samples before them must
  // hold some sound, so a wave of zeros does not pass.
  EXPECT_TRUE(std::all_of(samples.end() - 160, samples.end(), [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end() - 160, [](int16_t s) { return s != 0; }));
  // Unit features: every unit has its name and 5 state F0 means.
  for (const LinguisticItem* item = output->utterance->specifications()->head();
       item != nullptr; item = item->next()) {
    const TreeMap* uf = item->GetVal("uf")->feats();
    ASSERT_NE(uf, nullptr);
    for (const char* key : {"unit_name", "duration", "f0_first", "f0_leftmid", "f0_mid",
                            "f0_rightmid", "f0_last"}) {
      EXPECT_TRUE(uf->contains(key)) << key;
    }
  }
  // The fixture's voiced pdfs have log F0 means 5.0 .. 5.4.
  for (int f = 1; f + 1 < frames; ++f) {
    // Channel 0 of the track is the F0 in Hz, with 0 for an unvoiced frame.
    const float f0 = output->track->value(f, 0);
    if (f0 == 0) continue;
    // The limits leave 0.1 in log F0 on either side of the means: the means span about 148 to 221
    // Hz, and values from about 134 to 245 Hz pass.
    EXPECT_GT(f0, std::exp(4.9f)) << f;
    EXPECT_LT(f0, std::exp(5.5f)) << f;
  }
}

TEST_F(FixtureSynthesisTest, BufferedOutputEqualsWholeWaveForAnySplit) {
  const std::vector<std::string> labels = Labels(5);
  bool ok = false;
  std::unique_ptr<SynthesisOutput> output = SynthesizeLabels(&voice_, nullptr, labels, &ok);
  ASSERT_TRUE(ok);
  std::vector<int16_t> whole = output->wave->samples();
  ASSERT_GT(whole.size(), 160u);
  // Buffered synthesis ends before the two silent closing frames, so these are cut from the whole
  // wave before the comparison.
  whole.resize(whole.size() - 160);
  // The sizes cover a whole frame, one sample more, one less than two frames, two frames, a split
  // inside a later frame, a buffer longer than the sentence, and buffers smaller than a frame,
  // where one frame is spread over several calls.
  for (unsigned chunk : {80u, 81u, 159u, 160u, 1024u, 100000u, 1u, 37u}) {
    SCOPED_TRACE(chunk);
    int calls = 0;
    EXPECT_EQ(SynthesizeBuffered(&voice_, nullptr, labels, chunk, &calls), whole);
    // Each call but the last must fill its chunk, and the state must finish in the call that gives
    // the last sample, with no empty call after it. For example, 1000 samples in chunks of 160
    // take (1000 + 159) / 160 = 7 calls.
    EXPECT_EQ(calls, static_cast<int>((whole.size() + chunk - 1) / chunk));
  }
}

// A damaged mel-cepstral mean drives the synthesis filter out of range:
// whole and buffered synthesis fail with the vocoder's error instead of
// speaking silence after it.
TEST_F(FixtureSynthesisTest, NonFiniteFilterOutputFailsTheUtterance) {
  testing_util::DamageFixtureCepstrum(&voice_);
  const std::vector<std::string> labels = Labels(6);
  {
    // This log lives in its own block, so the message of whole synthesis cannot satisfy the check
    // on buffered synthesis further down.
    ScopedSonelLog log;
    // Starts as true, so that the check below proves that Synthesize reported the failure.
    bool ok = true;
    SynthesizeLabels(&voice_, nullptr, labels, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Has("the filter output is not finite")) << log.Text();
  }
  ScopedSonelLog log;
  LinguisticUtterance utterance;
  LabelsToUtterance(labels, &utterance);
  std::unique_ptr<SynthesisState> state(voice_.CreateSynthesisState(nullptr, nullptr, &utterance));
  // Creating the state still succeeds with the damaged mean. The error shows when samples are
  // generated, so a caller has to watch failed() while it polls.
  ASSERT_NE(state, nullptr);
  std::vector<int16_t> buffer(160);
  // The call limit keeps the test from hanging if the state neither finishes nor fails.
  for (int i = 0; i < 10000 && !state->finished() && !state->failed(); ++i) {
    voice_.GenerateBuffer(nullptr, buffer.data(), 160, state.get());
  }
  EXPECT_TRUE(state->failed());
  EXPECT_TRUE(log.Has("the filter output is not finite")) << log.Text();
}

// Units whose prosody drives the voice: every segment i takes `duration`
// and the five F0 targets (first, left-mid, mid, right-mid, last) that
// `targets(i)` gives, in its "uf" map, with the "morph" flags for f0 and
// duration set.
void AddMorphProsody(LinguisticUtterance* utterance, float duration,
                     const std::function<std::array<float, 5>(int)>& targets) {
  int i = 0;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next(), ++i) {
    TreeMap* morph = item->features().add("morph");
    for (const char* key : {"f0", "duration"}) {
      Val* flag = new Val;
      flag->SetBool(true);
      morph->set_val(key, flag);
    }
    // The targets go in under "val_" names, apart from the plain names such as "duration" and
    // "f0_first" under which synthesis writes its own results into the same map.
    TreeMap* uf = item->features().add("uf");
    const std::array<float, 5> f0 = targets(i);
    const std::pair<const char*, float> values[] = {
        {"val_duration", duration}, {"val_f0_first", f0[0]},   {"val_f0_leftmid", f0[1]},
        {"val_f0_mid", f0[2]},      {"val_f0_rightmid", f0[3]}, {"val_f0_last", f0[4]}};
    for (const auto& value : values) {
      Val* val = new Val;
      val->SetFloat(value.second);
      uf->set_val(value.first, val);
    }
  }
}

// 60 ms units on an F0 that rises within and across them.
void AddCopycatProsody(LinguisticUtterance* utterance) {
  AddMorphProsody(utterance, 0.06f, [](int i) {
    // The targets are 3 Hz apart throughout: unit 0 has 120, 123, 126, 129 and 132 Hz, and unit 1
    // goes on at 135 Hz, so there is no jump at a unit boundary.
    const float f0 = 120.0f + 15.0f * static_cast<float>(i);
    return std::array<float, 5>{f0, f0 + 3, f0 + 6, f0 + 9, f0 + 12};
  });
}

// The copycat state gives the F0 that whole synthesis with the copycat flag
// gives (the units' targets), so both give the same samples; the plain
// state keeps the models' F0 and so speaks otherwise.
TEST_F(FixtureSynthesisTest, CopycatBufferedOutputEqualsCopycatWholeWave) {
  const std::vector<std::string> labels = Labels(8);
  SynthesisOutput output;
  output.utterance = new LinguisticUtterance;
  LabelsToUtterance(labels, output.utterance);
  AddCopycatProsody(output.utterance);
  // The second argument is the copycat flag; the other whole syntheses of these tests pass false.
  ASSERT_TRUE(voice_.Synthesize(nullptr, true, &output));
  std::vector<int16_t> whole = output.wave->samples();
  ASSERT_GT(whole.size(), 160u);
  whole.resize(whole.size() - 160);
  // The plain state is the control: with the same utterance and durations it must give different
  // samples, or the equality for the copycat state would prove nothing.
  for (bool copycat : {true, false}) {
    SCOPED_TRACE(copycat);
    // Each run gets a fresh utterance, because synthesis writes its results into the units and a
    // second run must not start from those of the first.
    LinguisticUtterance utterance;
    LabelsToUtterance(labels, &utterance);
    AddCopycatProsody(&utterance);
    std::unique_ptr<SynthesisState> state(
        copycat ? voice_.CreateCopycatSynthesisState(nullptr, nullptr, &utterance)
                : voice_.CreateSynthesisState(nullptr, nullptr, &utterance));
    ASSERT_NE(state, nullptr);
    std::vector<int16_t> samples, buffer(1024);
    while (!state->finished() && !state->failed()) {
      const int got = voice_.GenerateBuffer(nullptr, buffer.data(), 1024, state.get());
      samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
    }
    // 60 ms are 960 samples at 16 kHz, or 12 frames. The 8 units make 7680 samples, of which
    // buffered synthesis delivers 7520, and the 160 added below stand for the two silent frames.
    ASSERT_TRUE(state->finished());
    // The units' durations hold either way: 8 units of 60 ms.
    EXPECT_EQ(samples.size() + 160, 8u * 960);
    if (copycat) {
      EXPECT_EQ(samples, whole);
    } else {
      EXPECT_NE(samples, whole);
    }
  }
}

// With 80-sample frames and 1024-sample calls: frames 1 to 12 whole and 64
// samples of frame 13, then the remaining 16 samples of frame 13 first.
TEST_F(FixtureSynthesisTest, SplitFrameContinuesInTheNextCall) {
  LinguisticUtterance utterance;
  LabelsToUtterance(Labels(5), &utterance);
  std::unique_ptr<SynthesisState> state(voice_.CreateSynthesisState(nullptr, nullptr, &utterance));
  ASSERT_NE(state, nullptr);
  // The concrete type is needed to look at the frame counters, which the SynthesisState interface
  // does not show here.
  auto* hmm_state = dynamic_cast<HmmSynthesisState*>(state.get());
  ASSERT_NE(hmm_state, nullptr);
  // Two calls of 1024 samples use 25.6 frames, so with more than 30 frames both calls can be
  // filled completely, even without the two silent frames at the end.
  ASSERT_GT(hmm_state->num_frames(), 30);
  EXPECT_EQ(state->status(), SYNTHESIS_NOT_STARTED);
  std::vector<int16_t> buffer(1024);
  EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer.data(), 1024, state.get()), 1024);
  EXPECT_EQ(state->status(), SYNTHESIS_RUNNING);
  // Counting starts at frame 1: 12 * 80 = 960 samples come from frames 1 to 12 and 64 more from
  // frame 13. The next frame to generate is therefore 14, and 64 samples of the current one are
  // delivered.
  EXPECT_EQ(hmm_state->next_frame, 14);
  EXPECT_EQ(hmm_state->delivered, 64);
  // The rest of the split frame is copied before the next call, because that call goes on to later
  // frames and reuses frame_samples.
  const std::vector<int16_t> pending(hmm_state->frame_samples.begin() + 64,
                                     hmm_state->frame_samples.end());
  EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer.data(), 1024, state.get()), 1024);
  EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 16), pending);
  // Unit times were written for the buffered caller.
  float end = 0;
  EXPECT_TRUE(utterance.specifications()->tail()->GetFloat("end", &end));
  EXPECT_NEAR(end, hmm_state->num_frames() * 80 / 16000.0f, 1e-4);
}

TEST_F(FixtureSynthesisTest, StateOfFewerThanTwoFramesFinishesAtOnce) {
  LinguisticUtterance utterance;
  // The state is built by hand on an utterance without units, as the ordinary way through
  // CreateSynthesisState refuses an empty utterance.
  HmmSynthesisState state(voice_, nullptr, &utterance);
  // Initialize has to come first: it makes the context whose frame count is set below.
  ASSERT_TRUE(state.Initialize());
  // Marking the parameters as ready lets GenerateBuffer reach its own frame count check without
  // any models. One frame is less than the two closing frames, so nothing is left to speak.
  state.parameters_ready = true;
  state.context->frames = 1;
  int16_t buffer[80];
  EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer, 80, &state), 0);
  EXPECT_TRUE(state.finished());
}

TEST_F(FixtureSynthesisTest, NoVocoderFillsTheTracksAndLeavesTheWaveSilent) {
  std::unique_ptr<TreeMap> config = Config("hmms.no_vocoder true;");
  bool ok = false;
  std::unique_ptr<SynthesisOutput> output = SynthesizeLabels(&voice_, config.get(), Labels(3),
                                                             &ok);
  ASSERT_TRUE(ok);
  const std::vector<int16_t>& samples = output->wave->samples();
  ASSERT_FALSE(samples.empty());
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
  // The F0 track must still be generated: the silence comes from leaving out the vocoder, not from
  // an empty result.
  int voiced = 0;
  for (int f = 0; f < output->track->num_frames(); ++f) voiced += output->track->voiced(f);
  EXPECT_GT(voiced, 0);
  LinguisticUtterance utterance;
  LabelsToUtterance(Labels(3), &utterance);
  std::unique_ptr<SynthesisState> state(
      voice_.CreateSynthesisState(config.get(), nullptr, &utterance));
  ASSERT_NE(state, nullptr);
  int16_t buffer[160];
  // The buffered path has no wave to hand out, so it gives no samples and finishes in its first
  // call, whereas whole synthesis returns a wave of zeros in full length.
  EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer, 160, state.get()), 0);
  EXPECT_TRUE(state->finished());
}

TEST_F(FixtureSynthesisTest, FailuresAreReported) {
  // One bad input with the log text expected from each path. The two differ because whole
  // synthesis is matched by its specific cause here and buffered synthesis by the stage of state
  // creation that gave up.
  struct Case {
    const char* name;
    const char* config;
    std::vector<std::string> labels;
    bool drop_label;
    const char* whole_error;
    const char* buffered_error;
  };
  const Case cases[] = {
      {"no model name", "", {"x-a+y", "x-b+y"}, true,
       "HTS model names not present in the utterance", "Failed to setup models"},
      // 0.05 s at 200 frames a second gives 10 frames for 10 states.
      {"too short", "hmms.total_length_secs 0.04;", {"x-a+y", "x-b+y"}, false,
       "Specified utterance length is too short", "Failed to setup models"},
      {"no units", "", {}, false, "No frames found in spectral stream!",
       "Failed to initialize HMM voice modification!"},
      {"lmge", "hybrid_type \"tavrin\";", {"x-a+y"}, false, "Feature 'lmge' not found",
       "Failed to initialize parameter generator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TreeMap> config = Config(c.config);
    {
      ScopedSonelLog log;
      auto output = std::make_unique<SynthesisOutput>();
      output->utterance = new LinguisticUtterance;
      LabelsToUtterance(c.labels, output->utterance);
      // Just the last unit loses its label, so the first still has one and the failure comes from
      // a partly labelled utterance.
      if (c.drop_label) output->utterance->specifications()->tail()->features().Erase("hmm_label");
      EXPECT_FALSE(voice_.Synthesize(config.get(), false, output.get()));
      EXPECT_NE(log.Text().find(c.whole_error), std::string::npos) << log.Text();
    }
    {
      ScopedSonelLog log;
      LinguisticUtterance utterance;
      LabelsToUtterance(c.labels, &utterance);
      if (c.drop_label) utterance.specifications()->tail()->features().Erase("hmm_label");
      std::unique_ptr<SynthesisState> state(
          voice_.CreateSynthesisState(config.get(), nullptr, &utterance));
      // These failures are found while the state is created, so the caller gets null and has no
      // state to poll, unlike a failure inside the filter.
      EXPECT_EQ(state, nullptr);
      EXPECT_NE(log.Text().find(c.buffered_error), std::string::npos) << log.Text();
    }
  }
}

// The length target scales the inner units' durations (the first and the
// last unit keep their mean durations).
TEST_F(FixtureSynthesisTest, TotalLengthScalesTheInnerUnits) {
  // The frame counts of the two runs, shorter target first.
  std::vector<int> frames;
  for (const char* config : {"hmms.total_length_secs 2.0;", "hmms.total_length_secs 3.0;"}) {
    std::unique_ptr<TreeMap> map = Config(config);
    bool ok = false;
    std::unique_ptr<SynthesisOutput> output = SynthesizeLabels(&voice_, map.get(), Labels(6), &ok);
    // At 200 frames a second the targets are 400 and 600 frames. The limits below are much looser
    // than these, so they test that the length moves towards the target, not that it is hit
    // exactly.
    ASSERT_TRUE(ok) << config;
    frames.push_back(output->track->num_frames());
  }
  // The mean durations give 255 frames; 400 and 600 frames are asked for.
  EXPECT_GT(frames[0], 255 + 80);
  EXPECT_GT(frames[1], frames[0] + 100);
}

TEST_F(FixtureSynthesisTest, SilenceDurationFixesTheEndUnits) {
  // The setting is in milliseconds: 200 gives the 0.2 s expected of the first and the last unit,
  // which is 40 frames of 5 ms.
  std::unique_ptr<TreeMap> config = Config("hmms.sils_duration 200;");
  bool ok = false;
  std::unique_ptr<SynthesisOutput> output =
      SynthesizeLabels(&voice_, config.get(), Labels(3), &ok);
  ASSERT_TRUE(ok);
  const LinguisticStream& specs = *output->utterance->specifications();
  for (const LinguisticItem* item : {specs.head(), specs.tail()}) {
    EXPECT_NEAR(item->GetVal("uf")->feats()->GetVal("duration")->float_value(), 0.2f, 1e-4);
  }
}

// The state refuses voice types without a full-synthesis excitation, and a
// mixed excitation on a voice without one.
TEST_F(FixtureSynthesisTest, StateInitializationFollowsTheVoiceType) {
  struct Case {
    int voice_type;
    const char* config;
    bool ok;
  };
  // Voice type 0 is the one in this table that can be initialized, and it too is refused when the
  // configuration asks for an excitation that the fixture voice does not have.
  const Case cases[] = {{0, "", true},  {0, "hmms.excitation_type \"ap_server\";", false},
                        {1, "", false}, {2, "", false},
                        {3, "", false}, {4, "", false},
                        {11, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice_type);
    voice_.set_voice_type(c.voice_type);
    std::unique_ptr<TreeMap> config = Config(c.config);
    LinguisticUtterance utterance;
    ScopedSonelLog log;
    // A new state for each case, built after the type is set, so that nothing carries over from a
    // case that succeeded.
    HmmSynthesisState state(voice_, config.get(), &utterance);
    EXPECT_EQ(state.Initialize(), c.ok);
    // The context exists exactly when Initialize succeeded, so code that runs after a failure must
    // not touch it.
    EXPECT_EQ(state.context != nullptr, c.ok);
    EXPECT_EQ(log.Text().find("Core HMM state initialization failed!") != std::string::npos,
              !c.ok);
  }
  voice_.set_voice_type(0);
}

// Without LMGE the named LMGE file is written empty.
TEST_F(FixtureSynthesisTest, LmgeDiagnosticsFileIsWritten) {
  const std::string path = dir_.path() + "/lmge.txt";
  std::unique_ptr<TreeMap> config = Config("lmge_diag_file \"" + path + "\";");
  bool ok = false;
  SynthesizeLabels(&voice_, config.get(), Labels(2), &ok);
  EXPECT_TRUE(ok);
  // Starts with a text of its own, so an empty result shows that the file was really read and not
  // that the string was left alone.
  std::string text = "unread";
  EXPECT_TRUE(file::ReadFileToString(path, &text));
  EXPECT_EQ(text, "");
  // The directory does not exist, so the diagnostics file cannot be created. That fails the whole
  // synthesis, although the same utterance succeeded above.
  config = Config("lmge_diag_file \"" + dir_.path() + "/missing/lmge.txt\";");
  ScopedSonelLog log;
  SynthesizeLabels(&voice_, config.get(), Labels(2), &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(log.Text().find("Error building LMGE diagnostics"), std::string::npos);
}

// Guards of the stages: custom models must match the units; models whose
// frame total disagrees with their states are refused.
TEST_F(FixtureSynthesisTest, StagesRefuseInconsistentModels) {
  const HmmSynthesizerImp<StandardHmmVoice> synthesizer(voice_);
  LinguisticUtterance utterance;
  LabelsToUtterance(Labels(3), &utterance);
  std::unique_ptr<HmmSynthesisState> state = synthesizer.InitializeState(nullptr, utterance);
  ASSERT_NE(state, nullptr);
  {
    ScopedSonelLog log;
    // Two models of 5 states each for three units; a custom list needs one model per unit.
    const std::vector<Hmm<MultiSpaceState>> custom(2, Hmm<MultiSpaceState>(5));
    EXPECT_FALSE(synthesizer.SetupModels(&state->params, utterance, state->utterance_hmm,
                                         nullptr, &custom, false, false));
    EXPECT_NE(log.Text().find("Invalid number of custom models, got 2, expected 3"),
              std::string::npos);
    // A refused call leaves no models behind, which lets the next call use the same state.
    EXPECT_TRUE(state->utterance_hmm->models.empty());
  }
  ASSERT_TRUE(synthesizer.SetupModels(&state->params, utterance, state->utterance_hmm, nullptr,
                                      nullptr, false, false));
  // Puts the total out of step with the sum of the state durations, on models that were set up
  // correctly. Initialise has to find this itself, before frames are laid out by a wrong total.
  state->utterance_hmm->total_frames += 1;
  HmmVoiceModification modification(utterance, state->params, state->utterance_hmm);
  ScopedSonelLog log;
  EXPECT_FALSE(Pdf2SpeechConverter<StandardHmmVoice>::Initialise(state.get(), voice_, nullptr,
                                                                 modification, nullptr));
  EXPECT_NE(log.Text().find("Number of frames differ"), std::string::npos) << log.Text();
}

// verbose keeps the state durations, save_gen_params the generated tracks
// (in their text form, which the utterance owns).
TEST_F(FixtureSynthesisTest, DiagnosticsAndGeneratedParametersAreKept) {
  const std::string durations = dir_.path() + "/durations.txt";
  const std::string report = dir_.path() + "/report.txt";
  std::unique_ptr<TreeMap> config = Config(
      "hmms.verbose true; hmms.save_gen_params true; hmm_diag_file \"" + report + "\";");
  bool ok = false;
  std::unique_ptr<SynthesisOutput> output = SynthesizeLabels(&voice_, config.get(), Labels(3),
                                                             &ok);
  ASSERT_TRUE(ok);
  const TreeMap& controls = output->utterance->sentence_controls();
  ASSERT_TRUE(controls.contains("hmm_state_durs"));
  HmmDiagsProto proto;
  // The durations are kept as a serialized message inside a string value, with one model entry for
  // each of the three units.
  ASSERT_TRUE(proto.ParseFromString(*controls.GetVal("hmm_state_durs")->string_value()));
  EXPECT_EQ(proto.model_size(), 3);
  Track mcep;
  ASSERT_TRUE(controls.contains("p_mcp"));
  ASSERT_TRUE(mcep.StringParse(*controls.GetVal("p_mcp")->string_value()));
  // The kept cepstra cover the same frames as the output track, with 13 values in each.
  EXPECT_EQ(mcep.num_frames(), output->track->num_frames());
  EXPECT_EQ(mcep.num_channels(), 13);
  EXPECT_TRUE(controls.contains("p_f0"));
  EXPECT_FALSE(controls.contains("p_me"));
  std::string text;
  ASSERT_TRUE(file::ReadFileToString(report, &text));
  EXPECT_NE(text.find("x-a+y"), std::string::npos);

  // Naming a file for the durations sends them there instead of into the sentence controls, so the
  // key seen above must now be absent.
  config = Config("hmms.verbose true; trace_durs_file \"" + durations + "\";");
  output = SynthesizeLabels(&voice_, config.get(), Labels(2), &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(output->utterance->sentence_controls().contains("hmm_state_durs"));
  ASSERT_TRUE(file::ReadFileToString(durations, &text));
  // The file starts with the label of the first unit followed by a space.
  EXPECT_EQ(text.substr(0, 6), "x-a+y ");
}

// ---- The converted voices ----

struct Audio {
  int frames = 0;
  double rms = 0;
  double clipped_share = 0;
  int peak = 0;  // largest magnitude
};

// Reduces a synthesis result to the few figures SpeakAndCheck tests. It reads both the track and
// the wave, so it must follow a successful synthesis.
Audio Inspect(const SynthesisOutput& output) {
  Audio audio;
  audio.frames = output.track->num_frames();
  double sum = 0;
  int clipped = 0;
  for (int16_t s : output.wave->samples()) {
    sum += static_cast<double>(s) * s;
    // Both ends of the range count as clipped: 32767 above, and -32767 as well as -32768 below.
    clipped += s >= 32767 || s <= -32767;
    // Widened to int before the absolute value is taken, as 32768, the magnitude of the lowest
    // sample, does not fit into 16 bits.
    audio.peak = std::max(audio.peak, std::abs(static_cast<int>(s)));
  }
  // At least 1, so that an empty wave gives an RMS of 0 and is reported as silent instead of
  // dividing by zero.
  const double n = std::max<size_t>(output.wave->samples().size(), 1);
  audio.rms = std::sqrt(sum / n);
  audio.clipped_share = clipped / n;
  return audio;
}

// The F0 range (Hz) the voiced log-F0 means of a standard voice span.
void VoicedF0Range(const StandardHmmVoice& voice, float* low, float* high) {
  // Both limits start on the wrong side, so the first voiced mean replaces them. With no voiced
  // pdf the range stays inverted, and each voiced frame then fails the caller's check.
  float lo = 1e9f, hi = -1e9f;
  const auto& f0 = voice.pools().f0();
  for (const auto& state : f0.states()) {
    for (const F0Pdf& pdf : state) {
      // A state counts as voiced when its voiced weight is above one half; the means of the other
      // states say nothing about the F0 that is spoken.
      if (pdf.voiced_weight <= 0.5f) continue;
      // Dimension 0 holds the mean of the log F0 itself, which is why the limits are turned into
      // Hz by exp at the end.
      lo = std::min(lo, pdf.dimensions[0].mean);
      hi = std::max(hi, pdf.dimensions[0].mean);
    }
  }
  *low = std::exp(lo);
  *high = std::exp(hi);
}

// The members are public because the Japanese test makes an object of a derived class inside a
// plain TEST and calls them from outside.
class ConvertedVoiceTest : public ::testing::Test {
 public:
  // Loads <build>/data/<dir>/<name>.voice and its configuration.
  bool LoadVoice(const std::string& dir, const std::string& name) {
    const std::string base = BinaryDir() + "/data/" + dir + "/hmm/" + name;
    // False means just that the voice was not built, which lets the caller skip. A voice file that
    // is present but does not load, or has no configuration, is a test failure and still returns
    // true.
    if (!file::Exists(base + ".voice")) return false;
    EXPECT_TRUE(static_cast<HmmVoice&>(voice_).Load(base + ".voice"));
    std::unique_ptr<tts::SimpleFileResource> file(
        tts::SimpleFileResource::Open(base + ".config", tts::FileResource::READ));
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
      EXPECT_TRUE(config_.Load(file.get()));
    }
    return true;
  }

  // Synthesizes `labels` whole, checks the audio (at most `max_clipped` of
  // the samples at full scale) and saves it as `name`; then checks buffered
  // synthesis in two splits against it.
  void SpeakAndCheck(const std::vector<std::string>& labels, const std::string& name,
                     double max_clipped = 0.001, int max_peak = 32767) {
    bool ok = false;
    std::unique_ptr<SynthesisOutput> output = SynthesizeLabels(&voice_, &config_, labels, &ok);
    ASSERT_TRUE(ok);
    // Samples per frame. The fixture voice has 80, but the converted voices have their own rate
    // and period, so the checks here are written in terms of this value.
    const int period = static_cast<int>(voice_.frame_period());
    const Audio audio = Inspect(*output);
    EXPECT_EQ(output->wave->sample_rate(), static_cast<int>(voice_.sample_rate()));
    EXPECT_EQ(output->wave->num_samples(), audio.frames * period);
    EXPECT_EQ(TotalFrames(*output->utterance, period, voice_.sample_rate()), audio.frames);
    // An RMS of 300 is about one per cent of full scale, which tells speech from faint noise as
    // well as from plain silence.
    EXPECT_GT(audio.rms, 300.0) << "silent";
    EXPECT_LT(audio.clipped_share, max_clipped);
    EXPECT_LE(audio.peak, max_peak);
    // Goes into googletest's result report as a whole number: a share of 0.0005 is recorded as
    // 500.
    RecordProperty(name + "_clipped_per_million", static_cast<int>(audio.clipped_share * 1e6));
    const std::vector<int16_t>& samples = output->wave->samples();
    EXPECT_TRUE(std::all_of(samples.end() - 2 * period, samples.end(),
                            [](int16_t s) { return s == 0; }));
    // Global variance widens the F0 trajectory a little past the extreme
    // state means.
    float low = 0, high = 0;
    VoicedF0Range(voice_, &low, &high);
    // The range is widened by 5 per cent on both sides for the effect of global variance; the
    // factors in the loop add 0.1 per cent for rounding.
    low *= 0.95f;
    high *= 1.05f;
    int voiced = 0;
    for (int f = 0; f < audio.frames; ++f) {
      const float f0 = output->track->value(f, 0);
      if (f0 == 0) continue;
      ++voiced;
      EXPECT_GE(f0, low * 0.999f) << f;
      EXPECT_LE(f0, high * 1.001f) << f;
    }
    // Guards the F0 check above, which would pass without testing anything if the track had no
    // voiced frames.
    EXPECT_GT(voiced, audio.frames / 4);
    SaveForListening(*output->wave, name);

    std::vector<int16_t> whole = samples;
    whole.resize(whole.size() - 2 * period);
    // One split falls exactly on the frame boundaries; the other is a larger buffer of fixed size,
    // whatever the frame period.
    for (unsigned chunk : {static_cast<unsigned>(period), 4096u}) {
      SCOPED_TRACE(chunk);
      // Compared inside EXPECT_TRUE, so a difference fails without printing two vectors of many
      // thousand samples.
      EXPECT_TRUE(SynthesizeBuffered(&voice_, &config_, labels, chunk) == whole);
    }
  }

  StandardHmmVoice voice_;
  TreeMap config_;
};

class EnglishVoiceTest : public ConvertedVoiceTest {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below may rely on a
    // loaded voice and lexicon.
    if (!LoadVoice("en-US", "slt")) GTEST_SKIP() << "the slt voice is not built";
    std::string error;
    if (!english_.LoadLexicon(BinaryDir() + "/data", &error)) {
      GTEST_SKIP() << error;
    }
  }

  std::vector<std::string> Labels(const std::string& text) {
    std::vector<std::string> labels;
    std::string error;
    EXPECT_TRUE(english_.Labels(text, &labels, &error)) << error;
    return labels;
  }

  SltFixture english_;  // its lexicon only: the voice is the base class's
};

// With the converted configuration (global variance on cepstra and F0, the
// voice's own postfilter setting) no sample of the sentence comes near full
// scale.
TEST_F(EnglishVoiceTest, SpeaksTheSentenceFromLabels) {
  EXPECT_EQ(voice_.sample_rate(), 32000u);
  // The limit on the clipped share amounts to none at all, as a single clipped sample in a
  // sentence of this length is a far larger share than 1e-9. The peak limit is nine tenths of full
  // scale, 29491.
  SpeakAndCheck(Labels(kSentence), "slt_sentence", 1e-9, 9 * 32768 / 10);
}

TEST_F(EnglishVoiceTest, SpeaksATwoWordPhrase) { SpeakAndCheck(Labels("hello world"), "slt_hello_world"); }

// Japanese labels in the layout the m001 voice's questions ask about:
//   LL^L-C+R=RR/A:a1+a2+a3/B:../C:../D:../E:../F:f1_f2#f3_f4@f5_f6|f7_f8/
//   G:../H:h1_h2/I:i1-i2@i3+i4&i5-i6|i7+i8/J:../K:k1+k2-k3
// for two breath groups of one accent phrase each (flat accent), with the
// mora positions filled in; the part-of-speech fields are "xx".
using Morae = std::vector<std::vector<std::vector<std::string>>>;  // group, mora, phones

// Works in two passes: it first lays all groups out as one list of segments and counts the morae,
// then writes a label for each segment. The neighbouring phones and the sentence totals are known
// only after the first pass.
std::vector<std::string> JapaneseLabels(const Morae& groups) {
  struct Segment {
    std::string phone;
    int group = -1;  // -1: pause
    int mora = 0;
  };
  std::vector<Segment> segments = {{"sil"}};
  int total_morae = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    // A pause stands between two groups and not before the first, so two groups give sil, phones,
    // pau, phones, sil.
    if (g > 0) segments.push_back({"pau"});
    for (size_t m = 0; m < groups[g].size(); ++m) {
      for (const std::string& phone : groups[g][m]) {
        segments.push_back({phone, static_cast<int>(g), static_cast<int>(m)});
      }
    }
    total_morae += static_cast<int>(groups[g].size());
  }
  segments.push_back({"sil"});
  // Beyond either end of the sentence the phone is "xx". For the greeting below, the first label
  // starts xx^xx-sil+k=o.
  auto phone = [&](int i) {
    return i < 0 || i >= static_cast<int>(segments.size()) ? std::string("xx") : segments[i].phone;
  };
  const int num_groups = static_cast<int>(groups.size());
  std::vector<std::string> labels;
  for (int i = 0; i < static_cast<int>(segments.size()); ++i) {
    const Segment& seg = segments[i];
    std::ostringstream label;
    label << phone(i - 2) << "^" << phone(i - 1) << "-" << phone(i) << "+" << phone(i + 1)
          << "=" << phone(i + 2);
    // A pause belongs to no accent phrase or breath group, so it carries just its phone context
    // and the totals of the sentence.
    if (seg.group < 0) {
      label << "/A:xx+xx+xx/B:xx-xx_xx/C:xx_xx+xx/D:xx+xx_xx/E:xx_xx!xx_xx-xx"
            << "/F:xx_xx#xx_xx@xx_xx|xx_xx/G:xx_xx%xx_xx_xx/H:xx_xx"
            << "/I:xx-xx@xx+xx&xx-xx|xx+xx/J:xx_xx/K:" << num_groups << "+" << num_groups
            << "-" << total_morae;
    } else {
      // Position fields count from 0 or 1 as the layout needs. In the greeting's first group of 5
      // morae, "n i" is mora 2 and gets /A:2+3+3. Its second group, of 7 morae, gets
      // /I:1-7@2+1&2-1|1+12 and /K:2+2-12.
      const int morae = static_cast<int>(groups[seg.group].size());
      const int g = seg.group;
      label << "/A:" << seg.mora << "+" << seg.mora + 1 << "+" << morae - seg.mora
            << "/B:xx-xx_xx/C:xx_xx+xx/D:xx+xx_xx/E:xx_xx!xx_xx-xx"
            << "/F:" << morae << "_0#0_xx@1_1|1_" << morae
            << "/G:xx_xx%xx_xx_xx/H:xx_xx"
            << "/I:1-" << morae << "@" << g + 1 << "+" << num_groups - g << "&" << g + 1
            << "-" << num_groups - g << "|1+" << total_morae << "/J:xx_xx/K:" << num_groups
            << "+" << num_groups << "-" << total_morae;
    }
    labels.push_back(label.str());
  }
  return labels;
}

// Two breath groups of 5 and 7 morae. The syllabic "N" is a mora with one phone, as is a vowel
// that stands alone.
std::vector<std::string> JapaneseLabels() {
  return JapaneseLabels({{{"k", "o"}, {"N"}, {"n", "i"}, {"ch", "i"}, {"w", "a"}},
                         {{"o"}, {"g", "e"}, {"N"}, {"k", "i"}, {"d", "e"}, {"s", "u"}, {"k", "a"}}});
}

TEST(JapaneseVoiceTest, SpeaksLabelsWrittenFromItsQuestions) {
  // Supplies the test body that googletest requires, so that the fixture can be created as an
  // ordinary object. The framework does not run it, so nothing happens in it.
  struct Fixture : ConvertedVoiceTest {
    void TestBody() override {}
  } test;
  if (!test.LoadVoice("ja-JP", "m001")) GTEST_SKIP() << "the m001 voice is not built";
  test.SpeakAndCheck(JapaneseLabels(), "m001_konnichiwa");
}

// Window-by-window generation against the whole sentence's, on each full
// voice and 20 sentences of 2 to 15 seconds, most of them windowed: the log-spectral distance of
// the cepstra (RMS over the warped frequency axis, in dB, averaged over
// the frames) below 1 dB, and the correlation of F0 over the voiced frames
// above 0.98; the voicing is the same frame for frame.
struct GeneratedParameters {
  int frames = 0;
  int order = 0;  // cepstra per frame
  std::vector<float> mcep;
  std::vector<float> f0;
  // When the state was made: the frames with their final parameters, and
  // the models given their spectral pdfs, of `models`.
  int ready_at_start = 0;
  size_t spectra_at_start = 0;
  size_t models = 0;
};

// Unit prosody as a hybrid copies it into every segment: 80 ms and five F0
// targets that rise and fall from segment to segment.
void AddUnitProsody(LinguisticUtterance* utterance) {
  AddMorphProsody(utterance, 0.08f, [](int i) {
    // Segment 0 has 170, 174, 178, 174 and 170 Hz, and segment 1 starts near 201 Hz. The sine
    // keeps the base between 130 and 210 Hz for a sentence of any length, where a steady rise
    // would leave the range of a voice.
    const float f0 = 170.0f + 40.0f * std::sin(0.9f * static_cast<float>(i));
    return std::array<float, 5>{f0, f0 + 4, f0 + 8, f0 + 4, f0};
  });
}

// With `copycat`, the sentence takes AddUnitProsody's prosody and the
// copycat state (a hybrid's that speaks with its units' prosody).
template <typename Voice>
GeneratedParameters Generate(Voice* voice, TreeMap* config, const std::vector<std::string>& labels,
                             bool copycat = false) {
  GeneratedParameters out;
  LinguisticUtterance utterance;
  LabelsToUtterance(labels, &utterance);
  if (copycat) AddUnitProsody(&utterance);
  std::unique_ptr<SynthesisState> base(
      copycat ? voice->CreateCopycatSynthesisState(config, nullptr, &utterance)
              : voice->CreateSynthesisState(config, nullptr, &utterance));
  auto* state = dynamic_cast<HmmSynthesisState*>(base.get());
  EXPECT_NE(state, nullptr);
  if (state == nullptr) return out;
  out.frames = state->num_frames();
  // Read before ReadyFrames is called, which carries generation to the end and would hide how
  // little was ready when the state was made.
  out.ready_at_start = state->context->ready;
  for (const MultiSpaceModel* model : state->utterance_hmm->models) {
    // A non-empty spectral pdf in the first state shows that the model has been given its spectra.
    // This too has to be counted before the rest is generated.
    if (!model->state(0).mcep_pdf.empty()) ++out.spectra_at_start;
  }
  out.models = state->utterance_hmm->models.size();
  // Asking for the last frame makes the generator work through all remaining windows. The result
  // is the number of frames now ready, which must be the whole sentence.
  EXPECT_EQ(Pdf2SpeechConverter<Voice>::ReadyFrames(state, out.frames - 1), out.frames);
  out.order = state->context->mcep.static_size;
  const float* mcep = state->context->mcep_parameters;
  // Copied because the state owns the array and is destroyed on return. Frame t starts at t *
  // order, with the static cepstra alone and no dynamic features in between.
  out.mcep.assign(mcep, mcep + static_cast<size_t>(out.frames) * out.order);
  out.f0 = state->context->f0;
  return out;
}

// The RMS difference (dB) of the log amplitude spectra sum_m c_m cos(m w)
// of two cepstra, over 256 points of [0, pi].
double LogSpectralDistance(const float* a, const float* b, int order) {
  constexpr int kPoints = 256;
  double squares = 0;
  for (int k = 0; k < kPoints; ++k) {
    // The points are the centres of 256 equal bands, so neither 0 nor pi itself is sampled and
    // each point has the same weight.
    const double w = M_PI * (k + 0.5) / kPoints;
    double difference = 0;
    // The log spectrum is linear in the cepstra, so one sum over their differences replaces two
    // spectra and a subtraction.
    for (int m = 0; m < order; ++m) difference += (a[m] - b[m]) * std::cos(m * w);
    squares += difference * difference;
  }
  // 20 / ln 10, about 8.686, turns natural log amplitude into decibels. Cepstra that differ only
  // by 0.1 in c_0 are 0.87 dB apart.
  return 20.0 / std::log(10.0) * std::sqrt(squares / kPoints);
}

// Pearson correlation over the frames that are voiced in both tracks. The tracks must have the
// same length, because x alone sets the loop limit; CompareWindows checks the frame counts first.
double Correlation(const std::vector<float>& x, const std::vector<float>& y) {
  double mx = 0, my = 0;
  int n = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // An F0 of 0 means unvoiced. Counting such frames would let the jumps between 0 and the voiced
    // range dominate the result.
    if (x[i] == 0 || y[i] == 0) continue;
    mx += x[i];
    my += y[i];
    ++n;
  }
  // Without a common voiced frame the result is 0, which falls below the accepted limit and so
  // fails the test.
  if (n == 0) return 0;
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] == 0 || y[i] == 0) continue;
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

// The voice's configuration, with hmms.parameter_window set to `window`
// unless it is negative.
std::unique_ptr<TreeMap> WindowConfig(const std::string& path, int window) {
  std::string text;
  EXPECT_TRUE(file::ReadFileToString(path, &text)) << path;
  // One line of definitions, without the comments.
  std::string line;
  std::istringstream lines(text);
  for (std::string piece; std::getline(lines, piece);) {
    // The space keeps the end of one line from running into the start of the next. A line counts
    // as a comment when # is its very first character.
    if (!piece.empty() && piece[0] != '#') line += piece + " ";
  }
  if (window >= 0) line += "hmms.parameter_window " + std::to_string(window) + ";";
  return Config(line);
}

// The starting values are the best possible ones, so the first sentence compared can only worsen
// them.
struct WindowFigures {
  double worst_distance = 0;
  double mean_distance = 0;
  double worst_correlation = 1;
  int windowed_sentences = 0;
};

template <typename Voice>
WindowFigures CompareWindows(Voice* voice, const std::string& config_path,
                             const std::vector<std::vector<std::string>>& sentences,
                             bool copycat = false) {
  WindowFigures figures;
  std::unique_ptr<TreeMap> windowed = WindowConfig(config_path, -1);
  // A window of 0 switches windowing off, which gives the reference; the other map keeps the
  // window that the voice would use.
  std::unique_ptr<TreeMap> whole = WindowConfig(config_path, 0);
  // The window lengths expected below are the defaults and are not read from the configuration. A
  // voice whose .config sets its own windows would need these checks changed.
  const SynthParams defaults;
  double distances = 0;
  int frames_seen = 0;
  for (size_t i = 0; i < sentences.size(); ++i) {
    SCOPED_TRACE(i);
    const GeneratedParameters a = Generate(voice, windowed.get(), sentences[i], copycat);
    const GeneratedParameters b = Generate(voice, whole.get(), sentences[i], copycat);
    EXPECT_EQ(a.frames, b.frames);
    // Without equal frame counts there is no frame-by-frame comparison, and an empty result would
    // lead to a division by zero below.
    if (a.frames != b.frames || a.frames == 0) continue;
    EXPECT_EQ(b.ready_at_start, b.frames);
    // Windowing starts at twice the window length; anything shorter is generated in one piece even
    // when a window is set.
    if (a.frames >= 2 * defaults.parameter_window) {
      ++figures.windowed_sentences;
      // The vocoder may start after the first, short, spectral window,
      // whose models alone have their spectra.
      EXPECT_EQ(a.ready_at_start, defaults.parameter_first_window);
      // Shows that the start is really cheap: fewer than half of the models have been given
      // spectra when the state is handed out.
      EXPECT_LT(a.spectra_at_start, a.models / 2);
    } else {
      // Shorter sentences are generated whole: the same parameters.
      EXPECT_EQ(a.ready_at_start, a.frames);
      EXPECT_EQ(a.mcep, b.mcep);
      EXPECT_EQ(a.f0, b.f0);
    }
    double sentence = 0;
    for (int t = 0; t < a.frames; ++t) {
      EXPECT_EQ(a.f0[t] == 0, b.f0[t] == 0) << t;
      sentence += LogSpectralDistance(&a.mcep[t * a.order], &b.mcep[t * b.order], a.order);
    }
    // The overall mean weighs sentences by their length, while the worst value is taken per
    // sentence. With 100 frames at 0.2 dB and 300 at 0.6 dB the mean is 0.5 dB and the worst 0.6
    // dB.
    distances += sentence;
    frames_seen += a.frames;
    figures.worst_distance = std::max(figures.worst_distance, sentence / a.frames);
    figures.worst_correlation = std::min(figures.worst_correlation, Correlation(a.f0, b.f0));
  }
  figures.mean_distance = frames_seen == 0 ? 0 : distances / frames_seen;
  return figures;
}

// Twenty English sentences of lexicon words, 10 to 50 words each.
std::vector<std::string> EnglishSentences() {
  const std::vector<std::string> words = {
      "the", "river", "carried", "small", "boats", "past", "green", "fields", "while",
      "children", "watched", "from", "a", "wooden", "bridge", "and", "their", "parents",
      "talked", "about", "weather", "market", "prices", "old", "songs", "distant", "cities",
      "long", "winter", "had", "finally", "ended", "we", "found", "seven", "apples", "under",
      "tree", "near", "house", "of", "my", "brother"};
  std::vector<std::string> sentences;
  // The fixed seed and the generator written out here give the same sentences on every platform.
  // Unsigned arithmetic wraps around by definition, so the multiplication may overflow.
  uint32_t seed = 12345;
  for (int i = 0; i < 20; ++i) {
    // The length grows evenly with i: 10 words for i = 0, 12 for i = 1 and 50 for i = 19. This
    // gives sentences on both sides of the windowing limit.
    const int n = 10 + (i * 40) / 19;
    std::string sentence;
    for (int w = 0; w < n; ++w) {
      seed = seed * 1103515245u + 12345u;
      if (w > 0) sentence += " ";
      // The upper bits choose the word, since the low bits of such a generator repeat after short
      // periods.
      sentence += words[(seed >> 16) % words.size()];
    }
    sentences.push_back(sentence);
  }
  return sentences;
}

// Twenty Japanese sentences of 3 to 8 breath groups of 5 to 11 morae.
std::vector<std::vector<std::string>> JapaneseSentences() {
  const std::vector<std::vector<std::string>> morae = {
      {"k", "a"}, {"s", "a"}, {"t", "a"}, {"n", "a"}, {"m", "a"}, {"o"}, {"i"}, {"N"},
      {"k", "i"}, {"sh", "i"}, {"ch", "i"}, {"n", "i"}, {"r", "u"}, {"s", "u"}, {"t", "o"},
      {"n", "o"}, {"w", "a"}, {"y", "o"}, {"d", "e"}, {"g", "e"}};
  std::vector<std::vector<std::string>> sentences;
  uint32_t seed = 777;
  // Holds the seed by reference, so each call moves the sequence on. The order of the calls
  // therefore decides which sentences come out.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 20; ++i) {
    // The number of groups runs through 3 to 8 and starts again; the group lengths below are 5
    // plus a value from 0 to 6.
    Morae groups(3 + i % 6);
    for (auto& group : groups) {
      const int n = 5 + static_cast<int>(next(7));
      for (int m = 0; m < n; ++m) group.push_back(morae[next(morae.size())]);
    }
    sentences.push_back(JapaneseLabels(groups));
  }
  return sentences;
}

void ExpectWithinTolerance(const WindowFigures& figures, const std::string& voice) {
  // Sentences generated whole match their reference exactly, so without enough windowed ones the
  // limits below would hold while testing nothing.
  EXPECT_GE(figures.windowed_sentences, 10) << "too few sentences longer than a window";
  EXPECT_LT(figures.worst_distance, 1.0);
  EXPECT_GT(figures.worst_correlation, 0.98);
  // Printed on success as well, so that a slow drift towards the limits can be seen in the test
  // log.
  std::printf("%s: log-spectral distance %.3f dB mean, %.3f dB worst sentence; "
              "F0 correlation %.4f worst; %d sentences over a window\n",
              voice.c_str(), figures.mean_distance, figures.worst_distance,
              figures.worst_correlation, figures.windowed_sentences);
}

TEST_F(ConvertedVoiceTest, WindowedGenerationFollowsTheWholeSentenceOnEveryFullVoice) {
  SltFixture english;
  std::string error;
  if (!english.LoadLexicon(BinaryDir() + "/data", &error)) GTEST_SKIP() << error;
  std::vector<std::vector<std::string>> labels;
  for (const std::string& sentence : EnglishSentences()) {
    // The empty entry is added first, so that Labels writes straight into its final place.
    labels.emplace_back();
    ASSERT_TRUE(english.Labels(sentence, &labels.back(), &error)) << error;
  }
  struct Case {
    const char* dir;
    const char* name;
  };
  int tested = 0;
  for (const Case& c : {Case{"en-US", "slt"}, Case{"en-US", "slt_me"}, Case{"ja-JP", "m001"}}) {
    SCOPED_TRACE(c.name);
    // A voice of its own for each case, so that nothing from the voice before stays loaded; the
    // fixture's voice_ is not used here.
    StandardHmmVoice voice;
    const std::string base = BinaryDir() + "/data/" + c.dir + "/hmm/" + c.name;
    // A voice that was not built is passed over, so one voice is enough for the test to count.
    // Only when none was found is the test marked as skipped.
    if (!file::Exists(base + ".voice")) continue;
    ASSERT_TRUE(static_cast<HmmVoice&>(voice).Load(base + ".voice"));
    // The directory decides which sentences fit: the phones and context fields of a label must be
    // those the voice's questions ask about.
    const bool japanese = std::string(c.dir) == "ja-JP";
    ExpectWithinTolerance(
        CompareWindows(&voice, base + ".config", japanese ? JapaneseSentences() : labels),
        c.name);
    ++tested;
  }
  if (tested == 0) GTEST_SKIP() << "no full HMM voice is built";
}

// The same with the units' prosody copied (the Pimlo hybrid's road): the
// copycat F0 follows the targets window by window.
TEST_F(ConvertedVoiceTest, CopycatWindowedGenerationFollowsTheWholeSentence) {
  SltFixture english;
  std::string error;
  if (!english.LoadLexicon(BinaryDir() + "/data", &error)) GTEST_SKIP() << error;
  const std::string base = BinaryDir() + "/data/en-US/hmm/slt";
  if (!file::Exists(base + ".voice")) GTEST_SKIP() << "the slt voice is not built";
  std::vector<std::vector<std::string>> labels;
  for (const std::string& sentence : EnglishSentences()) {
    labels.emplace_back();
    ASSERT_TRUE(english.Labels(sentence, &labels.back(), &error)) << error;
  }
  StandardHmmVoice voice;
  ASSERT_TRUE(static_cast<HmmVoice&>(voice).Load(base + ".voice"));
  // The final argument gives both the windowed and the reference run the same unit prosody, so the
  // difference measured is still that of the windows alone.
  ExpectWithinTolerance(CompareWindows(&voice, base + ".config", labels, true), "slt copycat");
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
