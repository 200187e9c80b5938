// The engine-core compiled lexicon: the pronunciation coder, the fixed word
// ids and spelling keys, compiling, saving and loading through the loader,
// lookups, damaged files, and the pipeline's format-05 reader on the same
// file.
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include <google/protobuf/text_format.h>

#include <algorithm>

#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon_compression_helper.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// Each entry drives one rule of the fixed-id extraction. "word_type" is the map to walk, "the_dt
// a_dt" packs two ids into one string, "a_dt" is excluded again, "ned" is a lone string and
// "count" a number. The phones carry their stress digit, so a pronunciation in the lexicon text
// must say "i1", not "i".
const char kParams[] =
    "phone_defs.all_with_stress { \"sil\" \"r\" \"d\" \"l\" \"k\" \"t\" \"n\" \"a0\" \"a1\" "
    "\"e0\" \"e1\" \"i0\" \"i1\" \"o0\" \"o1\" } ;"
    "phone_defs.vowel { \"a\" \"e\" \"i\" \"o\" } ;"
    "text_norm.all_explicit_wordids { \"word_type\" } ;"
    "text_norm.exclude_wordids { \"a_dt\" } ;"
    "word_type.function { \"the_dt  a_dt\" } ;"
    "word_type.names.first \"ned\" ;"
    "word_type.count 3 ;";

// The order of entries matters, since one test reaches "three" as w(12), counting from 0. "tin"
// and "tinn" differ only in spacing, "nit" and "tin_nit" hold the same two pronunciations in
// opposite order, "three" has the most pronunciations that can be compiled, and "nopron" has none.
// The text must start with "header:" right after the opening parenthesis, or ParseLexicon puts a
// second header in front.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "xx-YY.0" v: "sil" } c: "" syn: SILENCE }
w { id: "read_past" p { id: "xx-YY.0" v: "r e1 d" } s { id: "xx.0" v: "read" } c: "" }
w { id: "read_pres" p { id: "xx-YY.0" v: "r i1 d" } s { id: "xx.0" v: "read" } c: "" }
w { id: "lead" p { id: "xx-YY.0" v: "l i1 d" } p { id: "xx-YY.1" v: "l e1 d" }
  s { id: "xx.0" v: "lead" } c: "" }
w { id: "ned" p { id: "xx-YY.0" v: "n e1 d" } s { id: "xx.0" v: "ned" } c: "" }
w { id: "the_dt" p { id: "xx-YY.0" v: "d a0" } s { id: "xx.0" v: "the" } c: "" }
w { id: "a_dt" p { id: "xx-YY.0" v: "a0" } s { id: "xx.0" v: "a" } c: "" }
w { id: "tin" p { id: "xx-YY.0" v: "t i1 n" } s { id: "xx.0" v: "tin" } c: "" }
w { id: "tinn" p { id: "xx-YY.0" v: "t  i1 n " } s { id: "xx.0" v: "tinn" } c: "" }
w { id: "nit" p { id: "xx-YY.0" v: "n i1 t" } p { id: "xx-YY.1" v: "t i1 n" }
  s { id: "xx.0" v: "nit" } c: "" }
w { id: "tin_nit" p { id: "xx-YY.0" v: "t i1 n" } p { id: "xx-YY.1" v: "n i1 t" }
  s { id: "xx.0" v: "tinnit" } c: "" }
w { id: "colour" p { id: "xx-YY.0" v: "k o1 . l o0 r" } s { id: "xx.0" v: "colour" }
  s { id: "xx.1" v: "color" } c: "" }
w { id: "three" p { id: "a" v: "t i1" } p { id: "b" v: "t e1" } p { id: "c" v: "t a1" }
  s { id: "xx.0" v: "three" } c: "" }
w { id: "nopron" s { id: "xx.0" v: "nopron" } c: "" }
)";

// The pipeline's view of the same phonemes.
const char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "r" } phoneme_def { name: "d" } phoneme_def { name: "l" }
  phoneme_def { name: "k" } phoneme_def { name: "t" } phoneme_def { name: "n" }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "e" vowel: true }
  phoneme_def { name: "i" vowel: true } phoneme_def { name: "o" vowel: true }
  stress_def { stress: 0 vowels: "a e i o" } stress_def { stress: 1 vowels: "a e i o" }
)";

// The target map is not cleared here, so a test that parses twice into one TreeMap works on
// whatever the first parse left there.
bool ParseParams(const std::string& text, TreeMap* params) {
  return TreeMap::StringToTreeMap(text, params, nullptr);
}

