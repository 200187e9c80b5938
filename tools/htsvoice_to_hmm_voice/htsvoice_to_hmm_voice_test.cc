// Runs the converter on Debian's HTS voices (and on broken copies of one)
// and checks the engine voices against the source files, read here by a
// small independent reader.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ScopedSonelLog;

// Runs the tool; its standard output and error go to `output`.
int RunTool(const file::ScratchDir& dir, const std::string& arguments, std::string* output) {
  // Each run in the same directory overwrites this log, so `output` holds the text of the latest
  // run only.
  const std::string log = dir.path() + "/tool.log";
  // The shell splits `arguments`, so a path or label passed in must hold no spaces or shell
  // metacharacters. `2>&1` comes after the redirection so that error messages land in the same
  // log.
  const std::string command =
      file::BuildToolCommand("htsvoice_to_hmm_voice") + " " + arguments + " >" + log + " 2>&1";
  // `system` returns a wait status rather than the bare exit code, so callers compare it with 0
  // only.
  const int status = system(command.c_str());
  output->clear();
  file::ReadFileToString(log, output);
  return status;
}

// The header values and the data of an HTS voice file.
struct HtsFile {
  // Keyed by the text before a line's first colon, for example `STREAM_PDF[MCP]`. A key that
  // occurs twice keeps its last value.
  std::map<std::string, std::string> values;
  std::string header;
  std::string data;

  bool Read(const std::string& path) {
    std::string contents;
    if (!file::ReadFileToString(path, &contents)) return false;
    // The marker is 7 bytes long with its newline. Positions in the header count from the byte
    // right after it, so `data` must start exactly there.
    const size_t at = contents.find("[DATA]\n");
    if (at == std::string::npos) return false;
    header = contents.substr(0, at);
    data = contents.substr(at + 7);
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t colon = line.find(':');
      // Section titles such as `[GLOBAL]` have no colon and are passed over.
      if (colon != std::string::npos) values[line.substr(0, colon)] = line.substr(colon + 1);
    }
    return true;
  }
  // The single inclusive range of `key`.
  std::string Block(const std::string& key) const {
    // Both ends belong to the range, hence the + 1: `0-3` is four bytes. Text that is not a range
    // gives an empty string, while an unknown key, or a start beyond the data, throws.
    unsigned long first = 0, last = 0;
    if (sscanf(values.at(key).c_str(), "%lu-%lu", &first, &last) != 2) return "";
    return data.substr(first, last - first + 1);
  }
};

