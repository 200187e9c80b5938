// The engine-core text lexicon: file headers, Save and Load, editing with
// its index rules, Filter, PruneCommentContains, VerifyIds and comparison.
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::OpenText;
using testing_util::ScopedSonelLog;

// Each test starts from a CombinedLexicon freshly loaded with this text, then reads, edits,
// filters or saves it and compares the result with literal values. The entries are chosen for what
// they exercise: two words share the spelling "lead", "colour" has two spellings and only a
// British pronunciation, "café" is not ASCII, and the double space in "l  eh1 d" shows whether
// pronunciations are normalised. Entry order matters throughout, because removal moves the last
// entry into the gap. Messages are read from a ScopedSonelLog, reset wherever earlier lines could
// satisfy a later check.
const char kText[] = R"(header: "CombinedLexicon"
w { id: "lead_n" p { id: "en-US.0" v: "l  eh1 d" } s { id: "en.0" v: "lead" } c: "metal" }
w { id: "lead_v" p { id: "en-US.0" v: "l iy1 d" } p { id: "en-GB.0" v: "l ii1 d" }
  s { id: "en.0" v: "lead" } c: "verb" syn: CONTENT m { pos: VERB } }
w { id: "colour" p { id: "en-GB.0" v: "k ah1 . l er0" } s { id: "en.0" v: "colour" }
  s { id: "en.1" v: "color" } c: "british spelling" }
w { id: "café" p { id: "en-US.0" v: "k ae0 . f ey1" } s { id: "en.0" v: "café" } c: "" }
)";

class CombinedLexiconTest : public ::testing::Test {
 protected:
  // The file goes out of scope when this returns; the lexicon can outlive it because the entries
  // are parsed into its own LexiconProto. A failed ASSERT here keeps the test body from running on
  // an empty lexicon.
  void SetUp() override {
    auto file = OpenText(dir_, "lexicon.textproto", kText);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(lexicon_.Load(file.get(), false));
  }

  // Joins the ids in entry order with a space after each one, the last included, so expected
  // strings end in a space. Comparing the whole string checks the order as well as the membership.
  std::string Ids(const CombinedLexicon& lexicon) {
    std::string ids;
    for (const std::string& id : lexicon.AllWordIds()) ids += id + " ";
    return ids;
  }

  file::ScratchDir dir_;
  CombinedLexicon lexicon_;
};

TEST_F(CombinedLexiconTest, HeaderTypes) {
  ScopedSonelLog log;
  struct Case {
    const char* text;
    Lexicon::Type type;
    const char* message;
  } cases[] = {
      {kText, Lexicon::COMBINED, ""},
      {"VELARTO_WORKS lexicon\nFormat 05\nxyz", Lexicon::COMPRESSED_SPELLINGS_MARISA, ""},
      {"VelartoFile Lexicon\nVersion 05\n", Lexicon::COMPRESSED_SPELLINGS_MARISA, ""},
      {"VELARTO_WORKS lexicon\nFormat 06\n", Lexicon::UNDEFINED,
       "Lexicon cannot be parsed: Unsupported format \"06\""},
      {"VELARTO_WORKS voice\nFormat 05\n", Lexicon::UNDEFINED, "File is not a lexicon file"},
      {"w { id: \"a\" }", Lexicon::UNDEFINED, "Bad Header in lexicon file"},
      {"VELARTO_WORKS lexicon\nKind 05\n", Lexicon::UNDEFINED,
       "Bad Header in lexicon file, expected 'Format' field"},
      {"", Lexicon::UNDEFINED, "Bad Header in lexicon file"},
  };
  // Every case goes through ReadType and then, after a rewind, through IsCompiled on the same file
  // object.
  for (const Case& c : cases) {
    log.Reset();
    auto file = OpenText(dir_, "header", c.text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Lexicon::ReadType(file.get(), false), c.type) << c.text;
    EXPECT_TRUE(log.Has(c.message)) << log.Text();
    // The header of a text lexicon is itself a field of the LexiconProto text, so the parser must
    // still find it: the position has to be back at 0.
    if (c.type == Lexicon::COMBINED) {
      EXPECT_EQ(file->Tell(), 0);
    }
    // Of the two accepted compiled headers only the one starting "VE" has a body ("xyz"); the one
    // starting "Ve" ends with its header and has nothing to read next.
    if (c.type == Lexicon::COMPRESSED_SPELLINGS_MARISA && c.text[0] == 'V' && c.text[1] == 'E') {
      EXPECT_EQ(file->get_char(), 'x');  // just after the header
    }
    // ReadType and get_char may have moved the position, and IsCompiled has to see the header from
    // its start.
    file->rewind();
    // Anything but a text lexicon counts as compiled.
    EXPECT_EQ(Lexicon::IsCompiled(file.get(), true), c.type != Lexicon::COMBINED);
  }
  auto file = OpenText(dir_, "header", "VELARTO_WORKS lexicon\nKind 05\n");
  EXPECT_FALSE(Lexicon::IsValid(file.get(), true));
  EXPECT_TRUE(log.Has("expected 'Format' field, got \"Kind\" instead")) << log.Text();
  file = OpenText(dir_, "header", "VELARTO_WORKS lexicon\nFormat 06\n");
  // Format 06 is valid here although ReadType gives UNDEFINED for it: IsValid accepts the shape of
  // the header, not the format number. The position must return to 0 so that the file can still be
  // loaded.
  EXPECT_TRUE(Lexicon::IsValid(file.get(), true));
  EXPECT_EQ(file->Tell(), 0);
  EXPECT_EQ(Lexicon::TypeToString(Lexicon::COMBINED), "combined");
  EXPECT_EQ(Lexicon::TypeToString(Lexicon::COMPRESSED_SPELLINGS_MARISA),
            "compressed_spellings_marisa");
  EXPECT_EQ(Lexicon::TypeToString(static_cast<Lexicon::Type>(2)), "undefined or obsolete!");
}

