// Compiled lexicons of formats 05 and 06: compile a small fixture, save it,
// open it through the factory (by path, mapped; by file, plain and in
// memory) and look words up; header cases; damaged files.
#include <android/host_log_sink.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "base/packed/checksum.h"
#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/laid_out_blocks.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

// Each vowel takes a stress digit when used in a pronunciation, so "e" appears as "e1" or "e0".
// The language and region reappear in the ids of compiled words: spelling "xx.0" and
// pronunciations "xx-YY.0", "xx-YY.1".
const char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "r" } phoneme_def { name: "d" } phoneme_def { name: "l" }
  phoneme_def { name: "k" } phoneme_def { name: "t" } phoneme_def { name: "n" }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "e" vowel: true }
  phoneme_def { name: "i" vowel: true } phoneme_def { name: "o" vowel: true }
  stress_def { stress: 0 vowels: "a e i o" } stress_def { stress: 1 vowels: "a e i o" }
)";

// The entries serve the cases below: "read" and "record" are spellings shared by two words, "lead"
// has two pronunciations, "ned" carries the NAME syntax, "tin" and "tinn" sound the same, and
// "colour" has two spellings. Changing an entry can change what several tests expect.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "xx-YY.0" v: "sil" } c: "" syn: SILENCE }
w { id: "read_past" p { id: "xx-YY.0" v: "r e1 d" } s { id: "xx.0" v: "read" } c: "" }
w { id: "read_pres" p { id: "xx-YY.0" v: "r i1 d" } s { id: "xx.0" v: "read" } c: "" }
w { id: "lead" p { id: "xx-YY.0" v: "l i1 d" } p { id: "xx-YY.1" v: "l e1 d" }
  s { id: "xx.0" v: "lead" } c: "" }
w { id: "record_n" p { id: "a" v: "r e1 . k o0 r d" } s { id: "xx.0" v: "record" } c: "" }
w { id: "record_v" p { id: "a" v: "r i0 . k o1 r d" } s { id: "xx.0" v: "record" } c: "" }
w { id: "ned" p { id: "a" v: "n e1 d" } s { id: "xx.0" v: "ned" } c: "" syn: NAME }
w { id: "tin" p { id: "a" v: "t i1 n" } s { id: "xx.0" v: "tin" } c: "" }
w { id: "tinn" p { id: "a" v: "t i1 n" } s { id: "xx.0" v: "tinn" } c: "" }
w { id: "colour" p { id: "a" v: "k o1 . l o0 r" } s { id: "xx.0" v: "colour" }
  s { id: "xx.1" v: "color" } c: "" }
)";

enum class Format { k05, k06 };
enum class Open { kPathMapped, kFilePlain, kFileMemory };

// Gives each test a phonology, the fixture lexicon loaded against it, and helpers that compile to
// a scratch file and reopen it. A test usually goes Compile, OpenLexicon, then lookups compared
// through Prons and Ids.
class CompiledLexiconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    ASSERT_TRUE(LoadText(kLexicon, &lexicon_));
  }

  bool LoadText(const std::string& text, FlexibleLexicon* lexicon) {
    LexiconProto proto;
    if (!google::protobuf::TextFormat::ParseFromString(text, &proto)) return false;
    lexicon->set_legal_vowels(phonology_.legal_vowels());
    return lexicon->Load(proto);
  }

  // Compiles `lexicon` into a file; format 05 fixes the homograph ids.
  bool Compile(const FlexibleLexicon& lexicon, Format format, const std::string& path,
               const std::set<std::string>& fixed_ids = {"read_past", "read_pres", "record_n",
                                                         "record_v", "sil"}) {
    std::unique_ptr<FileResource> out(SimpleFileResource::Open(path, FileResource::WRITE));
    if (out == nullptr) return false;
    if (format == Format::k06) {
      BinaryLexicon compiled(phonology_);
      return compiled.Compile(lexicon) && compiled.Save(out.get());
    }
    CompressedLexicon compiled(phonology_);
    std::map<std::string, unsigned int> codes;
    // "pruned" goes in as a removed spelling: format 05 still knows that it exists but has no word
    // for it.
    return compiled.Compile(lexicon, fixed_ids, {"pruned"}, &codes) &&
           compiled.Save(out.get());
  }

  // A lexicon made from a file may keep using file_, which the fixture owns. The next call with
  // such a mode replaces file_, so the earlier lexicon must be gone by then; the tests keep each
  // one inside its loop round.
  std::unique_ptr<Lexicon> OpenLexicon(const std::string& path, Open open) {
    switch (open) {
      case Open::kPathMapped:
        return std::unique_ptr<Lexicon>(Lexicon::Create(phonology_, path));
      case Open::kFilePlain:
        file_.reset(SimpleFileResource::Open(path, FileResource::READ));
        break;
      case Open::kFileMemory: {
        auto* memory = new MemoryFileResourceImpl<SimpleFileResource>;
        file_.reset(memory);
        if (!memory->Get(path, FileResource::READ, FileResource::DEFAULT_HINT)) return nullptr;
        break;
      }
    }
    return std::unique_ptr<Lexicon>(Lexicon::Create(phonology_, file_.get()));
  }

  // Joins id and phonemes, as in "xx-YY.0=r e1 d", so that one comparison checks the number of
  // pronunciations, their order, their ids and their content.
  static std::vector<std::string> Prons(const LexicalWord& word) {
    std::vector<std::string> prons;
    for (const std::string& id : word.pronunciationids()) {
      prons.push_back(id + "=" + static_cast<const LexicalWord&>(word).p(id).ToString());
    }
    return prons;
  }

  static std::vector<std::string> Ids(const std::vector<LexicalWord>& words) {
    std::vector<std::string> ids;
    for (const LexicalWord& word : words) ids.push_back(word.wordid());
    return ids;
  }

  Phonology phonology_;
  FlexibleLexicon lexicon_;
  file::ScratchDir dir_;
  std::unique_ptr<FileResource> file_;
};

