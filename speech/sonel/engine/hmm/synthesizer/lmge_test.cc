// Minimum-generation-error refinement: the driver's failures on its own, then
// the refinement of the converted slt voice towards a natural track.
#include "speech/sonel/engine/hmm/synthesizer/lmge.h"
#include "speech/sonel/engine/hmm/synthesizer/testing/slt_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ScopedSonelLog;

// A parse failure is recorded without ending the test, and the map is still returned, so callers
// can dereference the result without a null check.
std::unique_ptr<TreeMap> Config(const std::string& text) {
  auto map = std::make_unique<TreeMap>();
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, map.get(), nullptr)) << text;
  return map;
}

// The control holds the address of the track and not a copy of its values, so the track must stay
// alive and in place until the synthesis or the Lmge that reads it is done. The const_cast is
// there because the void Val takes a mutable pointer.
void SetNatural(const Track* spectrum, LinguisticUtterance* utterance) {
  TreeMap* lmge = utterance->mutable_sentence_controls()->add("lmge");
  lmge->set_val(Lmge::Ids::kSpectrumId, new Val(Val::VOID, const_cast<Track*>(spectrum)));
}

// Writes the duration where the refinement looks for it, as "val_duration" under the item's "uf"
// feature. A segment that lacks it makes Lmge::Update fail when there is an iteration to run, as
// the driver test below checks.
void SetDuration(LinguisticItem* item, float seconds) {
  Val* duration = new Val;
  duration->SetFloat(seconds);
  item->features().add("uf")->set_val("val_duration", duration);
}

// A four-frame spectral stream of two static dimensions, its natural twin
// and an utterance of two segments of 10 ms.
struct DriverFixture {
  // The sizes have to agree: at the test's 16000 Hz and frame shift of 80 samples, 0.01 s is 160
  // samples or 2 frames, so two segments cover the 4 frames of kFrames. A change to one of these
  // numbers needs a matching change to the others.
  DriverFixture() {
    parameters.assign(kFrames * kDim, 0.5f);
    stream.num_frames = kFrames;
    stream.static_size = kDim;
    stream.vector_size = kDim;
    // The stream borrows the vector's buffer, so the vector is filled first and must not be
    // resized afterwards. Values written later through `parameters` are seen by the stream.
    stream.parameters = parameters.data();
    // The stride equals the vector size, so frames are packed: dimension d of frame f lies at
    // index 2 * f + d.
    stream.parameter_stride = kDim;
    natural.resize(kFrames, kDim);
    SetDuration(utterance.specifications()->Append(), 0.01f);
    SetDuration(utterance.specifications()->Append(), 0.01f);
  }
  static constexpr int kFrames = 4;
  static constexpr int kDim = 2;
  std::vector<float> parameters;
  MlParameterStream stream;
  Track natural;
  LinguisticUtterance utterance;
  UtteranceHmm models;
  SynthParams params;
};

