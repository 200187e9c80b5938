// The specification resources built from resource entries, and both
// specification stages in a pipeline built from a text definition. The
// engine-core specification step and HMM labeller are test doubles
// installed through their hooks.
#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel2/arch/linguistic_features.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using testing_util::BuildEntry;

// Yields two string features and one int feature per specification, the counts the stage tests
// expect. It leaves unit_type unset so that SetUp can append one: text format refuses a singular
// field given twice.
constexpr char kFeatureSet[] =
    "nf { feature: 'name' } nf { stream: 'syllable' feature: 'stress' } custom: 'phone_position'";
// A single INT feature, hence one int feature and no string features per specification. It is
// valid as HmmFeatures but not as a FeatureSet, which PipelineStage relies on.
constexpr char kHmmFeatures[] =
    "unit_type: PHONE feature { regexp_tag: 'st' type: INT "
    "nf { stream: 'syllable' feature: 'stress' } }";

// --- The engine-core doubles.

// One specification per phoneme (per pair of phonemes in diphone mode),
// with the feature data of the feature set; fails on an utterance whose
// filename is "fail".
class FakeSonel2Adder : public Sonel2SpecificationAdder {
 public:
  // Static because the step is created and set up inside the resource build, where a test has no
  // instance to configure. It outlives a test, so SetUp clears it.
  static bool fail_setup;

  void set_diphone_mode(bool diphone) override { diphone_ = diphone; }
  // Copies the feature set, since the caller's object is a local of the build and Run needs it
  // later. With fail_setup the feature calculator is not set up at all.
  bool Setup(const Phonology& phonology, const FeatureSet& feature_set) override {
    feature_set_ = feature_set;
    return !fail_setup && features_.Setup(phonology.definitions());
  }
  bool Run(sonel::Utterance* utterance, bool) const override {
    if (utterance->utterance_proto().filename() == "fail") return false;
    sonel::UtteranceP* proto = utterance->mutable_utterance_proto();
    // Diphone mode starts at phoneme 1 and joins it to the one before, so the parent is the second
    // phoneme of the pair. The eight phonemes of the golden utterance give seven specifications,
    // the first being "sil-h" with parent 1; in phone mode they give eight.
    for (int p = diphone_ ? 1 : 0; p < proto->phonemes_size(); ++p) {
      sonel::Specification* spec = proto->add_specifications();
      spec->set_parent(p);
      spec->set_name(diphone_ ? proto->phonemes(p - 1).name() + "-" + proto->phonemes(p).name()
                              : proto->phonemes(p).name());
    }
    // A second pass, so that the features are calculated once the specifications are all in the
    // proto. It covers the whole list, and specifications already in the input would get new
    // feature data too.
    for (int s = 0; s < proto->specifications_size(); ++s) {
      tts::FeatureData data;
      // The result goes into a local first, so the calculation does not write to the specification
      // it is reading.
      if (!features_.CalculateFeatureSet(utterance, *utterance->Specification(s), feature_set_,
                                         &data)) {
        return false;
      }
      *proto->mutable_specifications(s)->mutable_f() = data;
    }
    return true;
  }

 private:
  bool diphone_ = false;
  FeatureSet feature_set_;
  sonel::LinguisticFeatures features_;
};
bool FakeSonel2Adder::fail_setup = false;

std::unique_ptr<Sonel2SpecificationAdder> NewFakeAdder() {
  return std::make_unique<FakeSonel2Adder>();
}

// Model names "hmm:<name>", or with supra-segmental features "supra:<name>"
// on every syllable.
bool FakeHmmLabels(const HmmFeatures& hmm_features, sonel::Utterance* utterance) {
  sonel::UtteranceP* proto = utterance->mutable_utterance_proto();
  // The supra-segmental case returns before the loop below, leaving specifications untouched; the
  // other case leaves syllables untouched. The tests use this to tell which kind of labelling ran.
  if (hmm_features.is_supra_segmental()) {
    for (sonel::Syllable& syllable : *proto->mutable_syllables()) {
      syllable.set_supra_segmental_model_name("supra:" + syllable.name());
    }
    return true;
  }
  // Labels what the adder has already put in, so it must run after the adder. On an utterance
  // without specifications it changes nothing and still succeeds.
  for (sonel::Specification& spec : *proto->mutable_specifications()) {
    spec.set_model_name("hmm:" + spec.name());
  }
  return true;
}

