// The fst_compact tool: an archive or a single FST converted into the
// engine's compact and look-ahead types loads and rewrites as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/manager/load_fst.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::ByteRule;
using grammar_testing::FstBytes;
using grammar_testing::STTableBytes;

// Converts small grammars with the fst_compact program and checks the results through the engine's
// own loaders. RunTool passes its arguments through the shell, discards the tool's error text and
// returns the raw status of system(), so the tests judge by status and by files. Inputs are built
// in a scratch directory; Open then gives a converted file to GrmManager when it is an archive, or
// to LoadFst when it is a single FST. The refusal tests look instead at what the tool left on
// disk.
int RunTool(const std::string& arguments) {
  const std::string command = file::BuildToolCommand("fst_compact") + " " +
                              arguments + " 2>/dev/null";
  return system(command.c_str());
}

// stat follows links and accepts any kind of file, so a directory counts as existing and a
// dangling link does not.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Null means the file could not be opened; otherwise the caller owns the resource.
std::unique_ptr<FileResource> Open(const std::string& path) {
  std::unique_ptr<FileResource> resource(new SimpleFileResource);
  if (!resource->Get(path, FileResource::READ, FileResource::DEFAULT_HINT)) return nullptr;
  return resource;
}

TEST(FstCompactTest, ConvertedArchivesLoadAndRewriteAsBefore) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  // In STRIP the output label 0 is epsilon, so '-' is deleted, while LOWER maps two letters. The
  // different effects show that each key still leads to its own rule after conversion.
  const std::string in = dir.Write(
      "in.far", STTableBytes({{"LOWER", FstBytes(ByteRule({{'A', 'a'}, {'B', 'b'}}))},
                              {"STRIP", FstBytes(ByteRule({{'-', 0}}))}}));
  for (const char* type : {"compact_low_order_1124", "compact_low_order_1124_shrunk_array",
                           "compact_low_order_label_densifying_2124",
                           "compact_low_order_label_densifying_1124_shrunk_array",
                           "compact_low_order_label_densifying_4424_shrunk_array"}) {
    SCOPED_TRACE(type);
    const std::string out = dir.Path(std::string(type) + ".far");
    ASSERT_EQ(RunTool(std::string(type) + " " + in + " " + out), 0);
    std::unique_ptr<FileResource> resource = Open(out);
    ASSERT_NE(resource, nullptr);
    // Declared after the resource, so the manager is destroyed before the resource it was loaded
    // from.
    GrmManager manager;
    ASSERT_TRUE(manager.LoadArchive(resource.get()));
    for (const char* rule : {"LOWER", "STRIP"}) {
      ASSERT_NE(manager.GetFst(rule), nullptr) << rule;
      // The rewrites below would also pass on an unconverted copy; the type name proves that the
      // entry was converted.
      EXPECT_EQ(manager.GetFst(rule)->Type(), type) << rule;
    }
    std::string text;
    EXPECT_TRUE(manager.RewriteBytes("LOWER", "AB-c", &text, ""));
    EXPECT_EQ(text, "ab-c");
    // The string still holds "ab-c" here, so the exact match with "ABc" also shows that a rewrite
    // replaces the old text instead of adding to it.
    EXPECT_TRUE(manager.RewriteBytes("STRIP", "AB-c", &text, ""));
    EXPECT_EQ(text, "ABc");
  }
}