// Short test lexicons may leave out the header, which is put in front when the text does not begin
// with it. The spelling index is built last because it is derived from the entries that set_lex
// installs.
bool ParseLexicon(std::string text, CombinedLexicon* lexicon) {
  if (text.compare(0, 7, "header:") != 0) text = "header: \"CombinedLexicon\" " + text;
  LexiconProto proto;
  if (!google::protobuf::TextFormat::ParseFromString(text, &proto)) return false;
  lexicon->set_lex(proto);
  lexicon->MakeSpellingIndex();
  return true;
}

// The comma is written only once the text is non-empty, so an empty list and a list holding one
// empty string both give "". Checks that must tell these apart look at the size instead.
std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// Holds the parsed parameters and text lexicon and the steps that turn them into a mapped file and
// back. GoogleTest builds a new fixture object for each test, so a test may change text_ without
// affecting the others.
class MarisaLexiconTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on both inputs
  // being parsed.
  void SetUp() override {
    ASSERT_TRUE(ParseParams(kParams, &params_));
    ASSERT_TRUE(ParseLexicon(kLexicon, &text_));
  }

  // Compiles `text` and saves it as `name`; returns the path, or "" on
  // failure.
  std::string CompileToFile(const CombinedLexicon& text, const std::string& name,
                            const std::set<std::string>& removed = {"gone"}) {
    // The compiled object lives only for this call, so whatever a caller later reads through Open
    // comes from the saved bytes. Passing false for allow_missing means that each id named by the
    // parameters must be present in `text`.
    MarisaLexicon compiled;
    std::map<std::string, unsigned int> codes;
    if (!compiled.Compile(params_, text, removed, &codes, false)) return "";
    const std::string path = dir_.Path(name);
    // Destroyed on return, so the writer is gone before a caller opens the path for reading.
    std::unique_ptr<tts::FileResource> out(
        tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
    if (out == nullptr || !compiled.Save(out.get())) return "";
    return path;
  }

  // Replaces file_, which unmaps the file of the previous call. A lexicon from an earlier Open
  // must therefore be gone, or no longer used, before the next one. Null can mean that the file
  // could not be mapped or that the loader refused it.
  std::unique_ptr<Lexicon> Open(const std::string& path) {
    file_.reset(tts::MmapFileResource::Open(path, tts::FileResource::READ));
    if (file_ == nullptr) return nullptr;
    return std::unique_ptr<Lexicon>(LexiconLoader::Load(file_.get()));
  }

  file::ScratchDir dir_;
  TreeMap params_;
  CombinedLexicon text_;
  // Owned by the fixture because a loaded lexicon points into the mapping. A lexicon held in a
  // local variable of the test body is destroyed before this member.
  std::unique_ptr<tts::FileResource> file_;
};