// Runs one set of expectations over both formats and all three ways of opening, which pins down
// that the way of opening does not change the results. Apart from the type, only the last block
// splits by format, where the handling of word ids differs.
TEST_F(CompiledLexiconTest, LookupsInBothFormats) {
  for (Format format : {Format::k05, Format::k06}) {
    const std::string path = dir_.Path(format == Format::k05 ? "fixture.lex05" : "fixture.lex06");
    ASSERT_TRUE(Compile(lexicon_, format, path));
    for (Open open : {Open::kPathMapped, Open::kFilePlain, Open::kFileMemory}) {
      SCOPED_TRACE(path + " open " + std::to_string(static_cast<int>(open)));
      std::unique_ptr<Lexicon> lexicon = OpenLexicon(path, open);
      ASSERT_NE(lexicon, nullptr);
      EXPECT_EQ(lexicon->type(), format == Format::k05 ? Lexicon::COMPILED_05 : Lexicon::COMPILED_06);

      std::vector<LexicalWord> words;
      ASSERT_TRUE(lexicon->GetWordsFromSpelling("read", &words));
      // The order is fixed by the keys: "read" leads to the first word and "read1" to the second,
      // so an unordered comparison would hide swapped homographs.
      EXPECT_EQ(Ids(words), (std::vector<std::string>{"read_past", "read_pres"}));
      EXPECT_EQ(Prons(words[0]), std::vector<std::string>{"xx-YY.0=r e1 d"});
      EXPECT_EQ(words[1].s("xx.0"), "read_pres");  // a compiled word's only spelling is its id

      ASSERT_TRUE(lexicon->GetWordsFromSpelling("record", &words));
      EXPECT_EQ(Ids(words), (std::vector<std::string>{"record_n", "record_v"}));
      // The source calls this pronunciation "a". Compiled files do not keep that name, so the id
      // comes back built from the phonology's language and region.
      EXPECT_EQ(Prons(words[1]), std::vector<std::string>{"xx-YY.0=r i0 . k o1 r d"});

      ASSERT_TRUE(lexicon->GetWordsFromSpelling("lead", &words));
      ASSERT_EQ(words.size(), 1u);
      EXPECT_EQ(Prons(words[0]),
                (std::vector<std::string>{"xx-YY.0=l i1 d", "xx-YY.1=l e1 d"}));
      ASSERT_TRUE(lexicon->GetWordsFromSpelling("ned", &words));
      EXPECT_EQ(words[0].syntax(), LexiconProto_Entry_Syntax_NAME);
      EXPECT_TRUE(lexicon->ContainsSpelling("color"));
      EXPECT_TRUE(lexicon->ContainsSpelling("colour"));
      EXPECT_FALSE(lexicon->ContainsSpelling("colr"));
      EXPECT_FALSE(lexicon->ContainsSpelling(""));
      EXPECT_FALSE(lexicon->ContainsWordId(""));
      EXPECT_FALSE(lexicon->GetWordsFromSpelling("colr", &words));

      LexicalWord word;
      ASSERT_TRUE(lexicon->GetWord("sil", &word));
      EXPECT_EQ(Prons(word), std::vector<std::string>{"xx-YY.0=sil"});
      EXPECT_EQ(word.s("xx.0"), "sil");
      EXPECT_TRUE(lexicon->ContainsWordId("sil"));
      ASSERT_TRUE(lexicon->GetWord("record_n", &word));
      EXPECT_EQ(Prons(word), std::vector<std::string>{"xx-YY.0=r e1 . k o0 r d"});
      EXPECT_EQ(lexicon->Size(), -1);
      // Ids no compiled lexicon can know, made-up numeric ids among them,
      // fail without harm.
      for (const char* id : {"nothing", "99999", "4294967296", "18446744073709551617"}) {
        // 4294967296 is 2^32 and 18446744073709551617 is 2^64 + 1. Cut down to 32 bits they would
        // become 0 and 1, which could pass for real codes, so format 05 has to reject numbers too
        // large for a code rather than wrap them.
        EXPECT_FALSE(lexicon->GetWord(id, &word)) << id;
        EXPECT_FALSE(lexicon->ContainsWordId(id)) << id;
      }

      if (format == Format::k05) {
        // Ordinary words are named by their codes; equal sets share one.
        std::vector<LexicalWord> tin, tinn;
        ASSERT_TRUE(lexicon->GetWordsFromSpelling("tin", &tin));
        ASSERT_TRUE(lexicon->GetWordsFromSpelling("tinn", &tinn));
        EXPECT_EQ(tin[0].wordid(), tinn[0].wordid());
        EXPECT_TRUE(internal::IsNumericWordId(tin[0].wordid()));
        EXPECT_FALSE(lexicon->ContainsWordId("tin"));
        EXPECT_TRUE(lexicon->ContainsWordId(tin[0].wordid()));
        // A removed spelling is present for ContainsSpelling yet yields no words, so the two calls
        // may disagree.
        EXPECT_TRUE(lexicon->ContainsSpelling("pruned"));
        EXPECT_FALSE(lexicon->GetWordsFromSpelling("pruned", &words));
      } else {
        EXPECT_TRUE(lexicon->ContainsWordId("tin"));
        ASSERT_TRUE(lexicon->GetWord("colour", &word));
        EXPECT_EQ(word.wordid(), "colour");
      }
    }
  }
}

