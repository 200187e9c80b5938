// The English text-normalization archive made by the build
// (build/data/en-US/textnorm.far), and the grammar_compiler tool itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "grammar/manager/grm_manager.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"

namespace speech {
namespace tts {
namespace {

// Root of the build outputs the tests read. getenv returns null for an unset variable, and the
// current directory is then used, so a run without the variable works only from the build
// directory.
std::string BinaryDir() {
  const char* dir = std::getenv("ENGINE_BINARY_DIR");
  return dir == nullptr ? "." : dir;
}

// Root of the source tree, needed only for the word lists, which are read from the sources and not
// from the build. It falls back to the current directory in the same way as BinaryDir.
std::string SourceDir() {
  const char* dir = std::getenv("ENGINE_SOURCE_DIR");
  return dir == nullptr ? "." : dir;
}

std::string GrammarDir() { return SourceDir() + "/speech/tts/engine/textnorm/data/en-US"; }

// Collapses runs of spaces and trims, as the verbalizer reads its output.
std::string Squeeze(const std::string& text) {
  // Splitting on whitespace and joining with single spaces also shortens runs inside quoted
  // values, so an exact check of spacing within a value has to use the raw text.
  std::istringstream in(text);
  std::string word;
  std::string out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Whether the tokenizer's text reads as tokens of the utterance schema, as the
// tokenizing stage reads it (an unknown field name fails the request).
bool ReadsAsTokens(const std::string& text) {
  // The parser takes an FST and not a string, so the text is laid out as a chain with one arc for
  // each byte: "ab" needs three states and two arcs. Empty text gives a single state that is both
  // start and final.
  nlp_fst::StdVectorFst path;
  int state = path.AddState();
  path.SetStart(state);
  for (const char c : text) {
    const int next = path.AddState();
    // The text goes on the output side, with 0 (epsilon) as the input label. The cast matters for
    // UTF-8: where char is signed, a byte such as 0xc3 would otherwise become a negative label
    // instead of 195.
    path.AddArc(state, nlp_fst::StdArc(0, static_cast<unsigned char>(c),
                                        nlp_fst::StdArc::Weight::One(), next));
    state = next;
  }
  // Without a final state the chain would hold no complete path, and so no text to read.
  path.SetFinal(state, nlp_fst::StdArc::Weight::One());
  Utterance utterance;
  ProtobufParser parser(&path);
  return parser.ParseTokensFromFST(&utterance, true, false);
}

// Loads the archive once for the whole suite and shares it through static members, so the tests
// must not change the manager. They reach the rules by name, through Rewrite or GetFst.
class EnglishArchiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    manager_ = new GrmManager;
    SimpleFileResource resource;
    const std::string path = BinaryDir() + "/data/en-US/textnorm.far";
    // The archive is loaded only if the file could be opened. The outcome is stored and not
    // asserted here, so that SetUp can report it for each test.
    loaded_ = resource.Get(path, FileResource::READ, FileResource::DEFAULT_HINT) &&
              manager_->LoadArchive(&resource);
  }
  // Resetting the pointer leaves no dangling static behind if the suite is set up again in the
  // same process.
  static void TearDownTestSuite() {
    delete manager_;
    manager_ = nullptr;
  }
  // A missing archive fails each test with this message before its body runs, so the bodies can
  // use manager_ freely.
  void SetUp() override { ASSERT_TRUE(loaded_) << "build/data/en-US/textnorm.far is missing"; }

  // Applies one named rule to the input bytes. A refused input comes back as the text
  // "<rejected>", which lets the tables list refusals beside ordinary outputs. An accepted input
  // with empty output stays distinct: ABSTRACTIFY gives "" for "", while ROMAN_NUMERAL gives
  // "<rejected>".
  static std::string Rewrite(const std::string& rule, const std::string& input) {
    std::string out;
    if (!manager_->RewriteBytes(rule, input, &out, "")) return "<rejected>";
    return out;
  }