TEST_F(MarisaLexiconTest, CoderSetsAndVariants) {
  MarisaPronunciationCoder coder;
  std::map<std::string, unsigned int> codes;
  ASSERT_TRUE(coder.Build(params_, text_, MarisaDictionary::MAXIMUM, &codes));
  // One code per word, not per set: "tin" and "tinn" each have an entry although the number is the
  // same, and "nopron" is numbered too.
  EXPECT_EQ(codes.size(), static_cast<size_t>(text_.Size()));
  // Equal lists share a set, whatever the spacing; another order does not.
  EXPECT_EQ(codes["tin"], codes["tinn"]);
  // The order has to count because a pronunciation is later chosen by its position: index 0 is "n
  // i1 t" for one word and "t i1 n" for the other.
  EXPECT_NE(codes["nit"], codes["tin_nit"]);
  const unsigned int three = codes["three"];
  struct Case {
    // Variant 1 is tried both ways to show that only the marker depends on `strip`. Variant 2 is
    // the last one, so it has no "|" even when stripping is off.
    int variant;
    bool strip;
    const char* phonemes;
  } cases[] = {
      {0, false, "t,i1,|"}, {1, false, "t,e1,|"}, {1, true, "t,e1"}, {2, false, "t,a1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> phonemes;
    ASSERT_TRUE(coder.DecodePron(three, c.variant, c.strip, &phonemes)) << c.variant;
    EXPECT_EQ(Join(phonemes), c.phonemes) << c.variant;
  }
  ScopedSonelLog log;
  std::vector<std::string> phonemes;
  // Valid variants of "three" are 0 to 2, so 3 is the first one past the end. The 2 in the
  // expected message is the last valid index, not the number of pronunciations.
  EXPECT_FALSE(coder.DecodePron(three, 3, false, &phonemes));
  EXPECT_TRUE(log.Has("Invalid variant ID 3 specified (overall 2 variants found)!")) << log.Text();
  EXPECT_FALSE(coder.DecodePron(three, -1, false, &phonemes));
  // A set without pronunciations decodes, for variant 0, to nothing.
  ASSERT_TRUE(coder.DecodePron(codes["nopron"], 0, false, &phonemes));
  // Success with no phonemes is what separates a known but empty set from a bad key.
  // MarisaLexicon::Contains asks for a non-empty pronunciation, so such a word still counts as not
  // contained.
  EXPECT_TRUE(phonemes.empty());
  // A key beyond the dictionary is refused.
  log.Reset();
  // Keys count from 0, so NumSets() is the smallest key out of range and tests the exact bound.
  EXPECT_FALSE(coder.DecodePron(coder.NumSets(), 0, false, &phonemes));
  EXPECT_TRUE(log.Has("Failed to restore key for word ID")) << log.Text();

  PronunciationCharMapping mapping;
  ASSERT_TRUE(mapping.Construct(params_, MarisaDictionary::MAXIMUM));
  std::string code;
  ASSERT_TRUE(mapping.Encode(text_.lex().w(12), &code));  // "three"
  // With one byte per phoneme, "t i1", "t e1", "t a1" encode to eight bytes: two phonemes,
  // separator, two phonemes, separator, two phonemes. Index 2 is thus the first separator and its
  // value must occur twice. Had it been the code of "t", the count would be 3.
  EXPECT_EQ(std::count(code.begin(), code.end(), code[2]), 2) << "two separators";
  std::string spaced, plain;
  // Leading, trailing and repeated spaces must not reach the code, otherwise equal pronunciations
  // would land in different sets and get different word ids.
  ASSERT_TRUE(mapping.Encode("  t   i1 n ", &spaced));
  ASSERT_TRUE(mapping.Encode("t i1 n", &plain));
  EXPECT_EQ(spaced, plain);
}

TEST_F(MarisaLexiconTest, PhoneSetLimits) {
  ScopedSonelLog log;
  // 252 phones is the largest set accepted and 253 the first refused. The map is created inside
  // the loop, so the phones of the first round do not add to the second.
  for (int count : {252, 253}) {
    std::string list = "phone_defs.all_with_stress {";
    for (int i = 0; i < count; ++i) list += " \"p" + std::to_string(i) + "\"";
    TreeMap params;
    ASSERT_TRUE(ParseParams(list + " } ;", &params));
    PronunciationCharMapping mapping;
    EXPECT_EQ(mapping.Construct(params, MarisaDictionary::MAXIMUM), count == 252) << count;
  }
  EXPECT_TRUE(log.Has("Phoneset is too big!")) << log.Text();
  TreeMap empty;
  PronunciationCharMapping mapping;
  // Parameters without a phone list are refused as well, with a message of their own.
  EXPECT_FALSE(mapping.Construct(empty, MarisaDictionary::MAXIMUM));
  EXPECT_TRUE(log.Has("Failed to construct phone mapping!")) << log.Text();
  // A phoneme missing from the parameters fails the build.
  log.Reset();
  CombinedLexicon text;
  // "t" is a known phone, so encoding gets past it and stops at "zz". Two messages are expected,
  // one naming the phone and one the word, so that the faulty entry can be found in a large
  // lexicon.
  ASSERT_TRUE(ParseLexicon("w { id: \"x\" p { id: \"a\" v: \"t zz\" } c: \"\" }", &text));
  MarisaPronunciationCoder coder;
  std::map<std::string, unsigned int> codes;
  EXPECT_FALSE(coder.Build(params_, text, MarisaDictionary::MAXIMUM, &codes));
  EXPECT_TRUE(log.Has("Failed to lookup phone \"zz\"")) << log.Text();
  EXPECT_TRUE(log.Has("word ID \"x\": failed to encode pron")) << log.Text();
}

TEST_F(MarisaLexiconTest, FixedWordIdsFromParams) {
  ParamsWordIdExtractor extractor(params_);
  std::set<std::string> ids;
  // "sil" is in the result although nothing under "word_type" names it, because it has to be known
  // in any voice.
  ASSERT_TRUE(extractor.ExtractWordIds(&ids));
  // Two spaces separate two ids, the excluded one is dropped, a single
  // string is taken and a number ignored while a map is walked.
  EXPECT_EQ(ids, (std::set<std::string>{"ned", "sil", "the_dt"}));
  TreeMap params;
  ASSERT_TRUE(ParseParams("a.b { \"x y  z\" } ; s \"text\" ; n 4 ;", &params));
  ParamsWordIdExtractor paths(params);
  ids.clear();
  ASSERT_TRUE(paths.ExtractWordIds({"a.b"}, {}, &ids));
  EXPECT_EQ(ids, (std::set<std::string>{"sil", "x", "y", "z"}));
  // The first three paths break off at different places: "s" is a string and has nothing below it,
  // "a" exists but has no "c", and "q" does not exist at all. A path named directly is treated
  // more strictly than a map being walked, where a lone string is accepted and a number passed
  // over.
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"s.x", "Can't access atomic value \"s\" as a feature"},
      {"a.c", "Feature \"c\" is not in the params"},
      {"q.c", "Prefix \"q\" not found in the params"},
      // A path ending in a single value is refused, never read as a list.
      {"s", "Feature \"s\" holds neither"},
      {"n", "Feature \"n\" holds neither"},
  };
  for (const Case& c : cases) {
    // A new log for each case, so a message left by one path cannot satisfy the check for the
    // next.
    ScopedSonelLog log;
    EXPECT_FALSE(paths.ExtractWordIds({c.path}, {}, &ids)) << c.path;
    EXPECT_TRUE(log.Has(c.message)) << log.Text();
    EXPECT_TRUE(log.Has(std::string("Failed to extract word IDs from \"") + c.path)) << log.Text();
  }
  ScopedSonelLog log;
  // These parameters have no "text_norm" at all. The next parse supplies that prefix without the
  // id list, which leads to the second, more specific message.
  EXPECT_FALSE(ParamsWordIdExtractor(params).ExtractWordIds(&ids));
  EXPECT_TRUE(log.Has("Text normalization configuration not loaded!"));
  ASSERT_TRUE(ParseParams("text_norm.other 1 ;", &params));
  EXPECT_FALSE(ParamsWordIdExtractor(params).ExtractWordIds(&ids));
  EXPECT_TRUE(log.Has("Explicit word ID list \"text_norm.all_explicit_wordids\" not defined!"));

  // The empty string passes because it has no character that is not a digit. Callers therefore
  // cannot take a true result as proof that there is a number to convert.
  EXPECT_TRUE(IsNumericWordId(""));
  EXPECT_TRUE(IsNumericWordId("0012"));
  EXPECT_FALSE(IsNumericWordId("12a"));
}

