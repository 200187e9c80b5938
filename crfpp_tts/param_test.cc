// Options, option strings, configuration files and the test driver.
#include "crfpp_tts/param.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"

namespace crfpp_tts {
namespace {

// Parses `words` (the command name first).
bool Parse(const std::vector<std::string>& words, Param* param) {
  // open takes char**, so the words are copied into strings that can be written to. The pointers
  // stay good because copy is not resized after they are taken, and Param keeps its own copies
  // once this returns.
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(&w[0]);
  return param->open(static_cast<int>(argv.size()), argv.data(), kModelOptions);
}

TEST(ParamTest, TheOptionTable) {
  // Each row names the words, the key to look up and the text expected for it. The rows cover
  // defaults, the attached and separate forms of an argument, an empty "--model=" that takes the
  // next word, a later option replacing an earlier one, and the two special words "--" and "-".
  const struct {
    std::vector<std::string> words;
    const char* key;
    const char* value;
  } cases[] = {
      {{"t"}, "nbest", "0"},
      {{"t"}, "verbose", "0"},
      {{"t"}, "cost-factor", "1.0"},
      {{"t", "-m", "x.model"}, "model", "x.model"},
      {{"t", "-mx.model"}, "model", "x.model"},
      {{"t", "--model=x.model"}, "model", "x.model"},
      {{"t", "--model", "x.model"}, "model", "x.model"},
      {{"t", "--model=", "x.model"}, "model", "x.model"},
      {{"t", "-n", "3"}, "nbest", "3"},
      {{"t", "-v", "2"}, "verbose", "2"},
      {{"t", "-v2"}, "verbose", "2"},
      {{"t", "--version"}, "version", "1"},
      {{"t", "-h"}, "help", "1"},
      {{"t", "-c", "0.5", "--cost-factor=2"}, "cost-factor", "2"},
      {{"t", "-o", "out", "--", "-n", "7"}, "nbest", "0"},
      {{"t", "-", "-n1"}, "nbest", "1"},
  };
  for (const auto& c : cases) {
    // A new Param for each case, since open adds to what the object already holds.
    Param param;
    ASSERT_TRUE(Parse(c.words, &param)) << c.words.back() << param.what();
    EXPECT_EQ(param.get<std::string>(c.key), c.value) << c.words.back();
  }
  Param param;
  // Options and plain words may be mixed; the "2" belongs to -n and so must not show up among the
  // plain words.
  ASSERT_TRUE(Parse({"t", "a", "-n", "2", "b"}, &param));
  EXPECT_EQ(param.rest_args(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(param.get<int>("nbest"), 2);
  EXPECT_EQ(param.get<double>("cost-factor"), 1.0);
  EXPECT_FALSE(param.get<bool>("version"));
  // "output" has no default, so the key is missing and the getter returns an empty string.
  EXPECT_EQ(param.get<std::string>("output"), "");
  Param none;
  EXPECT_TRUE(none.open(0, nullptr, kModelOptions));
  EXPECT_STREQ(none.program_name(), "unknown");
}

TEST(ParamTest, BadOptionsFailWithTheirReason) {
  // The reason quotes the word as typed, including its "=value" part. "--mod" shows that a
  // shortened long name is not accepted, and "-hx" that switches cannot be joined behind one dash.
  const struct {
    std::vector<std::string> words;
    const char* reason;
  } cases[] = {
      {{"t", "--modle=x"}, "unrecognized option `--modle=x`"},
      {{"t", "--mod"}, "unrecognized option `--mod`"},
      {{"t", "-q"}, "unrecognized option `-q`"},
      {{"t", "-m"}, "`-m` requires an argument"},
      {{"t", "--model"}, "`--model` requires an argument"},
      {{"t", "--help=1"}, "`--help=1` doesn't allow an argument"},
      {{"t", "-hx"}, "`-hx` doesn't allow an argument"},
  };
  for (const auto& c : cases) {
    Param param;
    EXPECT_FALSE(Parse(c.words, &param)) << c.words.back();
    EXPECT_NE(std::string(param.what()).find(c.reason), std::string::npos) << param.what();
  }
  // Values that do not convert read as zero.
  Param param;
  // "3x" leaves an x behind after the number and so reads as 0, while the blank after 0.5 is
  // skipped and the value stands.
  ASSERT_TRUE(Parse({"t", "-n", "3x", "-c", "0.5 "}, &param));
  EXPECT_EQ(param.get<int>("nbest"), 0);
  EXPECT_EQ(param.get<double>("cost-factor"), 0.5);
}

TEST(ParamTest, HelpAndVersionTexts) {
  Param param;
  ASSERT_TRUE(Parse({"tagger", "--help"}, &param));
  const std::string help = param.help();
  EXPECT_NE(help.find("\nUsage: tagger [options] files\n"), std::string::npos) << help;
  // Descriptions start two characters after the longest "name=ARG"
  // (cost-factor=FLOAT, 17 characters).
  EXPECT_NE(help.find(" -m, --model=FILE" + std::string(9, ' ') + "set FILE for model file\n"), std::string::npos)
      << help;
  EXPECT_NE(help.find(" -c, --cost-factor=FLOAT  set cost factor\n"), std::string::npos);
  // "help" has 4 characters and no argument, so the gap is 17 - 4 + 2 = 15 spaces. The second
  // newline is the empty line that closes the help.
  EXPECT_NE(help.find(" -h, --help" + std::string(15, ' ') + "show this help and exit\n\n"),
            std::string::npos);
  EXPECT_STREQ(param.version(), "crfpp_tts of 1.0\n");
  // Also prints the help to standard output; false tells the caller to stop there.
  EXPECT_FALSE(param.help_version());
}

TEST(ParamTest, OptionStringsAreBounded) {
  Param param;
  ASSERT_TRUE(param.open("  -m  x.model\t-n 2 ", kModelOptions)) << param.what();
  EXPECT_EQ(param.get<std::string>("model"), "x.model");
  EXPECT_EQ(param.get<int>("nbest"), 2);
  std::string words;
  // The blank after the last word does not start another one, so this is exactly 63 words, the
  // largest count accepted. Adding one "w" below makes 64.
  for (int i = 0; i < 63; ++i) words += "w ";
  Param ok;
  EXPECT_TRUE(ok.open(words.c_str(), kModelOptions));
  EXPECT_EQ(ok.rest_args().size(), 63u);
  Param many;
  EXPECT_FALSE(many.open((words + "w").c_str(), kModelOptions));
  EXPECT_NE(std::string(many.what()).find("too many words"), std::string::npos);
  Param fits;
  // 8191 bytes is the longest string accepted and one more byte is refused. A single long word is
  // used so that the word limit plays no part.
  EXPECT_TRUE(fits.open(std::string(8191, 'a').c_str(), kModelOptions));
  Param longer;
  EXPECT_FALSE(longer.open(std::string(8192, 'a').c_str(), kModelOptions));
  EXPECT_NE(std::string(longer.what()).find("option string too long"), std::string::npos);
  // The creating functions fail the same way.
  EXPECT_EQ(createTagger((words + "w").c_str()), nullptr);
  EXPECT_NE(std::string(getLastError()).find("too many words"), std::string::npos);
}

TEST(ParamTest, ConfigurationFilesAddMissingKeys) {
  file::ScratchDir dir;
  Param param;
  ASSERT_TRUE(Parse({"t", "-n", "4"}, &param));
  // Covers both comment signs, an empty line, and white space before and after '='. The file's
  // nbest must lose to the 4 from the command line, while model is new and gets added.
  const std::string conf = dir.Write("conf", "# note\n; note\n\nnbest = 9\nmodel=  m.bin\n");
  ASSERT_TRUE(param.load(conf.c_str())) << param.what();
  EXPECT_EQ(param.get<int>("nbest"), 4);
  EXPECT_EQ(param.get<std::string>("model"), "m.bin");
  std::ostringstream dump;
  param.dump_config(&dump);
  // The map is sorted by name, so model and nbest come out next to each other, with cost-factor
  // ahead of them.
  EXPECT_NE(dump.str().find("model: m.bin\nnbest: 4\n"), std::string::npos) << dump.str();
  Param bad;
  EXPECT_FALSE(bad.load(dir.Write("bad", "key value\n").c_str()));
  EXPECT_NE(std::string(bad.what()).find("format error: key value"), std::string::npos);
  EXPECT_FALSE(bad.load("/nonexistent/conf"));
  EXPECT_NE(std::string(bad.what()).find("no such file or directory: /nonexistent/conf"),
            std::string::npos);
  // clear drops the defaults as well, so even nbest is gone afterwards.
  param.clear();
  EXPECT_FALSE(param.has("nbest"));
}

TEST(TestDriverTest, TagsFilesIntoTheOutput) {
  testing_util::HandModel hand;
  hand.tags = {"N", "V"};
  hand.templates = {"U0:%x[0,0]"};
  // The one weighted feature is the word "run", worth 0 for N and 1 for V. Words without a weight
  // score the same for both tags, and the tie goes to N, the first tag.
  hand.weights = {{"U0:run", {0.0, 1.0}}};
  std::string bytes;
  ASSERT_TRUE(testing_util::WriteHandModel(hand, &bytes));
  file::ScratchDir dir;
  const std::string model = dir.Write("m.model", bytes);
  // Two sentences, the second ended by the end of the file instead of an empty line; the output
  // still closes both with one.
  const std::string input = dir.Write("in.txt", "dogs\nrun\n\ncats\n");
  const std::string out = dir.Path("out.txt");
  EXPECT_EQ(crfpp_test2(("-m " + model + " -o " + out + " " + input).c_str()), 0);
  EXPECT_EQ(file::ReadFile(out), "dogs\tN\nrun\tV\n\ncats\tN\n\n");
  EXPECT_EQ(crfpp_test2(("-v 1 -m " + model + " -o " + out + " " + input).c_str()), 0);
  // With a verbose level of 1 the sentence starts with a "# " line that holds its probability.
  EXPECT_EQ(file::ReadFile(out).substr(0, 2), "# ");
  // Failures leave the output as it was.
  const std::string before = file::ReadFile(out);
  // Failures give 255, whether the input, the model, the cost factor, the output path or the
  // options are at fault. Help and version requests give -1 instead.
  EXPECT_EQ(crfpp_test2(("-m " + model + " -o " + out + " /nonexistent/in").c_str()), 255);
  EXPECT_EQ(crfpp_test2(("-m /nonexistent/model -o " + out + " " + input).c_str()), 255);
  EXPECT_EQ(crfpp_test2(("-c 0 -m " + model + " -o " + out + " " + input).c_str()), 255);
  EXPECT_EQ(crfpp_test2(("-m " + model + " -o /nonexistent/dir/out " + input).c_str()), 255);
  EXPECT_EQ(crfpp_test2("--bogus"), 255);
  EXPECT_EQ(file::ReadFile(out), before);
  EXPECT_EQ(crfpp_test2("--version"), -1);
  EXPECT_EQ(crfpp_test2("-h"), -1);
  // The tagger's own open reports the cost factor.
  std::unique_ptr<Tagger> tagger(createTagger(("-c 0 -m " + model).c_str()));
  EXPECT_EQ(tagger, nullptr);
  EXPECT_NE(std::string(getLastError()).find("cost factor must be positive"), std::string::npos);
  tagger.reset(createTagger(("-m " + model).c_str()));
  ASSERT_NE(tagger, nullptr);
  EXPECT_STREQ(tagger->parse("run\n"), "run\tV\n\n");
}

}  // namespace
}  // namespace crfpp_tts