TEST_F(CombinedLexiconTest, Lookups) {
  ScopedSonelLog log;
  EXPECT_EQ(lexicon_.Size(), 4);
  EXPECT_TRUE(lexicon_.Contains("lead_v"));
  // "lead" is a spelling of two words but the id of none.
  EXPECT_FALSE(lexicon_.Contains("lead"));
  // Pronunciations come back in normal form.
  EXPECT_EQ(lexicon_.Pron("lead_n", 0), "l eh1 d");
  EXPECT_EQ(lexicon_.PronAsVector("lead_n", 0), (std::vector<std::string>{"l", "eh1", "d"}));
  EXPECT_EQ(lexicon_.AllProns("lead_v"), (std::vector<std::string>{"l iy1 d", "l ii1 d"}));
  EXPECT_EQ(lexicon_.NumProns("lead_v"), 2);
  EXPECT_EQ(lexicon_.Pron("lead_v", std::string("en-GB.0")), "l ii1 d");
  EXPECT_EQ(lexicon_.PronMap("lead_v", "en-GB.0"), "l ii1 d");
  EXPECT_EQ(lexicon_.AllPronsMap("lead_v").at("en-US.0"), "l iy1 d");
  // The code matches as a part of the pronunciation id: "GB" is found inside "en-GB.0".
  EXPECT_TRUE(lexicon_.ContainsPron("lead_v", "GB"));
  EXPECT_FALSE(lexicon_.ContainsPron("lead_n", "GB"));
  std::vector<std::string> variants;
  ASSERT_TRUE(lexicon_.VariantIds("lead_v", &variants));
  EXPECT_EQ(variants, (std::vector<std::string>{"en-US.0", "en-GB.0"}));
  EXPECT_FALSE(lexicon_.VariantIds("nope", &variants));
  EXPECT_EQ(lexicon_.AllSpellings("colour"), (std::vector<std::string>{"colour", "color"}));
  EXPECT_EQ(lexicon_.Spelling("colour", std::string("en.1")), "color");
  // The literal 0 selects the int overload, which is empty for every word, even one with two
  // spellings; the std::string above selects the lookup by spelling id.
  EXPECT_EQ(lexicon_.Spelling("colour", 0), "");
  EXPECT_EQ(lexicon_.Syntax("lead_v"), tts::LexiconProto_Entry_Syntax_CONTENT);
  EXPECT_EQ(lexicon_.Comment("colour"), "british spelling");
  LexiconProto_Morphology morphology;
  EXPECT_TRUE(lexicon_.Morphology("lead_v", &morphology));
  EXPECT_EQ(morphology.pos(), tts::LexiconProto_Morphology_PartOfSpeech_VERB);
  // The entry of lead_n has no m block, and that is reported as false rather than as an empty
  // morphology.
  EXPECT_FALSE(lexicon_.Morphology("lead_n", &morphology));
  EXPECT_EQ(lexicon_.WordIdsFromSpelling("lead"),
            (std::vector<std::string>{"lead_n", "lead_v"}));
  EXPECT_TRUE(lexicon_.IsValidSpelling("color"));
  EXPECT_TRUE(lexicon_.ContainsSpelling("café"));
  // The order is that of the std::map keys, compared byte by byte, not that of the entries:
  // "color" comes before "colour" because 'r' is less than 'u'.
  EXPECT_EQ(lexicon_.AllSpellings(),
            (std::vector<std::string>{"café", "color", "colour", "lead"}));
  auto homographs = lexicon_.FindHomographs();
  // Four spellings are indexed, but only "lead" belongs to more than one word.
  ASSERT_EQ(homographs.size(), 1u);
  EXPECT_EQ(homographs["lead"].size(), 2u);
  EXPECT_EQ(lexicon_.ToString("café"),
            "id: \"café\" p { id: \"en-US.0\" v: \"k ae0 . f ey1\" } s { id: \"en.0\" v: "
            "\"café\" } c: \"\" ");
  // Unknown words answer empty without a message; a bad variant logs.
  EXPECT_TRUE(lexicon_.AllProns("nope").empty());
  EXPECT_EQ(lexicon_.NumProns("nope"), 0);
  EXPECT_EQ(lexicon_.ToString("nope"), "");
  // The log has not been reset since the test began, so this also requires the lookups of known
  // words above to have been silent.
  EXPECT_EQ(log.Text(), "");
  // lead_v has two pronunciations, at 0 and 1, so 2 is the first index past the end.
  EXPECT_EQ(lexicon_.Pron("lead_v", 2), "");
  EXPECT_TRUE(log.Has("Variant '2' requested for 'lead_v': this only has 2 variants")) << log.Text();
  log.Reset();
  EXPECT_EQ(lexicon_.Pron("lead_v", -1), "");
  EXPECT_TRUE(log.Has("Variant '-1' requested")) << log.Text();
}

