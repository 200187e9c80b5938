// Readings of the English archive through the token text parser, the token
// serializer and the grammar manager, the way text normalization applies
// them: the tokenizer's best path parsed into tokens (with the look-ahead
// correction), each semiotic token copied, serialized and rewritten by
// "ALL", word tokens read by their names.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"
#include "speech/tts/engine/textnorm/protobuf_serializer.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace {

using nlp_fst::StdArc;
using nlp_fst::StdVectorFst;

StdVectorFst Chain(const std::string& text) {
  StdVectorFst fst;
  fst.SetStart(fst.AddState());
  for (unsigned char c : text) {
    const int next = fst.AddState();
    fst.AddArc(next - 1, StdArc(c, c, StdArc::Weight::One(), next));
  }
  fst.SetFinal(fst.NumStates() - 1, StdArc::Weight::One());
  return fst;
}

// The best path of `input` through `rule`; no start state when rejected.
StdVectorFst BestPath(const StdVectorFst& input, const nlp_fst::StdFst& rule) {
  StdVectorFst left(input);
  nlp_fst::ArcSort(&left, nlp_fst::OLabelCompare<StdArc>());
  StdVectorFst composed(nlp_fst::ComposeFst<StdArc>(left, rule));
  nlp_fst::Connect(&composed);
  StdVectorFst best;
  if (composed.Start() != nlp_fst::kNoStateId) nlp_fst::ShortestPath(composed, &best);
  return best;
}

std::string OutputText(const StdVectorFst& path) {
  std::string out;
  if (path.Start() == nlp_fst::kNoStateId) return out;
  for (auto s = path.Start(); path.Final(s) == StdArc::Weight::Zero();) {
    nlp_fst::ArcIterator<StdVectorFst> a(path, s);
    if (a.Done()) break;
    if (a.Value().olabel != 0) out.push_back(static_cast<char>(a.Value().olabel));
    s = a.Value().nextstate;
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  }
  return text;
}

class EnglishReadingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("ENGINE_BINARY_DIR");
    SimpleFileResource resource;
    ASSERT_TRUE(resource.Get(std::string(dir == nullptr ? "." : dir) + "/data/en-US/textnorm.far",
                             FileResource::READ, FileResource::DEFAULT_HINT));
    ASSERT_TRUE(manager_.LoadArchive(&resource));
  }

  // The tokens of `text`, as the tokenizer's parser makes them.
  bool Tokenize(const std::string& text, Utterance* utterance) {
    const StdVectorFst path = BestPath(Chain(text), *manager_.GetFst("TOKENIZE_AND_CLASSIFY"));
    if (path.Start() == nlp_fst::kNoStateId) return false;
    ProtobufParser parser(&path);
    return parser.ParseTokensFromFST(utterance, /*mark_semiotic=*/true, /*fix_lookahead=*/true);
  }

  // The words of one semiotic token: the token copy the verbalizer makes,
  // serialized and rewritten by "ALL".
  std::string Verbalize(const Token& token) {
    Token copy = token;
    copy.clear_name();
    copy.clear_type();
    copy.clear_start_index();
    copy.clear_end_index();
    copy.clear_links();
    copy.clear_phrase_break();
    copy.clear_wordid();
    copy.clear_spelling();
    StdVectorFst input;
    ProtobufSerializer serializer(&copy, &input, 0);
    serializer.SerializeToFst();
    const StdVectorFst path = BestPath(input, *manager_.GetFst("ALL"));
    if (path.Start() == nlp_fst::kNoStateId) return "<" + copy.ShortDebugString() + ">";
    return OutputText(path);
  }

  // The spoken words of `text`: word ids without their homograph suffixes
  // ("a_n" is "a"), silences dropped.
  std::string Read(const std::string& text) {
    Utterance utterance;
    if (!Tokenize(text, &utterance)) return "<not tokenized>";
    std::string words;
    for (const Token& token : utterance.linguistic().tokens()) {
      if (token.type() == Token::PUNCT) continue;
      std::string item_text =
          token.type() == Token::SEMIOTIC_CLASS ? Verbalize(token) : Lower(token.name());
      std::istringstream items(item_text);
      std::string item;
      while (items >> item) {
        if (item == "sil" || item.compare(0, 4, "sil|") == 0) continue;
        const size_t bar = item.find('|');
        if (bar != std::string::npos) item = item.substr(0, bar);
        const size_t underscore = item.find('_');
        if (underscore != std::string::npos && underscore > 0) item = item.substr(0, underscore);
        words += (words.empty() ? "" : " ") + item;
      }
    }
    return words;
  }

  GrmManager manager_;
};

TEST_F(EnglishReadingsTest, ReadingsOfTheClasses) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"$1,234.56", "one thousand two hundred thirty four dollars and fifty six cents"},
      {"12/03/2024", "december third twenty twenty four"},
      {"3:45 pm", "three forty five p m"},
      {"Dr. Smith lives at 12 Elm St.", "doctor smith lives at twelve elm street"},
      {"21st", "twenty first"},
      {"1/2", "one half"},
      {"5 kg", "five kilograms"},
      {"+1 555 123 4567", "plus one five five five one two three four five six seven"},
      {"www.example.com", "w w w dot example dot com"},
      {"IBM", "i b m"},
      {"3.14", "three point one four"},
      {"1990s", "nineteen nineties"},
      {"-7", "minus seven"},
      {"10%", "ten percent"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.words) << "[" << c.text << "]";
}

// Adjacent tokens keep their names and spans under the look-ahead
// correction.
TEST_F(EnglishReadingsTest, AdjacentTokensKeepNamesAndSpans) {
  const struct {
    const char* text;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> spans;
  } cases[] = {
      {"Smith,", {"Smith", ","}, {{0, 0 + 4}, {5, 5}}},
      {"at Elm St.", {"at", "Elm", "St."}, {{0, 1}, {3, 5}, {7, 9}}},
      {"(12)", {"(", "12", ")"}, {{0, 0}, {1, 2}, {3, 3}}},
      {"  Hi,  you ", {"Hi", ",", "you"}, {{2, 3}, {4, 4}, {7, 9}}},
      {"\"Hello.\"", {"\"", "Hello", ".", "\""}, {{0, 0}, {1, 5}, {6, 6}, {7, 7}}},
      {"$5.", {"$5", "."}, {{0, 1}, {2, 2}}},
  };
  for (const auto& c : cases) {
    Utterance utterance;
    ASSERT_TRUE(Tokenize(c.text, &utterance)) << c.text;
    const auto& tokens = utterance.linguistic().tokens();
    ASSERT_EQ(tokens.size(), static_cast<int>(c.names.size()))
        << c.text << ": " << utterance.linguistic().ShortDebugString();
    for (int i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].name(), c.names[i]) << c.text << " token " << i;
      EXPECT_EQ(static_cast<int>(tokens[i].start_index()), c.spans[i].first) << c.text << " " << i;
      EXPECT_EQ(static_cast<int>(tokens[i].end_index()), c.spans[i].second) << c.text << " " << i;
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
