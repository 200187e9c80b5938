/*
 * Builds "GrmManager" entries from text-format definitions against archives written to a scratch
 * directory, then compares the code and message of each result with what the ResourceManager holds
 * afterwards. Most tests go through BuildResource, which finds the builder by class name; one
 * calls the builder itself. The fixture's single ResourceManager keeps its entries for the whole
 * test, so names within a test must differ unless a clash is wanted.
 */
#include "grammar/manager/grm_manager_resource_builder.h"

#include <list>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource.pb.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::ByteRule;
using grammar_testing::FstBytes;
using grammar_testing::STTableBytes;

// Supplies the three archive files, the resource manager and the helpers that build an entry and
// look it up again.
class GrmManagerResourceBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two rules differ only in what they write for "a" (A writes "b", B writes "c"), so the
    // output of a rewrite tells which rule ran.
    dir_.Write("rules.far", STTableBytes({{"A", FstBytes(ByteRule({{'a', 'b'}}))},
                                          {"B", FstBytes(ByteRule({{'a', 'c'}}))}}));
    dir_.Write("empty.far", STTableBytes({}));
    dir_.Write("not_a.far", "plain text");
  }

  // Builds the entry `name` of class "GrmManager" with parameters in text
  // form into `manager_`.
  Res Build(const std::string& name, const std::string& params_text) {
    mirel::ResourceDef def;
    const std::string text =
        "name: '" + name + "' classname: 'GrmManager' params { " + params_text + " }";
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &def)) << text;
    // Only the first search path holds the archives; "/elsewhere" shows that a second directory
    // does not disturb the lookup.
    return mirel::ResourceBuilder::BuildResource(def, {dir_.path(), "/elsewhere"}, &manager_);
  }

  // Null stands for "nothing stored under this name", so tests can check for absence without
  // handling a Res.
  const GrmManager* Stored(const std::string& name) const {
    const GrmManager* grammar = nullptr;
    if (!manager_.Get<GrmManager>(name, &grammar).ok()) return nullptr;
    return grammar;
  }

  file::ScratchDir dir_;
  mirel::ResourceManager manager_;
};

// Text form of the archive parameters. Params("rules.far", {"A"}) gives a data_source with path
// 'rules.far' and type FILE, followed by fst_names: 'A'. `type` goes in unquoted because it is an
// enum name.
std::string Params(const std::string& path, const std::vector<std::string>& names,
                   const std::string& type = "FILE") {
  std::string text = "[speech.tts.GrmFarResourceParams.id] { data_source { path: '" + path +
                     "' type: " + type + " }";
  for (const std::string& name : names) text += " fst_names: '" + name + "'";
  return text + " }";
}

TEST_F(GrmManagerResourceBuilderTest, Cases) {
  struct Case {
    const char* what;
    std::string params;
    int code;
    const char* message;
  };
  // In the "first missing rule" case A is found and C ends the check, so D never shows up in the
  // message. Without parameters the extension reads as its default message, which names no file to
  // open.
  const std::vector<Case> cases = {
      {"every required rule present", Params("rules.far", {"A", "B"}), 0, ""},
      {"a memory-mapped archive", Params("rules.far", {"B"}, "MEMORY"), 0, ""},
      {"no required rules accept an empty archive", Params("empty.far", {}), 0, ""},
      {"a name listed twice is checked twice", Params("rules.far", {"A", "A"}), 0, ""},
      {"the first missing rule", Params("rules.far", {"A", "C", "D"}), TTS_INITIALIZATION_ERROR,
       "Failed to find FST with name C"},
      {"a missing file", Params("missing.far", {}), TTS_INITIALIZATION_ERROR,
       "Failed to parse GRM data source"},
      {"no parameters at all", "", TTS_INITIALIZATION_ERROR, "Failed to parse GRM data source"},
      {"not an archive", Params("not_a.far", {}), TTS_INITIALIZATION_ERROR,
       "Failed to load FST from not_a.far"},
  };
  // Each case gets a fresh name ("grammar0", "grammar1", ...), since a repeated one would fail as
  // a duplicate and hide the result under test.
  int built = 0;
  for (const Case& c : cases) {
    const std::string name = "grammar" + std::to_string(built++);
    const Res res = Build(name, c.params);
    EXPECT_EQ(res.code(), c.code) << c.what;
    EXPECT_STREQ(res.message(), c.message) << c.what;
    EXPECT_EQ(Stored(name) != nullptr, c.code == 0) << c.what;
  }
  // The first case must have left a working grammar, not just an entry: rule B turns each "a" of
  // "banana" into "c" and copies the other bytes, giving "bcncnc".
  std::string out;
  ASSERT_NE(Stored("grammar0"), nullptr);
  EXPECT_TRUE(Stored("grammar0")->RewriteBytes("B", "banana", &out, ""));
  EXPECT_EQ(out, "bcncnc");
}

// The second archive is valid and loads, so the failure comes from Set alone. The pointer
// comparison shows that the first manager was neither replaced nor rebuilt.
TEST_F(GrmManagerResourceBuilderTest, SecondEntryOfOneNameFailsAndTheFirstStays) {
  ASSERT_TRUE(Build("grammar", Params("rules.far", {"A"})).ok());
  const GrmManager* first = Stored("grammar");
  const Res res = Build("grammar", Params("empty.far", {}));
  EXPECT_EQ(res.code(), mirel::DUPLICATE_RESOURCE);
  EXPECT_STREQ(res.message(), "Duplicate definition for resource 'grammar'");
  EXPECT_EQ(Stored("grammar"), first);
  EXPECT_NE(first->GetFst("A"), nullptr);
}

// Calls Build directly, so that the empty name gets past loading and is refused by Set; the code
// is therefore mirel's INITIALIZATION_ERROR and not the builder's TTS_INITIALIZATION_ERROR.
TEST_F(GrmManagerResourceBuilderTest, EmptyNameFailsInSet) {
  GrmManagerResourceBuilder builder;
  mirel::Params params;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(Params("rules.far", {}), &params));
  const Res res = builder.Build("", params, {dir_.path()}, &manager_);
  EXPECT_EQ(res.code(), mirel::INITIALIZATION_ERROR);
  EXPECT_STREQ(res.message(), "resource name is empty or missing");
}

// No prefetcher is registered for "GrmManager" here, so Create fails after Set has already taken
// the manager.
TEST_F(GrmManagerResourceBuilderTest, PrefetchWithoutAPrefetcherFailsButStores) {
  const Res res =
      Build("grammar", Params("rules.far", {"A"}) + " [mirel.PrefetchParams.id] { prefetch: true }");
  EXPECT_EQ(res.code(), mirel::UNREGISTERED_CLASS);
  EXPECT_NE(Stored("grammar"), nullptr);
}

}  // namespace
}  // namespace tts
}  // namespace speech