TEST_F(CombinedLexiconTest, SaveLoadRoundTrip) {
  const std::string path = dir_.Path("saved.textproto");
  {
    // The inner block destroys the writer before the file is read back, so the checks below do not
    // depend on output still held by it.
    std::unique_ptr<tts::FileResource> out(
        tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(lexicon_.Save(out.get()));
  }
  const std::string saved = file::ReadFile(path);
  // 26 is the length of the whole header line: 8 characters for the field name, colon and space,
  // 17 for the quoted name and 1 for the newline.
  EXPECT_EQ(saved.substr(0, 26), "header: \"CombinedLexicon\"\n");
  // UTF-8 text is written as it is, one entry per line.
  EXPECT_NE(saved.find("w { id: \"café\" "), std::string::npos) << saved;
  // The source text has two spaces after the "l". Load builds the word-id index, which rewrites
  // pronunciations in normal form, so Save writes one.
  EXPECT_NE(saved.find("v: \"l eh1 d\""), std::string::npos) << saved;
  CombinedLexicon loaded;
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(Ids(loaded), Ids(lexicon_));
  for (const std::string& id : lexicon_.AllWordIds()) {
    EXPECT_EQ(loaded.ToString(id), lexicon_.ToString(id));
  }
  EXPECT_TRUE(LexiconComparator::Equal(loaded, lexicon_));
  EXPECT_TRUE(lexicon_.CompareToOther(lexicon_));
  // Another lexicon differs.
  ASSERT_TRUE(loaded.Remove("café"));
  ScopedSonelLog log;
  // lexicon_ comes first and is therefore the "(this)" side of the message, with 4 ids against the
  // 3 left in the other.
  EXPECT_FALSE(LexiconComparator::Equal(lexicon_, loaded));
  EXPECT_TRUE(log.Has("Word ID list lengths mismatch: (this) 4 word ids != (other) 3 word ids"));
}

TEST_F(CombinedLexiconTest, BadFiles) {
  ScopedSonelLog log;
  CombinedLexicon lexicon;
  EXPECT_FALSE(lexicon.Load(dir_.Path("missing")));
  EXPECT_TRUE(log.Has("Error in reading lexicon \"")) << log.Text();
  // The header is good and the entry is cut off, so the failure comes from parsing the entries,
  // and the error line has to name the file.
  auto file = OpenText(dir_, "bad.textproto", "header: \"CombinedLexicon\" w { id: ");
  EXPECT_FALSE(lexicon.Load(file.get(), false));
  EXPECT_TRUE(log.Has("bad.textproto")) << log.Text();
  // Repeated ids are refused by VerifyIds.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"header: \"CombinedLexicon\" w { id: \"a\" c: \"\" } w { id: \"a\" c: \"\" }",
       "Duplicate wordid a found"},
      {"header: \"CombinedLexicon\" w { id: \"a\" p { id: \"x\" v: \"a\" } p { id: \"x\" v: "
       "\"b\" } c: \"\" }",
       "Duplicate pronunciation id x found in word a"},
      {"header: \"CombinedLexicon\" w { id: \"a\" s { id: \"x\" v: \"a\" } s { id: \"x\" v: "
       "\"b\" } c: \"\" }",
       "Duplicate spelling id x found in word a"},
  };
  for (const Case& c : cases) {
    log.Reset();
    // A new lexicon for each case, because Load adds to the entries already there: the id "a" left
    // by one case would count as a duplicate in the next.
    CombinedLexicon repeated;
    auto text = OpenText(dir_, "repeated", c.text);
    // The text parses and the indexes are built; false comes from VerifyIds, the last step of
    // Load.
    EXPECT_FALSE(repeated.Load(text.get(), false));
    EXPECT_TRUE(log.Has(c.message)) << log.Text();
  }
}