// HTS trees as text: questions and one node list per state, walked by a
// matcher of '*' and '?' patterns.
class TextTrees {
 public:
  // Reads line by line. A `{*}[n]` line selects the state that the node lines after it belong to,
  // so the state header has to come before its nodes.
  explicit TextTrees(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    int state = -1;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string first;
      if (!(words >> first)) continue;
      if (first == "QS") {
        std::string name, pattern;
        words >> name;
        // Taking the reference creates the entry at once, so a question counts in num_questions()
        // even if no pattern follows.
        std::vector<std::string>& patterns = questions_[name];
        while (words >> pattern) {
          // Patterns may arrive as one comma-joined word or as several words with braces between
          // them. Split drops the braces and quotes, so a lone brace adds nothing.
          for (const std::string& piece : Split(pattern)) patterns.push_back(piece);
        }
      } else if (first.compare(0, 4, "{*}[") == 0) {
        // Skips the four characters `{*}[` and reads the number up to the closing bracket. HTS
        // numbers its emitting states from 2, so `{*}[2]` becomes state 0 and `{*}[6]` state 4.
        state = atoi(first.c_str() + 4) - 2;
      } else if (first == "{" || first == "}") {
        continue;
      } else if (first[0] == '"') {
        // The empty question marks the node as a leaf, which makes Walk return its pdf without
        // asking anything.
        nodes_[state]["0"] = {"", first, first};  // a tree of one leaf
      } else {
        Node node;
        // The "no" child comes before the "yes" child in the file. Swapping the two would still
        // parse but send every label down the wrong branch.
        words >> node.question >> node.no >> node.yes;
        nodes_[state][first] = node;
      }
    }
  }

  size_t num_questions() const { return questions_.size(); }

  // The pdf index of the leaf `label` reaches in the tree of `state`.
  int Walk(const std::string& label, int state) const {
    // Starts at node "0", the root. A state or node that the text did not define throws from `at`
    // instead of giving a wrong index.
    const auto& nodes = nodes_.at(state);
    std::string at = "0";
    for (;;) {
      const Node& node = nodes.at(at);
      if (node.question.empty()) return PdfOf(node.no);
      at = Asks(node.question, label) ? node.yes : node.no;
      // A child that starts with a quote is a leaf name; anything else is the id of another node,
      // used as a key exactly as written.
      if (at[0] == '"') return PdfOf(at);
    }
  }

 private:
  struct Node {
    std::string question, no, yes;
  };

  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    // The comma added at the end flushes the last piece, so `"a*","*b"` gives a* and *b. Empty
    // pieces are dropped.
    for (char c : text + ",") {
      if (c == ',') {
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
      } else if (c != '"' && c != '{' && c != '}') {
        piece += c;
      }
    }
    return pieces;
  }
  static int PdfOf(const std::string& leaf) {
    // The index is the number after the last underscore: for a leaf `"x_s2_17"` atoi reads 17 and
    // stops at the closing quote. These indices count from 1.
    return atoi(leaf.substr(leaf.rfind('_') + 1).c_str());
  }
  // The pattern has to cover the whole label, not just a part of it. A star either matches nothing
  // or takes one character and stays in force, while a question mark needs exactly one character:
  // `a?c*` matches `abc` and `abcd` but not `ac`.
  static bool Matches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text && Matches(pattern, text + 1));
    return *text && (*pattern == '?' || *pattern == *text) && Matches(pattern + 1, text + 1);
  }
  // A question is answered "yes" as soon as one of its patterns matches, so the order of the
  // patterns does not matter.
  bool Asks(const std::string& question, const std::string& label) const {
    for (const std::string& pattern : questions_.at(question)) {
      if (Matches(pattern.c_str(), label.c_str())) return true;
    }
    return false;
  }

  std::map<std::string, std::vector<std::string>> questions_;
  // The outer key is the state counted from 0, the inner one the node id as text.
  std::map<int, std::map<std::string, Node>> nodes_;
};

// Loads a converted voice; the file stays open beside it.
struct LoadedVoice {
  // Declared before `voice` so that it is destroyed after it: members go in reverse order, and the
  // file must outlive the voice loaded from it.
  tts::SimpleFileResource file;
  StandardHmmVoice voice;
  bool Load(const std::string& path) {
    // The conditions run in order and stop at the first failure, so the voice is loaded only from
    // a file that opened and whose header says HMM.
    return file.Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT) &&
           VoiceInfo().Load(&file) == voiceinfo::HMM && voice.Load(&file, nullptr);
  }
};

// Converts the slt voice anew for each test, as gtest builds a fresh fixture every time. A failed
// assertion or a skip in SetUp keeps the test body from running.
class DebianVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
    if (!file::Exists(kSlt)) GTEST_SKIP() << kSlt << " is missing (run ./setup)";
    ASSERT_TRUE(source_.Read(kSlt));
    std::string output;
    voice_path_ = dir_.path() + "/slt.voice";
    ASSERT_EQ(RunTool(dir_, std::string(kSlt) + " " + voice_path_ + " " + dir_.path() +
                                "/slt.config",
                      &output),
              0)
        << output;
    ASSERT_TRUE(loaded_.Load(voice_path_));
  }

  static constexpr const char* kSlt = SLT_HTS_VOICE;
  // Comes first among the members so that it is destroyed last, after the voice file inside it has
  // been closed by `loaded_`.
  file::ScratchDir dir_;
  HtsFile source_;
  std::string voice_path_;
  LoadedVoice loaded_;
};