TEST_F(MarisaLexiconTest, SpellingMappings) {
  LexiconCompressionHelper helper(params_, text_);
  std::set<std::string> fixed;
  ASSERT_TRUE(helper.ExtractFixedWordIds(&fixed));
  // "read_past" and "read_pres" are added to the named ids because they share the spelling "read".
  // "lead" is not: its two pronunciations belong to a single word, so its spelling is not
  // ambiguous between words.
  EXPECT_EQ(fixed, (std::set<std::string>{"ned", "read_past", "read_pres", "sil", "the_dt"}));
  std::map<std::string, unsigned int> codes;
  // Different numbers for different words are enough here, since the checks compare with `codes`
  // itself and not with literal values. Unlike the coder's result, "tin" and "tinn" do not share a
  // number in this map.
  for (const std::string& id : text_.AllWordIds()) codes[id] = static_cast<unsigned int>(codes.size());
  // "read_pres", "sil" and "the_dt" are left without a key on purpose, to show that they are
  // skipped and do not make the call fail.
  std::map<std::string, unsigned int> fixed_keys = {{"read_past", 7}, {"ned", 9}};
  ASSERT_TRUE(helper.ConstructMappings(fixed, {}, codes, fixed_keys, false, false));
  // Both homographs keep an entry in the general map, under positions 0 and 1, whether or not they
  // also have a fixed key.
  EXPECT_EQ(helper.spelling_map().count("read0") + helper.spelling_map().count("read1"), 2u);
  // A second spelling of a word starts its own positions at 0 and leads to the same code as the
  // first.
  EXPECT_EQ(helper.spelling_map().at("color0"), codes["colour"]);
  // Only fixed words with a fixed key get a spelling-to-fixed entry.
  EXPECT_EQ(helper.spelling_to_fixed_map(),
            (std::map<std::string, unsigned int>{{"ned0", 9}, {"read0", 7}}));
  // An empty set of removed spellings still gives one entry, so the map is not empty in that case
  // either.
  EXPECT_EQ(helper.removed_spelling_map(), (std::map<std::string, unsigned int>{{"___", 0}}));
  // The same helper is used again: the "___" entry of the first call must be gone, so results do
  // not pile up between calls.
  ASSERT_TRUE(helper.ConstructMappings(fixed, {"gone"}, codes, fixed_keys, true, false));
  EXPECT_EQ(helper.removed_spelling_map(), (std::map<std::string, unsigned int>{{"gone$", 0}}));
  // "tin" is an ordinary word, so this shows that a code is required for words outside the fixed
  // set too.
  codes.erase("tin");
  ScopedSonelLog log;
  EXPECT_FALSE(helper.ConstructMappings(fixed, {}, codes, fixed_keys, false, false));
  EXPECT_TRUE(log.Has("Failed to locate encoding offset for word ID \"tin\"")) << log.Text();
}

