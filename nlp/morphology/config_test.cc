/*
 * Checks the configuration by giving it lines through SetLines and comparing what the queries
 * return, printed as short strings by two helpers. Further tests send the stored form through Save
 * and Load in memory, including refused lines and truncated bytes. The last test is about the
 * analysis messages instead: which fields they require, and that a generated token may have no
 * surface strings.
 */
#include "nlp/morphology/config.h"

#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "gtest/gtest.h"
#include "nlp/morphology/morphology.pb.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace {

using crfpp_tts::testing_util::BytesResource;
using speech::tts::StringFileResource;
using speech::tts::nlp::morphology::Config;

std::string Values(const Config& config, const std::string& attribute) {
  const auto* values = config.GetAttributeValues(attribute);
  if (values == nullptr) return "<none>";
  std::string text;
  for (const auto& v : *values) text += v.name + "/" + v.long_name + ";";
  return text;
}

// Prints items in name order; one without a value appears as "case=;", and "<unknown>" marks a
// null result.
std::string Items(const Config& config, const std::string& pos) {
  const auto* items = config.GetPosAttributes(pos);
  if (items == nullptr) return "<unknown>";
  std::string text;
  for (const auto& item : *items) text += item.first + "=" + item.second + ";";
  return text;
}

TEST(ConfigTest, LinesGiveTheirPartsOfSpeechAndValues) {
  // The rows on two lines of one part of speech expect the trie to give
  // "POS=N\tattr=c" the later key id.
  speech::sonel::MarisaDictionary order;
  order.Add("POS=N\tattr=c");
  order.Add("POS=N\tattr=b");
  ASSERT_TRUE(order.Build(speech::sonel::MarisaDictionary::MAXIMUM));
  unsigned int id_c = 0, id_b = 0;
  ASSERT_TRUE(order.Lookup("POS=N\tattr=c", &id_c) && order.Lookup("POS=N\tattr=b", &id_b));
  // The later id is parsed last and its items replace the earlier ones. Checking this first makes
  // a change in id order fail here, not as a puzzling mismatch in the table.
  ASSERT_GT(id_c, id_b);
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* query;       // "pos:X" or "values:X"
    const char* expected;
  } cases[] = {
      {"long name defaults to the name", {"POS=NOUN\tattr=case"}, "values:POS", "NOUN/NOUN;"},
      {"long name given", {"POS=NOUN\tlong_name=noun"}, "values:POS", "NOUN/noun;"},
      {"lower-case key", {"pos=VERB\tattributes=tense"}, "pos:VERB", "tense=;"},
      {"name-only, '=' and ':' items", {"POS=ADJ\tattr=case,gender=m,number:sg"}, "pos:ADJ",
       "case=;gender=m;number=sg;"},
      {"'=' wins over ':' as separator", {"POS=ADJ\tattr=a=b:c"}, "pos:ADJ", "a=b:c;"},
      {"values list over value", {"attribute=case\tvalues=nom,gen\tvalue=x\tlong_name=y"},
       "values:case", "nom/nom;gen/gen;"},
      {"one value", {"attribute=number\tvalue=sg\tlong_name=singular"}, "values:number",
       "sg/singular;"},
      {"unknown keys add nothing", {"colour=red\tsize=3"}, "values:POS", "<none>"},
      // Key ids order the lines: the trie gives "POS=N\tattr=c" the later id.
      {"the later line of one part of speech wins", {"POS=N\tattr=c", "POS=N\tattr=b"}, "pos:N",
       "c=;"},
      {"listed twice under POS", {"POS=N\tattr=c", "POS=N\tattr=b"}, "values:POS", "N/N;N/N;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    ASSERT_TRUE(config.SetLines(c.lines));
    const std::string query = c.query;
    // Takes what follows the first colon: "values:case" asks for "case".
    const std::string arg = query.substr(query.find(':') + 1);
    // The first letter is enough to tell "pos:" from "values:".
    EXPECT_EQ(query[0] == 'p' ? Items(config, arg) : Values(config, arg), c.expected);
  }
}

TEST(ConfigTest, Queries) {
  Config config;
  ASSERT_TRUE(config.SetLines({"POS=NOUN\tattr=case,number", "POS=VERB\tattr=tense,number",
                               "POS=PART", "attribute=case\tvalues=nom,gen"}));
  // The preset entry shows that GetAllPosNames appends; the same vector then shows that
  // GetAttributeNames replaces.
  std::vector<std::string> names = {"kept"};
  config.GetAllPosNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "NOUN", "PART", "VERB"}));
  config.GetAttributeNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"case", "number", "tense"}));
  EXPECT_TRUE(config.HasAttributes("NOUN"));
  // PART is known but has no attributes and ADV is unknown. HasAttributes is false for both;
  // GetPosAttributes returns null for ADV.
  EXPECT_FALSE(config.HasAttributes("PART"));
  EXPECT_FALSE(config.HasAttributes("ADV"));
  EXPECT_EQ(config.GetPosAttributes("ADV"), nullptr);
  EXPECT_EQ(config.GetNumPos(), 3);
  // number and tense are named by parts of speech but have no value line, so they do not count.
  EXPECT_EQ(config.GetNumAttributes(), 2);  // "POS" and "case"
}

