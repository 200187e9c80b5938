/*
 * Checks the serializer by the strings its FST accepts, and the number and token helpers by direct
 * calls. Serialize parses a text proto and builds the FST; Strings then lists all accepted texts
 * of small cases, while Accepts probes single texts, also where a full list would be very long.
 * Comparing strings and weights instead of states and arcs keeps the expectations free of state
 * numbering. The log tests capture what is logged during a serialization and look for the message
 * in it.
 */
#include "speech/tts/engine/textnorm/protobuf_serializer.h"

#include <android/host_log_sink.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/textnorm/form_test_util.h"
#include "speech/tts/public/semiotic_classes.pb.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::Message;
using google::protobuf::TextFormat;
using Weight = nlp_fst::StdArc::Weight;

// Lets a text leave out required fields, so a case can name just the fields it is about.
bool ParsePartial(const std::string& text, Message* message) {
  TextFormat::Parser parser;
  parser.AllowPartialMessage(true);
  return parser.ParseFromString(text, message);
}

// Every string of an acyclic epsilon-free acceptor with its lowest weight.
void Collect(const nlp_fst::StdVectorFst& fst, int state, const std::string& prefix, float weight,
             std::map<std::string, float>* strings) {
  // A final state does not end the walk, since longer strings may continue through it; the arcs
  // below are followed as well.
  if (fst.Final(state) != Weight::Zero()) {
    const float total = weight + fst.Final(state).Value();
    // Several paths can spell one string, for example when field_order takes part in the orders
    // without being written. The lowest weight is kept, as the tropical semiring would choose.
    auto it = strings->find(prefix);
    if (it == strings->end() || total < it->second) (*strings)[prefix] = total;
  }
  for (nlp_fst::ArcIterator<nlp_fst::StdVectorFst> arcs(fst, state); !arcs.Done(); arcs.Next()) {
    const nlp_fst::StdArc& arc = arcs.Value();
    EXPECT_EQ(arc.ilabel, arc.olabel);
    // Label 0 is epsilon and would put a zero byte into the string; SerializeToFst is expected to
    // have removed such arcs.
    EXPECT_NE(arc.ilabel, 0);
    // The recursion follows each path separately, so its cost grows with the number of paths, and
    // a cycle would never end.
    Collect(fst, arc.nextstate, prefix + static_cast<char>(arc.ilabel),
            weight + arc.weight.Value(), strings);
  }
}

std::map<std::string, float> Strings(const nlp_fst::StdVectorFst& fst) {
  std::map<std::string, float> strings;
  // An FST without a start state accepts nothing and gives an empty map, which differs from a map
  // holding the empty string.
  if (fst.Start() != nlp_fst::kNoStateId) Collect(fst, fst.Start(), "", 0, &strings);
  return strings;
}

// Whether the acceptor takes `text` (composition with the one rendering),
// with the weight of its best path.
bool Accepts(const nlp_fst::StdVectorFst& fst, const std::string& text, float* weight) {
  nlp_fst::StdVectorFst chain;
  // BYTE makes one label per byte, matching the labels the serializer writes, so UTF-8 text lines
  // up too.
  nlp_fst::StringCompiler<nlp_fst::StdArc> compiler(nlp_fst::TokenType::BYTE);
  if (!compiler(text, &chain)) return false;
  nlp_fst::StdVectorFst composed;
  // The chain has at most one arc out of each state, so its labels count as sorted and fst needs
  // no arc sort.
  nlp_fst::Compose(chain, fst, &composed);
  std::vector<Weight> distance;
  // The last argument reverses the direction: each entry is the distance from that state to the
  // final states, so the start's entry is the weight of the best complete path.
  nlp_fst::ShortestDistance(composed, &distance, true);
  // A text that does not match can leave the composition without states, so both checks have to
  // come before the array is indexed.
  if (composed.Start() == nlp_fst::kNoStateId || distance.empty()) return false;
  const Weight total = distance[composed.Start()];
  // Zero is the semiring's infinite weight, meaning that no final state can be reached. The
  // caller's weight is left unchanged on this and the other false returns.
  if (total == Weight::Zero()) return false;
  *weight = total.Value();
  return true;
}

