/*
 * Loads grammar archives, built in memory or by the OpenFst command-line tools, and checks the
 * resulting rule table through the rewrites it gives. The parameterised tests run on a plain file
 * and on a memory mapping, since the loader sees both through the FileResource interface. Damaged
 * archives are made by changing bytes of a good one, and the table left behind shows whether the
 * load failed before or after the old rules were dropped. Captured log lines confirm which outcome
 * was reported.
 */
#include "grammar/manager/grm_manager.h"

#include <android/host_log_sink.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::ArchiveEntry;
using grammar_testing::ByteRule;
using grammar_testing::FstBytes;
using grammar_testing::STTableBytes;

// Opens `path` as a plain file or as a mapping.
std::unique_ptr<FileResource> OpenResource(const std::string& path, bool mapped) {
  std::unique_ptr<FileResource> resource;
  if (mapped) {
    resource.reset(new MmapFileResource);
  } else {
    resource.reset(new SimpleFileResource);
  }
  if (!resource->Get(path, FileResource::READ, FileResource::DEFAULT_HINT)) return nullptr;
  return resource;
}

// The bool parameter selects the kind of resource: true opens the archive as a mapping, false as a
// plain file.
class GrmManagerTest : public ::testing::TestWithParam<bool> {
 protected:
  // Loads the archive `bytes` (written to a file) into `manager_`.
  bool Load(const std::string& bytes) {
    const std::string path = dir_.Write("grammar.far", bytes);
    // The resource is destroyed when Load returns, so later rewrites also show that the loaded
    // rules do not need it open.
    std::unique_ptr<FileResource> resource = OpenResource(path, GetParam());
    EXPECT_NE(resource, nullptr);
    return manager_.LoadArchive(resource.get());
  }

  // The rule names of the table with each rule's output for "a".
  std::string Table() const {
    std::string table;
    // Probes a fixed set of names, so a test's rules must be called A to D to be seen. Absent
    // rules leave no trace, while "?" marks a rule that is present but cannot rewrite "a".
    for (const char* name : {"A", "B", "C", "D"}) {
      std::string out;
      if (manager_.GetFst(name) == nullptr) continue;
      if (!manager_.RewriteBytes(name, "a", &out, "")) out = "?";
      table += std::string(name) + "=" + out + " ";
    }
    return table;
  }

  file::ScratchDir dir_;
  GrmManager manager_;
};

// One rule per character of `keys`, the i-th mapping "a" to first_output + i. Rules("CD", '7')
// gives C writing "7" and D writing "8"; Rules("CC", '5') gives two entries under one key, writing
// "5" and "6".
std::vector<ArchiveEntry> Rules(const std::string& keys, char first_output) {
  std::vector<ArchiveEntry> entries;
  for (size_t i = 0; i < keys.size(); ++i) {
    entries.push_back({std::string(1, keys[i]),
                       FstBytes(ByteRule({{'a', static_cast<char>(first_output + i)}}))});
  }
  return entries;
}

TEST_P(GrmManagerTest, LoadsEveryRuleAndLogs) {
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(Load(STTableBytes(Rules("ABC", '1'))));
  EXPECT_EQ(Table(), "A=1 B=2 C=3 ");
  // Only the first line is compared, so further messages from the load do not matter here.
  EXPECT_EQ(capture.lines()[0].text,
            "INFO: Loading FST archive from \"" + dir_.Path("grammar.far") + "\" ...");
}