// Each row of the table drives Init and, where Init is expected to succeed, Update. Missing tracks
// and a zero frame shift are caught by Init, whereas a missing segment duration shows only in
// Update.
TEST(LmgeDriverTest, FailuresAndZeroIterations) {
  // Each case appends its own settings to this text. The "no frame shift" case names
  // swop_frame_shift a second time and relies on the later 0 replacing the 80.
  const char kBase[] =
      "engine_sample_rate 16000; lmge.s_l 0.0; lmge.s_m 2; lmge.s_u 3.0; "
      "lmge.swop_frame_shift 80; ";
  struct Case {
    const char* name;
    const char* config;
    bool natural;
    bool durations;
    bool init_ok;
    bool update_ok;
    const char* error;
  } cases[] = {
      {"no natural tracks", "lmge.iterations 1;", false, true, false, false,
       "no natural spectrum track"},
      {"no frame shift", "lmge.iterations 1; lmge.swop_frame_shift 0;", true, true, false, false,
       "swop_frame_shift"},
      {"segments without val_duration", "lmge.iterations 1;", true, false, true, false,
       "Failed to process LMGE weight function"},
      {"zero iterations", "lmge.iterations 0;", true, false, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases alter the utterance, so each one starts from a new fixture.
    DriverFixture fx;
    std::unique_ptr<TreeMap> config = Config(std::string(kBase) + c.config);
    if (c.natural) SetNatural(&fx.natural, &fx.utterance);
    // The two timed segments stay and a third without a duration follows them, so one bad segment
    // is enough for the failure. The "zero iterations" case has the same bad segment and still
    // succeeds, because no iteration needs the weights.
    if (!c.durations) fx.utterance.specifications()->Append();  // a segment without "uf"
    // Has to exist before Init, whose messages are among those checked at the end of the case.
    ScopedSonelLog log;
    Lmge lmge(*config, fx.utterance, false);
    // A wrong result here ends the whole test, later cases included, since calling Update after an
    // unexpected Init result would tell nothing.
    ASSERT_EQ(lmge.Init(&fx.stream, nullptr), c.init_ok) << log.Text();
    if (c.init_ok) {
      BitVector voicing(DriverFixture::kFrames, true);
      MlParameterGenerator generator(fx.params);
      LmgeDiags diags;
      EXPECT_EQ(lmge.Update(voicing, &fx.models, generator, &diags), c.update_ok);
      if (c.update_ok) {
        // D rows of no values.
        EXPECT_EQ(diags.frames, std::vector<std::vector<float>>(DriverFixture::kDim));
      }
    }
    EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
  }
}

TEST(LmgeDriverTest, TracksHoldTheStaticRows) {
  DriverFixture fx;
  // The ramp makes each value equal to its index in the buffer, so a swapped row and column shows:
  // frame 2, dimension 1 is 2 * 2 + 1 = 5, the value expected below.
  for (int i = 0; i < DriverFixture::kFrames * DriverFixture::kDim; ++i) fx.parameters[i] = i;
  std::unique_ptr<TreeMap> config = Config("lmge.iterations 1;");
  Lmge lmge(*config, fx.utterance, false);
  ASSERT_TRUE(lmge.ToTrack(fx.stream, Lmge::Ids::kSpectrumId));
  const Track* track = lmge.track(Lmge::Ids::kSpectrumId);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->num_frames(), DriverFixture::kFrames);
  ASSERT_EQ(track->num_channels(), DriverFixture::kDim);
  EXPECT_EQ(track->value(2, 1), 5.0f);
  // Without "cepstral_warping" "time" alignment does nothing.
  EXPECT_TRUE(lmge.Align());
  EXPECT_EQ(lmge.track(Lmge::Ids::kSpectrumNaturalAlignId), nullptr);
}

// ---- The slt voice ----

std::string BinaryDir() {
  // getenv returns null for an unset variable, which must not reach the std::string constructor.
  // The paths built from the empty result then start at /data.
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return dir == nullptr ? std::string() : std::string(dir);
}

class LmgeSltTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An absent voice skips the test, but a voice that is present and does not load fails it.
    if (!file::Exists(BinaryDir() + "/data/en-US/hmm/slt.voice")) {
      GTEST_SKIP() << "the slt voice is not built";
    }
    std::string error;
    ASSERT_TRUE(slt_.LoadVoice(BinaryDir() + "/data", &error)) << error;
    // Any lexicon failure skips the test, with the loader's message as the reason.
    if (!slt_.LoadLexicon(BinaryDir() + "/data", &error)) {
      GTEST_SKIP() << error;
    }
  }

  std::vector<std::string> Labels(const std::string& text) {
    std::vector<std::string> labels;
    std::string error;
    EXPECT_TRUE(slt_.Labels(text, &labels, &error)) << error;
    return labels;
  }

  // Synthesises `labels` with `extra` merged into the voice's configuration;
  // the generated cepstra come back in `mcep`.
  std::unique_ptr<SynthesisOutput> Speak(const std::vector<std::string>& labels,
                                         const std::string& extra, const Track* natural,
                                         const LinguisticUtterance* durations, Track* mcep) {
    // Merging into a local map keeps the extra settings of one run out of config_, which every run
    // of the test starts from.
    TreeMap config;
    TreeMap::Merge(&config, &config_);
    std::unique_ptr<TreeMap> more = Config("hmms.save_gen_params true; " + extra);
    TreeMap::Merge(&config, more.get());
    auto output = std::make_unique<SynthesisOutput>();
    output->utterance = new LinguisticUtterance;
    LabelsToUtterance(labels, output->utterance);
    if (natural != nullptr) SetNatural(natural, output->utterance);
    if (durations != nullptr) {
      // The natural run's unit durations, so that both runs have the same frames.
      const LinguisticItem* from = durations->specifications()->head();
      // Pairs the units by position and stops at the shorter list. The value read is the
      // "duration" the finished run ended up with; it is written as the "val_duration" request of
      // the new run, so this must come before Synthesize.
      for (LinguisticItem* to = output->utterance->specifications()->head();
           to != nullptr && from != nullptr; to = to->next(), from = from->next()) {
        SetDuration(to, from->GetVal("uf")->feats()->GetVal("duration")->float_value());
      }
    }
    EXPECT_TRUE(voice_.Synthesize(&config, false, output.get()));
    const Val* text = output->utterance->sentence_controls().GetVal("p_mcp");
    EXPECT_NE(text, nullptr);
    // The expectation above does not stop the function, so the null case needs its own guard.
    if (text != nullptr) {
      EXPECT_TRUE(mcep->StringParse(*text->string_value()));
    }
    return output;
  }

  // Must stay declared before the two references below, which are initialised from it in
  // declaration order.
  SltFixture slt_;
  StandardHmmVoice& voice_ = slt_.voice();
  TreeMap& config_ = slt_.config();
};