// For checks where the weight does not matter; the local is written on success and then dropped.
bool Accepts(const nlp_fst::StdVectorFst& fst, const std::string& text) {
  float weight;
  return Accepts(fst, text, &weight);
}

template <typename M>
nlp_fst::StdVectorFst Serialize(const std::string& text, unsigned bits = 0) {
  // A local is enough, because the FST holds labels and weights of its own and no pointer into the
  // message once SerializeToFst has returned.
  M message;
  // The streamed text names the proto that failed to parse, which matters because table cases are
  // built before any SCOPED_TRACE is set.
  EXPECT_TRUE(ParsePartial(text, &message)) << text;
  nlp_fst::StdVectorFst fst;
  fst.AddState();  // rebuilt from nothing
  ProtobufSerializer(&message, &fst, bits).SerializeToFst();
  return fst;
}

// Holds the built FST next to its complete expected language, so a missing string, an extra string
// and a wrong weight all fail the one comparison.
struct StringsCase {
  const char* what;
  nlp_fst::StdVectorFst fst;
  std::map<std::string, float> strings;
};

TEST(ProtobufSerializerTest, SmallAcceptorsByTheirStrings) {
  const unsigned kWShort = FactorNumbers::ScaleBits("WShort");
  // Counts worth checking by hand: quoted 007 has 2 plain texts plus 2 * 2 * 2 = 8 for opening
  // quote, zeros and closing quote, 10 in all. The features case has 2 orders with 2 * 2 quote
  // choices at weight 0, plus 2 texts at weight 1, which come from the order that puts the
  // features first.
  const StringsCase cases[] = {
      {"no present field", Serialize<Cardinal>(""), {{"", 0}}},
      {"a nested message without fields", Serialize<Token>("cardinal { }"),
       {{"cardinal {  }", 0}}},
      {"optional quotes", Serialize<Cardinal>("integer: '3'"),
       {{"integer: \"3\"", 0}, {"integer: 3", 0}}},
      {"features may be skipped at 1.0 where they are not last",
       Serialize<Cardinal>("integer: '3' morphosyntactic_features: 'm'"),
       {{"integer: \"3\" morphosyntactic_features: \"m\"", 0},
        {"integer: \"3\" morphosyntactic_features: m", 0},
        {"integer: 3 morphosyntactic_features: \"m\"", 0},
        {"integer: 3 morphosyntactic_features: m", 0},
        {"morphosyntactic_features: \"m\" integer: \"3\"", 0},
        {"morphosyntactic_features: \"m\" integer: 3", 0},
        {"morphosyntactic_features: m integer: \"3\"", 0},
        {"morphosyntactic_features: m integer: 3", 0},
        {"integer: \"3\"", 1},
        {"integer: 3", 1}}},
      {"one field and field_order: two orders, one text",
       Serialize<Cardinal>("integer: '3' field_order: 'integer'"),
       {{"integer: \"3\"", 0}, {"integer: 3", 0}}},
      {"scalars by the text printer", Serialize<Token>("type: PUNCT skip: true"),
       {{"type: PUNCT skip: true", 0}, {"skip: true type: PUNCT", 0}}},
      {"preserve_order writes the recorded order only, then itself",
       Serialize<Fraction>("integer_part: '1' numerator: '2' denominator: '3' "
                           "preserve_order: true field_order: 'numerator' "
                           "field_order: 'denominator'"),
       {{"numerator: \"2\" denominator: \"3\" preserve_order: true", 0},
        {"numerator: \"2\" denominator: 3 preserve_order: true", 0},
        {"numerator: 2 denominator: \"3\" preserve_order: true", 0},
        {"numerator: 2 denominator: 3 preserve_order: true", 0}}},
      {"a recorded preserve_order is written twice",
       Serialize<Cardinal>("preserve_order: true integer: '5' field_order: 'preserve_order' "
                           "field_order: 'integer'"),
       {{"preserve_order: true integer: \"5\" preserve_order: true", 0},
        {"preserve_order: true integer: 5 preserve_order: true", 0}}},
      {"preserve_order false writes every order",
       Serialize<Cardinal>("integer: '5' preserve_order: false field_order: 'integer'"),
       {{"integer: \"5\" preserve_order: false", 0},
        {"integer: 5 preserve_order: false", 0},
        {"preserve_order: false integer: \"5\"", 0},
        {"preserve_order: false integer: 5", 0}}},
      {"a recorded absent singular field is written with its default",
       Serialize<Cardinal>("preserve_order: true field_order: 'integer'"),
       {{"integer: \"\" preserve_order: true", 0}, {"integer:  preserve_order: true", 0}}},
      {"quoted 007: quote, zeros and closing quote each optional",
       Serialize<Cardinal>("integer: '007'", kWShort),
       {{"integer: \"007\"", 0},
        {"integer: 007", 0},
        {"integer: \"00WShort:7\"", 0},
        {"integer: \"00WShort:7", 0},
        {"integer: \"WShort:7\"", 0},
        {"integer: \"WShort:7", 0},
        {"integer: 00WShort:7\"", 0},
        {"integer: 00WShort:7", 0},
        {"integer: WShort:7\"", 0},
        {"integer: WShort:7", 0}}},
      {"no factorization without digits", Serialize<Cardinal>("integer: 'x'", kWShort),
       {{"integer: \"x\"", 0}, {"integer: x", 0}}},
      {"no factorization of two digit runs", Serialize<Cardinal>("integer: '12a3'", kWShort),
       {{"integer: \"12a3\"", 0}, {"integer: 12a3", 0}}},
      {"no factorization of 20 digits",
       Serialize<Cardinal>("integer: '12345678901234567890'", kWShort),
       {{"integer: \"12345678901234567890\"", 0}, {"integer: 12345678901234567890", 0}}},
      {"only the number fields are factorized",
       Serialize<Cardinal>("code_switch: '12'", kWShort),
       {{"code_switch: \"12\"", 0}, {"code_switch: 12", 0}}},
  };
  for (const StringsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Exact float comparison works here, as the weights are sums of 0 and 1.
    EXPECT_EQ(Strings(c.fst), c.strings);
  }
}