// Guards the reset of each element inside GetWordsFromSpelling. Without it, data set by the caller
// or left from a word with more pronunciations could mix into the next result.
TEST_F(CompiledLexiconTest, ReusedVectorsKeepNothingOfEarlierWords) {
  for (Format format : {Format::k05, Format::k06}) {
    const std::string path = dir_.Path("reuse.lex");
    ASSERT_TRUE(Compile(lexicon_, format, path));
    std::unique_ptr<Lexicon> lexicon = OpenLexicon(path, Open::kPathMapped);
    ASSERT_NE(lexicon, nullptr);
    std::vector<LexicalWord> words;
    ASSERT_TRUE(lexicon->GetWordsFromSpelling("lead", &words));
    // "read" has two words, so sizing the vector to 2 first means that words[0] is reused in place
    // rather than built anew.
    words.resize(2);
    words[0].SetSpelling("zz.9", "stale");
    words[0].set_comment("stale");
    ASSERT_TRUE(lexicon->GetWordsFromSpelling("read", &words));
    EXPECT_EQ(words[0].s_size(), 1);
    // "lead" left two pronunciations in words[0]; a count of 1 shows that the second is gone.
    EXPECT_EQ(words[0].p_size(), 1);
    EXPECT_EQ(words[0].comment(), "");
  }
}

// Homograph keys are formed by adding a number to the spelling, so "ab" with number 1 and the real
// spelling "ab1" meet in one key. In the first case two words claim "ab1"; in the second nothing
// clashes directly, but a walk from "ab" would go on into "ab1" and return a foreign word.
TEST_F(CompiledLexiconTest, SpellingKeysThatCollideAreRefused) {
  struct Case {
    const char* what;
    const char* entries;
  } cases[] = {
      {"second word of ab is the first of ab1",
       "w { id: \"ab_a\" p { id: \"a\" v: \"a1\" } s { id: \"xx.0\" v: \"ab\" } c: \"\" } "
       "w { id: \"ab_b\" p { id: \"a\" v: \"e1\" } s { id: \"xx.0\" v: \"ab\" } c: \"\" } "
       "w { id: \"ab1\" p { id: \"a\" v: \"i1\" } s { id: \"xx.0\" v: \"ab1\" } c: \"\" }"},
      {"ab1 would continue the words of ab",
       "w { id: \"ab\" p { id: \"a\" v: \"a1\" } s { id: \"xx.0\" v: \"ab\" } c: \"\" } "
       "w { id: \"ab1\" p { id: \"a\" v: \"i1\" } s { id: \"xx.0\" v: \"ab1\" } c: \"\" }"},
  };
  for (const Case& c : cases) {
    FlexibleLexicon lexicon;
    ASSERT_TRUE(LoadText(std::string("header: \"CombinedLexicon\" ") + c.entries, &lexicon));
    for (Format format : {Format::k05, Format::k06}) {
      android_host::ScopedLogCapture capture;
      EXPECT_FALSE(Compile(lexicon, format, dir_.Path("collide.lex"), {})) << c.what;
      EXPECT_NE(capture.Text().find("Spelling key \"ab1"), std::string::npos) << capture.Text();
    }
  }
}

// The id "ab?" of the first word equals the spelling key of the second. The spelling keys "x?" and
// "ab?" do not clash with each other, so the refusal comes later, when the values are counted
// against the dictionary's keys.
TEST_F(CompiledLexiconTest, WordIdEqualToASpellingKeyIsRefusedInFormat06) {
  FlexibleLexicon lexicon;
  ASSERT_TRUE(LoadText(
      "header: \"CombinedLexicon\" "
      "w { id: \"ab?\" p { id: \"a\" v: \"a1\" } s { id: \"xx.0\" v: \"x\" } c: \"\" } "
      "w { id: \"ab\" p { id: \"a\" v: \"e1\" } s { id: \"xx.0\" v: \"ab\" } c: \"\" }",
      &lexicon));
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(Compile(lexicon, Format::k06, dir_.Path("merged.lex06")));
  EXPECT_NE(capture.Text().find("Invalid size of mappings!"), std::string::npos);
}

