// Labels of sentences pronounced from the English lexicon the build makes,
// checked against the questions of the US English HTS voice that ./setup
// unpacks: every question on a label field must answer as that field's
// value says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "re2/re2.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

const char kSltVoice[] =
    "/usr/share/festival/voices/us/cmu_us_slt_arctic_hts/hts/"
    "cmu_us_slt_arctic_hts.htsvoice";

const char kSentence[] =
    "the quick brown fox jumps over the lazy dog , and then it runs away "
    "to find a quiet place where nobody will ever see it";

// The label's fields by name, in layout order.
const char* const kFieldNames[] = {
    "p1", "p2", "p3", "p4", "p5", "p6", "p7", "a1", "a2", "a3", "b1", "b2",
    "b3", "b4", "b5", "b6", "b7", "b8", "b9", "b10", "b11", "b12", "b13", "b14",
    "b15", "b16", "c1", "c2", "c3", "d1", "d2", "e1", "e2", "e3", "e4", "e5",
    "e6", "e7", "e8", "f1", "f2", "g1", "g2", "h1", "h2", "h3", "h4", "h5",
    "i1", "i2", "j1", "j2", "j3"};
// Group n of this pattern fills kFieldNames[n], so the two must keep the same count (53) and
// order. Each group but the last excludes the separator after it: "([^^]+)" stops at the first
// "^". The adjacent raw strings join into one pattern.
const char kLayout[] =
    R"(([^^]+)\^([^-]+)-([^+]+)\+([^=]+)=([^@]+)@([^_]+)_([^/]+)/A:([^_]+)_([^_]+)_([^/]+))"
    R"(/B:([^-]+)-([^-]+)-([^@]+)@([^-]+)-([^&]+)&([^-]+)-([^#]+)#([^-]+)-([^$]+))"
    R"(\$([^-]+)-([^!]+)!([^-]+)-([^;]+);([^-]+)-([^|]+)\|([^/]+))"
    R"(/C:([^+]+)\+([^+]+)\+([^/]+)/D:([^_]+)_([^/]+))"
    R"(/E:([^+]+)\+([^@]+)@([^+]+)\+([^&]+)&([^+]+)\+([^#]+)#([^+]+)\+([^/]+))"
    R"(/F:([^_]+)_([^/]+)/G:([^_]+)_([^/]+)/H:([^=]+)=([^@]+)@([^=]+)=([^|]+)\|([^/]+))"
    R"(/I:([^=]+)=([^/]+)/J:([^+]+)\+([^-]+)-(.+))";

// Returns an empty map when the label does not have the layout. Callers read fields with at(),
// which throws on a missing key, so a misparsed label cannot pass as one with blank values. The
// pattern is compiled once and never destroyed.
std::map<std::string, std::string> ParseLabel(const std::string& label) {
  static const RE2* layout = new RE2(kLayout);
  const int n = layout->NumberOfCapturingGroups();
  std::vector<std::string> values(n);
  // RE2 takes an array of pointers to Args, each wrapping a pointer to its output string. The
  // three vectors get their full size here and must not grow afterwards, or the stored addresses
  // would dangle.
  std::vector<RE2::Arg> args(n);
  std::vector<const RE2::Arg*> arg_pointers(n);
  for (int i = 0; i < n; ++i) {
    args[i] = &values[i];
    arg_pointers[i] = &args[i];
  }
  std::map<std::string, std::string> fields;
  if (!RE2::FullMatchN(label, *layout, arg_pointers.data(), n)) return fields;
  for (int i = 0; i < n; ++i) fields[kFieldNames[i]] = values[i];
  return fields;
}

// '*' any run, '?' one character.
bool WildcardMatch(const char* pattern, const char* text) {
  // An exhausted pattern matches only exhausted text, so the whole label has to be covered, not
  // just a part of it.
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') {
    // Tries the rest of the pattern at each suffix of the text, the empty one included: the end is
    // tested after the attempt, so "a*" matches "a".
    for (const char* t = text;; ++t) {
      if (WildcardMatch(pattern + 1, t)) return true;
      if (*t == '\0') return false;
    }
  }
  if (*text == '\0') return false;
  return (*pattern == '?' || *pattern == *text) && WildcardMatch(pattern + 1, text + 1);
}

// One question of the voice; the patterns are alternatives, and one match is enough for a yes.
struct Question {
  std::string name;
  std::vector<std::string> patterns;
};

