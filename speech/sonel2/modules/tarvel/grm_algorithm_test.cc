// The engine-core grammar algorithm base and FstModule: initialisation and
// rule checks with their engine-core texts, rewrites, printing of the best
// path, ownership of the manager, and loading archives from a project.
#include "speech/sonel2/modules/tarvel/grm_algorithm.h"

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/tts/engine/config/engine_config.pb.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::OpenText;
using testing_util::ScopedSonelLog;

// Gives the abstract base a Run that does nothing, so that its other members can be tested on an
// instance.
class TestAlgorithm : public GrmAlgorithm {
 public:
  bool Run(Utterance* /*utterance*/) const override { return true; }
};

// Counts the managers alive, to show which ones the algorithm deletes.
int& LiveManagers() {
  // A function-local static starts at zero and lives for the whole test program, so a manager
  // leaked by one test would shift the absolute counts expected by a later one.
  static int count = 0;
  return count;
}
class CountedManager : public GrmManager {
 public:
  CountedManager() { ++LiveManagers(); }
  ~CountedManager() override { --LiveManagers(); }
};

// An archive holding one rule "UPPER" (a -> A) and one "DELETE" (every a
// deleted).
std::string Archive() {
  // Output label 0 is epsilon, so DELETE consumes each "a" and writes nothing, while UPPER
  // replaces it. Other bytes pass through, as "banana" becoming "bAnAnA" shows.
  return tts::grammar_testing::STTableBytes(
      {{"DELETE", tts::grammar_testing::FstBytes(tts::grammar_testing::ByteRule({{'a', 0}}))},
       {"UPPER", tts::grammar_testing::FstBytes(tts::grammar_testing::ByteRule({{'a', 'A'}}))}});
}

class GrmAlgorithmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("rules.far", Archive());
    auto file = OpenText(dir_, "rules.far", Archive());
    // A fatal failure in SetUp keeps the test body from running with an empty manager.
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(manager_.LoadArchive(file.get()));
  }

  file::ScratchDir dir_;
  // Lent to the algorithms with `shared` true. It is a member of the fixture, so it outlives the
  // algorithm local to a test and must not be deleted by it.
  GrmManager manager_;
};

TEST_F(GrmAlgorithmTest, InitNeedsAManagerAndTheRequiredRule) {
  ScopedSonelLog log;
  TestAlgorithm algorithm;
  EXPECT_FALSE(algorithm.Init());  // even without a required rule
  EXPECT_TRUE(log.Has("No grammar manager supplied!")) << log.Text();
  algorithm.set_grm(&manager_, true);
  EXPECT_TRUE(algorithm.Init());
  algorithm.set_required_fst_name("MISSING");
  // Drops the message of the first failed Init, so that the next check sees only what the missing
  // rule logs.
  log.Reset();
  EXPECT_FALSE(algorithm.Init());
  EXPECT_TRUE(log.Has("Grammar must contain FST [MISSING]")) << log.Text();
  algorithm.set_required_fst_name("UPPER");
  EXPECT_TRUE(algorithm.Init());

  // The two successful checks come before the failing one, because the log has to be still empty
  // after them.
  log.Reset();
  EXPECT_TRUE(algorithm.CheckOptionalRule(""));
  EXPECT_TRUE(algorithm.CheckRule("DELETE"));
  EXPECT_EQ(log.Text(), "");
  EXPECT_FALSE(algorithm.CheckOptionalRule("NONE"));
  EXPECT_TRUE(log.Has("Grammar doesn't contain required rule NONE")) << log.Text();
}