TEST(ProtobufSerializerTest, FactorizedFormsOfAQuotedNumber) {
  // Two systems at once, so that the joins between the forms of different systems are exercised as
  // well.
  const unsigned bits = FactorNumbers::ScaleBits("WShort") |
                        FactorNumbers::ScaleBits("WShortGermanic");
  const nlp_fst::StdVectorFst fst = Serialize<Cardinal>("integer: '1984'", bits);
  // The plain value, one form of the first system and two of the second, since 1984 has four
  // digits and a non-zero second digit and therefore also gets the reading as hundreds.
  for (const char* form :
       {"1984", "WShort:1[E3]9[E2]8[E1]4", "WShortGermanic:1[E3]9[E2]48[E1]",
        "WShortGermanicHundreds:91[E1][E2]48[E1]"}) {
    SCOPED_TRACE(form);
    EXPECT_TRUE(Accepts(fst, std::string("integer: \"") + form + "\""));
    EXPECT_TRUE(Accepts(fst, std::string("integer: ") + form));
    // These forms have no leading zeros, so their quotes are kept or dropped as a pair; a single
    // opening quote is accepted only for forms such as the 007 one.
    EXPECT_FALSE(Accepts(fst, std::string("integer: \"") + form));
  }
  // Four texts, each with and without quotes, make 8; any further path with a new string would
  // show here.
  EXPECT_EQ(Strings(fst).size(), 8u);
}

TEST(ProtobufSerializerTest, EightFieldsGetTheOrdersBeginningWithTheLowest) {
  // weekday 1, day 2, month 3, year 4, style 5, text 6, short_year 7, era 8.
  Date date;
  // Single letters as values keep the factorization out of play and make the orders easy to read;
  // the quotes are optional, so the texts below leave them out.
  ASSERT_TRUE(ParsePartial("weekday: 'w' day: 'd' month: 'm' year: 'y' style: 1 era: 'e'", &date));
  // Two deprecated fields, set by reflection to keep the build and the
  // text parser quiet.
  date.GetReflection()->SetString(&date, Date::descriptor()->FindFieldByName("text"), "t");
  // With this the date has 8 present fields, one more than the limit of 5040 = 7! orders covers
  // completely.
  date.GetReflection()->SetBool(&date, Date::descriptor()->FindFieldByName("short_year"), true);
  nlp_fst::StdVectorFst fst;
  ProtobufSerializer(&date, &fst, 0).SerializeToFst();
  // The first order written: ascending field numbers.
  EXPECT_TRUE(Accepts(fst, "weekday: w day: d month: m year: y style: 1 text: t "
                           "short_year: true era: e"));
  // The last one written, number 5040: weekday stays in front and the other seven fields run in
  // descending order.
  EXPECT_TRUE(Accepts(fst, "weekday: w era: e short_year: true text: t style: 1 year: y "
                           "month: m day: d"));
  // Order number 5041, the first that starts with day, lies just past the limit.
  EXPECT_FALSE(Accepts(fst, "day: d weekday: w month: m year: y style: 1 text: t "
                            "short_year: true era: e"));
}

