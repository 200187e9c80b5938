// Grammar archives holding rules of every compact type load through the
// grammar manager, keep their types and rewrite like their vector sources.
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/compact/compact_test_util.h"
#include "grammar/compact/grammar_compact_fst.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace nlp_fst {
namespace {

using speech::tts::GrmManager;
using speech::tts::grammar_testing::ArchiveEntry;

TEST(GrmManagerArchiveTest, RulesOfEveryCompactTypeLoadAndRewrite) {
  // Each rule goes in twice, compact under its type name and as a vector FST under that name with
  // ".vector" added; the second serves as the reference for the first.
  std::vector<ArchiveEntry> entries;
  for (const testing::CompactTypeCase& c : testing::CompactTypes()) {
    const VectorFst<StdArc> rule = testing::RuleFst(c.ilabels, c.olabels, 6);
    std::unique_ptr<Fst<StdArc>> compact(Convert(rule, c.type));
    ASSERT_NE(compact, nullptr) << c.type;
    entries.push_back({c.type, speech::tts::grammar_testing::FstBytes(*compact)});
    entries.push_back({std::string(c.type) + ".vector",
                       speech::tts::grammar_testing::FstBytes(rule)});
  }
  file::ScratchDir dir;
  const std::string path =
      dir.Write("grammar.far", speech::tts::grammar_testing::STTableBytes(entries));
  speech::tts::SimpleFileResource resource;
  ASSERT_TRUE(resource.Get(path, speech::tts::FileResource::READ,
                           speech::tts::FileResource::DEFAULT_HINT));
  // Declared after the resource and the directory, the manager is destroyed before them and cannot
  // outlive the file it loaded from.
  GrmManager manager;
  ASSERT_TRUE(manager.LoadArchive(&resource));

  for (const testing::CompactTypeCase& c : testing::CompactTypes()) {
    SCOPED_TRACE(c.type);
    const Fst<StdArc>* loaded = manager.GetFst(c.type);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Type(), c.type) << "kept in its stored form";
    // Must be built with the same six states as the stored rule, so that the projection accepts
    // exactly the input strings of that rule.
    VectorFst<StdArc> input(testing::RuleFst(c.ilabels, c.olabels, 6));
    Project(&input, ProjectType::INPUT);
    VectorFst<StdArc> expected, actual;
    // Both rewrites go through the manager with the same input, so a difference can come only from
    // the form in which the rule is stored.
    ASSERT_TRUE(manager.Rewrite(std::string(c.type) + ".vector", input, &expected, ""));
    ASSERT_TRUE(manager.Rewrite(c.type, input, &actual, ""));
    // Two empty results would also compare equal, so this check gives the comparison below its
    // meaning.
    EXPECT_GT(expected.NumStates(), 0);
    EXPECT_TRUE(Equal(actual, expected));
  }
}

}  // namespace
}  // namespace nlp_fst