// sil | hi: h i (1) | kalo: k a (1) . l o (0) | sil
Utterance GoldenUtterance() {
  // Eight phonemes (sil h i k a l o sil) in five syllables (sil, hi, ka, lo, sil). The expected
  // counts and indexes in the tests come from this: phoneme 1 is "h" and syllable 3 is "lo".
  return testing::MakeUtterance({testing::Sil(),
                                 {"hi", {{1, {"h", "i"}}}},
                                 {"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}},
                                 testing::Sil()});
}

// Writes the data files to a scratch directory and installs the doubles around each test. A test
// then either builds a resource entry alone with Build and inspects it in manager_, or runs a
// stage over it with RunStage, which loads its resources into global_. The two ways share the
// files and the entry text but no resources.
class SpecificationStagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("phonology.txt", testing::kPhonologyText);
    dir_.Write("features.txt", kFeatureSet);
    // The variants are made by appending a field to the base text, so they differ from it in that
    // one setting.
    dir_.Write("diphone.txt", std::string(kFeatureSet) + " unit_type: DIPHONE");
    dir_.Write("hmm.txt", kHmmFeatures);
    dir_.Write("supra.txt", std::string(kHmmFeatures) + " is_supra_segmental: true");
    // Cut off inside a message, so it parses neither as a FeatureSet nor as HmmFeatures and can
    // serve the failure cases of both.
    dir_.Write("broken.txt", "nf { stream: ");
    // The setters return what was installed before, which TearDown puts back so that the doubles
    // do not leak into other tests.
    previous_adder_ = SetSonel2SpecificationAdderFactory(&NewFakeAdder);
    previous_labels_ = SetSonel2HmmLabelAdder(&FakeHmmLabels);
    // Needed because ModuleResourceNeedsItsStep ends with the flag set to true.
    FakeSonel2Adder::fail_setup = false;
  }
  void TearDown() override {
    // Also undoes the null hooks that some tests install over the doubles.
    SetSonel2SpecificationAdderFactory(previous_adder_);
    SetSonel2HmmLabelAdder(previous_labels_);
  }

  // The resource entry of class `classname` over `file`.
  static std::string Entry(const std::string& classname, const std::string& file,
                           const std::string& type) {
    // `file` is relative and is found through the scratch directory on the search path. `type` is
    // an enum name and so goes in without quotes. The specification type is fixed, and
    // PipelineStage opens the resulting stream by that same type.
    return "name: 'spec' classname: '" + classname +
           "' params { [speech.tts.AddSpecificationResourceParams.id] { "
           "phonology_ref: 'phonology' data_source { path: '" + file +
           "' } feature_set_type: " + type + " specification_type: PARAMETRIC_SYNTHESIS } }";
  }

  // True when a resource is stored under "spec".
  bool Stored() const {
    const void* value = nullptr;
    // A lookup asks for one type, so both resource classes are tried; otherwise a stored resource
    // of the other class could go unnoticed.
    return manager_->Lookup("spec", typeid(AddSpecificationResource), &value).ok() ||
           manager_->Lookup("spec", typeid(Sonel2AddSpecificationResource), &value).ok();
  }

  Res Build(const std::string& entry) {
    // A fresh manager lets the name "spec" be used again and shows Stored nothing from an earlier
    // build. It also destroys the previous resources, so a pointer fetched before this call must
    // be fetched again.
    manager_ = std::make_unique<mirel::ResourceManager>();
    Res res = BuildEntry(
        "name: 'phonology' classname: 'Phonology' params { "
        "[speech.tts.DataSourceParams.id] { path: 'phonology.txt' } }",
        {dir_.path()}, manager_.get());
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. The
    // phonology has to be in the manager before the entry that refers to it is built.
    EXPECT_TRUE(res.ok()) << res.message();
    return BuildEntry(entry, {dir_.path()}, manager_.get());
  }

  // Builds a pipeline of the stage `classname` over the resource entry and
  // reads one object after feeding `input`.
  template <typename T>
  Res RunStage(const std::string& classname, const std::string& entry, const T& input,
               std::shared_ptr<const mirel::Object>* out) {
    // The name "spec" is used twice: add_specification_ref means the resource, while the
    // connection and the later GetInputStream mean the stream.
    const std::string text =
        "resource { " + entry + " } "
        "resource { name: 'phonology' classname: 'Phonology' params { "
        "[speech.tts.DataSourceParams.id] { path: 'phonology.txt' } } } "
        "stream { name: 'input' classname: 'CopyStream' } "
        "stream { name: 'spec' classname: '" + classname +
        "' params { [speech.tts.ResourceReferenceParams.id] { add_specification_ref: 'spec' } } } "
        "connect { from: 'input' to: 'spec' }";
    mirel::PipelineDef def;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &def)) << text;
    // The phonology must come first.
    def.mutable_resource()->SwapElements(0, 1);
    mirel::ResourceManager* global = nullptr;
    Res res = mirel::PipelineBuilder::LoadResources(def, {dir_.path()}, &global);
    // Errors from loading, building and reading are returned for the caller to judge, so one
    // helper serves successes and failures. The EXPECT checks cover the fixture's own wiring.
    if (!res.ok()) return res;
    // LoadResources hands back a raw pointer, which global_ takes over here.
    global_.reset(global);
    pipeline_ = std::make_unique<mirel::Pipeline>();
    res = mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def, mirel::Params(),
                                               global_.get(), std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    EXPECT_TRUE(
        pipeline_->ConnectInput(std::make_shared<SingleMessageInputStream<T>>(input), "input")
            .ok());
    std::shared_ptr<mirel::InputStream> stage;
    EXPECT_TRUE(pipeline_->GetInputStream("spec", &stage).ok());
    // The read is what pulls the input through the stage, so a failure to modify the utterance
    // shows up here and not while the pipeline is built.
    return stage->Read(out);
  }

  // Null when there is no object or it holds another message type. The pointer leads into the
  // object, so `out` has to stay alive while it is used.
  template <typename T>
  static const T* Message(const std::shared_ptr<const mirel::Object>& out) {
    const auto* message = dynamic_cast<const mirel::MessageObject<T>*>(out.get());
    return message ? &message->message() : nullptr;
  }

  // Converted with type NONE; SupraSegmentalCopyBack counts on this utterance starting without
  // specifications.
  static sonel::UtteranceP ModuleGolden() {
    sonel::UtteranceP proto;
    EXPECT_TRUE(ConvertToSonel2Utterance(GoldenUtterance(), &proto, Specification::NONE));
    return proto;
  }

  file::ScratchDir dir_;
  std::unique_ptr<mirel::ResourceManager> manager_;
  // Declared before pipeline_ and so destroyed after it at the end of a test, as stages keep plain
  // pointers to the resources in this manager.
  std::unique_ptr<mirel::ResourceManager> global_;
  std::unique_ptr<mirel::Pipeline> pipeline_;
  Sonel2SpecificationAdderFactory previous_adder_ = nullptr;
  Sonel2HmmLabelAdder previous_labels_ = nullptr;
};