TEST(HtsVoiceToHmmVoiceTest, DescribesBothDebianVoices) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  // The mcp dimension counts the statics and two sets of dynamics: a static order of 44 means 45
  // coefficients, and 3 * 45 = 135; order 34 gives 3 * 35 = 105.
  const struct {
    const char* source;
    const char* name;
    std::vector<std::string> lines;
    // A line of --questions: stream, name and patterns of a question.
    const char* question;
  } kVoices[] = {
      {SLT_HTS_VOICE, "slt",
       {"sample rate: 32000 Hz", "frame period: 160 samples", "states: 5",
        "mcp dimension: 135 (static order 44)", "pdfs: dur 1029, mcp 793, lf0 3683",
        "questions: dur 501, mcp 245, lf0 968", "gv: yes"},
       "dur Num-Words_in_Utterance<=9 \"*+?-*\""},
      {M001_HTS_VOICE, "m001",
       {"sample rate: 48000 Hz", "frame period: 240 samples", "states: 5",
        "mcp dimension: 105 (static order 34)", "pdfs: dur 245, mcp 890, lf0 2152", "gv: yes"},
       "lf0 C-Mora_diff_Acc-Type<=0 \"*/A:-??+*\",\"*/A:-?+*\",\"*/A:0+*\""},
  };
  for (const auto& voice : kVoices) {
    SCOPED_TRACE(voice.name);
    // The skip returns from the whole test, so voices later in the table are not looked at either.
    if (!file::Exists(voice.source)) GTEST_SKIP() << voice.source << " is missing (run ./setup)";
    file::ScratchDir dir;
    const std::string out = dir.path() + "/" + voice.name;
    std::string output;
    ASSERT_EQ(RunTool(dir, std::string(voice.source) + " " + out + ".voice " + out + ".config",
                      &output),
              0)
        << output;
    ASSERT_EQ(RunTool(dir, "--describe=" + out + ".voice", &output), 0) << output;
    for (const std::string& line : voice.lines) {
      // The appended newline pins the end of the line: `states: 5` would otherwise also be found
      // in `states: 50`.
      EXPECT_NE(output.find(line + "\n"), std::string::npos) << line << "\n" << output;
    }
    // The questions only with --questions, after the description.
    EXPECT_EQ(output.find(voice.question), std::string::npos);
    ASSERT_EQ(RunTool(dir, "--describe=" + out + ".voice --questions", &output), 0) << output;
    // Newlines on both sides demand a complete line, so extra patterns or a different stream name
    // would not match. The listing is long, so a failure shows only its start.
    EXPECT_NE(output.find(std::string("\n") + voice.question + "\n"), std::string::npos)
        << output.substr(0, 2000);
    // Both configurations are tree maps naming their synthesis method.
    for (const char* suffix : {".config", "_embedded.config"}) {
      // Only the `.config` path is given to the tool; the `_embedded.config` file is expected
      // beside it under the same base name.
      tts::SimpleFileResource file;
      ASSERT_TRUE(file.Get(out + suffix, tts::FileResource::READ,
                           tts::FileResource::DEFAULT_HINT));
      TreeMap config;
      ASSERT_TRUE(config.Load(&file)) << suffix;
      const std::string text = config.ToString();
      // The opening quote is part of the search text, so `"hmm"` is not found inside
      // `"embedded_hmm"`.
      EXPECT_NE(text.find(strcmp(suffix, ".config") == 0 ? "synthesis_method \"hmm\""
                                                          : "synthesis_method \"embedded_hmm\""),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("unit_type \"phone\""), std::string::npos) << text;
      EXPECT_NE(text.find("hmms.use_gv true"), std::string::npos) << text;
    }
  }
}

// --postfilter_coef and --dynamic_range_compression_type land in both
// configurations (the coefficient in "hmms", the output stage at the top
// level, where the vocoder reads it); a bad value is a usage error that
// writes nothing.
TEST_F(DebianVoiceTest, SynthesisSettingsGoIntoBothConfigurations) {
  std::string output;
  const std::string out = dir_.path() + "/beta";
  ASSERT_EQ(RunTool(dir_, "--postfilter_coef=0.0 --dynamic_range_compression_type=adaptive " +
                              std::string(kSlt) + " " + out + ".voice " + out + ".config",
                    &output),
            0)
      << output;
  for (const char* suffix : {".config", "_embedded.config"}) {
    tts::SimpleFileResource file;
    ASSERT_TRUE(file.Get(out + suffix, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT));
    TreeMap config;
    ASSERT_TRUE(config.Load(&file)) << suffix;
    // A coefficient of 0 must be stored, not left out as if unset. The null check tells the two
    // apart before the value is compared.
    const Val* beta = config.dot_val("hmms.postfilter_coef");
    ASSERT_NE(beta, nullptr) << suffix;
    EXPECT_EQ(beta->float_value(), 0.0f) << suffix;
    const Val* stage = config.GetVal("dynamic_range_compression_type");
    ASSERT_TRUE(stage != nullptr && stage->string_value() != nullptr) << suffix;
    EXPECT_EQ(*stage->string_value(), "adaptive") << suffix;
  }
  const struct {
    const char* flag;
    const char* message;
  } kBad[] = {
      {"--postfilter_coef=0.9", "bad --postfilter_coef"},
      {"--postfilter_coef=-1", "bad --postfilter_coef"},
      {"--postfilter_coef=abc", "bad --postfilter_coef"},
      {"--postfilter_coef=0.1x", "bad --postfilter_coef"},
      {"--postfilter_coef=", "bad --postfilter_coef"},
      {"--dynamic_range_compression_type=none", "bad --dynamic_range_compression_type"},
      {"--dynamic_range_compression_type=Adaptive", "bad --dynamic_range_compression_type"},
      {"--dynamic_range_compression_type=", "bad --dynamic_range_compression_type"},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.flag);
    // A base name that no successful run uses. All cases share it, so a configuration written by
    // one would also fail those after it.
    const std::string refused = dir_.path() + "/refused";
    EXPECT_NE(RunTool(dir_, std::string(bad.flag) + " " + kSlt + " " + refused + ".voice " +
                                refused + ".config",
                      &output),
              0);
    EXPECT_NE(output.find(bad.message), std::string::npos) << output;
    EXPECT_FALSE(file::Exists(refused + ".config"));
  }
}