// A syntax is stored as one byte above the phoneme keys. With an offset of 245, a syntax value
// above 10 passes 255 and would wrap onto a phoneme's key, so the compiler has to refuse it. NAME
// is expected to fit here and LETTER is not.
TEST_F(CompiledLexiconTest, SyntaxByteMustNotWrap) {
  // 240 consonants, one vowel: 244 phoneme keys, syntax offset 245.
  PhonologyDefinitions definitions;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "language: \"xx\" region: \"YY\" wordid_definition: \".+\" spelling_definition: \".+\" "
      "legalizing_vowel: \"a\" phoneme_def { name: \"a\" vowel: true } "
      "stress_def { stress: 1 vowels: \"a\" }",
      &definitions));
  for (int i = 0; i < 240; ++i) definitions.add_phoneme_def()->set_name("c" + std::to_string(i));
  Phonology big;
  ASSERT_TRUE(big.Setup(definitions));
  for (const char* syntax : {"NAME", "LETTER"}) {
    FlexibleLexicon lexicon;
    lexicon.set_legal_vowels(big.legal_vowels());
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        std::string("header: \"x\" w { id: \"w\" p { id: \"a\" v: \"c7 a1\" } "
                    "s { id: \"xx.0\" v: \"w\" } c: \"\" syn: ") + syntax + " }",
        &proto));
    ASSERT_TRUE(lexicon.Load(proto));
    BinaryLexicon compiled(big);
    android_host::ScopedLogCapture capture;
    const bool ok = compiled.Compile(lexicon);
    if (std::string(syntax) == "NAME") {
      ASSERT_TRUE(ok);
      LexicalWord word;
      ASSERT_TRUE(compiled.GetWord("w", &word));
      EXPECT_EQ(word.syntax(), LexiconProto_Entry_Syntax_NAME);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(capture.Text().find("does not fit beside 244 phonemes"), std::string::npos);
    }
  }
}

// A lexicon compiled for another phonology (one that lacks some of its
// phonemes: here "k" and "t" are gone) is refused at load in both formats,
// instead of decoding its words into phonemes the voice does not know.
TEST_F(CompiledLexiconTest, APhonologyLackingTheLexiconsPhonemesIsRefused) {
  std::string text = kPhonology;
  const std::string kt = R"(phoneme_def { name: "k" } phoneme_def { name: "t" })";
  const size_t at = text.find(kt);
  // The text to cut must match kPhonology exactly, single spaces included; this assertion catches
  // a change to the fixture before erase is called with npos.
  ASSERT_NE(at, std::string::npos);
  Phonology smaller;
  ASSERT_TRUE(smaller.Setup(text.erase(at, kt.size())));
  // A phonology with more phonemes than the lexicon's is fine.
  std::string more = kPhonology;
  // "z" goes in front of all other phonemes and moves their positions by one. Both formats must
  // still load, so acceptance may depend on which phonemes exist but not on their order.
  more.insert(more.find("phoneme_def"), R"(phoneme_def { name: "z" } )");
  Phonology larger;
  ASSERT_TRUE(larger.Setup(more));
  for (Format format : {Format::k05, Format::k06}) {
    const std::string path = dir_.Path(format == Format::k05 ? "a.lex05" : "a.lex06");
    ASSERT_TRUE(Compile(lexicon_, format, path));
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(std::unique_ptr<Lexicon>(Lexicon::Create(smaller, path)), nullptr);
    EXPECT_NE(capture.Text().find("\" is not in the phonology (the lexicon was compiled"),
              std::string::npos)
        << capture.Text();
    EXPECT_NE(std::unique_ptr<Lexicon>(Lexicon::Create(larger, path)), nullptr);
  }
}