// Collects the QS lines of the voice text and passes over the others. A question name met again is
// dropped, so the first definition stands.
std::vector<Question> ReadQuestions(const std::string& voice) {
  std::vector<Question> questions;
  std::istringstream in(voice);
  std::string line;
  static const RE2 qs(R"re(QS\s+"?([^"\s]+)"?\s+\{(.*)\}\s*)re");
  std::map<std::string, bool> seen;
  while (std::getline(in, line)) {
    std::string name, body;
    // The match has to come first: it fills `name`, which the lookup in `seen` then uses.
    if (!RE2::FullMatch(line, qs, &name, &body) || seen[name]) continue;
    seen[name] = true;
    Question question{name, {}};
    re2::StringPiece rest(body);
    std::string pattern;
    // Each call moves `rest` past the quoted string it found. `rest` is only a view of `body`,
    // which has to outlive the loop.
    while (RE2::FindAndConsume(&rest, R"re("([^"]*)")re", &pattern)) {
      question.patterns.push_back(pattern);
    }
    questions.push_back(question);
  }
  return questions;
}

// Which field a question asks about, by the prefix of its name.
const std::map<std::string, std::string>& QuestionFields() {
  // Keys are the part of a question name before "==" or "<=". Fields b16 and h5 are absent because
  // their questions carry no operator and are recognised separately in the test.
  static const auto* fields = new std::map<std::string, std::string>{
      {"Seg_Fw", "p6"}, {"Seg_Bw", "p7"},
      {"L-Syl_Stress", "a1"}, {"L-Syl_Accent", "a2"}, {"L-Syl_Num-Segs", "a3"},
      {"C-Syl_Stress", "b1"}, {"C-Syl_Accent", "b2"}, {"C-Syl_Num-Segs", "b3"},
      {"Pos_C-Syl_in_C-Word(Fw)", "b4"}, {"Pos_C-Syl_in_C-Word(Bw)", "b5"},
      {"Pos_C-Syl_in_C-Phrase(Fw)", "b6"}, {"Pos_C-Syl_in_C-Phrase(Bw)", "b7"},
      {"Num-StressedSyl_before_C-Syl_in_C-Phrase", "b8"},
      {"Num-StressedSyl_after_C-Syl_in_C-Phrase", "b9"},
      {"Num-AccentedSyl_before_C-Syl_in_C-Phrase", "b10"},
      {"Num-AccentedSyl_after_C-Syl_in_C-Phrase", "b11"},
      {"Num-Syl_from_prev-StressedSyl", "b12"}, {"Num-Syl_from_next-StressedSyl", "b13"},
      {"Num-Syl_from_prev-AccentedSyl", "b14"}, {"Num-Syl_from_next-AccentedSyl", "b15"},
      {"R-Syl_Stress", "c1"}, {"R-Syl_Accent", "c2"}, {"R-Syl_Num-Segs", "c3"},
      {"L-Word_GPOS", "d1"}, {"L-Word_Num-Syls", "d2"},
      {"C-Word_GPOS", "e1"}, {"C-Word_Num-Syls", "e2"},
      {"Pos_C-Word_in_C-Phrase(Fw)", "e3"}, {"Pos_C-Word_in_C-Phrase(Bw)", "e4"},
      {"Num-ContWord_before_C-Word_in_C-Phrase", "e5"},
      {"Num-ContWord_after_C-Word_in_C-Phrase", "e6"},
      {"Num-Words_from_prev-ContWord", "e7"}, {"Num-Words_from_next-ContWord", "e8"},
      {"R-Word_GPOS", "f1"}, {"R-Word_Num-Syls", "f2"},
      {"L-Phrase_Num-Syls", "g1"}, {"L-Phrase_Num-Words", "g2"},
      {"C-Phrase_Num-Syls", "h1"}, {"C-Phrase_Num-Words", "h2"},
      {"Pos_C-Phrase_in_Utterance(Fw)", "h3"}, {"Pos_C-Phrase_in_Utterance(Bw)", "h4"},
      {"R-Phrase_Num-Syls", "i1"}, {"R-Phrase_Num-Words", "i2"},
      {"Num-Syls_in_Utterance", "j1"}, {"Num-Words_in_Utterance", "j2"},
      {"Num-Phrases_in_Utterance", "j3"},
  };
  return *fields;
}

class EnglishLexiconLabelsTest : public ::testing::Test {
 protected:
  // Absent English data skips the test, while data that is present but cannot be loaded fails it.
  // An unset ENGINE_BINARY_DIR is also a failure, so a wrong way of running does not look like a
  // skip.
  void SetUp() override {
    const char* binary_dir = getenv("ENGINE_BINARY_DIR");
    ASSERT_NE(binary_dir, nullptr) << "run through ctest";
    const std::string data = std::string(binary_dir) + "/data/en-US/";
    std::string definitions;
    if (!file::ReadFileToString(data + "phonology.textproto", &definitions)) GTEST_SKIP() << "no English data (festlex-cmu missing)";
    ASSERT_TRUE(phonology_.Setup(definitions));
    lexicon_.reset(tts::Lexicon::Create(phonology_, data + "lexicon.lex06"));
    ASSERT_NE(lexicon_, nullptr);
  }

  // Words are split at white space only, so a comma must stand alone, as in "dog , and", to become
  // a pause. EXPECT is used because gtest's ASSERT macros need a function returning void.
  std::vector<std::string> SentenceLabels(const std::string& sentence) {
    std::vector<std::string> words;
    std::istringstream in(sentence);
    for (std::string word; in >> word;) words.push_back(word);
    UtteranceP utt;
    std::string error;
    EXPECT_TRUE(UtteranceFromWords(*lexicon_, words, &utt, &error)) << error;
    std::vector<std::string> labels;
    EXPECT_TRUE(MakeEnglishFullContextLabels(utt, &labels, nullptr, &error)) << error;
    return labels;
  }

  // Members are destroyed in reverse order, so the lexicon goes before the phonology it was
  // created with; keep this order.
  tts::Phonology phonology_;
  std::unique_ptr<tts::Lexicon> lexicon_;
};

TEST_F(EnglishLexiconLabelsTest, EveryLabelParsesBackIntoItsFields) {
  const std::vector<std::string> labels = SentenceLabels(kSentence);
  // 25 words, the comma a pause: two phrases between three pauses.
  int pauses = 0;
  for (const std::string& label : labels) {
    const std::map<std::string, std::string> fields = ParseLabel(label);
    ASSERT_FALSE(fields.empty()) << label;
    // j2 and j3 describe the whole utterance, so they must be the same on each label, pauses
    // included.
    EXPECT_EQ(fields.at("j2"), "25") << label;
    EXPECT_EQ(fields.at("j3"), "2") << label;
    if (fields.at("p3") == "pau") ++pauses;
  }
  EXPECT_EQ(pauses, 3);
  // The first label belongs to the leading pause: nothing precedes it, hence "x^x", and its two
  // position fields are "x" too. The 17 characters end just before "/A:".
  EXPECT_EQ(SentenceLabels("hello").front().substr(0, 17), "x^x-pau+hh=ax@x_x");
}

TEST_F(EnglishLexiconLabelsTest, UnknownWordsAreNamed) {
  std::vector<std::string> words = {"hello", "qqqzzzx"};
  UtteranceP utt;
  std::string error;
  EXPECT_FALSE(UtteranceFromWords(*lexicon_, words, &utt, &error));
  // The message must name the word that failed, not the known word before it.
  EXPECT_NE(error.find("qqqzzzx"), std::string::npos);
}

TEST_F(EnglishLexiconLabelsTest, VoiceQuestionsAnswerAsTheFieldsSay) {
  std::string voice;
  if (!file::ReadFileToString(std::string(ENGINE_DEBIAN_DATA_DIR) + kSltVoice, &voice)) GTEST_SKIP() << "no US English HTS voice data (festvox-us-slt-hts)";
  const std::vector<Question> questions = ReadQuestions(voice);
  // Guards against a reader that finds few or no questions, with which the loop below would pass
  // without testing much.
  ASSERT_GT(questions.size(), 1000u);
  const std::vector<std::string> labels = SentenceLabels(kSentence);
  // The prefix is matched lazily, so the name splits at its first operator: "L-Syl_Num-Segs<=3"
  // gives "L-Syl_Num-Segs", "<=" and "3".
  static const RE2 relation(R"((.+?)(==|<=)(.+))");
  int checked = 0;
  for (const Question& question : questions) {
    std::string prefix, op, value;
    std::string field;
    if (RE2::FullMatch(question.name, relation, &prefix, &op, &value)) {
      auto it = QuestionFields().find(prefix);
      // Relations on fields outside the table are left unchecked rather than failed.
      if (it == QuestionFields().end()) continue;
      field = it->second;
    } else if (RE2::FullMatch(question.name, R"(C-Syl_([a-z]+))", &value)) {
      // Only lower-case names get here, such as "C-Syl_ax", which asks whether b16 is "ax".
      field = "b16";
      op = "==";
    } else if (RE2::FullMatch(question.name, R"(C-Phrase_TOBI_End-tone-(.+))", &value)) {
      field = "h5";
      op = "==";
      // The question name leaves out the punctuation the label has: "LH" becomes "L-H%". "NONE" is
      // compared as it stands.
      if (value != "NONE") value = value.substr(0, 1) + "-" + value.substr(1) + "%";
    } else {
      continue;
    }
    for (const std::string& label : labels) {
      const std::map<std::string, std::string> fields = ParseLabel(label);
      // The layout itself is ambiguous here: "=x@" also matches the phone
      // context "+pau=x@" of the last phone before the final pause.
      if (field == "h2" && fields.at("p5") == "x") continue;
      const std::string actual = fields.at(field);
      bool expected;
      // Equality compares text, so "x" differs from "0" here, although the "<=" branch below
      // treats it as 0.
      if (op == "==") {
        expected = actual == value;
      } else {
        // A field that does not apply ("x") counts as the smallest value.
        const int number = actual == "x" ? 0 : std::atoi(actual.c_str());
        expected = number <= std::atoi(value.c_str());
      }
      bool answer = false;
      for (const std::string& pattern : question.patterns) {
        // The patterns run over the whole label, not the parsed field, so this also shows that a
        // pattern meant for one field does not match by chance elsewhere.
        answer = answer || WildcardMatch(pattern.c_str(), label.c_str());
      }
      EXPECT_EQ(answer, expected) << question.name << " on " << label;
      ++checked;
    }
  }
  // Counts question and label pairs really compared, so a change that makes most questions fall
  // through to `continue` fails here.
  EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