TEST_F(CombinedLexiconTest, EditingAndIndexRules) {
  ScopedSonelLog log;
  // Replacing an entry: same size, the new one last, the old last one in
  // its place.
  EXPECT_EQ(Ids(lexicon_), "lead_n lead_v colour café ");
  // Add removes the old entry and then appends. Removing lead_v at position 1 moves café there,
  // giving lead_n, café, colour, and the new lead_v goes to the end.
  ASSERT_TRUE(lexicon_.Add("id: \"lead_v\" p { id: \"en-US.0\" v: \"l iy1 d\" } c: \"new\""));
  EXPECT_EQ(lexicon_.Size(), 4);
  EXPECT_EQ(Ids(lexicon_), "lead_n café colour lead_v ");
  EXPECT_EQ(lexicon_.Comment("lead_v"), "new");
  EXPECT_FALSE(lexicon_.Add("id: "));
  EXPECT_TRUE(log.Has("Failed to parse lexicon entry from string \"id: \"")) << log.Text();

  // Without index updates, lookups by id fail until the index is rebuilt.
  log.Reset();
  ASSERT_TRUE(lexicon_.AddNoIndexUpdate("id: \"new\" p { id: \"a\" v: \"n uw1\" } "
                                        "s { id: \"en.0\" v: \"gnu\" } c: \"\""));
  // lead_n is still among the entries; the lookup fails only because the index is marked invalid.
  EXPECT_FALSE(lexicon_.Contains("lead_n"));
  EXPECT_TRUE(log.Has("Word ID index is not valid. Must call MakeWordIdIndex.")) << log.Text();
  lexicon_.MakeWordIdIndex();
  EXPECT_TRUE(lexicon_.Contains("new"));
  // The spelling index only grows through MakeSpellingIndex, and lists an
  // id once however often it is called.
  EXPECT_FALSE(lexicon_.ContainsSpelling("gnu"));
  lexicon_.MakeSpellingIndex();
  lexicon_.MakeSpellingIndex();
  EXPECT_EQ(lexicon_.WordIdsFromSpelling("gnu"), (std::vector<std::string>{"new"}));
  EXPECT_EQ(lexicon_.WordIdsFromSpelling("lead"),
            (std::vector<std::string>{"lead_n", "lead_v"}));

  log.Reset();
  EXPECT_FALSE(lexicon_.Remove("nope"));
  EXPECT_TRUE(log.Has("Failed to find word ID \"nope\"")) << log.Text();
  // "new" is the last entry, so removing it moves nothing, yet the index still becomes invalid and
  // colour cannot be found until the rebuild.
  ASSERT_TRUE(lexicon_.RemoveNoIndexUpdate("new"));
  EXPECT_FALSE(lexicon_.Contains("colour"));
  lexicon_.MakeWordIdIndex();
  // An unknown id in the list is no failure, unlike in the single-id Remove. From lead_n, café,
  // colour, lead_v, dropping lead_n brings lead_v to position 0, then dropping café brings colour
  // to position 1.
  EXPECT_TRUE(lexicon_.Remove(std::vector<std::string>{"lead_n", "café", "nope"}));
  EXPECT_EQ(Ids(lexicon_), "lead_v colour ");
  EXPECT_TRUE(lexicon_.Contains("colour"));
  EXPECT_FALSE(lexicon_.Contains("café"));
  EXPECT_EQ(lexicon_.Get(2), nullptr);
  EXPECT_EQ(lexicon_.Get(-1), nullptr);
  EXPECT_EQ(lexicon_.Get(1)->id(), "colour");

  LexiconProto proto;
  proto.add_w()->set_id("only");
  // Setting c, even to the empty string, makes the field present, which is why the text below
  // shows c: "".
  proto.mutable_w(0)->set_c("");
  lexicon_.set_lex(proto);
  EXPECT_TRUE(lexicon_.Contains("only"));
  // The proto was given no header, so ToString supplies the header line itself.
  EXPECT_EQ(lexicon_.ToString(), "header: \"CombinedLexicon\"\nw { id: \"only\" c: \"\" } ");
  lexicon_.Clear();
  EXPECT_EQ(lexicon_.Size(), 0);
  // Clear leaves the word-id index invalid, so this lookup is refused rather than answered from an
  // empty index.
  EXPECT_FALSE(lexicon_.Contains("only"));
}