// Compares bytes, not float values, because float equality would accept -0 for 0 and reject a NaN
// that was copied faithfully.
TEST_F(DebianVoiceTest, PdfsAreBitEqualToTheSource) {
  const StandardPdfPools& pools = loaded_.voice.pools();
  const uint32_t kStates = 5;
  {
    const std::string block = source_.Block("DURATION_PDF");
    int32_t count = 0;
    // The block starts with one 32-bit count. It is copied out because a position inside a string
    // need not be aligned for an integer.
    memcpy(&count, block.data(), 4);
    ASSERT_EQ(static_cast<uint32_t>(count), pools.duration().num_pdfs(0));
    const char* at = block.data() + 4;
    for (int32_t p = 0; p < count; ++p) {
      // A duration pdf stores the means of all five states and then their five variances, 40 bytes
      // in all. The engine files them by state, so one source pdf is spread over five pools.
      for (uint32_t s = 0; s < kStates; ++s, at += 4) {
        ASSERT_EQ(memcmp(at, &pools.duration().pdf(s, p)[0].mean, 4), 0) << s << " " << p;
      }
      for (uint32_t s = 0; s < kStates; ++s, at += 4) {
        ASSERT_EQ(memcmp(at, &pools.duration().pdf(s, p)[0].variance, 4), 0) << s << " " << p;
      }
    }
  }
  {
    const std::string block = source_.Block("STREAM_PDF[MCP]");
    const uint32_t dimension = pools.cepstra().dimension();
    ASSERT_EQ(dimension, 135u);
    // Five 32-bit counts, one for each state, come before the first pdf: 20 bytes to step over.
    const char* at = block.data() + 4 * kStates;
    for (uint32_t s = 0; s < kStates; ++s) {
      for (uint32_t p = 0; p < pools.cepstra().num_pdfs(s); ++p) {
        const std::vector<OneDimPdf>& pdf = pools.cepstra().pdf(s, p);
        // Each pdf is 135 means followed by 135 variances, 1080 bytes, and `at` runs on without a
        // gap from pdf to pdf and from state to state.
        for (uint32_t d = 0; d < dimension; ++d, at += 4) {
          ASSERT_EQ(memcmp(at, &pdf[d].mean, 4), 0);
        }
        for (uint32_t d = 0; d < dimension; ++d, at += 4) {
          ASSERT_EQ(memcmp(at, &pdf[d].variance, 4), 0);
        }
      }
    }
    // Ending exactly at the block's end shows that the engine's pdf counts account for all the
    // bytes; a lost or added pdf would shift this position.
    EXPECT_EQ(at, block.data() + block.size());
  }
  {
    const std::string block = source_.Block("STREAM_PDF[LF0]");
    const char* at = block.data() + 4 * kStates;
    for (uint32_t s = 0; s < kStates; ++s) {
      for (uint32_t p = 0; p < pools.f0().num_pdfs(s); ++p) {
        // A log F0 pdf takes seven floats, 28 bytes: three means, three variances and the voiced
        // weight.
        const F0Pdf& pdf = pools.f0().pdf(s, p);
        ASSERT_EQ(pdf.dimensions.size(), 3u);
        for (const OneDimPdf& g : pdf.dimensions) {
          ASSERT_EQ(memcmp(at, &g.mean, 4), 0);
          at += 4;
        }
        for (const OneDimPdf& g : pdf.dimensions) {
          ASSERT_EQ(memcmp(at, &g.variance, 4), 0);
          at += 4;
        }
        ASSERT_EQ(memcmp(at, &pdf.voiced_weight, 4), 0);
        // The comparison is strict, so a weight of exactly 0.5 counts as unvoiced.
        EXPECT_EQ(pdf.voiced, pdf.voiced_weight > 0.5f);
        at += 4;
      }
    }
    EXPECT_EQ(at, block.data() + block.size());
  }
}