// The mean is over single values, not frames: two frames of two channels that differ by 1 in one
// value give 1 / 4 = 0.25. Tracks of different shapes fail the test and are then compared over
// their common part; with no common part the result is 0.
double MeanSquaredDistance(const Track& a, const Track& b) {
  EXPECT_EQ(a.num_frames(), b.num_frames());
  EXPECT_EQ(a.num_channels(), b.num_channels());
  double sum = 0.0;
  int n = 0;
  for (int f = 0; f < std::min(a.num_frames(), b.num_frames()); ++f) {
    for (int c = 0; c < std::min(a.num_channels(), b.num_channels()); ++c) {
      const double d = double{a.value(f, c)} - b.value(f, c);
      sum += d * d;
      ++n;
    }
  }
  return n == 0 ? 0.0 : sum / n;
}

// The natural track: the cepstra of the sentence with cepstral GV. The
// refinement, with GV off and the same durations, comes closer to it at
// every iteration.
TEST_F(LmgeSltTest, DistanceToTheNaturalTrackFallsEveryIteration) {
  const std::vector<std::string> labels = Labels("hello world");
  Track natural;
  // Kept to the end of the test because its utterance supplies the durations for every run of the
  // loop.
  std::unique_ptr<SynthesisOutput> reference =
      Speak(labels, "hmms.use_gv true;", nullptr, nullptr, &natural);
  ASSERT_GT(natural.num_frames(), 10);
  const std::string lmge =
      "hmms.use_gv false; hybrid_type \"tavrin\"; engine_sample_rate " +
      std::to_string(voice_.sample_rate()) +
      "; lmge.s_l 0.0; lmge.s_m 0.5; lmge.s_u 1.0; lmge.cepstral_warping \"time\"; "
      "lmge.swop_frame_shift " + std::to_string(voice_.frame_period()) + "; ";
  file::ScratchDir dir;
  std::vector<double> distances;
  // The run with 0 iterations gives the unrefined distance that the first iteration has to beat.
  // Every run synthesises again from the labels, so the run with 3 iterations does not continue
  // the one with 2.
  for (int iterations = 0; iterations <= 3; ++iterations) {
    SCOPED_TRACE(iterations);
    const std::string diag = dir.path() + "/lmge" + std::to_string(iterations) + ".txt";
    Track refined;
    Speak(labels,
          lmge + "lmge.iterations " + std::to_string(iterations) + "; lmge_diag_file \"" + diag +
              "\";",
          &natural, reference->utterance, &refined);
    distances.push_back(MeanSquaredDistance(refined, natural));
    // D rows of one value per iteration.
    std::ifstream in(diag);
    int rows = 0;
    for (std::string line; std::getline(in, line); ++rows) {
      // Drops the row's label up to the first ')'. In a line without one, npos + 1 wraps to 0 and
      // the whole line is parsed.
      std::istringstream values(line.substr(line.find(')') + 1));
      int count = 0;
      for (double v; values >> v;) ++count;
      EXPECT_EQ(count, iterations) << line;
    }
    // Also catches a diagnostics file that was not written, which reads as 0 rows.
    EXPECT_EQ(rows, natural.num_channels());
  }
  // Four runs give three comparisons, each strict, so an iteration that changes nothing fails too.
  for (size_t k = 1; k < distances.size(); ++k) {
    EXPECT_LT(distances[k], distances[k - 1]) << "iteration " << k;
  }
  std::string figures;
  for (double d : distances) figures += std::to_string(d) + " ";
  RecordProperty("lmge_mean_squared_distances", figures);
  std::printf("LMGE mean squared distance by iteration: %s\n", figures.c_str());
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