TEST_P(GrmManagerTest, ArchiveCases) {
  struct Case {
    const char* what;
    // A function, so that each damaged archive is built only when its case runs.
    std::function<std::string()> archive;
    bool loads;
    const char* table;  // After loading "AB" mapping to 1, 2 first.
  };
  const std::vector<Case> cases = {
      {"a second load replaces the whole table", [] { return STTableBytes(Rules("CD", '7')); },
       true, "C=7 D=8 "},
      {"an empty index gives an empty table", [] { return STTableBytes({}); }, true, ""},
      {"a repeated key keeps the later rule",
       [] {
         std::vector<ArchiveEntry> entries = Rules("CC", '5');
         return STTableBytes(entries);
       },
       true, "C=6 "},
      {"an unreadable third entry keeps the first two",
       [] {
         std::vector<ArchiveEntry> entries = Rules("CDA", '4');
         // Twenty bytes end inside the FST header, so this entry cannot be read. It comes third,
         // after the table was cleared and two rules were added, so the load still succeeds.
         entries[2].fst_bytes.resize(20);
         return STTableBytes(entries);
       },
       true, "C=4 D=5 "},
      {"an unreadable first entry keeps the previous table",
       [] {
         std::vector<ArchiveEntry> entries = Rules("CD", '4');
         // The reader reads the first entry while opening, so this damage is found before the
         // table is cleared, unlike damage to a later entry.
         entries[0].fst_bytes = "broken";
         return STTableBytes(entries);
       },
       false, "A=1 B=2 "},
      {"a rule whose stored properties lie keeps the previous table",
       [] {
         // The loop rules are cyclic; their properties word (after the
         // vector header's magic number, type names, version and flags)
         // now says acyclic, which would send rewrites to a topological
         // queue.
         std::vector<ArchiveEntry> entries = Rules("CD", '4');
         uint64_t properties = 0;
         // Offset 34 is the magic number (4 bytes), "vector" with its length (4 + 6), "standard"
         // with its length (4 + 8), the version (4) and the flags (4). The word is copied with
         // memcpy because that offset is not aligned for a uint64_t.
         std::memcpy(&properties, &entries[0].fst_bytes[34], sizeof(properties));
         // OpenFst keeps separate bits for cyclic and acyclic, so the first must be cleared as
         // well as the second set. The length of the entry stays the same, which leaves the
         // archive's index valid.
         properties = (properties & ~(nlp_fst::kCyclic | nlp_fst::kInitialCyclic)) |
                      nlp_fst::kAcyclic | nlp_fst::kInitialAcyclic | nlp_fst::kTopSorted;
         std::memcpy(&entries[0].fst_bytes[34], &properties, sizeof(properties));
         return STTableBytes(entries);
       },
       false, "A=1 B=2 "},
      {"a rule without a start state though it has states keeps the previous table",
       [] {
         // The start state follows the properties word.
         std::vector<ArchiveEntry> entries = Rules("CD", '4');
         // -1 is OpenFst's kNoStateId, which is legitimate only for an FST without states. It is
         // written at 42, the properties offset 34 plus that word's 8 bytes.
         const int64_t no_start = -1;
         std::memcpy(&entries[0].fst_bytes[42], &no_start, sizeof(no_start));
         return STTableBytes(entries);
       },
       false, "A=1 B=2 "},
      {"a wrong magic number keeps the previous table",
       [] {
         std::string bytes = STTableBytes(Rules("CD", '4'));
         bytes[0] = 'X';
         return bytes;
       },
       false, "A=1 B=2 "},
      {"a truncated index keeps the previous table",
       [] {
         const std::string bytes = STTableBytes(Rules("CD", '4'));
         // The index closes an STTable archive, so cutting the last four bytes damages it and
         // leaves the entries whole.
         return bytes.substr(0, bytes.size() - 4);
       },
       false, "A=1 B=2 "},
  };
  for (const Case& c : cases) {
    // Each case starts from the same table, A=1 and B=2, so an outcome cannot depend on the case
    // before. This load runs before the capture starts, which keeps its messages out of the check
    // below.
    ASSERT_TRUE(Load(STTableBytes(Rules("AB", '1')))) << c.what;
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(Load(c.archive()), c.loads) << c.what;
    EXPECT_EQ(Table(), c.table) << c.what;
    const std::string failed = "ERROR: Failed to open FAR from \"" + dir_.Path("grammar.far") + "\"!";
    // Checks both directions: the error must appear when the load fails and must be absent when it
    // succeeds, even if a later entry was unreadable.
    EXPECT_EQ(capture.Text().find(failed) != std::string::npos, !c.loads) << c.what;
  }
}

TEST_P(GrmManagerTest, OnlyUnsortedRulesAreReplacedBySortedCopies) {
  nlp_fst::StdVectorFst unsorted;
  unsorted.SetStart(unsorted.AddState());
  unsorted.SetFinal(0, nlp_fst::TropicalWeight::One());
  // Adding "b" before "a" makes the input labels descend, so the stored properties cannot claim
  // that they are sorted.
  unsorted.AddArc(0, nlp_fst::StdArc('b', 'y', 0, 0));
  unsorted.AddArc(0, nlp_fst::StdArc('a', 'x', 0, 0));
  const nlp_fst::StdConstFst sorted(ByteRule({{'a', 'z'}}));
  ASSERT_TRUE(Load(STTableBytes({{"CONST", FstBytes(sorted)}, {"UNSORTED", FstBytes(unsorted)}})));
  EXPECT_EQ(manager_.GetFst("CONST")->Type(), "const") << "kept in its stored form";
  const auto* replaced = manager_.GetFst("UNSORTED");
  EXPECT_EQ(replaced->Type(), "vector");
  // With `false` Properties returns the stored bits without computing any, so this shows that the
  // sorted copy also records its order.
  EXPECT_TRUE(replaced->Properties(nlp_fst::kILabelSorted, false));
  std::string out;
  EXPECT_TRUE(manager_.RewriteBytes("UNSORTED", "ab", &out, ""));
  EXPECT_EQ(out, "xy");
}

