// The lstm_model tool: descriptions of fixtures of both packages, text and
// binary rewrites that read back byte for byte, and refusals that leave the
// target as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "speech/tts/engine/neural_network/testing/lstm_model_fixtures.h"

namespace speech {
namespace tts {
namespace {

using testing::LstmChainText;
using testing::SmallestChainText;

// status is the tool's exit status, or -1 when the tool could not be started or did not end by a
// normal exit. No check here expects -1, so such a run fails every comparison with 0 or 1.
struct ToolRun {
  int status;
  std::string output;  // standard output and standard error
};

// The command goes through a shell, which splits the arguments at spaces; paths are put in
// unquoted. The redirection joins standard error to the pipe, because refusals are printed there
// and the tests search for their text.
ToolRun RunTool(const std::string& arguments) {
  const std::string command = file::BuildToolCommand("lstm_model") + " " + arguments + " 2>&1";
  ToolRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
  // Closing comes after the read loop has met end of file, so the tool can write all its output
  // first. pclose gives a wait status, not the exit status, hence the decoding on the next line.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// EXPECT, not ASSERT, since gtest's ASSERT macros need a function returning void. A failed read is
// therefore recorded and the caller goes on with whatever was read.
std::string Contents(const std::string& path) {
  std::string contents;
  EXPECT_TRUE(file::ReadFileToString(path, &contents)) << path;
  return contents;
}

// Runs --describe on text fixtures, then on a binary made by the tool itself. The two halves
// differ in what the encoding preserves: text spells out the package in its extension names, so
// each text fixture fits one package, while binary holds field numbers that both packages may
// define.
TEST(LstmModelToolTest, DescribesFixturesOfBothPackages) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  struct Case {
    const char* what;
    std::string text;
    std::string package_line;
    std::string kind_line;
  } cases[] = {
      {"lstm LSTM chain", LstmChainText("lstm"), "package: lstm\n",
       "  \"h\": LSTMLayerSpec, 2 units, ACTIVATION_TANH\n"},
      {"lstm_portable LSTM chain", LstmChainText("lstm_portable"), "package: lstm_portable\n",
       "  \"out\": OutputLayerSpec (CepstralAnalysisOutputLayerSpec), 1 units, "
       "ACTIVATION_LINEAR\n"},
      {"lstm_portable smallest chain", SmallestChainText("lstm_portable"),
       "package: lstm_portable\n", "  \"in\": InputLayerSpec, 3 units, ACTIVATION_LOGISTIC\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("model.pbtxt", c.text);
    const ToolRun run = RunTool("--describe=" + path);
    ASSERT_EQ(run.status, 0) << run.output;
    // Each line is searched for on its own, so their order is not checked. The newline ending
    // package_line matters: without it "package: lstm" would also match "package: lstm_portable".
    for (const std::string& line : {std::string("encoding: text\n"), c.package_line, c.kind_line,
                                    std::string("connections: ")}) {
      EXPECT_NE(run.output.find(line), std::string::npos) << line << " in:\n" << run.output;
    }
  }
  // A binary file of kinds both packages define reads as both.
  const std::string text = dir.Write("chain.pbtxt", LstmChainText("lstm_portable"));
  // The source text uses lstm_portable names, yet the binary is listed with lstm first. With no
  // --package the tool describes the first package listed, so the layers and matrices checked
  // below come from the lstm reading.
  const std::string binary = dir.Path("chain.pb");
  ASSERT_EQ(RunTool("--to_binary " + text + " " + binary).status, 0);
  const ToolRun run = RunTool("--describe=" + binary);
  ASSERT_EQ(run.status, 0) << run.output;
  // A single search string spans both lines, so this also checks that they are adjacent, that the
  // label is plural for two packages, and that lstm comes first.
  EXPECT_NE(run.output.find("encoding: binary\npackages: lstm, lstm_portable\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("  \"h_w_mh\": 8 x 2\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("input statistics: 3 means, 3 standard deviations\n"),
            std::string::npos)
      << run.output;
}

// Goes from text to binary to text to binary for each package and compares the two binaries. Texts
// are not compared with the fixture, as the same model can be laid out in more than one way in
// text format.
TEST(LstmModelToolTest, RewritesReadBackByteForByte) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  for (const char* package : {"lstm", "lstm_portable"}) {
    SCOPED_TRACE(package);
    const std::string text = dir.Write("in.pbtxt", LstmChainText(package));
    const std::string binary = dir.Path("out.pb"), text_again = dir.Path("again.pbtxt"),
                      binary_again = dir.Path("again.pb");
    ASSERT_EQ(RunTool("--to_binary " + text + " " + binary).status, 0);
    // The lstm_portable chain needs the flag, because its binary reads as both packages and the
    // two texts would differ. The way back to binary needs none: the extension names in the text
    // settle the package.
    const std::string package_flag = std::string(" --package=") + package;
    ToolRun run = RunTool("--to_text" + package_flag + " " + binary + " " + text_again);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(RunTool("--to_binary " + text_again + " " + binary_again).status, 0);
    // Equal binaries alone would not reveal something dropped by the first rewrite, as both would
    // lack it. The comparison with the model read in this process covers that.
    EXPECT_EQ(Contents(binary_again), Contents(binary));
    // The bytes are those of the model the text describes.
    LstmModelFile expected;
    ASSERT_TRUE(ReadLstmModelFile(LstmChainText(package), &expected, nullptr));
    LstmPackage p;
    ASSERT_TRUE(LstmPackageFromName(package, &p));
    EXPECT_EQ(Contents(binary), expected.Model(p).SerializeAsString());
  }
  // An lstm file whose lstm-only fields leave it to one package needs no
  // --package; a shared-kinds file whose extension names differ does.
  const std::string lstm_text = dir.Write("lstm.pbtxt", LstmChainText("lstm"));
  const std::string lstm_binary = dir.Path("lstm.pb");
  ASSERT_EQ(RunTool("--to_binary " + lstm_text + " " + lstm_binary).status, 0);
  ASSERT_EQ(RunTool("--to_text " + lstm_binary + " " + dir.Path("lstm_again.pbtxt")).status, 0);
  // The extension name carries the package, so finding it shows that the tool chose lstm by
  // itself.
  EXPECT_NE(Contents(dir.Path("lstm_again.pbtxt")).find("[lstm.LSTMLayerSpec.ext]"),
            std::string::npos);
  const std::string shared_binary = dir.Path("shared.pb");
  ASSERT_EQ(RunTool("--to_binary " + dir.Write("shared.pbtxt", SmallestChainText("lstm")) + " " +
                    shared_binary)
                .status,
            0);
  // With two candidates the tool produces the text of each and compares them before it writes any
  // file. The extension names differ here, so it stops with status 1.
  const ToolRun ambiguous = RunTool("--to_text " + shared_binary + " " + dir.Path("shared.txt"));
  EXPECT_EQ(ambiguous.status, 1);
  EXPECT_NE(ambiguous.output.find("name one with --package"), std::string::npos)
      << ambiguous.output;
}

// Every refusal is aimed at the same existing file, which must keep its contents each time. The
// cases cover failures while reading, while checking the package and while writing text.
TEST(LstmModelToolTest, RefusalsLeaveTheTargetAsItWas) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  const std::string existing = dir.Write("existing.pb", "keep me");
  const std::string lstm_binary = dir.Path("lstm.pb");
  ASSERT_EQ(RunTool("--to_binary " + dir.Write("lstm.pbtxt", LstmChainText("lstm")) + " " +
                    lstm_binary)
                .status,
            0);
  // arguments ends with a space because the loop appends the target path to it. Without the space
  // the input and target would merge into one argument.
  struct Case {
    const char* what;
    std::string arguments;
    const char* message;
  } cases[] = {
      {"neither binary nor text", "--to_binary " + dir.Write("bad.pbtxt", "layer {") + " ",
       "neither a binary nor a text model file"},
      {"a missing input", "--to_text " + dir.Path("missing.pb") + " ", "cannot read"},
      {"lstm-only fields as lstm_portable text",
       "--to_text --package=lstm_portable " + lstm_binary + " ",
       "fields unknown to package lstm_portable"},
      {"lstm text as lstm_portable", "--to_binary --package=lstm_portable " +
                                         dir.Write("l.pbtxt", LstmChainText("lstm")) + " ",
       "does not read as package lstm_portable"},
      {"an unknown package", "--to_text --package=lstm3 " + lstm_binary + " ",
       "unknown package lstm3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool(c.arguments + existing);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(Contents(existing), "keep me");
  }
  // All of these end in the usage text with status 1: no mode, a mode with no files, a mode with
  // one file, an empty --describe, and an unknown flag.
  for (const char* arguments : {"", "--to_text", "--to_text a", "--describe=", "--bogus x y"}) {
    EXPECT_EQ(RunTool(arguments).status, 1) << arguments;
  }
  // No temporary file is left beside the target.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string()[0] != '.') ++entries;
  }
  // The five are existing.pb, lstm.pbtxt, lstm.pb, bad.pbtxt and l.pbtxt. missing.pb is just a
  // path and is not created. A new case that writes another fixture must raise this number.
  EXPECT_EQ(entries, 5);
  // A good rewrite replaces the target.
  ASSERT_EQ(RunTool("--to_binary " + lstm_binary + " " + existing).status, 0);
  EXPECT_EQ(Contents(existing), Contents(lstm_binary));
}

}  // namespace
}  // namespace tts
}  // namespace speech