TEST_F(SpecificationStagesTest, ResourceFailures) {
  const struct {
    const char* what;
    std::string entry;
    int code;
    // Null where the code alone is compared, as for the failed phonology lookup.
    const char* message;
  } kCases[] = {
      {"no parameters", "name: 'spec' classname: 'AddSpecificationResource'",
       speech::TTS_INITIALIZATION_ERROR, "Invalid resource params!"},
      {"no parameters (module system)", "name: 'spec' classname: 'Sonel2AddSpecificationResource'",
       speech::TTS_INITIALIZATION_ERROR, "Invalid resource params!"},
      {"unknown phonology",
       "name: 'spec' classname: 'AddSpecificationResource' params { "
       "[speech.tts.AddSpecificationResourceParams.id] { phonology_ref: 'none' } }",
       mirel::RESOURCE_NOT_DEFINED, nullptr},
      {"missing file", Entry("AddSpecificationResource", "missing.txt", "REGULAR"),
       speech::TTS_INITIALIZATION_ERROR, "Failed to open feature set source"},
      {"broken feature set", Entry("AddSpecificationResource", "broken.txt", "REGULAR"),
       speech::TTS_INITIALIZATION_ERROR, "Failed to load feature set"},
      {"broken HMM features", Entry("Sonel2AddSpecificationResource", "broken.txt", "HMM"),
       speech::TTS_INITIALIZATION_ERROR, "Failed to load HMM features set"},
  };
  // The two cases over broken.txt differ in feature set type, which picks the message type to
  // parse and with it the error text.
  for (const auto& c : kCases) {
    ScopedLogCapture capture;
    const Res res = Build(c.entry);
    EXPECT_EQ(res.code(), c.code) << c.what << ": " << res.message();
    if (c.message != nullptr) {
      EXPECT_EQ(std::string(res.message()), c.message) << c.what;
    }
    EXPECT_FALSE(Stored()) << c.what;
  }
}

