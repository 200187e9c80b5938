// HybridSynthesizer: the HMM road with the converted English voice of the
// build (whole and buffered give the same samples; "embedded_hmm" in
// buffers only), and the dispatch of every synthesis method over test doubles
// of the unit-selection voice, the composite audio and the unit-selection
// steps, with their error texts; ownership and registration.
#include "speech/sonel/engine/hybrid/hybrid_synthesizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hybrid/english_hmm_fixture.h"
#include "speech/sonel/engine/hybrid/unit_selection_operations.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_testing.h"
#include "speech/sonel/engine/unit_selection/search/search_testing.h"
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// ---- Doubles ----

// What the doubles were asked to do, in order.
std::vector<std::string>& Calls() {
  // One list for the whole test program, kept from one test to the next, so a test clears it just
  // before the call whose steps it checks.
  static std::vector<std::string> calls;
  return calls;
}
// Joins the recorded calls with single spaces: "fastify" then "defastify" gives "fastify
// defastify". An empty list gives an empty text, which is how a case says that no double was
// reached.
std::string CallText() {
  std::string text;
  for (const std::string& call : Calls()) text += (text.empty() ? "" : " ") + call;
  return text;
}

// Counts the live objects of both FakeVoice and FakeCaf, so an ownership check has to add the two
// kinds up.
int& LiveVoices() {
  static int count = 0;
  return count;
}
// Counted apart from the voices, so that a test can see the unit-audio reader come and go with its
// composite audio.
int& LiveCollections() {
  static int count = 0;
  return count;
}

// A voice with no units. Its type is what matters to the dispatch: MEMORY_MAPPED is accepted for
// the search, ASCII stands for a flexible voice, which unit selection refuses. Only the two
// fastify steps are recorded, since their order around the search is what the tests check; the
// loading and saving methods just return a fixed result.
class FakeVoice : public UnitSelectionVoice {
 public:
  explicit FakeVoice(voiceinfo::Type type = voiceinfo::MEMORY_MAPPED) {
    set_voice_type(type);
    ++LiveVoices();
  }
  ~FakeVoice() override { --LiveVoices(); }
  bool Save(tts::FileResource*) const override { return true; }
  bool SaveMemoryMapped(tts::FileResource*) const override { return true; }
  bool LoadStreamed(tts::FileResource*) override { return true; }
  bool LoadMemoryMapped(tts::FileResource*) override { return true; }
  bool Init(const TreeMap&, const LinguisticAttributes&) override { return true; }
  bool FromFlexible(const UnitSelectionVoice*) override { return false; }
  std::vector<int> GetUnitsInFile(unsigned) const override { return {}; }
  bool FastifyUtterance(LinguisticUtterance*, const LinguisticAttributes*) const override {
    Calls().push_back("fastify");
    return true;
  }
  void DefastifyUtterance(LinguisticUtterance*) const override {
    Calls().push_back("defastify");
  }
};

// Has no audio and no behaviour. It serves as a non-null reader to hand to the wave generation and
// as something to count.
class FakeCollection : public AudioCollection {
 public:
  FakeCollection() { ++LiveCollections(); }
  ~FakeCollection() override { --LiveCollections(); }
};

// Composite audio that has just a sampling rate. It adds to LiveVoices, not to a count of its own.
class FakeCaf : public CompositeAudio {
 public:
  explicit FakeCaf(int rate) : rate_(rate) { ++LiveVoices(); }
  ~FakeCaf() override { --LiveVoices(); }
  bool LoadIndex(tts::FileResource*) override { return true; }
  int sample_rate() const override { return rate_; }
  // A new object on each call, and the caller has to delete it. That is what makes a forgotten or
  // doubled deletion show in LiveCollections.
  AudioCollection* NewAudioCollection() const override { return new FakeCollection; }

 private:
  int rate_;
};

// Records the cost function set and leaves the utterance alone, so the units a test finds
// afterwards come from FakeSearch alone.
bool FakeTargetCost(const std::string& set, const UnitSelectionVoice&, const TreeMap&,
                    LinguisticUtterance*) {
  Calls().push_back("target_cost:" + set);
  return true;
}

// Path n gives specification i the unit 100 n + i (or its "unit_fix"),
// with a duration and F0 points for prosody transplanting.
bool FakeSearch(const std::string& set, const TreeMap&, const UnitSelectionVoice&,
                unsigned n_best, LinguisticUtterance* utterance) {
  // The number of paths is part of the record, which lets a test tell a first search from a second
  // one that asks for more paths.
  Calls().push_back("search:" + set + ":" + std::to_string(n_best));
  int i = 0;
  for (LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next(), ++i) {
    // With n_best 3, specification 1 gets the units 1, 101 and 201 under path_0, path_1 and
    // path_2. If it carries "unit_fix" 1, all three paths get unit 1 instead, as a search
    // restricted to that unit would give.
    for (unsigned n = 0; n < n_best; ++n) {
      TreeMap* path = spec->features().add("path_" + std::to_string(n));
      auto* unit = new Val;
      unit->SetInt(spec->contains("unit_fix") ? spec->GetVal("unit_fix")->int_value()
                                              : 100 * n + i);
      path->set_val("unit_id", unit);
      // The same durations for every unit, and below the same F0 at every point: the prosody steps
      // find the keys they read, while no test depends on the values.
      for (const char* key : {"val_duration_all", "val_duration_left", "val_duration_right"}) {
        auto* value = new Val;
        value->SetFloat(0.1f);
        path->set_val(key, value);
      }
      for (const char* key :
           {"val_f0_first", "val_f0_leftmid", "val_f0_mid", "val_f0_rightmid", "val_f0_last"}) {
        auto* value = new Val;
        value->SetFloat(120.0f);
        path->set_val(key, value);
      }
    }
  }
  return true;
}

// Records which path and which coding it was asked for, and makes no wave. The ":no_collection"
// suffix appears when the reader is null, so an expected text without it also checks that the
// composite audio's reader was passed on.
bool FakeWhole(const TreeMap&, const AudioCollection* collection, const LinguisticAttributes*,
               int coding, SynthesisOutput* output) {
  Calls().push_back("whole:path" + std::to_string(output->path_index) + ":coding" +
                    std::to_string(coding) + (collection == nullptr ? ":no_collection" : ""));
  return true;
}