// Covers both accepted forms of the header and the messages for several ways it can fail. The
// third case shows how loose the match is: another first word, a tab, a carriage return, a blank
// line and "Version" in place of "Format" all still give format 06.
TEST_F(CompiledLexiconTest, HeaderCases) {
  // The type is compared only when ok is true, and the message, which is null for those cases,
  // only when it is false. The "X" stands for the first byte of the sections.
  struct Case {
    const char* header;
    bool ok;
    Lexicon::Type type;
    const char* message;
  } cases[] = {
      {"header: \"CombinedLexicon\"\nw {}", true, Lexicon::TEXT, nullptr},
      {"VELARTO_WORKS lexicon\nFormat 05\nX", true, Lexicon::COMPILED_05, nullptr},
      {"VelartoFile \t Lexicon\r\n\nVersion   06\nX", true, Lexicon::COMPILED_06, nullptr},
      {"VELARTO_WORKS lexicon\nFormat 07\nX", false, Lexicon::UNKNOWN,
       "Lexicon cannot be parsed: Unsupported format: 07"},
      {"VELARTO lexicon\nFormat 05\n", false, Lexicon::UNKNOWN, "Bad Header in lexicon file"},
      {"VELARTO_WORKS grammar\nFormat 05\n", false, Lexicon::UNKNOWN,
       "File is not a lexicon file"},
      {"VELARTO_WORKS lexicon\nFormats 05\n", false, Lexicon::UNKNOWN,
       "Bad Header in lexicon file, expected 'Format' field"},
      {"", false, Lexicon::UNKNOWN, "Bad Header in lexicon file"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.Write("header", c.header);
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path, FileResource::READ));
    android_host::ScopedLogCapture capture;
    Lexicon::Type type = Lexicon::UNKNOWN;
    ASSERT_EQ(Lexicon::ReadType(file.get(), &type), c.ok) << c.header;
    if (c.ok) {
      EXPECT_EQ(type, c.type);
      // Rewound for text, else just after the second line's newline.
      EXPECT_EQ(file->get_char(), c.type == Lexicon::TEXT ? 'h' : 'X') << c.header;
    } else {
      EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    }
  }
}

// One capture spans the whole test, so each search looks through everything logged so far, not
// just the last call's output.
TEST_F(CompiledLexiconTest, FactoryErrors) {
  android_host::ScopedLogCapture capture;
  const std::string text = dir_.Write("text.lex", kLexicon);
  EXPECT_EQ(Lexicon::Create(phonology_, text), nullptr);
  EXPECT_NE(capture.Text().find("Bad lexicon (bad type - invalid or obsolete)!"),
            std::string::npos);
  EXPECT_EQ(Lexicon::Create(phonology_, dir_.Path("missing.lex")), nullptr);
  EXPECT_NE(capture.Text().find("Failed to open lexicon file: " + dir_.Path("missing.lex")),
            std::string::npos);

  // Each compiled class refuses the other format.
  const std::string lex05 = dir_.Path("f.lex05"), lex06 = dir_.Path("f.lex06");
  ASSERT_TRUE(Compile(lexicon_, Format::k05, lex05));
  ASSERT_TRUE(Compile(lexicon_, Format::k06, lex06));
  std::unique_ptr<FileResource> file(MmapFileResource::Open(lex06, FileResource::READ));
  // Loading directly skips the factory, which would pick the class that fits the file; here the
  // class has to notice the mismatch itself.
  CompressedLexicon compressed(phonology_);
  EXPECT_FALSE(compressed.Load(file.get()));
  file.reset(MmapFileResource::Open(lex05, FileResource::READ));
  BinaryLexicon binary(phonology_);
  EXPECT_FALSE(binary.Load(file.get()));
  EXPECT_NE(capture.Text().find("Wrong type of lexicon!"), std::string::npos);
}