// The GV models are the pdfs of the all-"no" leaves (or of the leaves a
// --gv_label reaches), variances inverted to the precisions the engine's GV
// models hold.
TEST_F(DebianVoiceTest, GvModelsHoldThePrecisionsOfTheirLeaves) {
  // "/J:5+" answers the MCP GV tree's only question "yes".
  const std::string kLabel = "a^b-c+d=e/J:5+3-1";
  LoadedVoice labelled;
  {
    std::string output;
    const std::string path = dir_.path() + "/labelled.voice";
    ASSERT_EQ(RunTool(dir_, "--gv_label=" + kLabel + " " + kSlt + " " + path + " " +
                                dir_.path() + "/labelled.config",
                      &output),
              0)
        << output;
    ASSERT_TRUE(labelled.Load(path));
  }
  const struct {
    ModelType type;
    const char* stream;
    // GV covers static coefficients only, hence 45 rather than 135 for the cepstrum.
    uint32_t length;
  } kStreams[] = {{kModelMcp, "MCP", 45}, {kModelLf0, "LF0", 1}};
  for (const auto& stream : kStreams) {
    // The empty label stands for the fixture's voice, converted without --gv_label; the other one
    // belongs to `labelled`.
    for (const std::string& label : {std::string(), kLabel}) {
      SCOPED_TRACE(std::string(stream.stream) + " " + label);
      const std::string tree = source_.Block(std::string("GV_TREE[") + stream.stream + "]");
      const std::string pdfs = source_.Block(std::string("GV_PDF[") + stream.stream + "]");
      // A label no question asks about reaches the all-"no" leaf.
      const int pdf = TextTrees(tree).Walk(label.empty() ? "#" : label, 0);
      // Leaves count from 1, and the offset below subtracts 1, so an index of 0 would point before
      // the first pdf.
      ASSERT_GE(pdf, 1);
      if (stream.type == kModelMcp) {
        EXPECT_EQ(pdf, label.empty() ? 2 : 1);
      }
      std::vector<float> values(2 * stream.length);
      // After a 4-byte count each pdf holds `length` means and `length` variances, 8 bytes per
      // dimension. Cepstral pdf 2 thus starts at 4 + 8 * 45 * 1 = 364.
      memcpy(values.data(), pdfs.data() + 4 + 8 * stream.length * (pdf - 1), 8 * stream.length);
      const gv::Model* model = (label.empty() ? loaded_ : labelled).voice.gv_model(stream.type);
      ASSERT_NE(model, nullptr);
      ASSERT_EQ(model->dimension(), stream.length);
      for (uint32_t d = 0; d < stream.length; ++d) {
        EXPECT_FLOAT_EQ(model->mean()[d], values[d]) << d;
        // Despite its name, variance() returns the precision: a source variance of 0.25 must
        // appear as 4. The division is done in double, and the tight comparison needs the
        // converter to keep that accuracy.
        EXPECT_DOUBLE_EQ(model->variance()[d], 1.0 / values[stream.length + d]) << d;
      }
    }
  }
}