// A whole generation in one call: it writes the single sample 7 and sets the state to finished.
// With a capacity of 0 it writes nothing and returns 0, but still finishes.
unsigned int FakeBuffered(const TreeMap&, const AudioCollection*, const LinguisticAttributes*,
                          int coding, SynthesisOutput*, short* samples, unsigned int capacity,
                          SynthesisState* state) {
  Calls().push_back("buffered:coding" + std::to_string(coding));
  if (capacity > 0) samples[0] = 7;
  state->set_status(SYNTHESIS_FINISHED);
  return capacity > 0 ? 1 : 0;
}

// Fills in the steps that synthesis uses and sets nothing for making voices or composite audio.
// The table is installed by address, so the caller's copy has to outlive the ScopedOperations that
// installs it; the tests declare it first for that reason.
UnitSelectionOperations FakeOperations() {
  UnitSelectionOperations operations;
  operations.manhattan_target_cost = &FakeTargetCost;
  operations.join_cost_search = &FakeSearch;
  operations.generate_whole = &FakeWhole;
  operations.generate_buffered = &FakeBuffered;
  return operations;
}

// Installs the fake operations (or none) for one test.
class ScopedOperations {
 public:
  // SetUnitSelectionOperations hands back the table that was installed before. It is kept here for
  // the destructor, so that scopes may nest and a test leaves the library's table in place for the
  // next one.
  explicit ScopedOperations(const UnitSelectionOperations* operations)
      : before_(SetUnitSelectionOperations(operations)) {}
  ~ScopedOperations() { SetUnitSelectionOperations(before_); }

 private:
  const UnitSelectionOperations* before_;
};

// A text that does not parse fails the test but still returns the map. The synthesizer is given
// only a pointer to the configuration, so the caller declares the map before the synthesizer,
// which is then destroyed first.
std::unique_ptr<TreeMap> Config(const std::string& text) {
  auto map = std::make_unique<TreeMap>();
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, map.get(), nullptr)) << text;
  return map;
}

// One syllable, phoneme and specification per word.
LinguisticUtterance* NewWordsUtterance(int words) {
  // The first_daughter links below join each word down to its one specification, so word i and
  // specification i belong together and a test can use one index for both. The caller gets the
  // ownership and puts the utterance into a SynthesisOutput.
  auto* utterance = new LinguisticUtterance;
  for (int w = 0; w < words; ++w) {
    LinguisticItem* word = utterance->words()->Append();
    LinguisticItem* syllable = utterance->syllables()->Append();
    LinguisticItem* phoneme = utterance->phonemes()->Append();
    LinguisticItem* spec = utterance->specifications()->Append();
    word->first_daughter(syllable);
    syllable->first_daughter(phoneme);
    phoneme->first_daughter(spec);
    phoneme->set("name", "a");
    spec->set("name", "a");
  }
  return utterance;
}

// The base that the cases extend by appending keys. A key given again replaces the earlier value:
// with cost_function_set "DI" appended after "D" the search is recorded as "search:DI:2".
const char kUnitSelection[] =
    "synthesis_method \"unit_selection\" ; unit_type \"phone\" ; target_cost_method "
    "\"manhattan\" ; cost_function_set \"D\" ;";

// ---- Dispatch ----

struct DispatchCase {
  // One row of the dispatch table. `calls` is the exact CallText expected and `error` a text the
  // log has to contain, or null when the log is not checked. `prosody_track` passes a reference
  // track; no row passes a reference utterance, so a track alone must be refused.
  const char* name;
  std::string config;
  bool usel_voice;
  bool flexible;
  bool prosody_track;
  bool expected;
  const char* calls;
  const char* error;
};

TEST(HybridSynthesizerTest, SynthesizeDispatchesEveryMethod) {
  const std::string us = kUnitSelection;
  // The recorded calls show how far a row got. "fastify defastify" failed inside unit selection,
  // before the target cost ran; "defastify" alone failed before unit selection began. Synthesize
  // undoes the fast features on failure as well as on success. Without a unit-selection voice
  // there is nothing to do either step with, so that row expects no calls.
  const DispatchCase kCases[] = {
      {"unit selection D", us, true, false, false, true,
       "fastify target_cost:D search:D:2 defastify", nullptr},
      {"unit selection DI", us + "cost_function_set \"DI\" ;", true, false, false, true,
       "fastify target_cost:DI search:DI:2 defastify", nullptr},
      {"unknown set", us + "cost_function_set \"X\" ;", true, false, false, false,
       "fastify defastify",
       "Unknown cost function set 'X' for Manhattan"},
      {"velkor", us + "target_cost_method \"velkor\" ;", true, false, false, false,
       "fastify defastify",
       "Velkor currently not supported on Android devices!"},
      {"unknown target cost", us + "target_cost_method \"odd\" ;", true, false, false, false,
       "fastify defastify", "Unknown target cost method: odd"},
      {"flexible voice", us, true, true, false, false, "fastify defastify",
       "Flexible join cost is not supported for synthesis"},
      {"no unit-selection voice", us, false, false, false, false, "",
       "Not a unit selection voice!"},
      {"missing target cost method", "synthesis_method \"unit_selection\" ;", true, false, false,
       false, "fastify defastify", "Feature 'target_cost_method' not defined!"},
      {"tavrin", us + "hybrid_type \"tavrin\" ;", true, false, false, false, "defastify",
       "Tavrin: Currently not supported"},
      {"unknown method", "synthesis_method \"odd\" ;", true, false, false, false, "defastify",
       "Unknown synthesis method 'odd'"},
      {"missing method", "unit_type \"phone\" ;", true, false, false, false, "defastify",
       "Feature 'synthesis_method' not defined!"},
      {"embedded_hmm has no whole synthesis", "synthesis_method \"embedded_hmm\" ;", true, false,
       false, false, "defastify",
       "Unknown synthesis method 'embedded_hmm' for a whole request: the embedded voice serves "
       "buffered requests only"},
      // The copycat road without its reference fails instead of reading it.
      {"copycat without reference", us + "prosody_method \"copycat\" ;", true, false, false,
       false, "defastify", "Copycat prosody needs a prosody track and a prosody utterance"},
      {"copycat track without utterance", us, true, false, true, false, "defastify",
       "Copycat prosody needs a prosody track and a prosody utterance"},
      {"hmm copycat without reference", "synthesis_method \"hmm\" ; prosody_method \"copycat\" ;",
       true, false, false, false, "defastify",
       "Copycat prosody needs a prosody track and a prosody utterance"},
      // Pimlo: unit selection and its prosody onto the targets, then HMM
      // synthesis, which fails without an HMM voice.
      {"pimlo without HMM voice", us + "synthesis_method \"hmm\" ; prosody_method \"unit_selection\" ;",
       true, false, false, false, "fastify target_cost:D search:D:2 defastify",
       "HMM synthesis error"},
      // Vantok starts with HMM synthesis.
      {"vantok without HMM voice", us + "prosody_method \"hmm\" ;", true, false, false, false,
       "defastify",
       "HMM synthesis error"},
      {"hmm without HMM voice", "synthesis_method \"hmm\" ;", true, false, false, false,
       "defastify",
       "HMM synthesis error"},
  };
  const UnitSelectionOperations operations = FakeOperations();
  ScopedOperations installed(&operations);
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Declared before the synthesizer, which keeps the raw pointer, and so destroyed after it.
    std::unique_ptr<TreeMap> config = Config(c.config);
    HybridSynthesizer synthesizer;
    synthesizer.set_params(config.get());
    if (c.usel_voice) {
      // The synthesizer owns this voice, as its own_* flags start out true, and deletes it at the
      // end of the row.
      synthesizer.set_usel_voice(
          new FakeVoice(c.flexible ? voiceinfo::ASCII : voiceinfo::MEMORY_MAPPED));
    }
    SynthesisOutput output;
    output.utterance = NewWordsUtterance(2);
    Track track;
    Calls().clear();
    ScopedSonelLog log;
    // The 2 asked for here is the 2 at the end of the recorded "search:D:2". The reference
    // utterance is null in every row, whether or not there is a track.
    EXPECT_EQ(synthesizer.Synthesize(&output, 2, c.prosody_track ? &track : nullptr, nullptr),
              c.expected);
    EXPECT_EQ(CallText(), c.calls);
    if (c.error != nullptr) {
      EXPECT_TRUE(log.Has(c.error)) << log.Text();
    }
  }
}