TEST(ConfigTest, MalformedLinesFailWithoutEndingTheProcess) {
  const std::vector<std::string> bad[] = {
      {"POS=N\tattr=a=b=c"},                 // two "=" in an item
      {"POS=N\tattr=a:b:c"},                 // two ":" in an item
      {"POS=N\tjunk"},                       // a field without "="
      {"POS==N"},                            // an empty piece between "="
      {"POS=N\tattr=case==nom"},             // the same inside an item
      {"attribute=case\tlong_name=x"},       // no value
      {"attribute=case\tvalue=x"},           // no long name
  };
  for (const auto& lines : bad) {
    SCOPED_TRACE(lines[0]);
    Config config;
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(config.SetLines(lines));
    // The refusal must also be logged, not just returned.
    EXPECT_NE(log.Text().find("ERROR"), std::string::npos);
  }
  // The same through Load: a stored configuration with a bad line.
  Config writer;
  // SetLines builds the dictionary before it parses, so the refused line is stored and Save can
  // still write it for the reader below.
  EXPECT_FALSE(writer.SetLines({"POS=N\tattr=a=b=c", "POS=V"}));
  std::string bytes;
  StringFileResource out(&bytes);
  ASSERT_TRUE(writer.Save(&out));
  BytesResource in(bytes);
  Config reader;
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(reader.Load(&in));
  // The 0 is the item's index within its attr list. The key id printed before the colon is left
  // out of the comparison.
  EXPECT_NE(log.Text().find(": Bad attribute 0 a=b=c"), std::string::npos) << log.Text();
}

TEST(ConfigTest, SaveAndLoadRoundTrip) {
  Config config;
  // The empty string at the end is dropped by SetLines; it must not make the call fail.
  ASSERT_TRUE(config.SetLines({"POS=NOUN\tlong_name=noun\tattr=case,number:sg",
                               "attribute=case\tvalues=nom,gen", ""}));
  std::string bytes;
  StringFileResource out(&bytes);
  ASSERT_TRUE(config.Save(&out));
  BytesResource in(bytes);
  Config loaded;
  ASSERT_TRUE(loaded.Load(&in));
  EXPECT_EQ(Items(loaded, "NOUN"), "case=;number=sg;");
  EXPECT_EQ(Values(loaded, "POS"), "NOUN/noun;");
  EXPECT_EQ(Values(loaded, "case"), "nom/nom;gen/gen;");
  // Damaged bytes fail to load.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    // Cuts run from zero bytes upwards in steps of three and stay shorter than the whole, so each
    // one lacks at least the last byte.
    const std::string cut = bytes.substr(0, n);
    BytesResource damaged(cut);
    Config other;
    android_host::ScopedLogCapture log;
    speech::sonel::testing_util::ScopedSonelLog core_log;
    EXPECT_FALSE(other.Load(&damaged)) << n;
  }
}

TEST(AnalysisRecordsTest, RequiredFieldsAndEmptyGenerations) {
  nlp::morphology::AnalyzedToken token;
  std::string bytes;
  EXPECT_FALSE(token.IsInitialized());  // no token text
  // Partial serialization skips the check for required fields, so it is the parser that has to
  // refuse the bytes.
  EXPECT_FALSE(nlp::morphology::AnalyzedToken().ParseFromString(token.SerializePartialAsString()));
  token.set_token("doma");
  auto* attribute = token.add_attributes();
  attribute->set_key("POS");
  EXPECT_FALSE(token.IsInitialized());  // attribute without a value
  EXPECT_FALSE(nlp::morphology::AnalyzedToken().ParseFromString(token.SerializePartialAsString()));
  attribute->set_value("NOUN");
  token.set_byte_offset(4);
  ASSERT_TRUE(token.SerializeToString(&bytes));
  nlp::morphology::AnalyzerOutput output;
  *output.add_analyzed_tokens() = token;
  nlp::morphology::AnalyzerOutput parsed;
  ASSERT_TRUE(parsed.ParseFromString(output.SerializeAsString()));
  EXPECT_EQ(parsed.analyzed_tokens(0).attributes(0).value(), "NOUN");
  EXPECT_EQ(parsed.analyzed_tokens(0).byte_offset(), 4);

  nlp::morphology::GeneratorOutput generated;
  generated.add_generated_tokens()->add_input_attributes()->set_key("POS");
  // A missing value deep inside makes the outermost message incomplete too.
  EXPECT_FALSE(generated.IsInitialized());
  generated.mutable_generated_tokens(0)->mutable_input_attributes(0)->set_value("NOUN");
  EXPECT_TRUE(generated.IsInitialized());  // no surface strings is valid
}

}  // namespace