TEST_F(MarisaLexiconTest, CompiledLookups) {
  const std::string path = CompileToFile(text_, "lexicon.lex05");
  ASSERT_FALSE(path.empty());
  std::unique_ptr<Lexicon> lexicon = Open(path);
  ASSERT_NE(lexicon, nullptr);
  EXPECT_TRUE(lexicon->IsCompiled());
  EXPECT_EQ(lexicon->type(), Lexicon::COMPRESSED_SPELLINGS_MARISA);
  // Homographs and named ids keep their text, in sorted order.
  EXPECT_EQ(Join(lexicon->WordIdsFromSpelling("read")), "read_past,read_pres");
  EXPECT_EQ(Join(lexicon->WordIdsFromSpelling("ned")), "ned");
  EXPECT_EQ(lexicon->Pron("read_pres", 0), "r i1 d");
  EXPECT_EQ(lexicon->Pron("ned", 0), "n e1 d");
  // Other words are numbered by their pronunciation set.
  const std::vector<std::string> tin = lexicon->WordIdsFromSpelling("tin");
  // Fatal, because the next lines index the first element.
  ASSERT_EQ(tin.size(), 1u);
  EXPECT_TRUE(IsNumericWordId(tin[0]));
  EXPECT_TRUE(lexicon->Contains(tin[0]));
  EXPECT_EQ(lexicon->WordIdsFromSpelling("tinn"), tin);
  // The text id of an ordinary word is not stored, so it can be reached only through its spelling
  // and the number that this returns.
  EXPECT_FALSE(lexicon->Contains("tin"));
  EXPECT_EQ(lexicon->WordIdsFromSpelling("color"), lexicon->WordIdsFromSpelling("colour"));
  // at(0) throws on an empty result, which ends the test with a failure, where operator[] would be
  // undefined.
  const std::string lead = lexicon->WordIdsFromSpelling("lead").at(0);
  EXPECT_EQ(lexicon->NumProns(lead), 2);
  EXPECT_EQ(Join(lexicon->AllProns(lead)), "l i1 d,l e1 d");
  const auto prons = lexicon->AllPronsMap(lead);
  EXPECT_EQ(prons.size(), 2u);
  EXPECT_EQ(prons.at("1"), "l e1 d");
  // The ids of the source, such as "xx-YY.1", are replaced by positions, so "1" and index 1 must
  // name the same pronunciation.
  EXPECT_EQ(lexicon->PronMap(lead, "1"), lexicon->Pron(lead, 1));
  const std::string three = lexicon->WordIdsFromSpelling("three").at(0);
  EXPECT_EQ(lexicon->NumProns(three), 3);
  EXPECT_EQ(Join(lexicon->AllProns(three)), "t i1,t e1,t a1");
  // The overload with `strip_marker` and FixedWordIds belong to MarisaLexicon. The cast relies on
  // the loader having returned that class, which the type check above reports on.
  auto* marisa = static_cast<MarisaLexicon*>(lexicon.get());
  // The "|" is visible only through this overload when stripping is off; AllProns gave "t i1" for
  // the same pronunciation.
  EXPECT_EQ(Join(marisa->PronAsVector(three, 0, false)), "t,i1,|");
  EXPECT_EQ(Join(marisa->PronAsVector(three, 2, false)), "t,a1");
  // "sil" is always known.
  EXPECT_TRUE(lexicon->Contains("sil"));
  EXPECT_EQ(lexicon->NumProns("sil"), 1);
  EXPECT_EQ(Join(lexicon->AllProns("sil")), "sil");
  // A word without pronunciations is not contained and has none.
  const std::string nopron = lexicon->WordIdsFromSpelling("nopron").at(0);
  EXPECT_FALSE(lexicon->Contains(nopron));
  EXPECT_EQ(lexicon->NumProns(nopron), 0);
  EXPECT_TRUE(lexicon->AllProns(nopron).empty());
  // Made-up ids answer nothing, numeric ones after the coder's message.
  ScopedSonelLog log;
  // Each id fails for its own reason: a number past the last key, the largest 32-bit value, a
  // number too large even for 64 bits, an empty text that IsNumericWordId accepts, and an unknown
  // fixed id. All must give empty answers and not wrap around to a valid key.
  for (const char* id : {"99999", "4294967295", "99999999999999999999", "", "nope"}) {
    EXPECT_FALSE(lexicon->Contains(id)) << id;
    EXPECT_EQ(lexicon->NumProns(id), 0) << id;
    EXPECT_TRUE(lexicon->AllProns(id).empty()) << id;
    EXPECT_EQ(lexicon->Pron(id, 0), "") << id;
  }
  EXPECT_TRUE(lexicon->WordIdsFromSpelling("nope").empty());
  // "gone" was passed to the compiler as a removed spelling, so it is valid although no word of
  // the lexicon has it.
  EXPECT_TRUE(lexicon->IsValidSpelling("gone"));
  EXPECT_FALSE(lexicon->IsValidSpelling("nope"));
  log.Reset();
  // The 0 means that the operation is unsupported, not that the lexicon is empty; only the log
  // tells the two apart.
  EXPECT_EQ(lexicon->Size(), 0);
  EXPECT_TRUE(log.Has("Operation not supported by this type of lexicon")) << log.Text();
  EXPECT_TRUE(lexicon->AllWordIds().empty());
  EXPECT_TRUE(log.Has("Operation (currently) not supported by this type of lexicon"));
  EXPECT_EQ(Join(marisa->FixedWordIds()), "ned,read_past,read_pres,sil,the_dt");
  // The compiled lexicon agrees with its source, but for the word without
  // pronunciations, which it does not contain.
  log.Reset();
  EXPECT_FALSE(lexicon->CompareToOther(text_));
  EXPECT_TRUE(log.Has("Failed to find numeric word ID (original: \"nopron\")")) << log.Text();
  ASSERT_TRUE(text_.Remove("nopron"));
  EXPECT_TRUE(lexicon->CompareToOther(text_)) << log.Text();
  log.Reset();
  // True here does not show that the two agree: when the other side is not a text lexicon nothing
  // is compared, and the message is the only sign of that.
  EXPECT_TRUE(lexicon->CompareToOther(*lexicon));
  EXPECT_TRUE(log.Has("Can only compare spelling-only lexicon against combined lexicon!"));
  EXPECT_TRUE(LexiconComparator::Equal(*lexicon, *lexicon));
  EXPECT_TRUE(log.Has("[lexicon] Not comparing spellings lexicons"));
  // A text lexicon that differs is caught.
  CombinedLexicon other;
  ASSERT_TRUE(ParseLexicon(kLexicon, &other));
  ASSERT_TRUE(other.Add("id: \"lead\" p { id: \"a\" v: \"l a1 d\" } s { id: \"xx.0\" v: \"lead\" } "
                        "c: \"\""));
  log.Reset();
  // `other` was parsed anew and still contains "nopron", which is enough by itself to make the
  // result false. The message about "lead" is what shows that the changed word was noticed.
  EXPECT_FALSE(lexicon->CompareToOther(other));
  EXPECT_TRUE(log.Has("word ID \"lead\": Mismatching number of pronunciations")) << log.Text();
}