TEST_F(CombinedLexiconTest, FilterByVariantCode) {
  ScopedSonelLog log;
  std::set<std::string> removed;
  // Two pronunciations go, the en-GB.0 of lead_v and that of colour. Only colour is left without
  // any, so one word is dropped, and café moves from the end into its place.
  lexicon_.Filter("en-US", &removed);
  // lead_v keeps its American pronunciation; colour has none left.
  EXPECT_EQ(removed, (std::set<std::string>{"colour"}));
  EXPECT_EQ(lexicon_.AllProns("lead_v"), (std::vector<std::string>{"l iy1 d"}));
  EXPECT_FALSE(lexicon_.Contains("colour"));
  EXPECT_EQ(Ids(lexicon_), "lead_n lead_v café ");
  EXPECT_TRUE(log.Has("Filtered out 2 foreign pronunciations")) << log.Text();
  EXPECT_TRUE(log.Has("Filtered out 1 words (3 remaining)")) << log.Text();
  // The spellings of a dropped word lead nowhere.
  EXPECT_TRUE(lexicon_.WordIdsFromSpelling("colour").empty());
  EXPECT_EQ(lexicon_.WordIdsFromSpelling("lead"), (std::vector<std::string>{"lead_n", "lead_v"}));
  log.Reset();
  // The set of removed ids is optional, so null is passed here. No id contains "fr-FR", so every
  // word loses all its pronunciations.
  lexicon_.Filter("fr-FR", nullptr);
  EXPECT_EQ(lexicon_.Size(), 0);
  EXPECT_TRUE(log.Has("All entries have been filtered out. Wrong variant code (\"fr-FR\") "
                      "specified?"))
      << log.Text();
}

TEST_F(CombinedLexiconTest, FilterDroppingOnlyPronunciations) {
  // Without colour, lead_v loses one pronunciation and every word stays,
  // entries and lookups intact.
  ASSERT_TRUE(lexicon_.Remove("colour"));
  lexicon_.Filter("US", nullptr);
  EXPECT_EQ(Ids(lexicon_), "lead_n lead_v café ");
  EXPECT_EQ(lexicon_.AllProns("lead_v"), (std::vector<std::string>{"l iy1 d"}));
  EXPECT_EQ(lexicon_.Pron("lead_n", 0), "l eh1 d");
  // Reads the entry by position, without the word-id index, to show that the stored spellings
  // survive as well.
  EXPECT_EQ(lexicon_.Get(0)->s(0).v(), "lead");
}

TEST_F(CombinedLexiconTest, PruneByComment) {
  ScopedSonelLog log;
  // With lead_n gone, café moves to position 0; colour is then last and simply drops off, leaving
  // café, lead_v.
  lexicon_.PruneCommentContains("e", {"lead_v"});
  // "metal" and "british spelling" go; "verb" is kept by name, "" has no e.
  EXPECT_EQ(Ids(lexicon_), "café lead_v ");
  EXPECT_TRUE(lexicon_.Contains("lead_v"));
  EXPECT_FALSE(lexicon_.Contains("lead_n"));
  // Every string contains the empty string, so with nothing to keep all entries go, even café with
  // its empty comment.
  lexicon_.PruneCommentContains("", {});
  EXPECT_EQ(lexicon_.Size(), 0);
  EXPECT_TRUE(log.Has("All entries have been pruned!")) << log.Text();
}

}  // namespace
}  // namespace sonel
}  // namespace speech
