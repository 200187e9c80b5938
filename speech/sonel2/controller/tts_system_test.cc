/*
 * Runs the module runner against small fake modules and project files written to a scratch
 * directory. Each working module of the two forms appends its own letter to the utterance's
 * filename, so the final filename spells out which modules ran and in what order. Global counters
 * record setups and runs by name, and a frame added to the utterance reveals conversions, because
 * a conversion drops it. The cases cover ordering and reuse, shared data, failures with their log
 * lines, debug output and the base adapters.
 */
#include "speech/sonel2/controller/tts_system.h"

#include <map>
#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

namespace speech {
namespace sonel {
namespace {

using file::ScratchDir;
using testing_util::ScopedSonelLog;

// How often each test module was set up and run, by name.
std::map<std::string, int>& Setups() {
  // A function-local static is built on first use, so the counters are ready whoever touches them
  // first.
  static std::map<std::string, int> counts;
  return counts;
}
std::map<std::string, int>& Runs() {
  static std::map<std::string, int> counts;
  return counts;
}

// Module-system form: appends a token named after the "test_token" data
// file (a binary Token) and "S" to the utterance's filename.
class AppendTokenModule : public TTSModule {
 public:
  using TTSModule::TTSModule;
  bool Setup(const ProjectFile* project) override {
    ++Setups()["test_append_token"];
    // Without the entry the token stays default, so projects that don't care about its content
    // need no data file.
    if (!project->contains("test_token")) return true;
    return LoadProtocolBuffer(project, "test_token", &token_);
  }
  bool Run(Utterance* utterance) const override {
    ++Runs()["test_append_token"];
    *utterance->AppendToken() = token_;
    UtteranceP* proto = utterance->mutable_utterance_proto();
    // Appending instead of overwriting keeps the run order visible: two runs on an empty filename
    // give "SS".
    proto->set_filename(proto->filename() + "S");
    return true;
  }

 private:
  Token token_;
};

// Pipeline form: appends "P" to the filename; fails for "fail".
class PipelineFormModule : public TTSModule {
 public:
  using TTSModule::TTSModule;
  bool RunsOnSonel2Utterance() const override { return false; }
  // Declaring this overload hides the inherited Run(Utterance*). The using-declaration below
  // brings it back, so the adapter can be called directly on this class.
  bool Run(tts::Utterance* utterance) const override {
    ++Runs()["test_pipeline_form"];
    if (utterance->filename() == "fail") return false;
    utterance->set_filename(utterance->filename() + "P");
    return true;
  }
  using TTSModule::Run;
};

// Also serves as the second creator offered for "test_append_token". If that registration replaced
// the first, each test listing the name would fail in Setup.
class FailingSetupModule : public TTSModule {
 public:
  using TTSModule::TTSModule;
  bool Setup(const ProjectFile* /*project*/) override { return false; }
  bool Run(Utterance* /*utterance*/) const override { return true; }
};

// Stands for the boundary module, which the runner makes but never runs.
class BoundaryModule : public TTSModule {
 public:
  using TTSModule::TTSModule;
  // Counts its runs so that a test can show the count stays at zero.
  bool Run(Utterance* /*utterance*/) const override {
    ++Runs()["sentence_boundary"];
    return true;
  }
};

// Namespace-scope objects of one source file are initialised in the order of their definitions, so
// this registration precedes the competing one for the same name below.
const TTSModuleFactory register_append("test_append_token", &CreateTTSModule<AppendTokenModule>);
const TTSModuleFactory register_pipeline("test_pipeline_form",
                                         &CreateTTSModule<PipelineFormModule>);
const TTSModuleFactory register_failing("test_failing_setup",
                                        &CreateTTSModule<FailingSetupModule>);
const TTSModuleFactory register_boundary("sentence_boundary", &CreateTTSModule<BoundaryModule>);
// A second registration of a taken name is ignored.
const TTSModuleFactory register_again("test_append_token", &CreateTTSModule<FailingSetupModule>);

class TTSSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    // The counters are global and would otherwise carry over from one test to the next.
    Setups().clear();
    Runs().clear();
  }

  // Writes a project file with `definitions` and returns its path.
  std::string Project(const std::string& definitions) {
    // Each call writes the same file name, so a system has to be set up from one project before
    // the next is written.
    return dir_.Write("project.txt", "X_File Version 01\n" + definitions);
  }
  void WriteBinary(const std::string& name, const google::protobuf::Message& message) {
    dir_.Write(name, message.SerializeAsString());
  }