TEST(ProtobufSerializerTest, FeaturesAreSkippedAtWeightOne) {
  // Three fields, so the features can stand first, in the middle or last, and all 6 orders are
  // written.
  const nlp_fst::StdVectorFst fst =
      Serialize<Date>("day: '1' month: 'may' morphosyntactic_features: 'gen'");
  // Starts at a value that neither expectation uses, so a weight that was not written cannot pass.
  float weight = -1;
  // The features are spelled out here, so the path avoids the bypass and costs nothing.
  ASSERT_TRUE(Accepts(fst, "day: 1 morphosyntactic_features: gen month: may", &weight));
  EXPECT_EQ(weight, 0);
  // Two of the six orders give this text by leaving out the features, the one with them first and
  // the one with them in the middle. Each uses the bypass once, so the best weight is 1 and not 2.
  ASSERT_TRUE(Accepts(fst, "month: may day: \"1\"", &weight));
  EXPECT_EQ(weight, 1);
}

TEST(ProtobufSerializerTest, FieldOrderProblemsAreLogged) {
  {
    // Each block has a capture of its own, so the second check cannot be met by a message from the
    // first.
    android_host::ScopedLogCapture capture;
    const nlp_fst::StdVectorFst fst = Serialize<Cardinal>("integer: '3' preserve_order: true");
    EXPECT_NE(capture.Text().find(
                  "preserve_order is true, but no field_order field defined for this message"),
              std::string::npos);
    // After the warning both orders are still written, as if the flag were false.
    EXPECT_TRUE(Accepts(fst, "preserve_order: true integer: 3"));
    EXPECT_TRUE(Accepts(fst, "integer: 3 preserve_order: true"));
  }
  {
    android_host::ScopedLogCapture capture;
    const nlp_fst::StdVectorFst fst = Serialize<Cardinal>(
        "integer: '3' preserve_order: true field_order: 'foo' field_order: 'integer'");
    EXPECT_NE(capture.Text().find("Couldn't find field foo"), std::string::npos);
    // The unknown name adds nothing to the text and does not stop the serializer: one order
    // remains, with the quotes of 3 kept or dropped.
    EXPECT_EQ(Strings(fst).size(), 2u);
    EXPECT_TRUE(Accepts(fst, "integer: 3 preserve_order: true"));
  }
}

TEST(ProtobufSerializerTest, FieldOrderProblemsGoToTheLogOfTheForm) {
  // Two problems, each run in both forms, with the same severity and text expected; just the log
  // that receives the message differs.
  const struct {
    AlgorithmForm form;
    const char* cardinal;
    const char* severity;
    const char* log;
  } kCases[] = {
      {AlgorithmForm::kPipeline, "integer: '3' preserve_order: true", "WARNING",
       "preserve_order is true, but no field_order field defined for this message"},
      {AlgorithmForm::kEngineCore, "integer: '3' preserve_order: true", "WARNING",
       "preserve_order is true, but no field_order field defined for this message"},
      {AlgorithmForm::kPipeline,
       "integer: '3' preserve_order: true field_order: 'foo' field_order: 'integer'", "ERROR",
       "Couldn't find field foo"},
      {AlgorithmForm::kEngineCore,
       "integer: '3' preserve_order: true field_order: 'foo' field_order: 'integer'", "ERROR",
       "Couldn't find field foo"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cardinal);
    // Nested in a token, so that the nested serializer's messages show
    // that it inherits the form.
    Token token;
    // The problem sits in the cardinal while the serializer is created for the token, so the
    // message can come only from the nested serializer.
    ASSERT_TRUE(ParsePartial(c.cardinal, token.mutable_cardinal()));
    nlp_fst::StdVectorFst fst;
    form_testing::FormLogs logs;
    ProtobufSerializer serializer(&token, &fst, 0);
    // Has to be set before SerializeToFst, since nested serializers copy the form at the moment
    // they are created.
    serializer.set_form(c.form);
    EXPECT_EQ(serializer.form(), c.form);
    serializer.SerializeToFst();
    // Printing all captured logs on failure shows whether the message went to the other log or was
    // not written.
    EXPECT_TRUE(logs.Only(c.form, c.severity, c.log)) << logs.Text();
    // The renderings do not depend on the form.
    EXPECT_TRUE(Accepts(fst, "cardinal { integer: 3 preserve_order: true }"));
  }
}