TEST_F(GrmAlgorithmTest, RewritesAndPrints) {
  TestAlgorithm algorithm;
  algorithm.set_grm(&manager_, true);
  // A marker value: after the successful call it must be replaced, and after the failing call
  // below it must still be there.
  std::string output = "unchanged";
  ASSERT_TRUE(algorithm.RewriteBytes("UPPER", "banana", &output));
  EXPECT_EQ(output, "bAnAnA");
  output = "unchanged";
  EXPECT_FALSE(algorithm.RewriteBytes("NONE", "banana", &output));
  EXPECT_EQ(output, "unchanged");

  nlp_fst::StdVectorFst input;
  nlp_fst::StringCompiler<nlp_fst::StdArc> compiler(nlp_fst::TokenType::BYTE);
  // Compiles the text into a chain of three byte arcs, the FST form that Rewrite takes in place of
  // a string.
  ASSERT_TRUE(compiler("aaa", &input));
  nlp_fst::StdVectorFst rewritten;
  ASSERT_TRUE(algorithm.Rewrite("DELETE", input, &rewritten, ""));
  // Starts non-empty, so the empty result shows that printing overwrites the string rather than
  // appending to it or leaving it alone.
  std::string text = "x";
  ASSERT_TRUE(algorithm.FstToString(rewritten, &text));
  EXPECT_EQ(text, "");  // only epsilon outputs

  ScopedSonelLog log;
  // One start state that is not final accepts nothing, so there is no best path to print.
  nlp_fst::StdVectorFst no_path;
  no_path.AddState();
  no_path.SetStart(0);
  EXPECT_FALSE(algorithm.FstToString(no_path, &text));
  EXPECT_TRUE(log.Has("Failed to print FST to string.")) << log.Text();

  Token token;
  // The name holds a quotation mark, which the text format must escape. The expected text is name:
  // "a\"b", with the backslash and quotes escaped once more for C++.
  token.set_name("a\"b");
  EXPECT_NE(algorithm.ToString(token).find("name: \"a\\\"b\""), std::string::npos);
}

TEST_F(GrmAlgorithmTest, OwnsAManagerHandedOver) {
  {
    // The inner scope ends the algorithm's life before the last count, so that its destructor is
    // tested too.
    TestAlgorithm algorithm;
    algorithm.set_grm(new CountedManager, false);
    EXPECT_EQ(LiveManagers(), 1);
    // Raises the count to 2 until set_grm deletes the owned manager and brings it back to 1. Being
    // declared after `algorithm`, it is destroyed first, but by then the algorithm holds another
    // manager.
    CountedManager shared;
    algorithm.set_grm(&shared, true);  // the owned one is deleted
    EXPECT_EQ(LiveManagers(), 1);
    // Replacing a borrowed manager deletes nothing: `shared` and the new one make 2. At the end of
    // the scope `shared` goes, then the algorithm deletes the manager it owns, which gives 0.
    algorithm.set_grm(new CountedManager, false);
    EXPECT_EQ(LiveManagers(), 2);
  }
  EXPECT_EQ(LiveManagers(), 0);
}

class TestFstModule : public FstModule {
 public:
  using FstModule::FstModule;
  // This override would hide the other Run overloads of the base, which is why they are brought
  // back by the using-declaration after it.
  bool Run(Utterance* /*utterance*/) const override { return true; }
  using FstModule::Run;
};

class FstModuleTest : public ::testing::Test {
 protected:
  // A project of `definitions`, loaded with the scratch directory as prefix.
  std::unique_ptr<ProjectFile> Project(const std::string& definitions) {
    // The version line is put in front here, so callers pass only their definitions. A project
    // that can't be opened or loaded comes back as null, which callers must check before use.
    auto file = OpenText(dir_, "project.txt", "X_File Version 01\n" + definitions);
    auto project = std::make_unique<ProjectFile>();
    if (file == nullptr || !project->Load(file.get())) return nullptr;
    project->set_prefix(dir_.path());
    return project;
  }

  file::ScratchDir dir_;
  // Passed by address to each TTSSystem. The systems are locals of the tests, so this member
  // outlives them.
  PlainFileResourceFactory factory_;
};

