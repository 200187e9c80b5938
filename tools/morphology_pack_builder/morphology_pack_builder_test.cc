// The pack builder run on small inputs: what it refuses (devices, inputs
// with nothing to learn, an output it cannot write) leaves the outputs of
// an earlier run as they were.
#include <sys/stat.h>

#include <string>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"

namespace {

// Each test gets its own scratch directory holding a three-row lexicon, a tiny text and empty
// counterparts of both. Only the configuration is the real Russian one, found through
// ENGINE_SOURCE_DIR.
class PackBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = getenv("ENGINE_SOURCE_DIR");
    // Fatal on purpose: building a std::string from a null pointer below is undefined, and a fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_NE(source, nullptr);
    config_ = std::string(source) + "/nlp/morphology/data/ru/config.txt";
    ASSERT_TRUE(file::ReplaceFileContents(Path("rows.tsv"),
        "дом\tдом\tPOS=NOUN~~case=nominative~~number=singular\n"
        "дома\tдом\tPOS=NOUN~~case=genitive~~number=singular\n"
        "кот\tкот\tPOS=NOUN~~case=nominative~~number=singular\n"));
    ASSERT_EQ(mkdir(Path("text").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("empty_text").c_str(), 0755), 0);
    // The "%" line splits this into two entries. The builder lowercases tokens before matching
    // them, so "Кот" meets the row "кот"; "кота" has no row, and three rows are too few for an
    // ending, which needs a count of 20.
    ASSERT_TRUE(file::ReplaceFileContents(Path("text/fortunes"), "Кот дома.\n%\nДом кота.\n"));
    // A regular file with no rows passes the builder's file check and is refused only after the
    // lexicon has been read.
    ASSERT_TRUE(file::ReplaceFileContents(Path("empty.tsv"), ""));
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  // Runs the builder for the pack out.pack with a sample beside it.
  int Build(const std::string& config, const std::string& rows, const std::string& text,
            const std::string& sample, std::string* output) const {
    // The pack path is fixed, so every run aims at the same pack and provenance; only the sample
    // path can vary.
    return file::RunBuildTool("morphology_pack_builder",
                              "--language=ru --config=" + config + " --lexicon=" + rows +
                                  " --text=" + text + " --epochs=1 --sample=" + sample + " " +
                                  Path("out.pack"),
                              output);
  }
  std::string Contents(const std::string& name) const {
    // Preset so that the test can tell a pack that was never written from a real one.
    std::string bytes = "(missing)";
    file::ReadFileToString(Path(name), &bytes);
    return bytes;
  }

  file::ScratchDir dir_;
  std::string config_;
};

TEST_F(PackBuilderTest, RefusedRunsLeaveTheEarlierOutputs) {
  std::string output;
  ASSERT_EQ(Build(config_, Path("rows.tsv"), Path("text"), Path("sample.tsv"), &output), 0)
      << output;
  const std::string pack = Contents("out.pack"), provenance = Contents("out.pack.provenance"),
                    sample = Contents("sample.tsv");
  ASSERT_NE(pack, "(missing)");
  // Stands where the last case wants its sample file, so that run trains fully and fails only at
  // the joint commit of all outputs.
  ASSERT_EQ(mkdir(Path("a_directory").c_str(), 0755), 0);
  // The builder checks the text before it opens the lexicon, so the case with both empty reports
  // the missing sentences; the empty lexicon needs the good text to be reached.
  const struct {
    const char* what;
    std::string config, rows, text, sample;
    const char* message;
  } kCases[] = {
      {"a device as the configuration", "/dev/zero", Path("rows.tsv"), Path("text"),
       Path("sample.tsv"), "/dev/zero is not a regular file"},
      {"a device as the lexicon", config_, "/dev/zero", Path("text"), Path("sample.tsv"),
       "/dev/zero (not a regular file)"},
      {"nothing to learn", config_, Path("empty.tsv"), Path("empty_text"), Path("sample.tsv"),
       "holds no sentences to learn from"},
      {"an empty lexicon", config_, Path("empty.tsv"), Path("text"), Path("sample.tsv"),
       "holds no forms to learn"},
      {"a directory where the sample goes", config_, Path("rows.tsv"), Path("text"),
       Path("a_directory"), "cannot write " },
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Build(c.config, c.rows, c.text, c.sample, &output), 0);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(Contents("out.pack"), pack);
    EXPECT_EQ(Contents("out.pack.provenance"), provenance);
    EXPECT_EQ(Contents("sample.tsv"), sample);
  }
  // Reads the output left by the last case, so the directory case must stay at the end of kCases.
  EXPECT_NE(output.find(Path("a_directory")), std::string::npos) << output;
}

}  // namespace