// Compiled files laid out section by section, without the compiler: the two
// header lines, then (format 05) the spelling, spelling-to-fixed-word and
// fixed-word-to-pronunciation tries, the coder (pronunciation and phoneme
// dictionaries), the removed spellings and the fixed word ids, or (format
// 06) the coder, the string dictionary and its mapping array.
TEST_F(CompiledLexiconTest, FilesLaidOutByHandLoad) {
  namespace blocks = sonel::testing_util;
  // The files are built without Save, so a mistake made alike in writing and reading, which a
  // round trip would not notice, shows up here.
  auto phonemes = blocks::TrieOf({"r", "d", "t", "n", "e1", "i1", ".", "|", "sil"});
  // A pronunciation is a string with one byte per phoneme, the byte being the phoneme's key id.
  // That is why {"r", "e1", "d"} gives a three-byte key.
  auto encode = [&phonemes](const std::vector<std::string>& pron) {
    std::string key;
    for (const std::string& p : pron) key += static_cast<char>(phonemes->Lookup(p));
    return key;
  };
  const std::string red = encode({"r", "e1", "d"}), reed = encode({"r", "i1", "d"}),
                    tin = encode({"t", "i1", "n"});
  // The encoded strings are themselves trie keys, and their ids are the codes that words refer to.
  // The ids are taken from Lookup, since a trie assigns them in its own order.
  auto prons = blocks::TrieOf({red, reed, tin});
  const std::string coder =
      blocks::DictionaryBlock(prons.get()) + blocks::DictionaryBlock(phonemes.get());
  const std::string header = "VELARTO_WORKS lexicon\n";
  // In format 05 only the two readings of "read" have fixed ids; "tin" is left out, so its code
  // has to serve as its id.
  auto fixed = blocks::TrieOf({"read_past", "read_pres"});
  const std::string lex05 =
      header + "Format 05\n" +
      blocks::KeyValueTrieBlock({{"read", prons->Lookup(red)},
                                 {"read1", prons->Lookup(reed)},
                                 {"tin", prons->Lookup(tin)}}) +
      blocks::KeyValueTrieBlock({{"read", fixed->Lookup("read_past")},
                                 {"read1", fixed->Lookup("read_pres")}}) +
      blocks::KeyValueTrieBlock({{"read_past", prons->Lookup(red)},
                                 {"read_pres", prons->Lookup(reed)}}) +
      coder + blocks::DictionaryBlock(nullptr) + blocks::DictionaryBlock(fixed.get());
  auto strings = blocks::TrieOf({"read_past", "read_pres", "read?", "read1?"});
  // One value per key, four in all. The chain for "read" is: "read?" holds the key id of
  // "read_past", whose own value is the code of r e1 d; "read1?" leads in the same way to r i1 d.
  std::vector<uint32_t> mapping(4);
  mapping[strings->Lookup("read_past")] = prons->Lookup(red);
  mapping[strings->Lookup("read_pres")] = prons->Lookup(reed);
  mapping[strings->Lookup("read?")] = strings->Lookup("read_past");
  mapping[strings->Lookup("read1?")] = strings->Lookup("read_pres");
  const std::string lex06 = header + "Format 06\n" + coder +
                            blocks::DictionaryBlock(strings.get()) + blocks::PackedArray(mapping);
  auto pron = [](const LexicalWord& word) { return word.p("default").ToString(); };
  for (const std::string* bytes : {&lex05, &lex06}) {
    const std::string path = dir_.Write("hand.lex", *bytes);
    for (Open open : {Open::kPathMapped, Open::kFilePlain, Open::kFileMemory}) {
      SCOPED_TRACE(bytes == &lex05 ? "format 05" : "format 06");
      std::unique_ptr<Lexicon> lexicon = OpenLexicon(path, open);
      ASSERT_NE(lexicon, nullptr);
      std::vector<LexicalWord> words;
      ASSERT_TRUE(lexicon->GetWordsFromSpelling("read", &words));
      ASSERT_EQ(words.size(), 2u);
      EXPECT_EQ(words[0].wordid(), "read_past");
      EXPECT_EQ(pron(words[0]), "r e1 d");
      EXPECT_EQ(words[1].wordid(), "read_pres");
      EXPECT_EQ(pron(words[1]), "r i1 d");
      EXPECT_FALSE(lexicon->GetWordsFromSpelling("lead", &words));
      if (bytes == &lex05) {
        // A word without a fixed id is its pronunciation set's code.
        ASSERT_TRUE(lexicon->GetWordsFromSpelling("tin", &words));
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].wordid(), std::to_string(prons->Lookup(tin)));
        EXPECT_EQ(pron(words[0]), "t i1 n");
      }
    }
  }
}

// Engine-core lines go to the logger's sink; the test keeps them.
std::string* sonel_lines = nullptr;
// The logger's callback has no argument for caller data, so the lines go through the global
// pointer. While that is null they are dropped.
void KeepSonelLine(sonel::LogLevel, const char*, const char* text) {
  if (sonel_lines != nullptr) *sonel_lines += std::string(text) + "\n";
}