// Even threads use rule B and odd ones rule A, so two rules are in use at once and a mix-up
// between threads would show as a wrong digit.
TEST_P(GrmManagerTest, ThreadsRewriteWithOneManagerAtOnce) {
  ASSERT_TRUE(Load(STTableBytes(Rules("AB", '1'))));
  std::vector<std::thread> threads;
  // One counter per thread: each writes only its own element, so no lock is needed, and the main
  // thread reads them after the joins.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t, &wrong] {
      const std::string rule = t % 2 ? "A" : "B";
      const std::string expected = t % 2 ? "b1n1n1" : "b2n2n2";
      for (int i = 0; i < 200; ++i) {
        std::string out;
        if (!manager_.RewriteBytes(rule, "banana", &out, "") || out != expected) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Bool() yields false and true, so each TEST_P runs once on a plain file and once on a mapping.
INSTANTIATE_TEST_SUITE_P(PlainAndMapped, GrmManagerTest, ::testing::Bool());

TEST(GrmManagerLoadTest, NullResourceFails) {
  GrmManager manager;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(manager.LoadArchive(nullptr));
  // Compares the whole log: the loading line comes first even without a resource, with an empty
  // name in both messages.
  EXPECT_EQ(capture.Text(),
            "INFO: Loading FST archive from \"\" ...\nERROR: Failed to open FAR from \"\"!");
}

// An archive made by the OpenFst command-line tools, as grammar archives are
// delivered: text FSTs compiled, input-label sorted, and packed as STTable.
TEST(GrmManagerLoadTest, LoadsArchivesOfTheOpenFstTools) {
  file::ScratchDir dir;
  // "UPPER" maps a and b to capitals and keeps capitals; "DOUBLE" writes
  // every a twice.
  dir.Write("UPPER.txt", "0 0 97 65\n0 0 98 66\n0 0 65 65\n0 0 66 66\n0\n");
  // Label 0 is epsilon: reading "a" (97) goes to state 1 and writes "a", and the way back to 0
  // reads nothing and writes a second one. A line with only a state number marks that state final.
  dir.Write("DOUBLE.txt", "0 1 97 97\n1 0 0 97\n0 0 98 98\n0\n");
  // farcreate uses the file names as keys, and STTable wants its keys in order, hence DOUBLE
  // before UPPER. Since fstarcsort has already sorted the arcs by input label, the loader can keep
  // these rules as stored.
  const std::string compile = "cd '" + dir.path() +
                              "' && for r in UPPER DOUBLE; do fstcompile $r.txt | "
                              "fstarcsort --sort_type=ilabel > $r; done && "
                              "farcreate --far_type=sttable DOUBLE UPPER grammar.far";
  ASSERT_TRUE(grammar_testing::RunCommand(compile));
  std::unique_ptr<FileResource> resource = OpenResource(dir.Path("grammar.far"), false);
  ASSERT_NE(resource, nullptr);
  GrmManager manager;
  ASSERT_TRUE(manager.LoadArchive(resource.get()));
  std::string out;
  EXPECT_TRUE(manager.RewriteBytes("UPPER", "abba", &out, ""));
  EXPECT_EQ(out, "ABBA");

  // A cascade: bytes in, FST through, bytes out.
  nlp_fst::StdVectorFst doubled, upper;
  ASSERT_TRUE(manager.Rewrite("DOUBLE", "ab", &doubled, ""));
  // Projection copies the output labels to the input side, so the next rule reads what this one
  // wrote. Here "ab" becomes "aab", then "AAB", and the last UPPER pass leaves the capitals as
  // they are.
  nlp_fst::Project(&doubled, nlp_fst::ProjectType::OUTPUT);
  ASSERT_TRUE(manager.Rewrite("UPPER", doubled, &upper, ""));
  nlp_fst::Project(&upper, nlp_fst::ProjectType::OUTPUT);
  ASSERT_TRUE(manager.RewriteBytes("UPPER", upper, &out, ""));
  EXPECT_EQ(out, "AAB");
  EXPECT_FALSE(manager.RewriteBytes("DOUBLE", upper, &out, "")) << "DOUBLE has no capitals";
  EXPECT_EQ(out, "AAB") << "a failed call leaves the output";
}

TEST(GrmManagerLoadTest, ExportFarRefuses) {
  GrmManager manager;
  android_host::ScopedLogCapture capture;
  manager.ExportFar("/tmp/never.far");
  EXPECT_EQ(capture.Text(), "ERROR: We don't export FARs through this interface!");
}

}  // namespace
}  // namespace tts
}  // namespace speech