  static GrmManager* manager_;
  static bool loaded_;
};

// Static data members declared in the class need a definition outside it. These values hold until
// SetUpTestSuite runs, so a load that never happened counts as a failed one.
GrmManager* EnglishArchiveTest::manager_ = nullptr;
bool EnglishArchiveTest::loaded_ = false;

// One table row: the text given to a rule and what the rule should write, or "<rejected>" where it
// should refuse the input.
struct Case {
  const char* input;
  const char* output;
};

TEST_F(EnglishArchiveTest, HasTheRulesTheAlgorithmsAskFor) {
  // GetFst gives null for a rule the archive does not hold, so these checks show only that the
  // rules exist. What they write is tested below.
  EXPECT_NE(manager_->GetFst("TOKENIZE_AND_CLASSIFY"), nullptr);
  EXPECT_NE(manager_->GetFst("ALL"), nullptr);
  EXPECT_NE(manager_->GetFst("ROMAN_NUMERAL"), nullptr);
  EXPECT_NE(manager_->GetFst("MORPHOSYNTACTIC_FEATURES"), nullptr);
  EXPECT_NE(manager_->GetFst("ABSTRACTIFY"), nullptr);
  // The verbalizer applies these when present; this grammar has none.
  EXPECT_EQ(manager_->GetFst("REDUP"), nullptr);
  EXPECT_EQ(manager_->GetFst("PARENS"), nullptr);
}

TEST_F(EnglishArchiveTest, TokenizerWritesTokenText) {
  // Expected token text for each input. Normalization already happens here: "1,234" loses its
  // comma and "21st" its suffix. Context decides some classes: 1990 alone is a cardinal but a year
  // after "in", and 12 is a house number before "Elm St." but a cardinal inside brackets. "5 kg"
  // becomes one measure token, while "5 miles" stays a cardinal followed by a plain word. Blank
  // input gives no tokens, which is not a refusal.
  const Case cases[] = {
      {"Smith", "tokens { name: \"Smith\" }"},
      {"Smith,", "tokens { name: \"Smith\" } tokens { name: \",\" type: PUNCT pause_length: PAUSE_SHORT }"},
      {"Hi there.",
       "tokens { name: \"Hi\" } tokens { name: \"there\" } tokens { name: \".\" type: PUNCT "
       "phrase_break: true }"},
      {"(12)",
       "tokens { name: \"(\" type: PUNCT } tokens { cardinal { integer: \"12\" } } tokens { "
       "name: \")\" type: PUNCT }"},
      {"1,234", "tokens { cardinal { integer: \"1234\" } }"},
      {"-7", "tokens { cardinal { integer: \"-7\" } }"},
      {"21st", "tokens { ordinal { integer: \"21\" } }"},
      {"3.14", "tokens { decimal { integer_part: \"3\" fractional_part: \"14\" } }"},
      {"1/2", "tokens { fraction { numerator: \"1\" denominator: \"2\" } }"},
      {"$1,234.56",
       "tokens { money { currency: \"usd\" amount { integer_part: \"1234\" fractional_part: "
       "\"56\" } } }"},
      {"5 kg", "tokens { measure { cardinal { integer: \"5\" } units: \"kilogram\" } }"},
      {"10%", "tokens { measure { cardinal { integer: \"10\" } units: \"percent\" } }"},
      {"12/03/2024", "tokens { date { month: \"12\" day: \"03\" year: \"2024\" } }"},
      {"1990s", "tokens { date { year: \"1990s\" } }"},
      {"3:45 pm", "tokens { time { hours: 3 minutes: 45 suffix: \"pm\" } }"},
      {"+1 555 123 4567",
       "tokens { telephone { country_code: \"1\" number_part: \"555\" number_part: \"123\" "
       "number_part: \"4567\" } }"},
      {"www.example.com", "tokens { electronic { domain: \"www.example.com\" } }"},
      {"https://www.example.org/a?q=1",
       "tokens { electronic { protocol: \"https\" domain: \"www.example.org\" path: "
       "\"/a?q=1\" } }"},
      {"http://example.org", "tokens { electronic { protocol: \"http\" domain: \"example.org\" } }"},
      {"john@example.com",
       "tokens { electronic { username: \"john\" domain: \"example.com\" } }"},
      {"IBM", "tokens { letters: \"IBM\" }"},
      {"Dr.", "tokens { abbreviation { text: \"Dr.\" } }"},
      {"&", "tokens { verbatim: \"&\" }"},
      {"\"", "tokens { name: \"\\\"\" type: PUNCT }"},
      // Classes that depend on their neighbours.
      {"7-9",
       "tokens { cardinal { integer: \"7\" } } tokens { connector { type: \"range\" } } tokens { "
       "cardinal { integer: \"9\" } }"},
      {"a -7", "tokens { name: \"a\" } tokens { cardinal { integer: \"-7\" } }"},
      {"in 1990", "tokens { name: \"in\" } tokens { date { year: \"1990\" } }"},
      {"1990", "tokens { cardinal { integer: \"1990\" } }"},
      {"12 Elm St.",
       "tokens { address { thoroughfare { number: \"12\" } } } tokens { name: \"Elm\" } tokens { "
       "abbreviation { text: \"St.\" } }"},
      {"St. Louis",
       "tokens { abbreviation { text: \"St.\" morphosyntactic_features: \"title\" } } tokens { "
       "name: \"Louis\" }"},
      {"5 miles", "tokens { cardinal { integer: \"5\" } } tokens { name: \"miles\" }"},
      {"$3.5 billion",
       "tokens { money { currency: \"usd\" amount { integer_part: \"3\" fractional_part: \"5\" "
       "quantity: \"billion\" } } }"},
      {"(212) 555-0147 x12",
       "tokens { telephone { number_part: \"212\" number_part: \"555\" number_part: \"0147\" "
       "extension: \"12\" } }"},
      {"U.S.", "tokens { letters: \"U.S.\" }"},
      {"  a  ", "tokens { name: \"a\" }"},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    const std::string tokens = Rewrite("TOKENIZE_AND_CLASSIFY", c.input);
    // Both sides are squeezed, so the grammar may space its fields freely. The words, their order
    // and the punctuation must still match.
    EXPECT_EQ(Squeeze(tokens), Squeeze(c.output)) << "[" << c.input << "]";
    // The raw text is parsed too, because a matching string alone would not show that the
    // utterance schema accepts it.
    EXPECT_TRUE(ReadsAsTokens(tokens)) << "[" << c.input << "] gives [" << tokens << "]";
  }
}

TEST_F(EnglishArchiveTest, VerbalizerReadsSerializedTokens) {
  // Serialized tokens and the words "ALL" reads for them. Quoting is part of the input language:
  // integer "12" is read, but a bare 12 is refused, while hours and minutes are bare. Groups of
  // zeros are silent, so 1001010 is "one million one thousand ten", but a leading zero makes "007"
  // read digit by digit. Cents "01" take the singular and "00" are dropped. Four-digit house
  // numbers go in pairs, 1005 as "ten oh five", while 12345 is read as a full number. A pause such
  // as sil|short holds no space and so counts as one word.
  const Case cases[] = {
      {"cardinal { integer: \"0\" }", "zero"},
      {"cardinal { integer: \"12\" }", "twelve"},
      {"cardinal { integer: 12 }", "<rejected>"},
      {"cardinal { integer: \"-7\" }", "minus seven"},
      {"cardinal { integer: \"1000000\" }", "one million"},
      {"cardinal { integer: \"1001010\" }", "one million one thousand ten"},
      {"cardinal { integer: \"1234567890123\" }",
       "one trillion two hundred thirty four billion five hundred sixty seven million eight "
       "hundred ninety thousand one hundred twenty three"},
      {"cardinal { integer: \"1234567890123456789012345678901234567890\" }",
       "one two three four five six seven eight nine zero one two three four five six seven "
       "eight nine zero one two three four five six seven eight nine zero one two three four "
       "five six seven eight nine zero"},
      {"cardinal { integer: \"007\" }", "zero zero seven"},
      {"ordinal { integer: \"21\" }", "twenty first"},
      {"ordinal { integer: \"12\" }", "twelfth"},
      {"ordinal { integer: \"100\" }", "one hundredth"},
      {"decimal { integer_part: \"3\" fractional_part: \"14\" }", "three point one four"},
      {"decimal { negative: true integer_part: \"0\" fractional_part: \"5\" }",
       "minus zero point five"},
      {"decimal { fractional_part: \"5\" }", "point five"},
      {"percent { integer_part: \"2\" fractional_part: \"5\" }", "two point five percent"},
      {"fraction { numerator: \"1\" denominator: \"2\" }", "one half"},
      {"fraction { numerator: \"3\" denominator: \"4\" }", "three quarters"},
      {"fraction { integer_part: \"1\" numerator: \"1\" denominator: \"3\" }",
       "one and one third"},
      {"fraction { numerator: \"5\" denominator: \"37\" }", "five over thirty seven"},
      {"money { currency: \"usd\" amount { integer_part: \"1234\" fractional_part: \"56\" } }",
       "one thousand two hundred thirty four dollars and fifty six cents"},
      {"money { currency: \"usd\" amount { integer_part: \"1\" } }", "one dollar"},
      {"money { currency: \"usd\" amount { integer_part: \"1\" fractional_part: \"01\" } }",
       "one dollar and one cent"},
      {"money { currency: \"usd\" amount { integer_part: \"5\" fractional_part: \"00\" } }",
       "five dollars"},
      {"money { currency: \"gbp\" amount { integer_part: \"3\" } }", "three pounds"},
      {"money { amount { integer_part: \"3\" } currency: \"chf\" }", "three c h f"},
      {"measure { cardinal { integer: \"5\" } units: \"kilogram\" }", "five kilograms"},
      {"measure { cardinal { integer: \"1\" } units: \"kilogram\" }", "one kilogram"},
      {"measure { cardinal { integer: \"3\" } units: \"ft\" }", "three feet"},
      {"measure { decimal { integer_part: \"2\" fractional_part: \"5\" } units: \"mile\" }",
       "two point five miles"},
      {"measure { cardinal { integer: \"10\" } units: \"percent\" }", "ten percent"},
      {"date { month: \"12\" day: \"03\" year: \"2024\" }", "december third twenty twenty four"},
      {"date { month: \"December\" day: \"3\" }", "december third"},
      {"date { weekday: \"tuesday\" month: \"5\" day: \"31\" year: \"1905\" }",
       "tuesday may thirty first nineteen oh five"},
      {"date { year: \"2000\" }", "two thousand"},
      {"date { year: \"2009\" }", "two thousand nine"},
      {"date { year: \"1900\" }", "nineteen hundred"},
      {"date { year: \"1990s\" }", "nineteen nineties"},
      {"time { hours: 3 minutes: 45 suffix: \"pm\" }", "three forty five p m"},
      {"time { hours: 3 minutes: 5 }", "three oh five"},
      {"time { hours: 3 minutes: 0 }", "three oclock"},
      {"time { hours: 11 suffix: \"a.m.\" }", "eleven a_n m"},
      {"time { hours: 15 minutes: 30 zone: \"UTC\" }", "fifteen thirty u t c"},
      {"telephone { country_code: \"1\" number_part: \"555\" number_part: \"123\" number_part: "
       "\"4567\" }",
       "plus one sil|short five five five sil|short one two three sil|short four five six seven"},
      {"telephone { number_part: \"555\" extension: \"12\" }",
       "five five five sil|short extension one two"},
      // Zero is "oh" in the groups, a round group a number.
      {"telephone { number_part: \"1\" number_part: \"800\" number_part: \"555\" "
       "number_part: \"0100\" }",
       "one sil|short eight hundred sil|short five five five sil|short oh one oh oh"},
      {"telephone { number_part: \"555\" number_part: \"1200\" }",
       "five five five sil|short twelve hundred"},
      {"telephone { number_part: \"555\" number_part: \"3000\" }",
       "five five five sil|short three thousand"},
      {"electronic { domain: \"www.example.com\" }", "w w w dot example dot com"},
      {"electronic { username: \"john\" domain: \"example.com\" }", "john at example dot com"},
      {"electronic { protocol: \"https\" domain: \"a1.org\" path: \"/x\" }",
       "h t t p s colon slash slash a one dot org slash x"},
      {"letters: \"IBM\"", "i b m"},
      {"letters: \"A\"", "a_n"},
      {"verbatim: \"&\"", "and"},
      {"digit: \"123\"", "one two three"},
      {"verbatim: \"\xf0\x9f\x98\x80\"", "<rejected>"},
      {"abbreviation { text: \"Dr.\" }", "doctor"},
      {"abbreviation { text: \"St.\" }", "street"},
      {"abbreviation { text: \"St.\" morphosyntactic_features: \"title\" }", "saint"},
      {"abbreviation { text: \"Gov.\" morphosyntactic_features: \"title\" }", "governor"},
      {"connector { type: \"range\" }", "to"},
      {"ordinal { integer: \"14\" morphosyntactic_features: \"__DEF\" }", "the fourteenth"},
      {"money { currency: \"usd\" amount { integer_part: \"3\" fractional_part: \"5\" "
       "quantity: \"billion\" } }",
       "three point five billion dollars"},
      {"money { currency: \"gbp\" amount { integer_part: \"1\" quantity: \"million\" } }",
       "one million pounds"},
      {"money { currency: \"cad\" amount { integer_part: \"20\" } }", "twenty canadian dollars"},
      {"money { currency: \"chf\" amount { integer_part: \"1\" } }", "one franc"},
      {"money { currency: \"usd\" amount { negative: true integer_part: \"5\" } }",
       "minus five dollars"},
      // House numbers in pairs.
      {"address { thoroughfare { number: \"1234\" name: \"Main\" } }", "twelve thirty four main"},
      {"address { thoroughfare { number: \"1600\" } }", "sixteen hundred"},
      {"address { thoroughfare { number: \"1005\" } }", "ten oh five"},
      {"address { thoroughfare { number: \"305\" } }", "three oh five"},
      {"address { thoroughfare { number: \"2000\" } }", "two thousand"},
      {"address { thoroughfare { number: \"100\" } }", "one hundred"},
      {"address { thoroughfare { number: \"12345\" } }",
       "twelve thousand three hundred forty five"},
      {"address { thoroughfare { number: \"12\" name: \"Elm Street\" } locality: "
       "\"Springfield\" post_code: \"02134\" }",
       "twelve elm street springfield zero two one three four"},
      {"address { locality: \"Boston\" thoroughfare { name: \"Main\" number: \"5\" "
       "preserve_order: true } preserve_order: true }",
       "boston main five"},
      {"cardinal { integer: \"12\" style: 1 }", "twelve"},
  };
  for (const Case& c : cases) {
    // Only the rule's output is squeezed, so expected readings must be written with single spaces.
    // "<rejected>" has no spaces and passes through unchanged.
    EXPECT_EQ(Squeeze(Rewrite("ALL", c.input)), c.output) << "[" << c.input << "]";
  }
}

// Every word the word lists write must be a word id of the English lexicon
// the build makes.
TEST_F(EnglishArchiveTest, WordListsWriteLexiconWordIds) {
  // Both sides come from files, the lexicon from the build directory and the lists from the source
  // directory, so this test needs both environment variables or a working directory that serves
  // for both.
  std::ifstream lexicon(BinaryDir() + "/data/en-US/lexicon.textproto");
  ASSERT_TRUE(lexicon.good()) << "build/data/en-US/lexicon.textproto is missing";
  std::set<std::string> ids;
  std::string line;
  // An entry is recognised only when its line starts with exactly this text, so a change in the
  // lexicon's layout would leave the set empty. The id runs from the end of the key to the next
  // quote: in a line starting w { id: "cat" the key is 9 characters long, the closing quote is at
  // index 12, and substr(9, 3) gives cat.
  const std::string key = "w { id: \"";
  while (std::getline(lexicon, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    const size_t end = line.find('"', key.size());
    ids.insert(line.substr(key.size(), end - key.size()));
  }
  // Guards the checks below: with an empty or nearly empty set, almost each listed word would be
  // reported as missing. One fatal failure here points to the lexicon instead.
  ASSERT_GT(ids.size(), 1000u);
  // Lists whose second column is spoken words (the rest map to field values).
  const char* lists[] = {"abbreviations.tsv", "title_abbreviations.tsv", "number_abbreviations.tsv",
                         "decades.tsv", "denominators_plural.tsv",
                         "denominators_singular.tsv", "digits.tsv", "letters.tsv",
                         "months.tsv", "ordinals.tsv", "quantities.tsv", "symbols.tsv",
                         "teens.tsv", "tens.tsv", "time_suffixes.tsv", "unit_plurals.tsv",
                         "unit_singulars.tsv", "weekdays.tsv"};
  // A list that writes spoken words is checked only if it is named in the array above, so a new
  // one has to be added there.
  for (const char* list : lists) {
    std::ifstream in(GrammarDir() + "/" + list);
    ASSERT_TRUE(in.good()) << list;
    int number = 0;
    while (std::getline(in, line)) {
      // Counted before blank and comment lines are skipped, so that the number in a failure
      // message is the real line in the list.
      ++number;
      if (line.empty() || line[0] == '#') continue;
      const size_t tab = line.find('\t');
      // The words are whatever follows the first tab, or the whole line when there is no tab. For
      // a line holding "Dr.", a tab and "doctor", only "doctor" is looked up. A column after a
      // second tab would be checked as words too.
      std::istringstream words(tab == std::string::npos ? line : line.substr(tab + 1));
      std::string word;
      while (words >> word) {
        // Non-fatal, so one run reports all the unknown words, each with its list and line.
        EXPECT_TRUE(ids.count(word)) << list << ":" << number << ": " << word;
      }
    }
  }
  // Words written by the grammar sources themselves.
  for (const char* word :
       {"zero", "hundred", "thousand", "million", "billion", "trillion", "oh", "minus", "point",
        "and", "over", "dollar", "dollars", "cent", "cents", "euro", "pound", "pounds", "penny",
        "pence", "yen", "sen", "plus", "extension", "colon", "slash", "at", "dot", "question",
        "mark", "hash", "oclock", "two", "percent", "h", "t", "p", "s", "f", "w", "to", "the",
        "canadian", "australian", "rupee", "rupees", "franc", "francs", "centime", "centimes"}) {
    // The list above is kept by hand and not read from the grammar, so a word newly written by a
    // rule is covered only once it is added there.
    EXPECT_TRUE(ids.count(word)) << word;
  }
}

// Covers input far from ordinary sentences: great length, numbers beyond the scale words, emoji,
// invalid UTF-8 and control bytes. Most checks ask only that the text is accepted, since a refusal
// would leave it with no tokens.
TEST_F(EnglishArchiveTest, LongAndUnusualInputGetAReading) {
  // A 5,000-character line and a 40-digit number are tokenized.
  std::string line;
  while (line.size() < 5000) line += "The 3 cats sat on 12 mats. ";
  // The repeated sentence is 27 characters long, so the loop stops after 186 copies, at 5,022
  // characters, and the line ends on a whole sentence.
  const std::string tokens = Rewrite("TOKENIZE_AND_CLASSIFY", line);
  EXPECT_NE(tokens, "<rejected>");
  // Searches the raw output, not a squeezed copy, so here the spacing inside the cardinal token
  // has to match exactly.
  EXPECT_NE(tokens.find("cardinal { integer: \"12\" }"), std::string::npos);
  EXPECT_EQ(Squeeze(Rewrite("TOKENIZE_AND_CLASSIFY", std::string(40, '9'))),
            "tokens { cardinal { integer: \"" + std::string(40, '9') + "\" } }");
  // Beyond the scale words a number is read digit by digit.
  std::string nines;
  // The space goes before each word except the first, which gives the single-spaced form that
  // Squeeze returns.
  for (int i = 0; i < 40; ++i) nines += i == 0 ? "nine" : " nine";
  // Compare the 13-digit number in the verbalizer table, which is still read with "trillion".
  // Forty digits go past that scale and are spelled out.
  EXPECT_EQ(Squeeze(Rewrite("ALL", "cardinal { integer: \"" + std::string(40, '9') + "\" }")),
            nines);
  // The four bytes of one emoji stay together in a single verbatim token. The tokenizer accepts it
  // although "ALL" refuses that same token in the verbalizer table.
  EXPECT_EQ(Squeeze(Rewrite("TOKENIZE_AND_CLASSIFY", "\xf0\x9f\x98\x80")),
            "tokens { verbatim: \"\xf0\x9f\x98\x80\" }");
  // Bytes that are not UTF-8 still make tokens.
  EXPECT_NE(Rewrite("TOKENIZE_AND_CLASSIFY", "a\xff"), "<rejected>");
  // Control bytes (those the tokenizer marks its tokens with among them)
  // make tokens and never reach the token text.
  for (const std::string& text : {std::string("5\x01 miles\x0b"), std::string("\x02\x08x"),
                                 std::string("in \x04\x0b" "1990"), std::string("\x0e St. Louis")}) {
    // In the third input the literal is split before 1990 because a hex escape takes in all the
    // hex digits that follow it: written in one piece, \x0b1990 would be a single escape too large
    // for a char.
    const std::string tokens = Rewrite("TOKENIZE_AND_CLASSIFY", text);
    EXPECT_NE(tokens, "<rejected>") << text;
    // The loop variable is unsigned so that UTF-8 bytes above 0x7f compare as large values and not
    // as negative ones. The bound covers bytes 0x00 to 0x0f, so a tab or line feed in the token
    // text would fail as well.
    for (unsigned char c : tokens) EXPECT_GE(c, 0x10) << text << ": " << tokens;
  }
}

// The rules of the roman-numeral classifier and of the letter-sequence
// ranker's abstraction.
TEST_F(EnglishArchiveTest, RomanNumeralsAndAbstraction) {
  // Only well-formed upper-case numerals from the usual subtractive pairs are read: MCMXCIV is
  // 1000 + 900 + 90 + 4 = 1994. Four of a kind (IIII, MMMM), pairs such as IC and VX, lower case,
  // digits and empty input are refused. MIX is a valid numeral, 1009, although it is also a word.
  const Case numerals[] = {
      {"I", "1"},          {"IV", "4"},           {"IX", "9"},         {"XIV", "14"},
      {"XL", "40"},        {"LIV", "54"},         {"XC", "90"},        {"CD", "400"},
      {"MIX", "1009"},     {"MCMXCIV", "1994"},   {"MMXXIV", "2024"},  {"MMMCMXCIX", "3999"},
      {"IIII", "<rejected>"}, {"IC", "<rejected>"}, {"VX", "<rejected>"}, {"DID", "<rejected>"},
      {"MMMM", "<rejected>"}, {"xiv", "<rejected>"}, {"", "<rejected>"},   {"X1", "<rejected>"},
  };
  for (const Case& c : numerals) {
    EXPECT_EQ(Rewrite("ROMAN_NUMERAL", c.input), c.output) << "[" << c.input << "]";
    // This rule has to accept exactly the numerals that ROMAN_NUMERAL accepts, but it writes
    // nothing for them, so the expected value is either empty or the refusal. The std::string is
    // needed because == on two char pointers would compare addresses and not text.
    EXPECT_EQ(Rewrite("MORPHOSYNTACTIC_FEATURES", c.input),
              std::string(c.output) == "<rejected>" ? "<rejected>" : "")
        << "[" << c.input << "]";
  }
  // One character for each character, multi-byte ones included.
  EXPECT_EQ(Rewrite("ABSTRACTIFY", "Nasa9y'\xc3\xa9\xe2\x82\xac"), "cvcvdyooo");
  // Empty input is accepted here, unlike in ROMAN_NUMERAL. In the longer case above, N, a, s, a
  // give c, v, c, v, then 9 gives d, y stays y, and the apostrophe and the two multi-byte
  // characters give one o each: nine characters in, nine out, from twelve bytes.
  EXPECT_EQ(Rewrite("ABSTRACTIFY", ""), "");
}

// The tool: errors name the file and line, and a failed build leaves no
// archive (an existing one is kept as it was).
TEST(GrammarCompilerToolTest, FailedBuildKeepsExistingArchive) {
  file::ScratchDir dir;
  const std::string tool = file::BuildToolCommand("grammar_compiler");
  const std::string good = dir.Write("good.grm", "R = \"a\" : \"b\";\n");
  const std::string bad = dir.Write("bad.grm", "R = \"a\";\nS = missing;\n");
  const std::string far = dir.Path("out.far");
  // Makes the archive that the failing run must leave alone. It is fatal because the later
  // comparison means nothing without it.
  ASSERT_EQ(std::system((tool + " " + good + " " + far).c_str()), 0);
  const std::string before = file::ReadFile(far);
  // An empty result would make the comparison after the failed run pass without proving anything.
  ASSERT_FALSE(before.empty());
  const std::string log = dir.Path("log.txt");
  // The shell sends the tool's error output to the log so that the test can read it. The later run
  // writes to the same file, and > truncates it, so each message is checked before the next run.
  EXPECT_NE(std::system((tool + " " + bad + " " + far + " 2> " + log).c_str()), 0);
  EXPECT_NE(file::ReadFile(log).find("bad.grm:2: unknown rule missing"), std::string::npos);
  EXPECT_EQ(file::ReadFile(far), before);
  // Here the source compiles, but it exports only R. The tool checks the required names after
  // compiling and before writing, so it exits with an error and x.far is never created.
  EXPECT_NE(std::system((tool + " --rules=ALL " + good + " " + dir.Path("x.far") + " 2> " +
                         log).c_str()),
            0);
  EXPECT_NE(file::ReadFile(log).find("no exported rule ALL"), std::string::npos);
  // access returns 0 when the path exists, so a nonzero result shows that no archive was left.
  EXPECT_NE(access(dir.Path("x.far").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tts
}  // namespace speech