TEST_F(SpecificationStagesTest, ResourcesKeepTheirFeatures) {
  ASSERT_TRUE(Build(Entry("AddSpecificationResource", "hmm.txt", "HMM")).ok());
  const AddSpecificationResource* pipeline = nullptr;
  ASSERT_TRUE(manager_->Get<AddSpecificationResource>("spec", &pipeline).ok());
  EXPECT_EQ(pipeline->hmm_features().feature_size(), 1);
  EXPECT_EQ(pipeline->feature_set_type(), AddSpecificationResourceParams::HMM);
  EXPECT_EQ(pipeline->specification_type(), Specification::PARAMETRIC_SYNTHESIS);
  // hmm.txt has unit_type PHONE, so this also checks that the unit type comes through the
  // conversion to a feature set.
  EXPECT_FALSE(pipeline->add_specification().diphone_mode());

  ASSERT_TRUE(Build(Entry("AddSpecificationResource", "diphone.txt", "REGULAR")).ok());
  // Fetched again because the second Build replaced the manager that owned the first resource.
  ASSERT_TRUE(manager_->Get<AddSpecificationResource>("spec", &pipeline).ok());
  // Zero bytes means that no field is set: the REGULAR path leaves the HMM features alone.
  EXPECT_EQ(pipeline->hmm_features().ByteSizeLong(), 0u);
  EXPECT_TRUE(pipeline->add_specification().diphone_mode());

  ASSERT_TRUE(Build(Entry("Sonel2AddSpecificationResource", "supra.txt", "HMM")).ok());
  const Sonel2AddSpecificationResource* module = nullptr;
  ASSERT_TRUE(manager_->Get<Sonel2AddSpecificationResource>("spec", &module).ok());
  EXPECT_TRUE(module->hmm_features().is_supra_segmental());
  EXPECT_EQ(module->feature_set_type(), AddSpecificationResourceParams::HMM);
}

// Without an engine-core specification step, or when its set-up fails, the
// module-system resource is not built.
TEST_F(SpecificationStagesTest, ModuleResourceNeedsItsStep) {
  // The first pass has no factory and so gets no step; the second has one whose Setup fails. Both
  // must end in the same error.
  for (bool installed : {false, true}) {
    SetSonel2SpecificationAdderFactory(installed ? &NewFakeAdder : nullptr);
    // Set in the second pass alone, so the first can fail for no other reason than the missing
    // step.
    FakeSonel2Adder::fail_setup = installed;
    const Res res = Build(Entry("Sonel2AddSpecificationResource", "features.txt", "REGULAR"));
    EXPECT_EQ(res.code(), speech::TTS_INITIALIZATION_ERROR);
    EXPECT_EQ(std::string(res.message()), "Failed to initialize specification");
    EXPECT_FALSE(Stored());
  }
}

// REGULAR against HMM, PHONE against DIPHONE on the pipeline utterance.
TEST_F(SpecificationStagesTest, PipelineStage) {
  const struct {
    const char* file;
    const char* type;
    // Eight phonemes give 8 phone or 7 diphone specifications; -1 marks the case whose resource
    // must fail to build.
    int specifications;
    int strings;  // string features per specification (the HMM set has none)
    bool labelled;
  } kCases[] = {
      {"features.txt", "REGULAR", 8, 2, false},
      {"diphone.txt", "REGULAR", 7, 2, false},
      {"hmm.txt", "HMM", 8, 0, true},
      // A REGULAR entry never reads HMM features: an HmmFeatures file is
      // no feature set.
      {"hmm.txt", "REGULAR", -1, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.type);
    ScopedLogCapture capture;
    std::shared_ptr<const mirel::Object> out;
    const Res res =
        RunStage("AddSpecificationStream", Entry("AddSpecificationResource", c.file, c.type),
                 GoldenUtterance(), &out);
    // The error comes from loading the resources, before a pipeline exists, so `out` is still null
    // and the checks below are skipped.
    if (c.specifications < 0) {
      EXPECT_EQ(std::string(res.message()), "Failed to load feature set");
      continue;
    }
    ASSERT_TRUE(res.ok()) << res.message();
    const Utterance* utt = Message<Utterance>(out);
    ASSERT_NE(utt, nullptr);
    // Must name the type that Entry puts in the resource, since the stage adds its specifications
    // to that stream.
    const SpecificationHelper helper(*utt, Specification::PARAMETRIC_SYNTHESIS);
    ASSERT_EQ(helper.Size(), c.specifications);
    for (int s = 0; s < helper.Size(); ++s) {
      EXPECT_EQ(helper.Get(s).feature_data().string_features_size(), c.strings) << s;
      EXPECT_EQ(helper.Get(s).feature_data().int_features_size(), 1) << s;
      // Model names appear with an HMM set and must be absent with a REGULAR one, which shows that
      // labelling follows the feature set type.
      EXPECT_EQ(helper.Get(s).has_model_name(), c.labelled) << s;
    }
  }
}