TEST_F(FstModuleTest, LoadsArchivesNamedInTheProject) {
  dir_.Write("rules.far", Archive());
  // Exists but can't be loaded, whereas "absent.far" is named in the project and never written.
  // The two lead to different messages.
  dir_.Write("broken.far", "not an archive");
  TTSSystem system(&factory_, &factory_);
  TestFstModule module(&system);
  std::unique_ptr<ProjectFile> project = Project(
      "grammar \"rules.far\";\nbroken \"broken.far\";\nabsent \"absent.far\";\n");
  ASSERT_NE(project, nullptr);

  GrmManager* manager = nullptr;
  // This overload gives the loaded manager to the caller, who has to delete it, as done below.
  ASSERT_TRUE(module.LoadFstArchive(project.get(), "grammar", &manager));
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(manager->GetFst("UPPER"), nullptr);
  delete manager;

  // The messages quote the project key, not the file name: "absent" is the key whose value is
  // "absent.far".
  const struct {
    const char* key;
    const char* message;
  } kFailures[] = {
      {"undefined", "Project must contain a definition for \"undefined\""},
      {"absent", "Couldn't open \"absent\" from \""},
      {"broken", "Error loading \"broken\" from \""},
  };
  for (const auto& c : kFailures) {
    ScopedSonelLog log;
    // Set back to null for each case, so the check after the call shows that a failed load stored
    // nothing.
    manager = nullptr;
    EXPECT_FALSE(module.LoadFstArchive(project.get(), c.key, &manager)) << c.key;
    EXPECT_EQ(manager, nullptr);
    EXPECT_TRUE(log.Has(c.message)) << log.Text();
  }

  ScopedSonelLog log;
  // With a rule name as the last argument the archive is loaded into the module itself and must
  // hold that rule. The failed attempt doesn't stop the same module from loading the archive again
  // with a rule that exists.
  EXPECT_FALSE(module.LoadFstArchive(project.get(), "grammar", std::string("MISSING")));
  EXPECT_TRUE(log.Has("Grammar must contain FST [MISSING]")) << log.Text();
  ASSERT_TRUE(module.LoadFstArchive(project.get(), "grammar", std::string("UPPER")));
  std::string output;
  ASSERT_TRUE(module.RewriteBytes("UPPER", "cat", &output));
  EXPECT_EQ(output, "cAt");
  EXPECT_TRUE(module.CheckOptionalRule(""));
  EXPECT_FALSE(module.CheckRule("NONE"));
}

TEST_F(FstModuleTest, NormalizationParametersPreferTheEngineConfiguration) {
  tts::EngineConfig config;
  // The two files carry opposite values, so the value read back tells which of them was used.
  config.mutable_textnorm()->set_normalize_to_nfc(true);
  dir_.Write("engine_config.bin", config.SerializeAsString());
  tts::TextnormParams textnorm;
  textnorm.set_normalize_to_nfc(false);
  dir_.Write("textnorm.bin", textnorm.SerializeAsString());
  dir_.Write("garbage.bin", "\xff\xff\xff");
  TTSSystem system(&factory_, &factory_);
  TestFstModule module(&system);

  // The first case succeeds although its textnorm_params file is garbage, so that file is not
  // needed once the engine configuration is there. The last fails although its textnorm_params
  // file is good: a broken engine configuration is an error, not a reason to fall back. With
  // neither key the message defaults apply.
  const struct {
    const char* project;
    bool ok;
    bool nfc;
  } kCases[] = {
      {"engine_config \"engine_config.bin\";\ntextnorm_params \"garbage.bin\";\n", true, true},
      {"textnorm_params \"textnorm.bin\";\n", true, false},
      {"", true, tts::TextnormParams().normalize_to_nfc()},
      {"engine_config \"garbage.bin\";\ntextnorm_params \"textnorm.bin\";\n", false, false},
  };
  for (const auto& c : kCases) {
    std::unique_ptr<ProjectFile> project = Project(c.project);
    ASSERT_NE(project, nullptr) << c.project;
    tts::TextnormParams params;
    EXPECT_EQ(module.LoadTextnormParams(project.get(), &params), c.ok) << c.project;
    // After a failed load the contents of `params` are left unspecified, so only the return value
    // is checked.
    if (c.ok) {
      EXPECT_EQ(params.normalize_to_nfc(), c.nfc) << c.project;
    }
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