// Takes an intact file of each format and damages it one way at a time: cut short, one bit flipped
// under a digest, a bad checksum trailer, wrong sizes, an extra byte. Each must give a null
// lexicon, and the intact file is opened in between to show that the damage is the cause.
TEST_F(CompiledLexiconTest, DamagedFilesFailToLoad) {
  std::string lines;
  sonel_lines = &lines;
  sonel::Logger::SetCallback(&KeepSonelLine);
  for (Format format : {Format::k05, Format::k06}) {
    const std::string path = dir_.Path("whole.lex");
    ASSERT_TRUE(Compile(lexicon_, format, path));
    const std::string bytes = file::ReadFile(path);
    // Truncations fail, mapped and plain: every cut in the header and the
    // last bytes, a sample in between.
    for (size_t size = 0; size < bytes.size();
         size += (size < 40 || size + 24 > bytes.size()) ? 1 : 11) {
      const std::string cut = dir_.Write("cut.lex", bytes.substr(0, size));
      for (Open open : {Open::kPathMapped, Open::kFilePlain}) {
        android_host::ScopedLogCapture capture;
        EXPECT_EQ(OpenLexicon(cut, open), nullptr) << size;
      }
    }
    // With the digest the compiler writes beside the file, any changed byte
    // of the sections is refused before a section is read (one in the
    // header already fails as no lexicon).
    const std::string flipped = dir_.Path("flip.lex");
    // The digest is computed from the intact bytes and stays in place while flip.lex is rewritten,
    // so each changed version is compared with the intact file's digest.
    ASSERT_TRUE(file::ReplaceFileContents(SidecarPath(flipped), SidecarText(bytes)));
    for (size_t at = 32; at < bytes.size(); at += 13) {
      std::string broken = bytes;
      broken[at] ^= 0x10;
      dir_.Write("flip.lex", broken);
      android_host::ScopedLogCapture capture;
      EXPECT_EQ(OpenLexicon(flipped, Open::kPathMapped), nullptr) << at;
      EXPECT_NE(capture.Text().find("does not match its digest"), std::string::npos) << at;
    }
    dir_.Write("flip.lex", bytes);
    EXPECT_NE(OpenLexicon(flipped, Open::kPathMapped), nullptr);
    // A file of an earlier writer, with its checksum trailer, loads; one
    // whose trailer does not match is refused.
    EXPECT_NE(OpenLexicon(dir_.Write("old.lex", internal::Resealed(bytes)), Open::kPathMapped),
              nullptr);
    {
      std::string old = internal::Resealed(bytes);
      // Offset 40 lies 8 bytes into the sections, so the header still reads as valid and the
      // trailer, computed before the change, no longer fits.
      old[40] ^= 1;
      android_host::ScopedLogCapture capture;
      EXPECT_EQ(OpenLexicon(dir_.Write("old.lex", old), Open::kFilePlain), nullptr);
      EXPECT_NE(capture.Text().find("checksum mismatch"), std::string::npos);
    }
    // Sizes and counts that point past the data fail.
    const std::string& plain = bytes;
    const size_t first_block = 32;  // right after the header
    struct Damage {
      const char* what;
      size_t offset;
      uint32_t value;
    } damages[] = {
        {"first size one too large", first_block, 0},
        {"first size huge", first_block, 0x7FFFFFF0},
    };
    for (Damage damage : damages) {
      std::string broken = plain;
      uint32_t value;
      memcpy(&value, &broken[damage.offset], 4);
      // A value of 0 in the table means add one to the stored size; anything else replaces it.
      value = damage.value == 0 ? value + 1 : damage.value;
      memcpy(&broken[damage.offset], &value, 4);
      lines.clear();
      android_host::ScopedLogCapture capture;
      EXPECT_EQ(OpenLexicon(dir_.Write("broken.lex", broken), Open::kPathMapped),
                nullptr)
          << damage.what;
      // The exact message is checked only for format 05, whose first block is a trie that begins
      // with its total size. Format 06 begins with the coder, so only the refusal is checked
      // there.
      if (format == Format::k05 && damage.value == 0) {
        EXPECT_NE(lines.find("Corrupt trie structure: Expected"), std::string::npos) << lines;
      }
    }
    // Bytes after the last section are refused.
    android_host::ScopedLogCapture capture;
    // One trailing byte leaves each section readable; only the check of where the sections end can
    // catch it.
    EXPECT_EQ(OpenLexicon(dir_.Write("long.lex", plain + "x"), Open::kPathMapped),
              nullptr);
    EXPECT_NE(capture.Text().find("its sections end at byte"), std::string::npos);
  }
  // Packed values that do not cover the keys: the mapping array of format
  // 06 is the last block; drop its words and fix the count.
  const std::string path = dir_.Path("short.lex");
  ASSERT_TRUE(Compile(lexicon_, Format::k06, path));
  const std::string bytes = file::ReadFile(path);
  uint32_t words;
  // Find the count: the last block is descriptor (16), count (4), words.
  bool found = false;
  for (size_t at = bytes.size() - 4; at > 32 && !found; --at) {
    memcpy(&words, &bytes[at], 4);
    // The count is recognised by its fit: after it must come exactly that many 8-byte words. With
    // 3 words it sits at size - 28, as 28 = 4 + 24. Zero is left out, since four zero bytes at the
    // very end would fit too.
    if (words > 0 && at + 4 + 8ull * words == bytes.size()) {
      found = true;
      const uint32_t none = 0;
      // Keeps the descriptor, then ends the file with a count of zero. The block is complete in
      // itself, but there are no words behind the values that the keys need.
      std::string broken = bytes.substr(0, at);
      broken.append(reinterpret_cast<const char*>(&none), 4);
      android_host::ScopedLogCapture capture;
      EXPECT_EQ(OpenLexicon(dir_.Write("short2.lex", broken), Open::kPathMapped),
                nullptr);
      EXPECT_NE(capture.Text().find("Failed to load ID mappings!"), std::string::npos);
    }
  }
  // Without this, a scan that finds no count would let the test pass without trying the damage.
  EXPECT_TRUE(found);
  // Both resets come before `lines` is destroyed, as sonel_lines points to it.
  sonel::Logger::SetCallback(nullptr);
  sonel_lines = nullptr;
}