  ScratchDir dir_;
  // Systems keep a bare pointer to the factory. As a fixture member it outlives the systems
  // declared inside the test bodies.
  PlainFileResourceFactory factory_;
};

// The module list has a double space and a trailing space on purpose: neither may produce an empty
// name.
TEST_F(TTSSystemTest, SetsUpListedModulesOnceAndRunsThemInOrder) {
  Token token;
  token.set_name("from_data");
  WriteBinary("token.bin", token);
  TTSSystem system(&factory_, &factory_);
  ASSERT_TRUE(system.Setup(
      Project("modules \"test_append_token  sentence_boundary test_append_token \";\n"
              "test_token \"token.bin\";\n"),
      dir_.path()));
  EXPECT_EQ(system.Modules(), (std::vector<std::string>{"test_append_token", "sentence_boundary",
                                                        "test_append_token"}));
  // The name is listed twice, yet the second occurrence reuses the first module.
  EXPECT_EQ(Setups()["test_append_token"], 1);
  ASSERT_NE(system.Module("sentence_boundary"), nullptr);
  EXPECT_EQ(system.Module("unknown"), nullptr);
  // Neither phonology nor lexicon in the project: an empty phonology and an
  // owned, empty flexible lexicon.
  EXPECT_TRUE(system.phonology().language().empty());
  ASSERT_NE(system.lexicon(), nullptr);
  EXPECT_EQ(system.lexicon()->type(), tts::Lexicon::TEXT);
  EXPECT_EQ(system.unit_selection_voice(), nullptr);

  Utterance utterance;
  utterance.mutable_utterance_proto()->add_frames();  // lost by any conversion
  ASSERT_TRUE(system.Run(&utterance));
  EXPECT_EQ(Runs()["test_append_token"], 2);
  EXPECT_EQ(Runs()["sentence_boundary"], 0);
  EXPECT_EQ(utterance.utterance_proto().filename(), "SS");
  ASSERT_EQ(utterance.utterance_proto().tokens_size(), 2);
  EXPECT_EQ(utterance.Token(1)->name(), "from_data");
  // Both modules that ran use the module-system form, so the frame added above must still be
  // there.
  EXPECT_EQ(utterance.utterance_proto().frames_size(), 1);  // no conversion

  EXPECT_TRUE(system.RunModule("test_append_token", &utterance));
  EXPECT_FALSE(system.RunModule("unknown", &utterance));

  // A second Setup appends to the run order.
  ASSERT_TRUE(system.Setup(Project("modules \"test_append_token\";\n"), dir_.path()));
  // Three names from the first project plus one from the second. The module already exists, so its
  // setup count stays at 1.
  EXPECT_EQ(system.Modules().size(), 4u);
  EXPECT_EQ(Setups()["test_append_token"], 1);
}

TEST_F(TTSSystemTest, ConvertsOnlyWhereTheFormChanges) {
  const struct {
    const char* modules;
    const char* filename;
    int frames;  // 1 unless some conversion ran
  } cases[] = {
      {"test_append_token test_append_token", "SS", 1},
      {"test_pipeline_form", "P", 0},
      {"test_append_token test_pipeline_form test_pipeline_form test_append_token", "SPPS", 0},
  };
  // In the last case the first module runs on the original form, a conversion precedes the first
  // "P", none is needed between the two, and another precedes the final "S". The single pipeline
  // module still needs two conversions, one in and one out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modules);
    TTSSystem system(&factory_, &factory_);
    ASSERT_TRUE(system.Setup(Project(std::string("modules \"") + c.modules + "\";\n"), ""));
    Utterance utterance;
    utterance.mutable_utterance_proto()->add_frames();
    utterance.AddInputText("kept");
    ASSERT_TRUE(system.Run(&utterance));
    EXPECT_EQ(utterance.utterance_proto().filename(), c.filename);
    EXPECT_EQ(utterance.utterance_proto().frames_size(), c.frames);
    // Unlike the frame, the input text has to survive a round trip.
    EXPECT_EQ(utterance.GetInput().say(0).text(), "kept");
  }
}

TEST_F(TTSSystemTest, SharedData) {
  tts::PhonologyDefinitions phonology;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "language: 'en' region: 'US' wordid_definition: '.+' spelling_definition: '.+' "
      "legalizing_vowel: 'a' phoneme_def { name: 'a' vowel: true } "
      "stress_def { stress: 1 vowels: 'a' }",
      &phonology));
  WriteBinary("phonology.bin", phonology);
  // The names a, b, a give a map of two entries, in which "a" points at index 2, the later of the
  // two.
  Voice voice;
  voice.add_base_type()->set_name("a");
  voice.add_base_type()->set_name("b");
  voice.add_base_type()->set_name("a");
  WriteBinary("voice.bin", voice);
  // Declared before the system, which borrows it, so it is destroyed after it.
  tts::FlexibleLexicon lexicon;
  TTSSystem system(&factory_, &factory_, &lexicon);
  ASSERT_TRUE(system.Setup(Project("phonology \"phonology.bin\";\n"
                                   "unit_selection_voice \"voice.bin\";\n"
                                   "lexicon \"missing.lex\";\n"),
                           dir_.path()));
  EXPECT_EQ(system.phonology().language(), "en");
  // The project names a lexicon file that was never written, so Setup would have failed had it
  // tried to load it.
  EXPECT_EQ(system.lexicon(), &lexicon);  // the project's lexicon is ignored
  ASSERT_NE(system.base_types(), nullptr);
  ASSERT_EQ(system.base_types()->size(), 2u);
  EXPECT_EQ(system.base_types()->at("a"), &system.unit_selection_voice()->base_type(2));
  EXPECT_TRUE(system.Modules().empty());  // no "modules": no module
  Utterance utterance;
  EXPECT_TRUE(system.Run(&utterance));
}

