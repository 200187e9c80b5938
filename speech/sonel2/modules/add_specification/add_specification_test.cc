// The engine core's specification step on module-system utterances made
// from the pipeline fixtures: units, links and times, the feature data
// against the pipeline's own step, and the installed step and HMM labeller
// in the module-system stage against the pipeline-utterance stage.
#include "speech/sonel2/modules/add_specification/add_specification.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel2/arch/linguistic_features_test_util.h"
#include "speech/tts/engine/hmm/labels/hmm_label_generator.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace sonel {
namespace {

namespace tt = tts::testing;
using testing_util::SonelLogCapture;

// The module-system form of an utterance made of `words`, without
// specifications.
UtteranceP ModuleOf(const tts::Utterance& utterance) {
  UtteranceP proto;
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value. A failed conversion is reported and the test goes on with whatever the proto holds.
  EXPECT_TRUE(tts::ConvertToSonel2Utterance(utterance, &proto, tts::Specification::NONE));
  return proto;
}

UtteranceP ModuleOf(const std::vector<tt::TestWord>& words) {
  return ModuleOf(tt::MakeUtterance(words));
}

// One word of a single stressed syllable holding a single phoneme. Between two silences it gives
// three phonemes, the smallest case with a first, a middle and a last one.
const tt::TestWord kA = {"a", {{1, {"a"}}}};

// sil | hi: h i (1) | kalo: k a (1) . l o (0) | sil, with the word fields
// that every feature needs.
tts::Utterance Golden() {
  tts::Utterance golden = tt::MakeUtterance({tt::Sil(),
                                             {"hi", {{1, {"h", "i"}}}},
                                             {"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}},
                                             tt::Sil()});
  // The leading silence is word 0, so words 1 and 2 are "hi" and "kalo". They get different syntax
  // classes, while the loop gives the same score to every word, silences included.
  tts::LinguisticStructure* structure = golden.mutable_linguistic();
  structure->mutable_words(1)->set_lexical_syntax(tts::LexiconProto::Entry::FUNCTION);
  structure->mutable_words(2)->set_lexical_syntax(tts::LexiconProto::Entry::CONTENT);
  for (tts::Word& word : *structure->mutable_words()) {
    word.mutable_lm_score()->set_unigram(-1.5f);
  }
  return golden;
}

// Shares one phonology among the steps of a test. It is a member, so it outlives every step a test
// builds from it.
class AddSpecificationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(phonology_.Setup(tt::TestPhonologyDefinitions())); }

  // A step over the phonology and `feature_set`.
  std::unique_ptr<AddSpecification> Step(bool diphone,
                                         const tts::FeatureSet& feature_set = {}) const {
    // With the default empty feature set a test looks at units, links and times alone. The flags
    // are read by Run and not by Setup, so callers may still change times and trimming on the
    // returned step.
    auto step = std::make_unique<AddSpecification>();
    step->set_diphone_mode(diphone);
    EXPECT_TRUE(step->Setup(phonology_, feature_set));
    return step;
  }

  tts::Phonology phonology_;
};

TEST_F(AddSpecificationTest, DefaultsAreOff) {
  const AddSpecification step;
  EXPECT_FALSE(step.diphone());
  EXPECT_FALSE(step.add_times());
  EXPECT_FALSE(step.trim_silences());
}