TEST_F(SpecificationStagesTest, ModuleStage) {
  const struct {
    const char* file;
    const char* type;
    int specifications;
    int strings;             // string features per specification
    const char* model_name;  // of the specification of phoneme 1
  } kCases[] = {
      {"features.txt", "REGULAR", 8, 2, ""},
      {"diphone.txt", "REGULAR", 7, 2, ""},
      {"hmm.txt", "HMM", 8, 0, "hmm:h"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.type);
    std::shared_ptr<const mirel::Object> out;
    const Res res = RunStage("Sonel2AddSpecificationStream",
                             Entry("Sonel2AddSpecificationResource", c.file, c.type),
                             ModuleGolden(), &out);
    ASSERT_TRUE(res.ok()) << res.message();
    const sonel::UtteranceP* utt = Message<sonel::UtteranceP>(out);
    ASSERT_NE(utt, nullptr);
    ASSERT_EQ(utt->specifications_size(), c.specifications);
    // Entry 1 belongs to "h" in phone mode, hence "hmm:h"; in diphone mode it is the pair "h-i".
    // Without labelling the name reads as the empty default.
    EXPECT_EQ(utt->specifications(1).model_name(), c.model_name);
    EXPECT_EQ(utt->specifications(1).f().string_features_size(), c.strings);
    EXPECT_EQ(utt->specifications(1).f().int_features_size(), 1);
    // Ordinary HMM labels go to the specifications, so the syllables must come back without a
    // model name.
    EXPECT_FALSE(utt->syllables(1).has_supra_segmental_model_name());
  }
}

// Supra-segmental HMM features: the syllables gain their model names, the
// utterance no specifications.
TEST_F(SpecificationStagesTest, SupraSegmentalCopyBack) {
  std::shared_ptr<const mirel::Object> out;
  const Res res = RunStage("Sonel2AddSpecificationStream",
                           Entry("Sonel2AddSpecificationResource", "supra.txt", "HMM"),
                           ModuleGolden(), &out);
  ASSERT_TRUE(res.ok()) << res.message();
  const sonel::UtteranceP* utt = Message<sonel::UtteranceP>(out);
  ASSERT_NE(utt, nullptr);
  EXPECT_EQ(utt->specifications_size(), 0);
  ASSERT_EQ(utt->syllables_size(), 5);
  // Syllable 0 is the leading silence, which is labelled like the others; syllable 3 is the second
  // one of "kalo".
  EXPECT_EQ(utt->syllables(0).supra_segmental_model_name(), "supra:sil");
  EXPECT_EQ(utt->syllables(3).supra_segmental_model_name(), "supra:lo");
}

TEST_F(SpecificationStagesTest, ModuleStageFailures) {
  {
    ScopedLogCapture capture;
    sonel::UtteranceP failing = ModuleGolden();
    // The double's Run refuses this filename, so the resource and pipeline build normally and the
    // failure arises in the read.
    failing.set_filename("fail");
    std::shared_ptr<const mirel::Object> out;
    EXPECT_FALSE(RunStage("Sonel2AddSpecificationStream",
                          Entry("Sonel2AddSpecificationResource", "features.txt", "REGULAR"),
                          failing, &out)
                     .ok());
    EXPECT_NE(capture.Text().find("Failed to add specification!"), std::string::npos);
  }
  {
    // No HMM labeller installed.
    SetSonel2HmmLabelAdder(nullptr);
    // A new capture for this block, so the search below cannot match text logged by the block
    // above. The adder double is still installed, which leaves labelling as the step that fails.
    ScopedLogCapture capture;
    std::shared_ptr<const mirel::Object> out;
    EXPECT_FALSE(RunStage("Sonel2AddSpecificationStream",
                          Entry("Sonel2AddSpecificationResource", "hmm.txt", "HMM"),
                          ModuleGolden(), &out)
                     .ok());
    EXPECT_NE(capture.Text().find("Failed to add HMM features!"), std::string::npos);
  }
}

TEST_F(SpecificationStagesTest, PipelineStageFailure) {
  // A stream that already holds specifications is refused.
  Utterance utt = GoldenUtterance();
  // The temporary helper writes through to `utt`. The type has to be the one in the entry, or the
  // added specification would sit in a different stream and not collide.
  SpecificationHelper(&utt, Specification::PARAMETRIC_SYNTHESIS).AppendWithoutLinks();
  ScopedLogCapture capture;
  std::shared_ptr<const mirel::Object> out;
  EXPECT_FALSE(RunStage("AddSpecificationStream",
                        Entry("AddSpecificationResource", "features.txt", "REGULAR"), utt, &out)
                   .ok());
  EXPECT_NE(capture.Text().find("Failed to add specification!"), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