TEST_F(TTSSystemTest, SetupFailures) {
  // Each byte has its continuation bit set, so the data ends inside a varint and cannot parse as
  // any protobuf message.
  dir_.Write("garbage.bin", "\xff\xff\xff");
  const struct {
    const char* project;  // null: no project file
    const char* line;
  } cases[] = {
      {nullptr, "Failed to open project file "},
      {"modules \"test_unregistered\";\n", "Failed to manufacture module 'test_unregistered'"},
      {"modules \"test_failing_setup\";\n", "Failed to Setup module 'test_failing_setup'"},
      {"phonology \"missing.bin\";\n", "Failed to load phonology file: phonology"},
      {"phonology \"garbage.bin\";\n", "Failed to parse speech.tts.PhonologyDefinitions proto"},
      {"unit_selection_voice \"missing.bin\";\n", "Failed to load unit selection voice: "},
      {"lexicon \"missing.lex\";\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ScopedSonelLog log;
    // A failed Setup leaves what it had loaded in place, so each case starts with a new system.
    TTSSystem system(&factory_, &factory_);
    const std::string path = c.project == nullptr ? dir_.Path("none.txt") : Project(c.project);
    EXPECT_FALSE(system.Setup(path, dir_.path()));
    EXPECT_TRUE(log.Has(c.line)) << log.Text();
  }
  ScopedSonelLog log;
  TTSSystem system(&factory_, &factory_);
  // The null check comes before anything else in Run, so a system that was never set up is enough
  // here.
  EXPECT_FALSE(system.Run(nullptr));
  EXPECT_TRUE(log.Has("Found null Utterance object."));
}

TEST_F(TTSSystemTest, FailingRunsAndDebugOutput) {
  TTSSystem system(&factory_, &factory_);
  ASSERT_TRUE(system.Setup(Project("modules \"test_pipeline_form test_append_token\";\n"), ""));
  Utterance failing;
  // The filename is carried into the pipeline form, where the first module rejects it. The run
  // ends there, which is why the append module's count stays at zero.
  failing.mutable_utterance_proto()->set_filename("fail");
  EXPECT_FALSE(system.Run(&failing));
  EXPECT_EQ(Runs()["test_append_token"], 0);

  Utterance utterance;
  // All four stream flags start out false, so nothing is listed until they are set.
  EXPECT_EQ(system.PrintDebug(&utterance), "");
  system.set_debug_modules({"test_append_token"});
  system.set_debug_streams(true, false, false, false);
  ScopedSonelLog log;
  ASSERT_TRUE(system.Run(&utterance));
  // The utterance started without tokens, so the one the module appends is listed as number 0.
  EXPECT_TRUE(log.Has("Output of Module test_append_token:\n0: ")) << log.Text();
  // This module ran as well, but it is not among the debug modules.
  EXPECT_FALSE(log.Has("Output of Module test_pipeline_form"));
}

TEST_F(TTSSystemTest, AdaptersConvertAroundTheDeclaredForm) {
  TTSSystem system(&factory_, &factory_);
  AppendTokenModule module_form(&system);
  tts::Utterance pipeline_utterance;
  pipeline_utterance.set_filename("x");
  // The qualified name reaches the base adapter, which the module's own Run hides. The adapter
  // converts "x", lets the module append its token and "S", and writes the result back into the
  // pipeline utterance.
  ASSERT_TRUE(module_form.TTSModule::Run(&pipeline_utterance));
  EXPECT_EQ(pipeline_utterance.filename(), "xS");
  EXPECT_EQ(pipeline_utterance.linguistic().tokens_size(), 1);

  PipelineFormModule pipeline_form(&system);
  Utterance utterance;
  utterance.mutable_utterance_proto()->set_filename("y");
  // Resolves to the base adapter, which calls the module's pipeline Run between two conversions.
  ASSERT_TRUE(pipeline_form.Run(&utterance));
  EXPECT_EQ(utterance.utterance_proto().filename(), "yP");

  // A conversion that fails inside an adapter is a failed run.
  ScopedSonelLog log;
  utterance.mutable_utterance_proto()->add_syllables()->set_stress(12);
  // The module itself would accept the filename "yP", so the false result comes from the
  // conversion.
  EXPECT_FALSE(pipeline_form.Run(&utterance));

  // Calling the adapter of the form a module declares is a programming error.
  EXPECT_DEATH(module_form.TTSModule::Run(&utterance),
               "Check failed: !RunsOnSonel2Utterance\\(\\)If this module runs on the sonel2");
  // A death test executes its statement in a child process, so the abort does not end the test
  // run. The qualified call is needed because a plain one would reach the module's own override
  // and succeed.
  EXPECT_DEATH(pipeline_form.TTSModule::Run(&pipeline_utterance),
               "Check failed: RunsOnSonel2Utterance\\(\\)If this module runs on the the");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