TEST(FstCompactTest, SingleFstsAndRefusals) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  const std::string in = dir.Write("rule.fst", FstBytes(ByteRule({{'x', 'y'}})));
  const std::string type = "compact_low_order_label_densifying_1124_shrunk_array_ilabel_lookahead";
  const std::string out = dir.Path("rule_lookahead.fst");
  ASSERT_EQ(RunTool(type + " " + in + " " + out), 0);
  std::unique_ptr<FileResource> resource = Open(out);
  ASSERT_NE(resource, nullptr);
  std::unique_ptr<nlp_fst::Fst<nlp_fst::StdArc>> fst(LoadFst(resource.get()));
  ASSERT_NE(fst, nullptr);
  EXPECT_EQ(fst->Type(), type);

  // Labels above 254 do not fit the plain compactor; an unknown type and a
  // missing input fail too, and none leaves an output file behind.
  nlp_fst::StdVectorFst wide;
  // The first state added has id 0. It is both start and final and carries a loop on label 300, so
  // the FST is well formed and label size is what makes its conversion fail.
  wide.SetStart(wide.AddState());
  wide.SetFinal(0, nlp_fst::TropicalWeight::One());
  wide.AddArc(0, nlp_fst::StdArc(300, 300, nlp_fst::TropicalWeight::One(), 0));
  const std::string wide_in = dir.Write("wide.fst", FstBytes(wide));
  struct Case {
    std::string arguments;
    std::string out;
  } cases[] = {
      {"compact_low_order_1124 " + wide_in, dir.Path("wide_out.fst")},
      {"no_such_type " + in, dir.Path("unknown_out.fst")},
      {"compact_low_order_1124 " + dir.Path("missing.fst"), dir.Path("missing_out.fst")},
      {"compact_low_order_1124", ""},
  };
  for (const Case& c : cases) {
    EXPECT_NE(RunTool(c.arguments + " " + c.out), 0) << c.arguments;
    if (!c.out.empty()) {
      EXPECT_FALSE(Exists(c.out)) << c.arguments;
    }
  }
}

TEST(FstCompactTest, DamagedInputsFailAndLeaveAnExistingTargetAsItWas) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  // A vector FST with states but no start state (-1 after the header's
  // magic number, type names, version, flags and properties), alone and in
  // an archive: both used to crash the conversion.
  std::string no_start = FstBytes(ByteRule({{'x', 'y'}}));
  const int64_t kNoStart = -1;
  // The start state sits at byte 42: magic number 4, "vector" with its length 4 + 6, "standard"
  // with its length 4 + 8, version 4, flags 4 and properties 8. Overwriting exactly 8 bytes leaves
  // the rest of the file in place.
  no_start.replace(42, 8, reinterpret_cast<const char*>(&kNoStart), 8);
  const std::string fst_in = dir.Write("no_start.fst", no_start);
  const std::string far_in = dir.Write("no_start.far", STTableBytes({{"RULE", no_start}}));
  const std::string good_in = dir.Write("good.fst", FstBytes(ByteRule({{'x', 'y'}})));
  const std::string existing = dir.Write("existing.fst", "keep me");
  const std::string link = dir.Path("link.fst");
  // The link points at the existing file, so a write through it would show up in that file's
  // contents.
  ASSERT_EQ(symlink(existing.c_str(), link.c_str()), 0);
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"FST without a start state over a file", fst_in, existing},
      {"archive holding one over a file", far_in, existing},
      {"FST without a start state through a link", fst_in, link},
      {"a conversion that fails over a file", dir.Write("wide.fst", "not an FST"), existing},
      {"a good FST over a device", good_in, "/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case has a good input, so there the refusal comes from the target.
    EXPECT_NE(RunTool("compact_low_order_1124 " + c.in + " " + c.out), 0);
    std::string contents;
    ASSERT_TRUE(file::ReadFileToString(existing, &contents));
    EXPECT_EQ(contents, "keep me");
    struct stat info;
    // lstat examines the link itself. A rename onto the link's path would have put a regular file
    // there, which stat could not tell from the link's target.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat("/dev/null", &info), 0);
    // A rename over the device would likewise have left a regular file in its place.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
  // No temporary file is left beside the targets.
  // (std::filesystem, because readdir fails with EOVERFLOW on 32-bit
  // targets whose file system has 64-bit inode numbers.)
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string()[0] != '.') ++entries;
  }
  // The six are no_start.fst, no_start.far, good.fst, existing.fst, link.fst and wide.fst, the
  // last written while the case table is built. Adding an input to this test changes the number.
  EXPECT_EQ(entries, 6);
  // Must stay after the loop, because it replaces "keep me". Its success shows that the target
  // could be written all along, so the earlier refusals over it came from the inputs.
  ASSERT_EQ(RunTool("compact_low_order_1124 " + good_in + " " + existing), 0);
  std::unique_ptr<FileResource> resource = Open(existing);
  ASSERT_NE(resource, nullptr);
  std::unique_ptr<nlp_fst::Fst<nlp_fst::StdArc>> fst(LoadFst(resource.get()));
  ASSERT_NE(fst, nullptr);
  EXPECT_EQ(fst->Type(), "compact_low_order_1124");
}

}  // namespace
}  // namespace tts
}  // namespace speech