// The byte ranges of the packed arrays of a compiled file: in format 05 the
// values of the three key-value tries after the header (each its total
// size, a dictionary of its image size and the image padded to 4 bytes,
// then descriptor, word count and words); in format 06 the mapping array,
// the last section.
std::vector<std::pair<size_t, size_t>> PackedArrays(const std::string& bytes, Format format) {
  constexpr size_t kHeader = 32;
  auto word32 = [&bytes](size_t at) {
    uint32_t value = 0;
    if (at + 4 <= bytes.size()) memcpy(&value, &bytes[at], 4);
    return value;
  };
  std::vector<std::pair<size_t, size_t>> ranges;
  if (format == Format::k05) {
    size_t at = kHeader;
    for (int trie = 0; trie < 3; ++trie) {
      const uint32_t image = word32(at + 4);
      // Skips the total size and the image size, 4 bytes each, then the image and its padding. An
      // image of 13 bytes gets (4 - 1) % 4 = 3 more to make 16; one of 16 gets (4 - 0) % 4 = 0.
      const size_t values = at + 8 + image + (4 - image % 4) % 4;
      const uint32_t words = word32(values + 16);
      // 20 is the 16-byte descriptor plus the 4-byte word count, so the range covers the whole
      // array block, not just its words.
      if (words > 0) ranges.emplace_back(values, 20 + 8ull * words);
      // The total counts its own 4 bytes, so adding it lands on the next trie.
      at += word32(at);
    }
    return ranges;
  }
  const size_t end = bytes.size();
  for (size_t at = end - 4; at > kHeader + 16; --at) {
    const uint32_t words = word32(at);
    if (words > 0 && at + 4 + 8ull * words == end) return {{at - 16, 20 + 8ull * words}};
  }
  return ranges;
}

// Packed arrays damaged in a file without a digest: the file loads or not,
// but no lookup the lexicon compiler's dump makes (every spelling, every
// word of it, every listed id) reads outside an array. Run under the
// sanitizers to see a stray read.
TEST_F(CompiledLexiconTest, DamagedPackedArraysAreBounded) {
  sonel::Logger::SetCallback([](sonel::LogLevel, const char*, const char*) {});
  struct Damage {
    const char* what;
    std::function<void(std::string* array)> apply;
  } damages[] = {
      {"every byte set", [](std::string* a) { a->assign(a->size(), '\xff'); }},
      {"words set, descriptor kept",
       [](std::string* a) { std::fill(a->begin() + 20, a->end(), '\xff'); }},
      {"words cleared", [](std::string* a) { std::fill(a->begin() + 20, a->end(), '\0'); }},
      {"widths and modes of the descriptor flipped",
       [](std::string* a) {
         // Only the 16 descriptor bytes change; the count and words stay as they were, so the
         // reader is told to unpack good data with wrong parameters.
         for (size_t i = 0; i < 16; ++i) (*a)[i] ^= static_cast<char>(0x5a);
       }},
      {"words raised by one",
       [](std::string* a) {
         // Each byte is raised on its own with no carry, so 0xff turns into 0x00 and its neighbour
         // does not notice.
         for (size_t i = 20; i < a->size(); ++i) (*a)[i] = static_cast<char>((*a)[i] + 1);
       }},
  };
  for (Format format : {Format::k05, Format::k06}) {
    const std::string path = dir_.Path("arrays.lex");
    ASSERT_TRUE(Compile(lexicon_, format, path));
    const std::string bytes = file::ReadFile(path);
    const auto arrays = PackedArrays(bytes, format);
    // A failed search would leave nothing to damage and the test would pass idly, so the number of
    // arrays is fixed first: three tries in format 05, one mapping in format 06.
    ASSERT_EQ(arrays.size(), format == Format::k05 ? 3u : 1u);
    for (size_t a = 0; a < arrays.size(); ++a) {
      for (const Damage& damage : damages) {
        SCOPED_TRACE(std::string(damage.what) + " in array " + std::to_string(a) +
                     (format == Format::k05 ? " of format 05" : " of format 06"));
        std::string damaged = bytes;
        std::string array = damaged.substr(arrays[a].first, arrays[a].second);
        damage.apply(&array);
        damaged.replace(arrays[a].first, arrays[a].second, array);
        android_host::ScopedLogCapture capture;
        std::unique_ptr<Lexicon> lexicon =
            OpenLexicon(dir_.Write("damaged.lex", damaged), Open::kPathMapped);
        // Being refused at load is a valid outcome; what follows is for files that still load.
        if (lexicon == nullptr) continue;
        std::vector<std::string> spellings, ids = {"sil", "0", "1", "7", "4294967295"};
        if (auto* compressed = dynamic_cast<CompressedLexicon*>(lexicon.get())) {
          spellings = compressed->AllSpellings();
          for (const std::string& id : compressed->FixedWordIds()) ids.push_back(id);
        } else if (auto* binary = dynamic_cast<BinaryLexicon*>(lexicon.get())) {
          spellings = binary->AllSpellings();
          for (const std::string& id : binary->AllWordIds()) ids.push_back(id);
        }
        spellings.insert(spellings.end(), {"read", "record", "colour", "tin"});
        std::vector<LexicalWord> words;
        for (const std::string& spelling : spellings) {
          if (!lexicon->GetWordsFromSpelling(spelling, &words)) continue;
          for (const LexicalWord& word : words) ids.push_back(word.wordid());
        }
        LexicalWord word;
        for (const std::string& id : ids) {
          // The results are ignored: wrong words are acceptable here, reads outside an array are
          // not.
          lexicon->GetWord(id, &word);
          lexicon->ContainsWordId(id);
        }
      }
    }
  }
  sonel::Logger::SetCallback(nullptr);
}

}  // namespace
}  // namespace tts
}  // namespace speech