TEST_F(DebianVoiceTest, LabelsReachTheLeavesOfTheSourceTrees) {
  // Full-context labels with varied phones and positions, among them one with many `x` fields and
  // one followed by a pause, so that the walks take different branches.
  const char* kLabels[] = {
      "x^pau-h+ax=l@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:1+0+2/D:0_0/E:x+x@x+x&x+x#x+x/"
      "F:content_1/G:0_0/H:x=x^1=2|0/I:12=8/J:21+12-2",
      "pau^h-ax+l=ow@1_2/A:0_0_0/B:0-0-2@1-1&1-12#1-6$1-4!0-1;0-3|ax/C:1+1+2/D:0_0/E:content+1@1+8&1+4#0+1/"
      "F:content_1/G:0_0/H:12=8^1=2|L-L%/I:9=5/J:21+12-2",
      "ax^l-ow+w=er@2_1/A:1_1_2/B:1-1-2@1-1&2-11#1-5$1-3!1-2;1-2|ow/C:0+0+3/D:content_1/E:content+1@2+7&1+4#1+1/"
      "F:in_1/G:0_0/H:12=8^1=2|L-L%/I:9=5/J:21+12-2",
      "w^er-l+d=pau@1_3/A:0_0_3/B:0-0-3@2-1&3-10#2-4$2-2!2-1;2-1|er/C:0+0+0/D:in_1/E:content+2@3+6&2+3#1+2/"
      "F:content_1/G:0_0/H:12=8^1=2|L-L%/I:0=0/J:21+12-2",
  };
  const struct {
    ModelType type;
    const char* tree;
    // Durations have one tree whose pdfs cover all five states, so only state 0 is walked there.
    int states;
  } kStreams[] = {{kModelMcp, "STREAM_TREE[MCP]", 5},
                  {kModelLf0, "STREAM_TREE[LF0]", 5},
                  {kModelDur, "DURATION_TREE", 1}};
  for (const auto& stream : kStreams) {
    SCOPED_TRACE(stream.tree);
    const TextTrees trees(source_.Block(stream.tree));
    const RegularDecisionTreeSet* set = loaded_.voice.trees().Find(stream.type);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->questions().size(), trees.num_questions());
    for (const char* label : kLabels) {
      for (int state = 0; state < stream.states; ++state) {
        unsigned int pdf = 0;
        ASSERT_TRUE(set->FindPdfId(loaded_.voice.trees(), label, state, pdf, nullptr));
        // FindPdfId returns the number in the leaf's name, which counts from 1, and so can be
        // compared with Walk directly.
        EXPECT_EQ(static_cast<int>(pdf), trees.Walk(label, state)) << label << " " << state;
      }
    }
  }
}

TEST_F(DebianVoiceTest, SavedVoiceLoadsEquivalent) {
  const std::string again = dir_.path() + "/again.voice";
  {
    tts::SimpleFileResource file;
    ASSERT_TRUE(file.Get(again, tts::FileResource::WRITE, tts::FileResource::DEFAULT_HINT));
    ASSERT_TRUE(loaded_.voice.Save(&file));
    // The flush and the end of this scope put the whole voice on disk before it is opened again
    // for reading.
    ASSERT_TRUE(file.flush());
  }
  LoadedVoice reloaded;
  ASSERT_TRUE(reloaded.Load(again));
  EXPECT_TRUE(reloaded.voice.IsEquivalent(loaded_.voice, 0));
}

// Log amplitude (nepers) at `hz` of the first `size` coefficients of a
// mel-cepstrum at warping `alpha` and rate `rate`, summed as defined.
double LogEnvelope(const std::vector<OneDimPdf>& pdf, int size, double alpha, double rate,
                   double hz) {
  const double w = 2 * M_PI * hz / rate;
  // The phase of the first-order all-pass that defines the mel warping. With alpha 0 it reduces to
  // atan2(sin w, cos w), which is w itself. Using atan2 keeps the angle right when the denominator
  // turns negative at high frequencies.
  const double warped =
      std::atan2((1 - alpha * alpha) * std::sin(w), (1 + alpha * alpha) * std::cos(w) - 2 * alpha);
  double sum = 0;
  for (int m = 0; m < size; ++m) sum += pdf[m].mean * std::cos(m * warped);
  return sum;
}