// UnitsToWaveWhole called on its own, without a Synthesize before it, so there is no wave to keep
// and each row shows the branch that the configuration picks. No unit-selection voice is set: the
// unit wave needs the table and the audio, and the path comes from "spec_path_id", or is 0 without
// that key.
TEST(HybridSynthesizerTest, WaveGenerationBranches) {
  const UnitSelectionOperations operations = FakeOperations();
  struct Case {
    const char* name;
    std::string config;
    bool installed;
    bool expected;
    const char* calls;
    const char* error;
  };
  const std::string us = kUnitSelection;
  const Case kCases[] = {
      {"unit wave", us, true, true, "whole:path0:coding0", nullptr},
      {"configured path", us + "spec_path_id 3 ;", true, true, "whole:path3:coding0", nullptr},
      {"faldor", us + "hybrid_type \"faldor\" ;", true, false, "",
       "Faldor synthesizer not available in Android"},
      {"hmm without voice", "synthesis_method \"hmm\" ;", true, false, "", "No HMM voice"},
      {"embedded_hmm whole", "synthesis_method \"embedded_hmm\" ;", true, false, "",
       "Whole synthesis is not supported for 'embedded_hmm'"},
      {"missing method", "unit_type \"phone\" ;", true, false, "",
       "Feature 'synthesis_method' not defined!"},
      {"nothing installed", us, false, false, "",
       "Unit selection wave generation is not available"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Made inside the loop, so each row installs its own choice and the former table is back
    // before the next row. A null table leaves the step without a function to call, which has to
    // end in an error and not in a call through null.
    ScopedOperations installed(c.installed ? &operations : nullptr);
    std::unique_ptr<TreeMap> config = Config(c.config);
    HybridSynthesizer synthesizer;
    synthesizer.set_params(config.get());
    // Setting the audio also makes the reader that FakeWhole receives; without this line the
    // recorded calls would end in ":no_collection".
    synthesizer.set_caf(new FakeCaf(16000));
    SynthesisOutput output;
    output.utterance = NewWordsUtterance(1);
    Calls().clear();
    ScopedSonelLog log;
    EXPECT_EQ(synthesizer.UnitsToWaveWhole(&output), c.expected);
    EXPECT_EQ(CallText(), c.calls);
    if (c.error != nullptr) {
      EXPECT_TRUE(log.Has(c.error)) << log.Text();
    }
  }
}

TEST(HybridSynthesizerTest, StreamedUnitWaveTakesTheConfiguredCoding) {
  const UnitSelectionOperations operations = FakeOperations();
  ScopedOperations installed(&operations);
  const std::string us = kUnitSelection;
  // Only "ulaw8" changes the coding, to 2. A missing key and a coding of another name both give 0,
  // without an error.
  const struct {
    std::string config;
    const char* calls;
  } kCases[] = {
      {us, "buffered:coding0"},
      {us + "waveform_coding \"ulaw8\" ;", "buffered:coding2"},
      {us + "waveform_coding \"isac\" ;", "buffered:coding0"},
  };
  for (const auto& c : kCases) {
    std::unique_ptr<TreeMap> config = Config(c.config);
    HybridSynthesizer synthesizer;
    synthesizer.set_params(config.get());
    SynthesisOutput output;
    output.utterance = NewWordsUtterance(1);
    std::unique_ptr<SynthesisState> state(synthesizer.InitStreaming(&output));
    // InitStreaming chooses the kind of state from the configuration, and the caller sees only the
    // base type, so the cast is what shows that the unit-selection state was chosen.
    ASSERT_NE(dynamic_cast<UnitSelectionSynthesisState*>(state.get()), nullptr);
    // Cleared after InitStreaming, so that the list holds just what the buffered generation does.
    Calls().clear();
    short samples[4] = {0, 0, 0, 0};
    // Room for 4 samples, yet 1 is returned: the caller must go by the returned count and not by
    // the capacity.
    EXPECT_EQ(synthesizer.UnitsToWaveStreamed(&output, samples, 4, state.get()), 1u);
    EXPECT_EQ(samples[0], 7);
    EXPECT_TRUE(state->finished());
    EXPECT_EQ(CallText(), c.calls);
  }
  // Phone units have no Tavrin streaming.
  std::unique_ptr<TreeMap> config = Config("synthesis_method \"tavrin\" ; unit_type \"phone\" ;");
  HybridSynthesizer synthesizer;
  synthesizer.set_params(config.get());
  UnitSelectionSynthesisState state;
  short sample = 0;
  ScopedSonelLog log;
  // The refusal comes before the output is looked at, which is why a null one can be passed. It
  // returns 0 and also marks the state failed; the 0 alone would not tell a caller's loop to stop.
  EXPECT_EQ(synthesizer.UnitsToWaveStreamed(nullptr, &sample, 1, &state), 0u);
  EXPECT_TRUE(state.failed());
  EXPECT_TRUE(log.Has("Phone Tavrin is not supported yet"));
}

// Two alternatives: word 0 with key 2, word 2 with key 1 over two words
// (running past the last word, which ends it).
TEST(HybridSynthesizerTest, AlternativesRunASecondSearch) {
  const UnitSelectionOperations operations = FakeOperations();
  ScopedOperations installed(&operations);
  std::unique_ptr<TreeMap> config = Config(kUnitSelection);
  HybridSynthesizer synthesizer;
  synthesizer.set_params(config.get());
  synthesizer.set_usel_voice(new FakeVoice);
  SynthesisOutput output;
  output.utterance = NewWordsUtterance(4);
  LinguisticItem* word0 = output.utterance->words()->head();
  LinguisticItem* word2 = word0->next()->next();
  // No span is given, so the choice covers word 0 alone and word 1 stays outside of it.
  ASSERT_TRUE(TreeMap::StringToTreeMap("alternative.key 2 ;", &word0->features(), nullptr));
  ASSERT_TRUE(
      TreeMap::StringToTreeMap("alternative.key 1 ; alternative.span 5 ;", &word2->features(), nullptr));
  Calls().clear();
  ASSERT_TRUE(synthesizer.Synthesize(&output, 1, nullptr, nullptr));
  // The caller asks for 1 path, but key 2 needs path_0 to path_2, so the second search asks for 3.
  // Both searches run on the same fast features: there is one fastify before them and one
  // defastify after them.
  EXPECT_EQ(CallText(), "fastify target_cost:D search:D:1 search:D:3 defastify");
  // The output now reads path_1 of the second search, no longer path_0 of the first.
  EXPECT_EQ(output.path_index, 1);
  // The key expected for each specification, which is also the word's index here; 0 marks a word
  // outside the alternatives. The span of 5 from word 2 reaches words 2 and 3, the last of the
  // four.
  const int kKeys[] = {2, 0, 1, 1};
  int i = 0;
  for (const LinguisticItem* spec = output.utterance->specifications()->head(); spec != nullptr;
       spec = spec->next(), ++i) {
    SCOPED_TRACE(i);
    if (kKeys[i] == 0) {
      EXPECT_FALSE(spec->contains("unit_free"));
      // The first pass's unit, kept by the second search.
      EXPECT_EQ(spec->GetVal("unit_fix")->int_value(), i);
      // Left free, specification 1 would have unit 100 * 1 + 1 = 101 on path_1. Finding 1 shows
      // that the unit was fixed before the second search ran.
      EXPECT_EQ(spec->GetVal("path_1")->feats()->GetVal("unit_id")->int_value(), i);
    } else {
      // A free specification must not carry a fixed unit as well, or the second search would give
      // the first pass's unit again on every path and there would be no alternative to use.
      EXPECT_TRUE(spec->features().flag("unit_free"));
      EXPECT_EQ(spec->GetVal("nbest_use_path")->int_value(), kKeys[i]);
      EXPECT_FALSE(spec->contains("unit_fix"));
    }
  }
}

TEST(HybridSynthesizerTest, SamplingRateFollowsTheVoices) {
  // One row says which of the voices and the audio are present. With a single voice the method
  // does not matter: "only HMM" is set to "unit_selection" and still answers 48000. With both
  // voices the method decides, and one that is neither "hmm" nor "unit_selection" gives -1. Audio
  // without any voice does not help the "hmm" method.
  struct Case {
    const char* name;
    const char* method;
    bool hmm;
    bool usel;
    bool caf;
    int expected;
    const char* error;
  };
  const Case kCases[] = {
      {"only HMM", "unit_selection", true, false, false, 48000, nullptr},
      {"only unit selection", "hmm", false, true, true, 22050, nullptr},
      {"unit selection without audio", "hmm", false, true, false, -1, "Invalid composite audio!"},
      {"both, hmm", "hmm", true, true, true, 48000, nullptr},
      {"both, unit selection", "unit_selection", true, true, true, 22050, nullptr},
      {"both, other", "embedded_hmm", true, true, true, -1, "Unknown synthesis method"},
      {"neither, hmm", "hmm", false, false, true, -1, nullptr},
      {"neither, unit selection", "unit_selection", false, false, false, -1,
       "Invalid composite audio!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TreeMap> config =
        Config(std::string("synthesis_method \"") + c.method + "\" ;");
    // Lives on the stack, so the ownership flag has to be false before the synthesizer is
    // destroyed; otherwise it would delete an object that was never allocated with new.
    hmm::StandardHmmVoice voice;
    // Differs from the 22050 of the audio, so the result shows which source answered.
    voice.set_sample_rate(48000);
    HybridSynthesizer synthesizer;
    synthesizer.set_params(config.get());
    synthesizer.set_own_hmm_voice(false);
    if (c.hmm) synthesizer.set_hmm_voice(&voice);
    if (c.usel) synthesizer.set_usel_voice(new FakeVoice);
    if (c.caf) synthesizer.set_caf(new FakeCaf(22050));
    ScopedSonelLog log;
    EXPECT_EQ(synthesizer.SamplingRate(), c.expected);
    if (c.error != nullptr) {
      EXPECT_TRUE(log.Has(c.error)) << log.Text();
    }
  }
}

TEST(HybridSynthesizerTest, DeletesOnlyWhatItOwns) {
  // The counters are shared by the whole test program, so they start from 0 before the borrowed
  // objects below are made. Those two are counted as well.
  LiveVoices() = 0;
  LiveCollections() = 0;
  FakeVoice borrowed_voice;
  FakeCaf borrowed_caf(16000);
  {
    HybridSynthesizer synthesizer;
    synthesizer.set_usel_voice(new FakeVoice);
    synthesizer.set_caf(new FakeCaf(16000));
    EXPECT_NE(synthesizer.audio_collection(), nullptr);
    EXPECT_EQ(LiveCollections(), 1);
    // Replacing an owned object deletes it; the collection follows the audio.
    synthesizer.set_caf(new FakeCaf(8000));
    EXPECT_EQ(LiveCollections(), 1);
    // Two borrowed objects, the owned voice and the 8000 Hz audio make 4. The 16000 Hz audio has
    // to be gone already; kept until the destructor, it would make 5.
    EXPECT_EQ(LiveVoices(), 4);
    // Null is a valid argument: it drops the owned audio and its reader and leaves the synthesizer
    // with neither.
    synthesizer.set_caf(nullptr);
    EXPECT_EQ(synthesizer.audio_collection(), nullptr);
    EXPECT_EQ(LiveCollections(), 0);
  }
  // Only the borrowed voice and audio are left; the scope's end deleted the owned voice.
  EXPECT_EQ(LiveVoices(), 2);
  {
    HybridSynthesizer synthesizer;
    // Both flags are cleared before the destructor runs, since it goes by their value at that
    // time. The borrowed objects are on the stack and must not be deleted.
    synthesizer.set_own_usel_voice(false);
    synthesizer.set_own_caf(false);
    synthesizer.set_usel_voice(&borrowed_voice);
    synthesizer.set_caf(&borrowed_caf);
  }
  EXPECT_EQ(LiveVoices(), 2);
  // 0 although the audio was only lent: the reader made from it in this scope belonged to the
  // synthesizer and went with it.
  EXPECT_EQ(LiveCollections(), 0);
}

// Without a test's table the library's own steps are installed, every one
// of them; removing the table makes each step fail.
TEST(HybridSynthesizerTest, TheLibraryTableIsInstalled) {
  const UnitSelectionOperations* library = LibraryUnitSelectionOperations();
  // Compares the pointers, so it also notices a test that ran earlier and did not put the table
  // back.
  ASSERT_EQ(GetUnitSelectionOperations(), library);
  EXPECT_NE(library->manufacture_voice, nullptr);
  EXPECT_NE(library->new_composite_audio, nullptr);
  EXPECT_NE(library->manhattan_target_cost, nullptr);
  EXPECT_NE(library->join_cost_search, nullptr);
  EXPECT_NE(library->generate_whole, nullptr);
  EXPECT_NE(library->generate_buffered, nullptr);
  // The function hands over a new object, which the pointer deletes at the end of the test.
  std::unique_ptr<CompositeAudio> caf(library->new_composite_audio());
  EXPECT_NE(caf, nullptr);
  // A configuration that names no voice makes none.
  TreeMap config;
  EXPECT_EQ(library->manufacture_voice(config, true), nullptr);
  ScopedOperations removed(nullptr);
  EXPECT_EQ(GetUnitSelectionOperations(), nullptr);
}

// The factory knows the class by name only and returns the base type, so the cast tells which
// class was registered. The caller owns the result.
TEST(HybridSynthesizerTest, RegisteredAsUnitSelection) {
  std::unique_ptr<Synthesizer> made(SynthesizerFactory::Manufacture("unit_selection"));
  EXPECT_NE(dynamic_cast<HybridSynthesizer*>(made.get()), nullptr);
}

// ---- Loading ----

// A unit voice made in code (set D, two recordings "r0" and "r1"), in its
// mapped and flexible files, and the composite audio of its recordings.
class LoadVoiceTest : public ::testing::Test {
 protected:
  LoadVoiceTest() {
    EXPECT_TRUE(testing_util::ParseParams(
        testing_util::SearchConfigText() +
            "synthesis_method \"unit_selection\" ; target_cost_method \"manhattan\" ;\n"
            "cost_function_set \"D\" ; prosody_method \"none\" ;\n",
        &config_));
    // Three units are cut from recording 0, then two from recording 1. That makes five, and the
    // unit at index 3 is the first from "r1", which the loading test looks up.
    const int a = builder_.AddBaseType("a");
    builder_.AddModel(a);
    builder_.AddChain(3, 0);
    builder_.AddModel(builder_.AddBaseType("t"));
    builder_.AddChain(2, 1);
    std::string bytes;
    EXPECT_TRUE(EncodeCompositeAudio(CompositeAudioOptions(),
                                     {TestRecording("r0", 4800, 160, 80),
                                      TestRecording("r1", 4800, 160, 80)},
                                     &bytes));
    // One open file shared by the fixture and its tests. Each reading of the index moves its
    // position, so whoever reads it again has to seek to the start first.
    caf_file_ = OpenBytes(dir_, "voice.caf", bytes);
  }

  std::string MappedVoice() const {
    std::unique_ptr<DUnitSelectionVoice> voice = builder_.Build<DVoiceTraits>(config_);
    std::string bytes;
    tts::StringFileResource out(&bytes);
    // A voice that could not be built is caught before it is used: the test fails and the returned
    // bytes stay empty.
    EXPECT_TRUE(voice != nullptr && voice->SaveMemoryMapped(&out));
    return bytes;
  }
  std::string FlexibleVoice() {
    FlexibleUnitSelectionVoice voice;
    EXPECT_TRUE(builder_.BuildFlexible(config_, &voice));
    // The text names a model by its features.
    FlexibleModelContainer& models = voice.blocks()->models;
    for (int m = 0; m < models.count(); ++m) {
      models.at(m)->set_model_name("left+segment+this+stress=0");
    }
    CompositeAudio caf;
    // Reads from the file's current position, with no seek, so this relies on the file being
    // freshly opened. A test calls FlexibleVoice before it reads the index itself.
    EXPECT_TRUE(caf.LoadIndex(caf_file_.get()));
    voice.blocks()->data.set_audio_collection(&caf);
    // The position in this list is the recording index a unit holds, so it keeps the order of the
    // recordings in the composite audio: 0 is "r0" and 1 is "r1".
    voice.blocks()->data.mutable_filenames()->assign({"r0", "r1"});
    std::string bytes;
    tts::StringFileResource out(&bytes);
    EXPECT_TRUE(voice.Save(&out));
    return bytes;
  }

  // `bytes` as a voice file, mapped into memory or read through the stream.
  std::unique_ptr<tts::FileResource> VoiceFile(const std::string& bytes, bool mapped) {
    const std::string path = dir_.Write("voice.bin", bytes);
    if (!mapped) return OpenBytes(dir_, "voice.bin", bytes);
    // A memory-mapped section can be loaded only from a resource of this kind. The same bytes read
    // through the stream are refused, which one row of the loading test checks.
    std::unique_ptr<tts::FileResource> file(
        new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
    EXPECT_TRUE(file->Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT));
    return file;
  }

  file::ScratchDir dir_;
  TreeMap config_;
  testing_util::FixtureVoiceBuilder builder_;
  std::unique_ptr<tts::FileResource> caf_file_;
};

// The sections of a voice file, each after its header line; the composite
// audio loaded first, as a project loads it.
TEST_F(LoadVoiceTest, SectionsLoadAfterTheirHeaderLines) {
  const std::string mapped = MappedVoice();
  const std::string flexible = FlexibleVoice();
  // `loads` and `voice` are independent: an empty file loads and gives no voice, while garbage
  // after a good section fails and leaves the first voice in place.
  const struct {
    const char* name;
    std::string bytes;
    bool mapped_file;
    bool composite_audio;
    bool loads;
    voiceinfo::Type voice;  // UNKNOWN: none
    const char* error;
  } kCases[] = {
      {"a mapped section", mapped, true, true, true, voiceinfo::MEMORY_MAPPED, ""},
      {"a flexible section", flexible, false, true, true, voiceinfo::ASCII, ""},
      {"nothing", "", false, true, true, voiceinfo::UNKNOWN, ""},
      {"a mapped section, then garbage", mapped + "garbage\n", true, true, false,
       voiceinfo::MEMORY_MAPPED, "Unsupported voice type"},
      {"a mapped section read as a stream", mapped, false, true, false, voiceinfo::UNKNOWN,
       "Attempting memory mapped void load from non memory mapped resource"},
      {"a flexible section without composite audio", flexible, false, false, false,
       voiceinfo::UNKNOWN, "Composite audio not initialized"},
      {"an unknown voice type", "VELARTO-VOICE7\r\n", false, true, false, voiceinfo::UNKNOWN,
       "Unsupported voice type"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HybridSynthesizer synthesizer;
    synthesizer.set_params(&config_);
    if (c.composite_audio) {
      // FlexibleVoice and the earlier rows have read this file already. Without the seek the index
      // would be read from wherever they stopped.
      ASSERT_TRUE(caf_file_->Seek(tts::FileResource::FROM_START, 0));
      ASSERT_TRUE(synthesizer.LoadCompositeAudioIndex(caf_file_.get()));
      ASSERT_NE(synthesizer.audio_collection(), nullptr);
      // No voice is held yet, so the rate is that of the composite audio, asked for under the
      // method "unit_selection".
      EXPECT_EQ(synthesizer.SamplingRate(), 16000);
    }
    std::unique_ptr<tts::FileResource> file = VoiceFile(c.bytes, c.mapped_file);
    ScopedSonelLog log;
    EXPECT_EQ(synthesizer.LoadVoice(file.get()), c.loads) << log.Text();
    EXPECT_TRUE(log.Has(c.error)) << log.Text();
    const UnitSelectionVoice* voice = synthesizer.usel_voice();
    // Goes by the voice expected and not by `loads`, because the garbage row returns false and
    // still has its voice to check.
    if (c.voice == voiceinfo::UNKNOWN) {
      EXPECT_EQ(voice, nullptr);
      continue;
    }
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->voice_type(), c.voice);
    // Five units; the fourth was cut from "r1", whose index the flexible
    // voice found through the composite audio.
    EXPECT_NE(voice->GetDebugString(5, 0).find("numunits 5"), std::string::npos);
    // Index 3 is the fourth unit and "r1" has the recording index 1. Both kinds of voice must
    // agree on the index; the name itself is checked for the flexible voice only.
    EXPECT_NE(voice->GetDebugString(2, 3).find("filename_id 1"), std::string::npos)
        << voice->GetDebugString(2, 3);
    if (c.voice == voiceinfo::ASCII) {
      EXPECT_NE(voice->GetDebugString(2, 3).find("filename \"r1\""), std::string::npos);
    }
  }
}

// The project's extra data: the composite audio and the optional secondary
// HMM voice, each opened through the project.
TEST_F(LoadVoiceTest, SpecializedDataNamesWhatFailed) {
  dir_.Write("bad.caf", "no audio");
  // A header line that is accepted as an HMM voice, with a body that is not one, so the failure
  // comes from the voice itself. "bad.caf" used as a secondary voice has no header and fails one
  // step earlier, with a different error.
  dir_.Write("bad.voice", "VELARTO-VOICE2\r\nno voice");
  const struct {
    const char* name;
    const char* composite_audio;  // null: not in the project
    const char* secondary;
    bool loads;
    const char* error;
  } kCases[] = {
      {"the composite audio", "voice.caf", nullptr, true, ""},
      {"no composite audio", nullptr, nullptr, false, "'CompositeAudioFile' is not defined"},
      {"an absent composite audio file", "absent.caf", nullptr, false,
       "Failed to load \"CompositeAudioFile\" \"absent.caf\" from project file"},
      {"a damaged composite audio file", "bad.caf", nullptr, false,
       "Failed to load composite audio"},
      {"an absent secondary voice", "voice.caf", "absent.voice", false,
       "Failed to load \"SecondaryVoiceFile\" \"absent.voice\" from project file"},
      {"a damaged secondary voice", "voice.caf", "bad.voice", false, "Failed to load HMM voice"},
      {"a secondary file of no voice", "voice.caf", "bad.caf", false,
       "Cannot determine voice type"},
  };
  PlainFileResourceFactory files;
  MmapFileResourceFactory memory;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProjectFile project;
    project.set_prefix(dir_.path());
    // A null leaves the key out of the project, which is another failure than a key that names an
    // absent file: the errors are "is not defined" and "Failed to load".
    if (c.composite_audio != nullptr) project.set("CompositeAudioFile", c.composite_audio);
    if (c.secondary != nullptr) project.set("SecondaryVoiceFile", c.secondary);
    HybridSynthesizer synthesizer;
    synthesizer.set_params(&config_);
    ProjectResourceHolder holder;
    ScopedSonelLog log;
    EXPECT_EQ(synthesizer.LoadSpecializedData(&project, &files, &memory, false, &holder),
              c.loads)
        << log.Text();
    EXPECT_TRUE(log.Has(c.error)) << log.Text();
    // The composite audio is loaded before the secondary voice and is kept when that one fails.
    // The "bad.voice" row returns false and still holds its audio, while the rows that fail on the
    // audio hold none.
    EXPECT_EQ(synthesizer.caf() != nullptr, c.loads || c.secondary != nullptr);
    // No row has a secondary voice that loads, and a failed one must not be left in the
    // synthesizer.
    EXPECT_EQ(synthesizer.hmm_voice(), nullptr);
  }
}

// ---- The HMM road with the converted English voice ----

class EnglishHmmTest : public ::testing::Test {
 protected:
  void Load() {
    std::string error;
    if (!fixture_.Load(ENGINE_DATA_DIR, "hello world it is a quiet day", &error)) {
      GTEST_SKIP() << error;
    }
    synthesizer_.set_params(&fixture_.config);
    // The fixture owns the voice, so the synthesizer must not delete it.
    synthesizer_.set_own_hmm_voice(false);
    synthesizer_.set_hmm_voice(fixture_.voice.get());
  }

  // Buffered generation in chunks of `chunk`; fails the test unless the
  // state finishes.
  std::vector<int16_t> Streamed(unsigned chunk) {
    SynthesisOutput output;
    output.utterance = fixture_.NewUtterance();
    // Declared after the output, so the state is destroyed first and does not outlive what it was
    // made from.
    std::unique_ptr<SynthesisState> state(synthesizer_.InitStreaming(&output));
    EXPECT_NE(state, nullptr);
    std::vector<int16_t> samples;
    if (state == nullptr) return samples;
    std::vector<short> buffer(chunk);
    // The limit on the calls ends the loop for a generator that keeps returning 0 without
    // finishing or failing; the check after the loop then fails the test instead of letting it
    // hang.
    for (int calls = 0; !state->finished() && !state->failed() && calls < 100000; ++calls) {
      const unsigned got =
          synthesizer_.UnitsToWaveStreamed(&output, buffer.data(), chunk, state.get());
      EXPECT_LE(got, chunk);
      // Only the first `got` samples are new. The rest of the buffer still holds the previous
      // chunk, which matters for a last chunk that is not full.
      samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_TRUE(state->finished());
    return samples;
  }

  // The root mean square, as a measure of loudness: 3 and -4 give sqrt(25 / 2), about 3.5. An
  // empty list gives 0 without a division, so the "silent" checks fail on it as they should.
  static double Rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
  }

  // Declared before the synthesizer and so destroyed after it, since the synthesizer holds plain
  // pointers to this fixture's configuration and voice.
  testing_util::EnglishHmmFixture fixture_;
  HybridSynthesizer synthesizer_;
};

TEST_F(EnglishHmmTest, WholeAndStreamedGiveTheSameSamples) {
  Load();
  EXPECT_EQ(synthesizer_.SamplingRate(), 32000);
  SynthesisOutput output;
  output.utterance = fixture_.NewUtterance();
  ASSERT_TRUE(synthesizer_.Synthesize(&output, 1, nullptr, nullptr));
  ASSERT_TRUE(synthesizer_.UnitsToWaveWhole(&output));
  ASSERT_NE(output.wave, nullptr);
  EXPECT_EQ(output.wave->sample_rate(), 32000);
  // A copy, because the tail is cut off below.
  std::vector<int16_t> whole = output.wave->samples();
  EXPECT_GT(Rms(whole), 300.0) << "silent";
  // Whole synthesis ends with two silent frames that buffers leave out.
  const size_t tail = 2 * fixture_.voice->frame_period();
  ASSERT_GT(whole.size(), tail);
  for (size_t i = whole.size() - tail; i < whole.size(); ++i) ASSERT_EQ(whole[i], 0) << i;
  whole.resize(whole.size() - tail);
  // Two buffer sizes, to show that the samples do not depend on where the chunks end.
  for (unsigned chunk : {1024u, 4000u}) {
    SCOPED_TRACE(chunk);
    // Compared inside EXPECT_TRUE, so that a difference does not print two long lists of samples.
    EXPECT_TRUE(Streamed(chunk) == whole);
  }
}

// A whole request keeps the wave its unit step made: the samples, tracks
// and unit times are those of the voice synthesizing the utterance twice on
// the same output (the synthesizer's former road), and whole-wave generation
// without a unit step still synthesizes.
TEST_F(EnglishHmmTest, WholeRequestKeepsTheWaveOfItsUnitStep) {
  Load();
  SynthesisOutput twice;
  twice.utterance = fixture_.NewUtterance();
  ASSERT_TRUE(fixture_.voice->Synthesize(&fixture_.config, false, &twice));
  ASSERT_TRUE(fixture_.voice->Synthesize(&fixture_.config, false, &twice));
  SynthesisOutput output;
  output.utterance = fixture_.NewUtterance();
  ASSERT_TRUE(synthesizer_.Synthesize(&output, 1, nullptr, nullptr));
  EXPECT_TRUE(output.whole_wave_made);
  // The address is kept to see that UnitsToWaveWhole did not put a new wave in its place. The
  // samples are compared as well, since the address says nothing of the contents.
  const Wave* made = output.wave;
  ASSERT_TRUE(synthesizer_.UnitsToWaveWhole(&output));
  EXPECT_EQ(output.wave, made);
  ASSERT_NE(output.wave, nullptr);
  EXPECT_TRUE(output.wave->samples() == twice.wave->samples());
  ASSERT_NE(output.track, nullptr);
  EXPECT_EQ(output.track->ToString(), twice.track->ToString());
  const LinguisticItem* a = output.utterance->specifications()->head();
  const LinguisticItem* b = twice.utterance->specifications()->head();
  // Stops at the end of the shorter list. The two null checks after it fail if one utterance has
  // more specifications than the other.
  for (; a != nullptr && b != nullptr; a = a->next(), b = b->next()) {
    EXPECT_EQ(a->features().ToString(), b->features().ToString());
  }
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  SynthesisOutput direct;
  direct.utterance = fixture_.NewUtterance();
  // No unit step has set whole_wave_made here, so the voice has to run now. Equal samples also
  // show that a second pass over the same output changes nothing.
  ASSERT_TRUE(synthesizer_.UnitsToWaveWhole(&direct));
  ASSERT_NE(direct.wave, nullptr);
  EXPECT_TRUE(direct.wave->samples() == twice.wave->samples());
}

// "embedded_hmm" generates in buffers with whatever HMM voice the
// synthesizer holds (here the full one) and has no whole synthesis.
TEST_F(EnglishHmmTest, EmbeddedMethodSpeaksInBuffers) {
  Load();
  TreeMap embedded;
  ASSERT_TRUE(
      TreeMap::StringToTreeMap("synthesis_method \"embedded_hmm\" ;", &embedded, nullptr));
  // Replaces the method in the configuration that the synthesizer already points to, so it takes
  // effect without another set_params.
  ASSERT_TRUE(fixture_.config.Merge(embedded));
  const std::vector<int16_t> samples = Streamed(1024);
  // At 32 kHz, 16000 samples are half a second.
  EXPECT_GT(samples.size(), 16000u);
  EXPECT_GT(Rms(samples), 300.0) << "silent";
  SynthesisOutput output;
  output.utterance = fixture_.NewUtterance();
  ScopedSonelLog log;
  EXPECT_FALSE(synthesizer_.UnitsToWaveWhole(&output));
  EXPECT_FALSE(synthesizer_.Synthesize(&output, 1, nullptr, nullptr));
}

// Vantok with the real HMM voice: the HMM wave and second track are
// dropped, the HMM prosody stays in the unit targets, then units are
// selected.
TEST_F(EnglishHmmTest, VantokKeepsOnlyTheHmmProsody) {
  Load();
  TreeMap vantok;
  ASSERT_TRUE(TreeMap::StringToTreeMap(
      "synthesis_method \"unit_selection\" ; prosody_method \"hmm\" ; unit_type \"diphone\" ; "
      "target_cost_method \"manhattan\" ; cost_function_set \"D\" ;",
      &vantok, nullptr));
  ASSERT_TRUE(fixture_.config.Merge(vantok));
  const UnitSelectionOperations operations = FakeOperations();
  ScopedOperations installed(&operations);
  // Unlike the HMM voice, this one belongs to the synthesizer, which deletes it with the fixture.
  synthesizer_.set_usel_voice(new FakeVoice);
  SynthesisOutput output;
  output.utterance = fixture_.NewUtterance();
  // Unit targets are named after their segments.
  for (LinguisticItem* spec = output.utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    spec->set("name", "a");
  }
  // Put there beforehand so that its removal can be seen; the field would otherwise be null
  // whether or not Vantok drops it.
  output.second_track = new Track;
  Calls().clear();
  ScopedSonelLog log;
  ASSERT_TRUE(synthesizer_.Synthesize(&output, 1, nullptr, nullptr)) << log.Text();
  // The HMM pass leaves no record, as its voice is a real one and not a double. What shows is that
  // one complete unit selection followed it.
  EXPECT_EQ(CallText(), "fastify target_cost:D search:D:1 defastify");
  EXPECT_EQ(output.wave, nullptr);
  EXPECT_EQ(output.second_track, nullptr);
  EXPECT_FALSE(output.parametric);
  const LinguisticItem* spec = output.utterance->specifications()->head();
  ASSERT_NE(spec, nullptr);
  // FakeSearch writes its durations under "path_0", so this one under "uf" is not a result of the
  // search.
  EXPECT_TRUE(spec->features().dot_contains("uf.val_duration_left"));
  // The HMM's planned times are gone: only the units' own will time the
  // utterance.
  for (; spec != nullptr; spec = spec->next()) {
    for (const char* key : {"start", "mid", "end"}) EXPECT_FALSE(spec->contains(key)) << key;
  }
}

// Vantok's prosody pass solves no spectra, yet the durations, times and F0
// that the unit targets are made of are those of a full synthesis of the
// same utterance, so that the units chosen and their audio stay the same:
// on a sentence generated whole and on one of several windows.
TEST(EnglishHmmProsodyTest, TheProsodyPassGivesTheFullSynthesisProsody) {
  const std::string twenty = testing_util::kTwentyWords;
  // 20 words, then the same sentence three times over, 60 words.
  for (const std::string& text : {twenty, twenty + " " + twenty + " " + twenty}) {
    SCOPED_TRACE(text.size());
    testing_util::EnglishHmmFixture fixture;
    std::string error;
    if (!fixture.Load(ENGINE_DATA_DIR, text, &error)) GTEST_SKIP() << error;
    SynthesisOutput full;
    full.utterance = fixture.NewUtterance();
    ASSERT_TRUE(fixture.voice->Synthesize(&fixture.config, false, &full));
    SynthesisOutput prosody;
    prosody.utterance = fixture.NewUtterance();
    // Has to be set before the call: it is the output that tells the voice to stop at the prosody.
    prosody.prosody_only = true;
    ASSERT_TRUE(fixture.voice->Synthesize(&fixture.config, false, &prosody));
    ASSERT_NE(prosody.track, nullptr);
    ASSERT_NE(full.track, nullptr);
    // Two empty tracks would also be equal, so the comparison below means something only with a
    // track of real length.
    EXPECT_GT(full.track->num_frames(), 100);
    EXPECT_EQ(prosody.track->ToString(), full.track->ToString());
    // The pass holds no samples: only the full synthesis has a wave.
    EXPECT_EQ(prosody.wave == nullptr ? 0 : prosody.wave->num_samples(), 0);
    ASSERT_NE(full.wave, nullptr);
    EXPECT_GT(full.wave->num_samples(), 0);
    const LinguisticItem* a = prosody.utterance->specifications()->head();
    const LinguisticItem* b = full.utterance->specifications()->head();
    // With no specifications the loop would compare nothing and the test would still pass.
    ASSERT_NE(a, nullptr);
    for (; a != nullptr && b != nullptr; a = a->next(), b = b->next()) {
      EXPECT_EQ(a->features().ToString(), b->features().ToString());
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
  }
}

// A cancelled request stops the HMM voice's synthesis, whole and buffered,
// without an ERROR line (the cancel is no failure).
TEST_F(EnglishHmmTest, ACancelledRequestStopsQuietly) {
  // Loading comes before the flag is in scope, so the cancel touches the synthesis only.
  Load();
  // Already set when the request starts, so the result does not depend on timing. Declared before
  // the scope that holds its address, and so still there when the scope ends.
  const std::atomic<bool> cancelled{true};
  const mirel::ScopedCancelFlag scope(&cancelled);
  ScopedSonelLog log;
  SynthesisOutput output;
  output.utterance = fixture_.NewUtterance();
  EXPECT_FALSE(synthesizer_.Synthesize(&output, 1, nullptr, nullptr));
  // Buffered generation reports the cancel by returning no state, so a caller has to expect null
  // here without an error line to go with it.
  EXPECT_EQ(synthesizer_.InitStreaming(&output), nullptr);
  EXPECT_FALSE(log.Has("error") || log.Has("Failed") || log.Has("failed")) << log.Text();
}

}  // namespace
}  // namespace sonel
}  // namespace speech