TEST(ProtobufSerializerTest, SerializeToStringIsTheSingleLineTextForm) {
  Cardinal cardinal;
  cardinal.set_integer("12");
  nlp_fst::StdVectorFst fst;
  // The FST has no states here and needs none, since the text is made from the message alone.
  const std::string text = ProtobufSerializer(&cardinal, &fst, 0).SerializeToString();
  Cardinal parsed;
  // Parsed back instead of compared as a string, so the check does not depend on the printer's
  // exact spacing.
  ASSERT_TRUE(TextFormat::ParseFromString(text, &parsed));
  EXPECT_EQ(parsed.integer(), "12");
  // The single line is the one property of the layout that is checked directly.
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// An empty list of forms stands for a number that Factorize rejects by returning false.
struct FactorCase {
  const char* number;
  const char* system;
  std::vector<std::string> forms;
};

TEST(FactorNumbersTest, Forms) {
  // The SAsia case shows groups of two: in 12345 the 1 gets [E1] and the 2 gets [E3]. The 19-digit
  // case uses a table up to its last entry; its single 0 stands at position 9, whose exponent 9 is
  // above the 1 before it, so [E9] is written without a digit.
  const FactorCase cases[] = {
      {"1984", "WShort", {"WShort:1[E3]9[E2]8[E1]4"}},
      {"1984", "WShortGermanic",
       {"WShortGermanic:1[E3]9[E2]48[E1]", "WShortGermanicHundreds:91[E1][E2]48[E1]"}},
      {"1000000000", "WLong", {"WLong:1[E3][E6]"}},
      {"1000000000", "WShort", {"WShort:1[E9]"}},
      {"20000", "WShort", {"WShort:2[E1][E3]"}},
      {"10005", "Chinese", {"Chinese:1[E4][ZERO]5"}},
      {"101", "Chinese", {"Chinese:1[E2][ZERO]1"}},
      {"100", "Chinese", {"Chinese:1[E2]"}},
      {"12345", "SAsia", {"SAsia:1[E1]2[E3]3[E2]4[E1]5"}},
      {"123", "ArabicOrdinals", {"ArabicOrdinals:32[E1][AFTER]1[E2]"}},
      {"105", "ArabicOrdinals", {"ArabicOrdinals:5[AFTER]1[E2]"}},
      {"25", "ArabicOrdinals", {"ArabicOrdinals:52[E1]"}},
      {"1905", "WShortGermanic",
       {"WShortGermanic:1[E3]9[E2]5", "WShortGermanicHundreds:91[E1][E2]5"}},
      {"0", "WShort", {"WShort:0"}},
      {"\"007\"", "WShort", {"\"00WShort:7\""}},
      {"12a3", "WShort", {"WShort:1[E1]2a"}},
      {"\"12a3\"", "WShort", {}},
      {"12a", "WShort", {"WShort:1[E1]2a"}},
      {"12a3b", "WShort", {}},
      {"x", "WShort", {}},
      {"12345678901234567890", "WShort", {}},
      {"1234567890123456789", "WShort",
       {"WShort:1[E18]2[E2]3[E1]4[E15]5[E2]6[E1]7[E12]8[E2]9[E1][E9]1[E2]2[E1]3[E6]4[E2]5[E1]"
        "6[E3]7[E2]8[E1]9"}},
  };
  for (const FactorCase& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " " + c.system);
    std::vector<std::string> forms;
    // The result must agree with the list: true exactly when at least one form was appended.
    EXPECT_EQ(FactorNumbers(c.number).Factorize(&forms, FactorNumbers::ScaleBits(c.system)),
              !c.forms.empty());
    EXPECT_EQ(forms, c.forms);
  }
}