TEST_F(MarisaLexiconTest, WordIdMapping) {
  MarisaLexicon compiled;
  std::map<std::string, unsigned int> codes;
  ASSERT_TRUE(compiled.Compile(params_, text_, {}, &codes, false));
  const std::string path = dir_.Path("mapping.txt");
  {
    // The inner scope destroys the writer before the file is read back below.
    std::unique_ptr<tts::FileResource> out(
        tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
    ASSERT_TRUE(compiled.SaveWordIdMapping(out.get(), codes));
  }
  const std::string text = file::ReadFile(path);
  // Matched up to the end of the line, so that a longer number starting with the same digits does
  // not pass.
  EXPECT_NE(text.find("lex.wordid.tin " + std::to_string(codes["tin"]) + " ;\n"),
            std::string::npos)
      << text;
  TreeMap mapping;
  auto file = testing_util::OpenText(dir_, "mapping2.txt", text);
  // The written text is parameter syntax, so it must load as a TreeMap and give back the same
  // number under the dotted path.
  ASSERT_TRUE(mapping.Load(file.get()));
  EXPECT_EQ(mapping.dot_val("lex.wordid.colour")->int_value(), codes["colour"]);
}

TEST_F(MarisaLexiconTest, CompilerRefusals) {
  struct Case {
    const char* name;
    std::string lexicon;
    bool allow_missing;
    const char* message;
  } cases[] = {
      {"four pronunciations",
       "w { id: \"sil\" p { id: \"a\" v: \"sil\" } c: \"\" }"
       "w { id: \"x\" p { id: \"a\" v: \"t\" } p { id: \"b\" v: \"d\" } p { id: \"c\" v: \"n\" }"
       " p { id: \"d\" v: \"r\" } s { id: \"xx.0\" v: \"x\" } c: \"\" }",
       false, "word ID \"x\": 4 pronunciations, at most 3 can be compiled"},
      {"named id missing",
       "w { id: \"ned\" p { id: \"a\" v: \"n e1 d\" } s { id: \"xx.0\" v: \"ned\" } c: \"\" }",
       false, "Failed to locate encoding offset for some words. Failing."},
  };
  for (const Case& c : cases) {
    CombinedLexicon text;
    ASSERT_TRUE(ParseLexicon(c.lexicon, &text)) << c.name;
    ScopedSonelLog log;
    MarisaLexicon compiled;
    std::map<std::string, unsigned int> codes;
    EXPECT_FALSE(compiled.Compile(params_, text, {}, &codes, c.allow_missing)) << c.name;
    // The first lexicon also lacks named ids and both cases return false, so the message is what
    // proves that the intended refusal took place.
    EXPECT_TRUE(log.Has(c.message)) << c.name << "\n" << log.Text();
  }
  // Missing named ids ("sil", "the_dt") pass with allow_missing.
  CombinedLexicon text;
  ASSERT_TRUE(ParseLexicon(cases[1].lexicon, &text));
  MarisaLexicon compiled;
  std::map<std::string, unsigned int> codes;
  EXPECT_TRUE(compiled.Compile(params_, text, {}, &codes, true));

  // Colliding spelling keys: position 10 of "s" is position 0 of "s1".
  std::string colliding = "w { id: \"sil\" p { id: \"a\" v: \"sil\" } c: \"\" }";
  // Eleven words spelled "s" take the keys "s0" to "s10". Numbering from 100 keeps the ids equally
  // long, so text order and number order agree.
  for (int i = 0; i < 11; ++i) {
    colliding += "w { id: \"s_" + std::to_string(100 + i) +
                 "\" p { id: \"a\" v: \"t\" } s { id: \"xx.0\" v: \"s\" } c: \"\" }";
  }
  colliding += "w { id: \"s1\" p { id: \"a\" v: \"d\" } s { id: \"xx.0\" v: \"s1\" } c: \"\" }";
  ASSERT_TRUE(ParseLexicon(colliding, &text));
  ScopedSonelLog log;
  // The key "s10" would mix the eleventh word of "s" with the only word of "s1", so a lookup could
  // not tell them apart. The compiler has to refuse the lexicon, even with allow_missing set.
  EXPECT_FALSE(compiled.Compile(params_, text, {}, &codes, true));
  EXPECT_TRUE(log.Has("Spelling key \"s10\" of \"s1\" is also a key of \"s\"")) << log.Text();
}

TEST_F(MarisaLexiconTest, InspectSpellings) {
  // "s" has eleven words, so its key "s10" looks like the first key of "s1";
  // "s1" must not appear, while "t1" beside a one-word "t" does.
  std::string lexicon = "w { id: \"sil\" p { id: \"a\" v: \"sil\" } c: \"\" }";
  for (int i = 0; i < 11; ++i) {
    lexicon += "w { id: \"s_" + std::to_string(100 + i) +
               "\" p { id: \"a\" v: \"t\" } s { id: \"xx.0\" v: \"s\" } c: \"\" }";
  }
  lexicon += "w { id: \"t\" p { id: \"a\" v: \"t\" } s { id: \"xx.0\" v: \"t\" } c: \"\" }";
  lexicon += "w { id: \"t1\" p { id: \"a\" v: \"d\" } s { id: \"xx.0\" v: \"t1\" } c: \"\" }";
  CombinedLexicon text;
  ASSERT_TRUE(ParseLexicon(lexicon, &text));
  MarisaLexicon compiled;
  std::map<std::string, unsigned int> codes;
  ASSERT_TRUE(compiled.Compile(params_, text, {}, &codes, true));
  // "s10" follows "s0" to "s9" and is taken as the eleventh key of "s". "t10" has only "t0" before
  // it, so it cannot continue "t" and must start the spelling "t1".
  EXPECT_EQ(Join(compiled.InspectSpellings()), "s,t,t1");
  // All eleven words have the same pronunciation, yet they do not merge into one id: as homographs
  // they are fixed and keep their text.
  EXPECT_EQ(compiled.WordIdsFromSpelling("s").size(), 11u);
  // The fixture's spellings, from both tries.
  MarisaLexicon fixture;
  ASSERT_TRUE(fixture.Compile(params_, text_, {}, &codes, false));
  // "read" is listed once despite its two words, and "nopron" is listed although Contains denies
  // its word. "gone" was not passed as removed in this compile.
  EXPECT_EQ(Join(fixture.InspectSpellings()),
            "a,color,colour,lead,ned,nit,nopron,read,the,three,tin,tinn,tinnit");
}

TEST_F(MarisaLexiconTest, LoaderRefusals) {
  ScopedSonelLog log;
  const std::string path = CompileToFile(text_, "lexicon.lex05");
  ASSERT_FALSE(path.empty());
  // A plain file is refused before its header is read.
  std::unique_ptr<tts::FileResource> plain(
      tts::SimpleFileResource::Open(path, tts::FileResource::READ));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(LexiconLoader::Load(plain.get()), nullptr);
  EXPECT_TRUE(log.Has("Lexicons must be loaded from persistent memory mapped resources"));
  // The position is still 0, which shows that no byte was consumed before the refusal.
  EXPECT_EQ(plain->Tell(), 0);
  // A text lexicon is refused.
  log.Reset();
  EXPECT_EQ(Open(dir_.Write("text.textproto", kLexicon)), nullptr);
  EXPECT_TRUE(log.Has("Bad lexicon (bad type - invalid or obsolete)!")) << log.Text();

  // Truncated or damaged files fail with a clear error, never a crash.
  const std::string bytes = file::ReadFile(path);
  // Every length up to 64 is tried, which covers each cut inside the two header lines (22 + 10 =
  // 32 bytes), then every 37th to keep the run short. The full length is never reached, so each of
  // these files must be refused.
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < 64 ? 1 : 37)) {
    log.Reset();
    EXPECT_EQ(Open(dir_.Write("cut.lex05", bytes.substr(0, cut))), nullptr) << cut;
  }
  // A changed byte after the header (without a digest) fails the load, or
  // leaves a lexicon whose lookups stay within the file.
  int refused = 0;
  // 32 is the length of the header, so the first changed byte is the first one of the sections.
  for (size_t at = 32; at < bytes.size(); at += 11) {
    std::string broken = bytes;
    // XOR with a non-zero value changes the byte whatever it was, so no round tests an intact file
    // by accident.
    broken[at] = static_cast<char>(broken[at] ^ 0x5A);
    log.Reset();
    std::unique_ptr<Lexicon> damaged = Open(dir_.Write("flip.lex05", broken));
    if (damaged == nullptr) {
      ++refused;
      EXPECT_TRUE(log.Has("Failed to load type 4 (compressed_spellings_marisa) lexicon"))
          << log.Text();
      continue;
    }
    for (const char* word : {"read", "lead", "tin", "colour", "a", "nopron"}) {
      damaged->Contains(word);
      // The answers are not checked, only that the calls return. The limit of 4 keeps the loop
      // short should damaged data report a large count.
      for (int i = 0; i < damaged->NumProns(word) && i < 4; ++i) damaged->PronAsVector(word, i);
    }
  }
  // Without this the loop would also pass if every damaged file were accepted.
  EXPECT_GT(refused, 0);
  // The intact file must still load, so the refusals above come from the damage and not from the
  // file itself.
  ASSERT_NE(Open(path), nullptr);
}