// Covers both modes, with the single phoneme as the edge case: as a phone it makes one
// specification, as diphones none, and Run succeeds either way.
TEST_F(AddSpecificationTest, UnitsAndLinks) {
  const struct {
    const char* what;
    std::vector<tt::TestWord> words;
    bool diphone;
    std::vector<std::string> names;
    // The phoneme index that each specification hangs under. Three phonemes give parents 0, 1, 2
    // as phones but only 1, 2 as diphones, since a pair belongs to its right phoneme.
    std::vector<int> parents;
    // first_daughter (= last_daughter) of each phoneme; -1 for none.
    std::vector<int> daughters;
  } kCases[] = {
      {"diphones", {tt::Sil(), kA, tt::Sil()}, true, {"sil-a", "a-sil"}, {1, 2}, {-1, 0, 1}},
      {"phones", {tt::Sil(), kA, tt::Sil()}, false, {"sil", "a", "sil"}, {0, 1, 2}, {0, 1, 2}},
      {"one phoneme as diphones", {tt::Sil()}, true, {}, {}, {-1}},
      {"one phoneme as a phone", {tt::Sil()}, false, {"sil"}, {0}, {0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Utterance utterance(ModuleOf(c.words));
    ASSERT_TRUE(Step(c.diphone)->Run(&utterance, false));
    const UtteranceP& proto = utterance.utterance_proto();
    // Fatal, because the loop below indexes the expected names and parents by specification.
    ASSERT_EQ(proto.specifications_size(), static_cast<int>(c.names.size()));
    for (int s = 0; s < proto.specifications_size(); ++s) {
      EXPECT_EQ(proto.specifications(s).name(), c.names[s]) << s;
      EXPECT_EQ(static_cast<int>(proto.specifications(s).parent()), c.parents[s]) << s;
      // Times are off in these steps, so the field must be absent; a start of zero would be a real
      // time.
      EXPECT_FALSE(proto.specifications(s).has_start()) << s;
    }
    ASSERT_EQ(proto.phonemes_size(), static_cast<int>(c.daughters.size()));
    for (int p = 0; p < proto.phonemes_size(); ++p) {
      const Phoneme& phoneme = proto.phonemes(p);
      if (c.daughters[p] < 0) {
        // Presence is tested instead of a value, since 0 is a valid daughter index and an unset
        // field would also read as 0.
        EXPECT_FALSE(phoneme.has_first_daughter() || phoneme.has_last_daughter()) << p;
      } else {
        EXPECT_EQ(static_cast<int>(phoneme.first_daughter()), c.daughters[p]) << p;
        EXPECT_EQ(static_cast<int>(phoneme.last_daughter()), c.daughters[p]) << p;
      }
    }
    // Run checks integrity only before it adds anything, so this confirms that the links it wrote
    // are consistent too.
    EXPECT_TRUE(utterance.CheckIntegrity());
  }
}

// The refusals come before the choice between phones and diphones, so both modes must behave
// alike.
TEST_F(AddSpecificationTest, RefusedUtterances) {
  for (bool diphone : {false, true}) {
    SCOPED_TRACE(diphone ? "diphones" : "phones");
    const std::unique_ptr<AddSpecification> step = Step(diphone);
    // The first run succeeds and leaves a stream behind, which is what makes the second run fail.
    Utterance twice(ModuleOf({tt::Sil(), kA, tt::Sil()}));
    ASSERT_TRUE(step->Run(&twice, false));
    const int count = twice.utterance_proto().specifications_size();
    {
      // The inner block ends this capture before the next one is made further down.
      SonelLogCapture capture;
      EXPECT_FALSE(step->Run(&twice, false));
      EXPECT_NE(SonelLogCapture::Text().find("Found an existing Specification stream."),
                std::string::npos)
          << SonelLogCapture::Text();
    }
    // The refusal must come before anything is appended, so the count from the first run still
    // holds.
    EXPECT_EQ(twice.utterance_proto().specifications_size(), count);

    // A phoneme that its syllable does not hold fails the integrity check.
    UtteranceP broken = ModuleOf({tt::Sil(), kA, tt::Sil()});
    // The utterance has only three phonemes and no syllable 7, so the parent link leads nowhere.
    broken.mutable_phonemes(1)->set_parent(7);
    Utterance refused(broken);
    SonelLogCapture capture;
    EXPECT_FALSE(step->Run(&refused, false));
    EXPECT_EQ(refused.utterance_proto().specifications_size(), 0);
    // The null test comes first in Run's condition, so the integrity check is never called through
    // a null pointer.
    EXPECT_FALSE(step->Run(nullptr, false));
  }
}

// sil [0, 0.5], a [0.5, 0.8], sil [0.8, 1.4]: phone midpoints 0.25, 0.65,
// 1.1, or with the aligner's state boundaries 0.52 0.54 0.7 inside "a" the
// middle of the two central ones, 0.53.
TEST_F(AddSpecificationTest, TimesAndTrimmedSilences) {
  // Phones have no mid, so the zeros in their rows are placeholders that are not compared.
  struct Times {
    float start, mid, end;
  };
  const struct {
    const char* what;
    bool diphone;
    bool trim;
    bool aligner;
    float first_silence;  // length of the leading silence
    // For the trimmed diphones, "sil-a" would start at 0.25, which is 0.25 before "a", so it moves
    // to 0.4. "a-sil" would end at 1.1, which is 0.3 after "a", so it moves to 0.9. With a leading
    // silence of 0.08 the midpoint is 0.46, only 0.04 before "a", and stays.
    std::vector<Times> expected;
  } kCases[] = {
      {"phones", false, false, false, 0.5f, {{0, 0, 0.5f}, {0.5f, 0, 0.8f}, {0.8f, 0, 1.4f}}},
      {"phones, trimmed", false, true, false, 0.5f,
       {{0.4f, 0, 0.5f}, {0.5f, 0, 0.8f}, {0.8f, 0, 0.9f}}},
      // A silence of 0.1 s or less keeps all of it.
      {"phones, short silence trimmed", false, true, false, 0.08f,
       {{0.42f, 0, 0.5f}, {0.5f, 0, 0.8f}, {0.8f, 0, 0.9f}}},
      {"diphones", true, false, false, 0.5f, {{0.25f, 0.5f, 0.65f}, {0.65f, 0.8f, 1.1f}}},
      {"diphones, trimmed", true, true, false, 0.5f, {{0.4f, 0.5f, 0.65f}, {0.65f, 0.8f, 0.9f}}},
      {"diphones, short silence trimmed", true, true, false, 0.08f,
       {{0.46f, 0.5f, 0.65f}, {0.65f, 0.8f, 0.9f}}},
      {"diphones at the state boundaries", true, false, true, 0.5f,
       {{0.25f, 0.5f, 0.53f}, {0.53f, 0.8f, 1.1f}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    UtteranceP proto = ModuleOf({tt::Sil(), kA, tt::Sil()});
    // Neighbouring entries are the start and end of one phoneme, so the phonemes touch. Only the
    // first entry changes with the silence length: 0.08 gives 0.42, and "a" stays at 0.5.
    const float times[] = {0.5f - c.first_silence, 0.5f, 0.8f, 1.4f};
    for (int p = 0; p < 3; ++p) {
      proto.mutable_phonemes(p)->set_start(times[p]);
      proto.mutable_phonemes(p)->set_end(times[p + 1]);
    }
    // Set in every case but used only when the aligner flag is on. The silences get none, and the
    // aligner row still expects their midpoints 0.25 and 1.1.
    for (float boundary : {0.52f, 0.54f, 0.7f}) {
      proto.mutable_phonemes(1)->add_aligner_state_boundaries(boundary);
    }
    Utterance utterance(proto);
    std::unique_ptr<AddSpecification> step = Step(c.diphone);
    step->set_add_times(true);
    step->set_trim_silences(c.trim);
    ASSERT_TRUE(step->Run(&utterance, c.aligner));
    const UtteranceP& out = utterance.utterance_proto();
    ASSERT_EQ(out.specifications_size(), static_cast<int>(c.expected.size()));
    for (int s = 0; s < out.specifications_size(); ++s) {
      const Specification& spec = out.specifications(s);
      // Compared with a float tolerance, because the expected times come out of sums and
      // differences such as 0.5 - 0.08.
      EXPECT_FLOAT_EQ(spec.start(), c.expected[s].start) << s;
      EXPECT_FLOAT_EQ(spec.end(), c.expected[s].end) << s;
      // Only a diphone has a mid: the end of its left phoneme, where the two phones meet.
      EXPECT_EQ(spec.has_mid(), c.diphone) << s;
      if (c.diphone) {
        EXPECT_FLOAT_EQ(spec.mid(), c.expected[s].mid) << s;
      }
    }
  }
}

// A phoneme that ends before it starts has no diphone boundary.
TEST_F(AddSpecificationTest, BadTimesFailDiphones) {
  // Reverses the times of "a", the middle phoneme, which takes part in both diphones.
  UtteranceP proto = ModuleOf({tt::Sil(), kA, tt::Sil()});
  proto.mutable_phonemes(1)->set_start(0.8f);
  proto.mutable_phonemes(1)->set_end(0.5f);
  Utterance utterance(proto);
  std::unique_ptr<AddSpecification> step = Step(true);
  // Needed for the failure: without times the boundaries are never computed and the reversed
  // phoneme would go unnoticed.
  step->set_add_times(true);
  SonelLogCapture capture;
  EXPECT_FALSE(step->Run(&utterance, false));
  // Neither Run nor AddDiphones logs on this path, so the captured line has to come from the
  // boundary calculator.
  EXPECT_FALSE(SonelLogCapture::Text().empty());
}

// The feature data equal the pipeline step's for every feature whose
// definition the two calculators share (all but "tone"); an unknown custom
// feature fails at the first specification.
TEST_F(AddSpecificationTest, FeatureDataOfThePipelineStep) {
  const tts::FeatureSet full = tt::FullFeatureSet();
  // Starts from a full copy so that everything except the navigation features is kept, then adds
  // those back one by one without "tone".
  tts::FeatureSet feature_set = full;
  feature_set.clear_nf();
  for (const tts::NavigationFeature& nf : full.nf()) {
    if (nf.feature() != "tone") *feature_set.add_nf() = nf;
  }
  for (bool diphone : {false, true}) {
    SCOPED_TRACE(diphone ? "diphones" : "phones");
    tts::Utterance with_specs;
    UtteranceP expected;
    ASSERT_TRUE(testing_util::ModuleUtterance(Golden(), phonology_, feature_set, diphone,
                                              &with_specs, &expected));
    // A fresh conversion without specifications, since Run would refuse an utterance that already
    // carries the reference stream.
    Utterance utterance(ModuleOf(Golden()));
    ASSERT_TRUE(Step(diphone, feature_set)->Run(&utterance, false));
    const UtteranceP& out = utterance.utterance_proto();
    ASSERT_EQ(out.specifications_size(), expected.specifications_size());
    for (int s = 0; s < out.specifications_size(); ++s) {
      EXPECT_EQ(out.specifications(s).name(), expected.specifications(s).name());
      // Comparing the printed form also checks the order of the features and shows a readable
      // difference on failure.
      EXPECT_EQ(out.specifications(s).f().DebugString(),
                expected.specifications(s).f().DebugString())
          << s;
    }
  }
  // Setup accepts the unknown name, as Step expects it to succeed, so the error appears only when
  // Run reaches the calculator. Index 0 in the message shows that it stops at the first
  // specification.
  tts::FeatureSet unknown;
  unknown.add_custom("no_such_feature");
  Utterance utterance(ModuleOf(Golden()));
  SonelLogCapture capture;
  EXPECT_FALSE(Step(false, unknown)->Run(&utterance, false));
  EXPECT_NE(SonelLogCapture::Text().find("Failed to fill FeatureData at 0. Error occured in utt"),
            std::string::npos)
      << SonelLogCapture::Text();
}

// Nothing here installs the hooks; the registration objects did so during static initialization.
// The cast proves that the factory builds this class and not some other adder.
TEST(AddSpecificationHooksTest, StepAndLabellerAreInstalled) {
  const std::unique_ptr<tts::Sonel2SpecificationAdder> adder = tts::NewSonel2SpecificationAdder();
  EXPECT_NE(dynamic_cast<AddSpecification*>(adder.get()), nullptr);
  EXPECT_NE(tts::GetSonel2HmmLabelAdder(), nullptr);
}

// --- The installed step and labeller in the module-system stage.

constexpr char kFeatureSet[] =
    "nf { stream: 'syllable' feature: 'stress' } nf { stream: 'word' feature: 'id' } "
    "custom: 'phone_position'";
// The order and tags of these features shape the label text spelled out in HmmLabelsOfBothForms,
// so a change here must be matched there. The one feature without a tag is deliberate input for
// that check.
constexpr char kHmmFeatures[] = R"(
  unit_type: DIPHONE context_size: 2
  feature { regexp_tag: 'st' type: INT nf { stream: 'syllable' feature: 'stress' } }
  feature { regexp_tag: 'sl' type: INT
            nf { stream: 'syllable' feature: 'stress' diphone_direction: DIPHONE_LEFT } }
  feature { regexp_tag: 'si' type: INT nf { stream: 'syllable' feature: 'index' s_position: -1 } }
  feature { regexp_tag: 'wi' type: STRING nf { stream: 'word' feature: 'id' } }
  feature { regexp_tag: 'v' type: BOOL nf { stream: 'phoneme' feature: 'vowel' } }
  feature { type: BOOL nf { stream: 'phoneme' feature: 'vowel' s_position: 1 } }
  feature { regexp_tag: 'pp' type: STRING custom: 'phone_position' }
)";

// Builds a small real pipeline around one specification stage, so that the installed hooks are
// exercised the way the engine reaches them. The same input can go through either stage for
// comparison.
class ModuleStageTest : public ::testing::Test {
 protected:
  // The variants share their base text and differ in one appended field, so differing results come
  // from the unit type or the supra-segmental flag alone.
  void SetUp() override {
    dir_.Write("phonology.txt", tt::kPhonologyText);
    dir_.Write("phones.txt", kFeatureSet);
    dir_.Write("diphones.txt", std::string(kFeatureSet) + " unit_type: DIPHONE");
    dir_.Write("hmm.txt", kHmmFeatures);
    dir_.Write("supra.txt", std::string(kHmmFeatures) + " is_supra_segmental: true");
  }

  // Runs one stage `classname` over a resource `resource` of `file` and
  // `type` on `input`.
  template <typename T>
  Res RunStage(const std::string& classname, const std::string& resource,
               const std::string& file, const std::string& type, const T& input,
               std::shared_ptr<const mirel::Object>* out) {
    // The copy stream gives the message an entry point, and the stage under test reads from it.
    // File names are relative to the scratch directory that is passed to LoadResources below.
    const std::string text =
        "resource { name: 'phonology' classname: 'Phonology' params { "
        "[speech.tts.DataSourceParams.id] { path: 'phonology.txt' } } } "
        "resource { name: 'spec' classname: '" + resource +
        "' params { [speech.tts.AddSpecificationResourceParams.id] { "
        "phonology_ref: 'phonology' data_source { path: '" + file +
        "' } feature_set_type: " + type + " specification_type: PARAMETRIC_SYNTHESIS } } } "
        "stream { name: 'input' classname: 'CopyStream' } "
        "stream { name: 'spec' classname: '" + classname +
        "' params { [speech.tts.ResourceReferenceParams.id] { add_specification_ref: 'spec' } } } "
        "connect { from: 'input' to: 'spec' }";
    mirel::PipelineDef def;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &def)) << text;
    mirel::ResourceManager* global = nullptr;
    Res res = mirel::PipelineBuilder::LoadResources(def, {dir_.path()}, &global);
    // Load and build errors go back to the caller, which prints the message, instead of ending in
    // a null pipeline.
    if (!res.ok()) return res;
    // Takes ownership of the raw pointer that LoadResources filled in.
    global_.reset(global);
    pipeline_ = std::make_unique<mirel::Pipeline>();
    res = mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def, mirel::Params(),
                                               global_.get(), std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    EXPECT_TRUE(
        pipeline_
            ->ConnectInput(std::make_shared<tts::SingleMessageInputStream<T>>(input), "input")
            .ok());
    std::shared_ptr<mirel::InputStream> stage;
    EXPECT_TRUE(pipeline_->GetInputStream("spec", &stage).ok());
    // The input holds a single message, so one read gives the complete result.
    return stage->Read(out);
  }

  // The module-system stage's output on `input`.
  UtteranceP Module(const std::string& file, const std::string& type, const UtteranceP& input) {
    std::shared_ptr<const mirel::Object> out;
    const Res res = RunStage("Sonel2AddSpecificationStream", "Sonel2AddSpecificationResource",
                             file, type, input, &out);
    EXPECT_TRUE(res.ok()) << res.message();
    // The cast gives null both for a null object and for another message type. An empty utterance
    // is then returned, so the caller's size checks fail instead of the test crashing.
    const auto* message = dynamic_cast<const mirel::MessageObject<UtteranceP>*>(out.get());
    return message != nullptr ? message->message() : UtteranceP();
  }

  // The pipeline-utterance stage's output on `input`.
  tts::Utterance Pipeline(const std::string& file, const tts::Utterance& input) {
    std::shared_ptr<const mirel::Object> out;
    const Res res =
        RunStage("AddSpecificationStream", "AddSpecificationResource", file, "HMM", input, &out);
    EXPECT_TRUE(res.ok()) << res.message();
    const auto* message = dynamic_cast<const mirel::MessageObject<tts::Utterance>*>(out.get());
    return message != nullptr ? message->message() : tts::Utterance();
  }

  // sil | hello: h e (0) . l o (1) | world: r o l t (1) | sil, the vowels
  // marked.
  static tts::Utterance HelloWorld() {
    // Ten phonemes counting both silences, hence nine diphones, with "h-e" at index 1. The five
    // syllables are the two silences, "h e", "l o" and "r o l t".
    tts::Utterance utterance = tt::MakeUtterance({tt::Sil(),
                                                  {"hello", {{0, {"h", "e"}}, {1, {"l", "o"}}}},
                                                  {"world", {{1, {"r", "o", "l", "t"}}}},
                                                  tt::Sil()});
    for (tts::Phoneme& phoneme : *utterance.mutable_linguistic()->mutable_phonemes()) {
      // The label features ask for the vowel flag, so it is set on every phoneme, true only for
      // "e" and "o".
      phoneme.set_vowel(phoneme.name() == "e" || phoneme.name() == "o");
    }
    return utterance;
  }

  file::ScratchDir dir_;
  std::unique_ptr<mirel::ResourceManager> global_;
  // Declared after the resource manager and therefore destroyed before it, so the pipeline never
  // outlives the resources it was built with.
  std::unique_ptr<mirel::Pipeline> pipeline_;
};

TEST_F(ModuleStageTest, RegularFeatureSets) {
  const struct {
    const char* file;
    std::vector<std::string> names;
  } kCases[] = {
      {"phones.txt", {"sil", "a", "sil"}},
      {"diphones.txt", {"sil-a", "a-sil"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const UtteranceP out = Module(c.file, "REGULAR", ModuleOf({tt::Sil(), kA, tt::Sil()}));
    ASSERT_EQ(out.specifications_size(), static_cast<int>(c.names.size()));
    for (int s = 0; s < out.specifications_size(); ++s) {
      const Specification& spec = out.specifications(s);
      EXPECT_EQ(spec.name(), c.names[s]);
      // The syllable stress is the one integer; the word id and the phone position are the two
      // strings.
      EXPECT_EQ(spec.f().int_features_size(), 1) << s;
      EXPECT_EQ(spec.f().string_features_size(), 2) << s;
      // Model names come from HMM labelling, which a REGULAR feature set must not trigger.
      EXPECT_FALSE(spec.has_model_name()) << s;
    }
  }
}

// With an HMM feature set the labels of the module-system stage are those
// of the pipeline-utterance stage; supra-segmental labels land on the
// syllables, and a later labelling copies them to the specifications.
TEST_F(ModuleStageTest, HmmLabelsOfBothForms) {
  const tts::Utterance pipeline = Pipeline("hmm.txt", HelloWorld());
  const tts::SpecificationHelper helper(pipeline, tts::Specification::PARAMETRIC_SYNTHESIS);
  const UtteranceP module = Module("hmm.txt", "HMM", ModuleOf(HelloWorld()));
  ASSERT_EQ(module.specifications_size(), 9);
  ASSERT_EQ(helper.Size(), 9);
  for (int s = 0; s < helper.Size(); ++s) {
    EXPECT_EQ(module.specifications(s).model_name(), helper.Get(s).model_name()) << s;
    // The plain HMM set labels segments only, and no syllable of this input carries a label to
    // copy.
    EXPECT_FALSE(module.specifications(s).has_supra_segmental_model_name()) << s;
  }
  // The label of h-e: context, then the fields in order (the untagged
  // phoneme feature leaves none).
  EXPECT_EQ(module.specifications(1).model_name(),
            "<sil^sil-h__e+l=o>/sst:0:/ssl0:0:/p1ssi:0:/wwi:hello:/v:1:/pp:" +
                module.specifications(1).f().string_features(1) + ":");

  const tts::Utterance pipeline_supra = Pipeline("supra.txt", HelloWorld());
  const tts::SpecificationHelper supra_helper(pipeline_supra,
                                              tts::Specification::PARAMETRIC_SYNTHESIS);
  const UtteranceP supra = Module("supra.txt", "HMM", ModuleOf(HelloWorld()));
  // In supra-segmental mode the module-system stage writes to the syllables and adds no
  // specifications, unlike the pipeline form, whose labels sit on its specifications.
  EXPECT_EQ(supra.specifications_size(), 0);
  int labelled = 0;
  for (int s = 0; s < supra_helper.Size(); ++s) {
    const tts::Specification& spec = supra_helper.Get(s);
    if (!spec.has_supra_segmental_model_name()) continue;
    // Climbs from specification to phoneme to syllable, to find where the module-system form keeps
    // the same label.
    const int syllable =
        pipeline_supra.linguistic().phonemes(spec.links().parent()).links().parent();
    EXPECT_EQ(supra.syllables(syllable).supra_segmental_model_name(),
              spec.supra_segmental_model_name())
        << s;
    ++labelled;
  }
  // Guards against a loop that skipped everything. The leading silence is missing because the
  // first phoneme has no diphone under it, which leaves four of the five syllables.
  EXPECT_EQ(labelled, 4);  // the vowels e, o, o and the last silence

  // Feeds the labelled syllables into the ordinary HMM stage, which can add its stream because the
  // supra-segmental pass left none.
  const UtteranceP both = Module("hmm.txt", "HMM", supra);
  ASSERT_EQ(both.specifications_size(), 9);
  for (int s = 0; s < both.specifications_size(); ++s) {
    const int syllable = both.phonemes(both.specifications(s).parent()).parent();
    // Each specification gets its syllable's label, consonants included, not just the ones the
    // pipeline form had labelled.
    EXPECT_EQ(both.specifications(s).supra_segmental_model_name(),
              supra.syllables(syllable).supra_segmental_model_name())
        << s;
    // The segment labels must come out the same whether or not the syllables were labelled before.
    EXPECT_EQ(both.specifications(s).model_name(), module.specifications(s).model_name()) << s;
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