TEST(FactorNumbersTest, ScaleBitsInOrder) {
  // Same order as the bits, so the expected value can simply double from one name to the next,
  // from 1 up to 256.
  const char* names[] = {"WShort", "WLong", "WShortGermanic", "WLongGermanic", "EAsia",
                         "SAsia",  "SEAsia", "Chinese",       "ArabicOrdinals"};
  unsigned bit = 1;
  for (const char* name : names) {
    EXPECT_EQ(FactorNumbers::ScaleBits(name), bit) << name;
    bit <<= 1;
  }
  // The annotation of the reading as hundreds is not a system of its own, so it has no bit.
  EXPECT_EQ(FactorNumbers::ScaleBits("WShortHundreds"), 0u);
  std::vector<std::string> forms;
  // Bits 1 and 128 select the first and the eighth system; the forms must come in bit order. A
  // single units digit has no marker in either.
  EXPECT_TRUE(FactorNumbers("7").Factorize(&forms, 1 | 128));
  EXPECT_EQ(forms, (std::vector<std::string>{"WShort:7", "Chinese:7"}));
}

TEST(TokenMorphoSyntaxManipulatorTest, FirstClassOnly) {
  Token token;
  // The text names date first, yet the cardinal is expected to win, since the list of classes
  // decides and not the position in the token.
  ASSERT_TRUE(ParsePartial("date { day: '1' } cardinal { integer: '1' }", &token));
  std::string features;
  // The token has a class here but the class has no features yet, which also counts as false.
  EXPECT_FALSE(TokenMorphoSyntaxManipulator::GetFromToken(token, &features));
  EXPECT_TRUE(TokenMorphoSyntaxManipulator::PutOnToken("nom", &token, false));
  EXPECT_EQ(token.cardinal().morphosyntactic_features(), "nom");
  // The later class stays untouched; features go to the first one alone.
  EXPECT_FALSE(token.date().has_morphosyntactic_features());
  // Without overwrite the call still reports true although nothing changes, so its result does not
  // tell whether the features were stored.
  EXPECT_TRUE(TokenMorphoSyntaxManipulator::PutOnToken("gen", &token, false));
  EXPECT_EQ(token.cardinal().morphosyntactic_features(), "nom");
  ASSERT_TRUE(TokenMorphoSyntaxManipulator::GetFromToken(token, &features));
  EXPECT_EQ(features, "nom");
  // With overwrite the stored nom is replaced.
  EXPECT_TRUE(TokenMorphoSyntaxManipulator::PutOnToken("gen", &token, true));
  EXPECT_EQ(token.cardinal().morphosyntactic_features(), "gen");

  // The decimal has a fractional part, so one call has to fill two messages: the measure itself
  // and the decimal inside it.
  Token measure;
  ASSERT_TRUE(ParsePartial("measure { decimal { fractional_part: '5' } units: 'm' }", &measure));
  EXPECT_TRUE(TokenMorphoSyntaxManipulator::PutOnToken("pl", &measure, false));
  EXPECT_EQ(measure.measure().morphosyntactic_features(), "pl");
  EXPECT_EQ(measure.measure().decimal().morphosyntactic_features(), "pl");

  // A token without any of the classes: even with overwrite set, the call returns true and must
  // leave the token as it was.
  Token word;
  word.set_name("a");
  word.set_verbatim("a");
  EXPECT_TRUE(TokenMorphoSyntaxManipulator::PutOnToken("x", &word, true));
  // Compares the whole token as text, so a class message created by accident would show up as an
  // extra field.
  EXPECT_EQ(word.ShortDebugString(), "name: \"a\" verbatim: \"a\"");
  EXPECT_FALSE(TokenMorphoSyntaxManipulator::GetFromToken(word, &features));
}

}  // namespace
}  // namespace tts
}  // namespace speech