TEST_F(MarisaLexiconTest, PipelineReaderReadsTheFile) {
  const std::string path = CompileToFile(text_, "lexicon.lex05");
  ASSERT_FALSE(path.empty());
  tts::Phonology phonology;
  // This reader takes bare vowels with separate stress definitions, while kParams lists "a0" and
  // "a1". The two descriptions must cover the same phonemes, or the codes in the file would not
  // decode alike.
  ASSERT_TRUE(phonology.Setup(std::string(kPhonology)));
  std::unique_ptr<tts::Lexicon> lexicon(tts::Lexicon::Create(phonology, path));
  ASSERT_NE(lexicon, nullptr);
  std::vector<tts::LexicalWord> words;
  ASSERT_TRUE(lexicon->GetWordsFromSpelling("read", &words));
  ASSERT_EQ(words.size(), 2u);
  // The order has to match WordIdsFromSpelling of the engine core, which gives "read_past" before
  // "read_pres" too.
  EXPECT_EQ(words[0].wordid(), "read_past");
  EXPECT_EQ(words[1].wordid(), "read_pres");
  ASSERT_TRUE(lexicon->GetWordsFromSpelling("lead", &words));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].pronunciationids().size(), 2u);
  EXPECT_TRUE(lexicon->ContainsWordId("sil"));
  EXPECT_TRUE(lexicon->ContainsSpelling("gone"));
  std::unique_ptr<Lexicon> core = Open(path);
  ASSERT_NE(core, nullptr);
  // Numeric ids mean the same to both readers.
  const std::string tin = core->WordIdsFromSpelling("tin").at(0);
  tts::LexicalWord word;
  ASSERT_TRUE(lexicon->GetWord(tin, &word));
  // The cast makes the call use the const p(). The first pronunciation id must correspond to index
  // 0 on the core side for the two texts to be equal.
  EXPECT_EQ(static_cast<const tts::LexicalWord&>(word).p(word.pronunciationids()[0]).ToString(),
            core->Pron(tin, 0));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