// The 16 kHz twin: same durations and F0 models, the cepstral means giving
// the source's envelope below 8 kHz, a band-aperiodicity stream, and
// configurations that select the mixed excitation and the harmonic vocoder.
TEST_F(DebianVoiceTest, MixedExcitationTwinKeepsTheEnvelopeBelow8kHz) {
  std::string output;
  const std::string out = dir_.path() + "/twin";
  ASSERT_EQ(RunTool(dir_, "--mixed_excitation_twin " + std::string(kSlt) + " " + out + ".voice " +
                              out + ".config",
                    &output),
            0)
      << output;
  LoadedVoice twin;
  ASSERT_TRUE(twin.Load(out + ".voice"));
  const HmmVoice& voice = twin.voice;
  EXPECT_EQ(voice.voice_type(), 5);
  EXPECT_EQ(voice.sample_rate(), 16000u);
  // 80 samples at 16000 Hz last 5 ms, the same as the source's 160 at 32000 Hz, so durations
  // counted in frames stay valid.
  EXPECT_EQ(voice.frame_period(), 80u);
  EXPECT_FLOAT_EQ(voice.frequency_warping(), 0.42f);
  const StandardPdfPools& source = loaded_.voice.pools();
  const StandardPdfPools& pools = twin.voice.pools();
  ASSERT_EQ(pools.cepstra().dimension(), 3u * 40);
  ASSERT_EQ(pools.num_states(), source.num_states());
  for (uint32_t s = 0; s < pools.num_states(); ++s) {
    ASSERT_EQ(pools.cepstra().num_pdfs(s), source.cepstra().num_pdfs(s));
    ASSERT_EQ(pools.f0().num_pdfs(s), source.f0().num_pdfs(s));
    // There is one aperiodicity pdf for each log F0 pdf, in the same order; the voicing check
    // further down depends on this pairing.
    ASSERT_EQ(pools.mixed_excitation().num_pdfs(s), source.f0().num_pdfs(s));
  }
  ASSERT_EQ(pools.duration().num_pdfs(0), source.duration().num_pdfs(0));
  // Spot checks of one duration and one F0 mean, in states other than the first, so that a mix-up
  // of the states would show.
  EXPECT_EQ(pools.duration().pdf(2, 7)[0].mean, source.duration().pdf(2, 7)[0].mean);
  EXPECT_EQ(pools.f0().pdf(1, 5).dimensions[0].mean, source.f0().pdf(1, 5).dimensions[0].mean);

  // Every 13th cepstral pdf of every state, 50 Hz to 7.75 kHz.
  double squares = 0, worst = 0;
  int points = 0;
  for (uint32_t s = 0; s < pools.num_states(); ++s) {
    for (uint32_t p = 0; p < pools.cepstra().num_pdfs(s); p += 13) {
      for (double hz = 50; hz <= 7750; hz += 50) {
        // Each envelope takes its own coefficient count, warping and rate. The same frequency is a
        // different angle in each: 4000 Hz is pi / 2 at 16 kHz but pi / 4 at 32 kHz.
        const double error = LogEnvelope(pools.cepstra().pdf(s, p), 40, 0.42, 16000, hz) -
                             LogEnvelope(source.cepstra().pdf(s, p), 45, 0.45, 32000, hz);
        squares += error * error;
        worst = std::max(worst, std::fabs(error));
        ++points;
      }
    }
  }
  const double rms = std::sqrt(squares / points);
  printf("twin envelope error over %d points: rms %.4f, max %.4f nepers\n", points, rms, worst);
  // One neper is about 8.7 dB, so the limits are roughly 0.4 dB on average and 2.6 dB at the worst
  // point.
  EXPECT_LT(rms, 0.05);
  EXPECT_LT(worst, 0.3);

  // The aperiodicities follow the voicing of the log F0 pdf of the same
  // number: voiced, nearly periodic to 4 kHz and rising above; unvoiced,
  // pure noise (0 dB) in every band. Both kinds occur in every state.
  sonel::dsp::me::ApBands bands(16000);
  ASSERT_TRUE(bands.Init(false));
  const unsigned num_bands = bands.NumBands();
  ASSERT_EQ(pools.mixed_excitation().dimension(), 3 * num_bands);
  for (uint32_t s = 0; s < pools.num_states(); ++s) {
    // Indexed by the voiced flag: [0] counts unvoiced pdfs and [1] voiced ones.
    int kinds[2] = {0, 0};
    for (uint32_t p = 0; p < pools.f0().num_pdfs(s); ++p) {
      SCOPED_TRACE(::testing::Message() << "state " << s << ", pdf " << p);
      const std::vector<OneDimPdf>& ap = pools.mixed_excitation().pdf(s, p);
      const bool voiced = pools.f0().pdf(s, p).voiced;
      ++kinds[voiced];
      for (unsigned b = 0; b < num_bands; ++b) {
        if (!voiced) {
          ASSERT_EQ(ap[b].mean, 0.0f) << b;
        } else {
          // A band is judged by its lower edge, so one that starts below 4 kHz and reaches above
          // it must still be at -30 dB.
          if (bands.Start(b) < 4000) ASSERT_EQ(ap[b].mean, -30.0f) << b;
          if (b > 0) ASSERT_GE(ap[b].mean, ap[b - 1].mean) << b;
        }
        // The means after the first `num_bands` are the dynamic ones. They must be zero for voiced
        // and unvoiced pdfs alike.
        ASSERT_EQ(ap[num_bands + b].mean, 0.0f) << b;
      }
      // The check between neighbours would accept a flat -30 dB curve; this one demands a real
      // rise by the top band.
      if (voiced) ASSERT_GT(ap[num_bands - 1].mean, -20.0f);
    }
    EXPECT_GT(kinds[0], 0) << s;
    EXPECT_GT(kinds[1], 0) << s;
  }

  const struct {
    const char* suffix;
    const char* excitation;
  } kConfigs[] = {{".config", "ap_embedded_pulses"}, {"_embedded.config", "corvane_mcep_band_ap"}};
  for (const auto& config : kConfigs) {
    tts::SimpleFileResource file;
    ASSERT_TRUE(file.Get(out + config.suffix, tts::FileResource::READ,
                         tts::FileResource::DEFAULT_HINT));
    TreeMap map;
    ASSERT_TRUE(map.Load(&file)) << config.suffix;
    const std::string text = map.ToString();
    EXPECT_NE(text.find(std::string("hmms.excitation_type \"") + config.excitation + "\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("hmms.me_gvweight 0"), std::string::npos) << text;
  }
}

// Its questions hold patterns of other forms than *text*, which compact
// trees cannot ask.
TEST_F(DebianVoiceTest, CompressingTheVoiceFailsOnItsPatterns) {
  // Has to exist before CompressFrom runs, or the message checked below would not be captured.
  ScopedSonelLog log;
  SpecializedHmmVoice<BinaryHmmVoiceTraits> compact;
  EXPECT_FALSE(compact.CompressFrom(loaded_.voice));
  EXPECT_TRUE(log.Has("is not of the form *text*")) << log.Text();
}

// Broken copies of the source are refused and leave no output behind.
TEST_F(DebianVoiceTest, RefusesBrokenVoiceFiles) {
  std::string contents;
  ASSERT_TRUE(file::ReadFileToString(kSlt, &contents));
  const std::string& mcp = source_.values.at("STREAM_PDF[MCP]");
  unsigned long first = 0, last = 0;
  ASSERT_EQ(sscanf(mcp.c_str(), "%lu-%lu", &first, &last), 2);
  // Edits a new copy of the source each time, so every case has a single defect. It uses EXPECT
  // because gtest's ASSERT cannot be used in a function that returns a value. Edits to the header
  // may change its length, as data positions count from the marker.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string bytes = contents;
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
  };
  const std::string mcp_line = "STREAM_PDF[MCP]:" + mcp + "\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"version", replace("HTS_VOICE_VERSION:1.0", "HTS_VOICE_VERSION:2.0"),
       "unsupported HTS voice version 2.0"},
      {"stream", replace("STREAM_TYPE:MCP,LF0", "STREAM_TYPE:MCP,LF0,BAP"),
       "unsupported stream BAP"},
      {"position beyond the data",
       replace(mcp_line, "STREAM_PDF[MCP]:" + std::to_string(first) + "-99999999\n"),
       "out of range"},
      {"reversed position",
       replace(mcp_line, "STREAM_PDF[MCP]:" + std::to_string(last) + "-" + std::to_string(first) +
                             "\n"),
       "out of range"},
      {"counts against the size",
       replace(mcp_line,
               "STREAM_PDF[MCP]:" + std::to_string(first) + "-" + std::to_string(last - 4) + "\n"),
       "the pdf counts disagree with the block's size"},
      {"no data", replace("[DATA]\n", "[DATAX]"), "no [DATA] section"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string broken = dir_.path() + "/broken.htsvoice";
    ASSERT_TRUE(file::ReplaceFileContents(broken, c.bytes));
    // All cases write to the same names, so output left behind by one would be noticed at once or
    // in a later case.
    const std::string out = dir_.path() + "/broken";
    std::string output;
    EXPECT_NE(RunTool(dir_, broken + " " + out + ".voice " + out + ".config", &output), 0);
    // The message is checked as well as the status, so that a refusal for some other reason does
    // not pass.
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_FALSE(file::Exists(out + ".voice"));
    EXPECT_FALSE(file::Exists(out + ".config"));
  }
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
