/*
 * Checks tree maps mostly through their text: LoadText writes a string to a scratch file and loads
 * it, and ToString or Compare then shows what was stored. ScopedSonelLog collects the ERROR lines,
 * so that tests can tell which failure happened, or that a lookup stayed quiet. The cases cover
 * parsing and references, dotted lookups, views and copies, merging, comparing and writing back.
 */
#include "speech/sonel/engine/common/core/tree_map.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using file::ScratchDir;
using testing_util::OpenText;
using testing_util::ScopedSonelLog;

// Loads `text` as a parameter file into `map`.
bool LoadText(const std::string& text, TreeMap* map, bool memory = false) {
  ScratchDir dir;
  std::unique_ptr<tts::FileResource> file = OpenText(dir, "params.txt", text, memory);
  EXPECT_NE(file, nullptr);
  // EXPECT_NE lets the function go on after a failure, so null has to be tested again before the
  // load.
  return file != nullptr && map->Load(file.get());
}

TEST(TreeMapTest, LoadsParameterFiles) {
  // Longer than the line reader's buffer, so the line has to be put together from several reads.
  // The line below fits it exactly: f, a blank and a quote, 2041 letters, a quote and ';' make 3 +
  // 2041 + 2 = 2046.
  const std::string long_value(3000, 'x');
  // 2046 characters and the newline fill the line reader's buffer exactly.
  const std::string full_line = "f \"" + std::string(2041, 'y') + "\";";
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::string stored;  // ToString of the map afterwards
    const char* logged;  // part of an error line; null: none
  };
  // The stored text is checked for failing loads too, since definitions ahead of the failure stay:
  // "a 1; a.b 2;" leaves "a 1 ; ". Names sort by character code, which puts "X_File" before "a".
  // In "c $b;" followed by "b $a;" the first reference fails because b is not stored until its own
  // turn.
  const Case kCases[] = {
      {"dotted path makes levels", "a.b.c 3;", true, "a.b.c 3 ; ", nullptr},
      {"through an atomic value", "a 1; a.b 2;", false, "a 1 ; ",
       "Tried to access atomic value as a feature: \"a\""},
      {"';' inside quotes", "s \"x;y\";", true, "s \"x;y\" ; ", nullptr},
      {"nothing before ';' is unset", "x ;", true, "x [UNSET]  ; ", nullptr},
      {"name takes the ';'", "x;", false, "", "TreeMap definition does not end in ';' : \"x;\""},
      {"'#' inside a value", "a 1 # c;", false, "", "Failed to parse val \"1 # c\""},
      {"no ';'", "x 5", false, "", "TreeMap definition does not end in ';' : \"x 5\""},
      {"unquoted word", "s hello;", false, "", "Failed to parse val \"hello\""},
      {"empty nested map", "e ();", true, "e () ; ", nullptr},
      {"several and a comment", "a 1; b 2; # note", true, "a 1 ; b 2 ; ", nullptr},
      {"list", "voice.sizes { 1 2 3 };", true, "voice.sizes { 1 2 3 } ; ", nullptr},
      {"later replaces earlier", "a 1;\na 2.5;", true, "a 2.500000 ; ", nullptr},
      {"reference to a later definition", "y $a.b.c;\na.b.c 7;", true, "a.b.c 7 ; y 7 ; ",
       nullptr},
      {"reference to nothing", "y $nowhere.q;\na 1;", false, "a 1 ; ",
       "Tried to reference an unset feature in params file nowhere.q"},
      {"reference to an earlier reference", "a 1;\nb $a;\nc $b;", true, "a 1 ; b 1 ; c 1 ; ",
       nullptr},
      {"reference to a later reference", "c $b;\nb $a;\na 1;", false, "a 1 ; ",
       "Tried to reference an unset feature in params file b"},
      {"reference to a nested map copies it", "m.x 1;\nr $m;", true, "m.x 1 ; r.x 1 ; ",
       nullptr},
      {"reference through an atomic value", "a 1;\na.b $c;\nc 2;", false, "a 1 ; c 2 ; ",
       "Failed to parse path \"a.b\""},
      {"headers, blank and comment lines", "VelartoFile 2\nX_File\n  Version 01 \n\n# a 9;\na 1;",
       true, "a 1 ; ", nullptr},
      {"quoted header words are data", "a \"Version 01\";\nb \"our X_File\";", true,
       "a \"Version 01\" ; b \"our X_File\" ; ", nullptr},
      {"header words after the first definition are data", "a 1;\nX_File \"q\";", true,
       "X_File \"q\" ; a 1 ; ", nullptr},
      {"carriage returns", "a 1;\r\nb 2;\r\n", true, "a 1 ; b 2 ; ", nullptr},
      {"long line", "s \"" + long_value + "\";", true, "s \"" + long_value + "\" ; ", nullptr},
      {"line filling the buffer", full_line + "\nb 2;", true,
       "b 2 ; f \"" + std::string(2041, 'y') + "\" ; ", nullptr},
  };
  for (bool memory : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (memory ? " (memory)" : " (stdio)"));
      ScopedSonelLog log;
      TreeMap map;
      EXPECT_EQ(LoadText(c.text, &map, memory), c.ok) << log.Text();
      // The lines of the first load are dropped here, so the expected error has to come from the
      // second load, which goes into a fresh map.
      log.Reset();
      EXPECT_EQ(map.ToString(), c.stored);
      if (c.logged != nullptr) {
        TreeMap again;
        LoadText(c.text, &again, memory);
        EXPECT_TRUE(log.Has(c.logged)) << log.Text();
      }
    }
  }
}

// References copy their targets whole, so a few lines that copy a map into
// itself, or each map twice into the next, would ask for 2^40 lists.
TEST(TreeMapTest, ReferencesThatCopyTooManyValuesFail) {
  // A list of 1000 items counts as 1001 values, and the map around it as 1002.
  std::string list = "{";
  for (int i = 0; i < 1000; ++i) list += " 1";
  list += " }";
  std::string into_itself = "m.l " + list + ";\n";
  std::string chain = "m0.l " + list + ";\n";
  for (int k = 1; k <= 40; ++k) {
    // Each copy of m includes the earlier copies, so the counts double: 1002, 2004, 4008 and 8016
    // add up to 15030, and the fifth reference, with 16032 more, goes past 16384.
    into_itself += "m.r" + std::to_string(k) + " $m;\n";
    // Each map holds the one before it twice: m0 counts 1002, m1 2005, m2 4011 and m3 8023. The
    // copies up to m3.b add up to 14036, so m4.a is the one refused.
    chain += "m" + std::to_string(k) + ".a $m" + std::to_string(k - 1) + ";\n" + "m" +
             std::to_string(k) + ".b $m" + std::to_string(k - 1) + ";\n";
  }
  for (const std::string& text : {into_itself, chain}) {
    ScopedSonelLog log;
    TreeMap map;
    EXPECT_FALSE(LoadText(text, &map, true));
    EXPECT_TRUE(log.Has("References of params file copy more than 16384 values")) << log.Text();
  }
}

TEST(TreeMapTest, FailingLineIsNamed) {
  ScopedSonelLog log;
  TreeMap map;
  EXPECT_FALSE(map.Load(nullptr));
  EXPECT_FALSE(LoadText("a 1;\nb ok;\nc 3;", &map));
  EXPECT_TRUE(log.Has("Failed to process tree map line \"b ok;\"")) << log.Text();
  // Loading stops at the failing second line, so the third is never stored.
  EXPECT_FALSE(map.contains("c"));
}

TEST(TreeMapTest, UnreadableResourceFailsInsteadOfLoopingForever) {
  ScratchDir dir;
  // A directory opens as a stdio file whose reads fail without an end.
  std::unique_ptr<tts::SimpleFileResource> directory(
      tts::SimpleFileResource::Open(dir.path(), tts::FileResource::READ));
  ASSERT_NE(directory, nullptr);
  ScopedSonelLog log;
  TreeMap map;
  // Here ReadLine fails while eof() stays false. Load has to return on that, as its loop ends on
  // eof() alone.
  EXPECT_FALSE(map.Load(directory.get()));
  EXPECT_TRUE(log.Has("Failed to read parameter file \"" + dir.path() + "\"")) << log.Text();
}

TEST(TreeMapTest, LookupsOfDottedPaths) {
  TreeMap map;
  ASSERT_TRUE(LoadText("a.b.c 3; t true; n 1; deep.on TRUE;", &map));
  ScopedSonelLog log;
  ASSERT_NE(map.dot_val("a.b.c"), nullptr);
  EXPECT_EQ(map.dot_val("a.b.c")->int_value(), 3);
  EXPECT_TRUE(map.dot_contains("a.b"));
  EXPECT_FALSE(map.dot_contains("a.x"));
  EXPECT_FALSE(map.dot_contains("n.x"));
  EXPECT_TRUE(map.flag("t"));
  EXPECT_TRUE(map.flag("deep.on"));
  // n holds the integer 1, and flag accepts booleans only, so the answer is false rather than a
  // conversion.
  EXPECT_FALSE(map.flag("n"));
  EXPECT_FALSE(map.flag("missing.on"));
  // The absent paths above leave no ERROR line: dot_contains and flag treat them as a plain no.
  // The contains call below does log, because it was given a dotted name.
  EXPECT_EQ(log.Text(), "");
  EXPECT_FALSE(map.contains("a.b"));
  EXPECT_TRUE(log.Has("Dots are not supported in contains ('a.b')!")) << log.Text();
}

TEST(TreeMapTest, MissingNamesAreErrorsNotTheEndOfTheProcess) {
  TreeMap map;
  ASSERT_TRUE(LoadText("a.b 1; n 2;", &map));
  struct Case {
    const char* path;
    const char* logged;
  };
  // The second path fails at its first level and the third inside the nested map, where just "zz"
  // is left to report. The last one stops at n, which holds a number.
  const Case kCases[] = {
      {"zz", "Feature 'zz' not defined"},
      {"zz.y", "Feature 'zz' not defined!"},
      {"a.zz", "Feature 'zz' not defined"},
      {"n.y", "Tried to access atomic value as a feature: \"n\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    ScopedSonelLog log;
    EXPECT_EQ(map.dot_val(c.path), nullptr);
    EXPECT_TRUE(log.Has(c.logged)) << log.Text();
  }
  ScopedSonelLog log;
  EXPECT_EQ(map.GetVal("zz"), nullptr);
  EXPECT_TRUE(log.Has("Feature 'zz' not defined!")) << log.Text();
  const TreeMap& constant = map;
  EXPECT_EQ(constant.GetVal("zz"), nullptr);
  // n exists but holds a number, so add neither replaces it nor returns a map.
  EXPECT_EQ(map.add("n"), nullptr);
}

TEST(TreeMapTest, ViewNeverWritesIntoTheSharedMap) {
  TreeMap shared;
  ASSERT_TRUE(LoadText("a 1; m.x 1;", &shared));
  const std::string before = shared.ToString();
  TreeMap view(shared);
  EXPECT_FALSE(view.owned());
  ASSERT_NE(view.GetVal("a"), nullptr);
  EXPECT_EQ(view.GetVal("a")->int_value(), 1);

  ScopedSonelLog log;
  EXPECT_FALSE(view.IOParsePath("b", Val::StringToVal("2")));
  // The nested map m owns its values and would accept this store, so the view has to refuse before
  // it walks down. The same holds for add("m") below, which returns null although m exists.
  EXPECT_FALSE(view.IOParsePath("m.y", Val::StringToVal("2")));
  // The refused call frees the new value itself, so nothing is left to delete here.
  EXPECT_FALSE(view.set_val("a", Val::StringToVal("3")));
  EXPECT_EQ(view.add("m"), nullptr);
  EXPECT_FALSE(view.Erase("a"));
  EXPECT_FALSE(TreeMap::StringToTreeMap("c 1;", &view, nullptr));
  TreeMap other;
  ASSERT_TRUE(LoadText("z 9;", &other));
  EXPECT_FALSE(view.Merge(other));
  view.Clear();
  // One comparison after all the refused calls shows that none of them reached the shared entries,
  // the nested ones included.
  EXPECT_EQ(shared.ToString(), before);
  EXPECT_TRUE(log.Has("Attempted to set value on an unowned features")) << log.Text();
  EXPECT_TRUE(log.Has("Cannot merge into unowned features")) << log.Text();
  EXPECT_TRUE(log.Has("Attempted to clear an unowned feature")) << log.Text();

  // An empty view may become an independent copy.
  TreeMap empty;
  TreeMap empty_view(empty);
  // The view holds no entries, so DeepCopy accepts it and swaps the shared pointer for a map of
  // its own. The store below therefore reaches neither shared nor empty.
  EXPECT_TRUE(empty_view.DeepCopy(shared));
  EXPECT_TRUE(empty_view.owned());
  EXPECT_TRUE(empty_view.IOParsePath("m.y", Val::StringToVal("2")));
  EXPECT_EQ(shared.ToString(), before);
  EXPECT_EQ(empty.size(), 0);
}

TEST(TreeMapTest, DeepCopyIsIndependentAndRefusesToAppend) {
  TreeMap source;
  ASSERT_TRUE(LoadText("a 1; m.x { 1 2 }; s \"t\";", &source));
  TreeMap copy;
  ASSERT_TRUE(copy.DeepCopy(source));
  TreeMap empty;
  EXPECT_TRUE(empty.DeepCopy(empty));  // an empty map copying itself stays usable
  EXPECT_TRUE(empty.IOParsePath("x", Val::StringToVal("1")));
  EXPECT_TRUE(copy.Compare(source));
  // Replaces the list inside the copy's nested map. If the copy shared that map with source, the
  // list checked on the next line would be gone.
  ASSERT_TRUE(copy.IOParsePath("m.x", Val::StringToVal("5")));
  EXPECT_EQ(source.dot_val("m.x")->ToString(), "{ 1 2 }");
  ScopedSonelLog log;
  EXPECT_FALSE(copy.DeepCopy(source));
  EXPECT_TRUE(log.Has("Cannot use deepcopy to append")) << log.Text();
  // The refused DeepCopy must leave the 5 in place and not bring back the list from source.
  EXPECT_EQ(copy.dot_val("m.x")->int_value(), 5);
}

TEST(TreeMapTest, MergeAddsNestedEntriesAndReplacesValues) {
  TreeMap into, from, expected;
  ASSERT_TRUE(LoadText("a 2; m.y 2; z 3; p 1;", &into));
  ASSERT_TRUE(LoadText("a 1; m.x 1; p.q 4;", &from));
  // Covers the four outcomes: a is replaced, m gains x and keeps y, z stays because from does not
  // name it, and the plain p gives way to a map.
  ASSERT_TRUE(LoadText("a 1; m.x 1; m.y 2; z 3; p.q 4;", &expected));
  EXPECT_TRUE(into.Merge(from));
  EXPECT_TRUE(into.Compare(expected)) << into.ToString();
  // The merged values are copies.
  from.Clear();
  EXPECT_TRUE(into.Compare(expected));
}

// The case "later plain entry differs" guards against stopping after the nested maps match: p must
// still be compared. Integer and float differ because their texts do.
TEST(TreeMapTest, CompareLooksAtEveryEntry) {
  struct Case {
    const char* what;
    const char* left;
    const char* right;
    bool equal;
  };
  const Case kCases[] = {
      {"same", "m.x 1; p 1;", "p 1; m.x 1;", true},
      {"later plain entry differs", "m.x 1; p 1;", "m.x 1; p 2;", false},
      {"nested entry differs", "m.x 1;", "m.x 2;", false},
      {"integer and float", "p 1;", "p 1.0;", false},
      {"map and plain value", "m.x 1;", "m 1;", false},
      {"plain value and map", "m 1;", "m.x 1;", false},
      {"different sizes", "p 1;", "p 1; q 2;", false},
      {"missing name", "p 1;", "q 1;", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TreeMap left, right;
    ASSERT_TRUE(LoadText(c.left, &left));
    ASSERT_TRUE(LoadText(c.right, &right));
    // Compare walks the entries of the map it is called on, so both directions are tried. A plain
    // value on one side and a map on the other then meet in either role.
    EXPECT_EQ(left.Compare(right), c.equal);
    EXPECT_EQ(right.Compare(left), c.equal);
  }
}

TEST(TreeMapTest, WrittenTextReadsBack) {
  TreeMap map;
  ASSERT_TRUE(LoadText("a 1; b.c 2;", &map));
  EXPECT_EQ(map.ToString(), "a 1 ; b.c 2 ; ");

  TreeMap rich;
  ASSERT_TRUE(LoadText(
      "n -3; f 0.25; t false; s \"q;\"; l { 1 2 }; w { \"x\" \"y\" }; v { 1 2.5 }; e (); d.e.f 1;",
      &rich));
  TreeMap back;
  // ToString puts everything on one line, so a single StringToTreeMap call reads it all. The
  // string "q;" shows that a quoted ';' does not end its definition on the way back.
  ASSERT_TRUE(TreeMap::StringToTreeMap(rich.ToString(), &back, nullptr));
  // Compares maps rather than texts, because entries of nested levels may be written in another
  // order.
  EXPECT_TRUE(back.Compare(rich)) << rich.ToString() << "\n" << back.ToString();
}

TEST(TreeMapTest, ModelNameTextStoresPlainStrings) {
  TreeMap map;
  TreeMap::ModelNameToTreeMap("k=v;w;;z=;d.x=1", &map);
  // "d.x" stays one name on the top level, and its 1 becomes a string. "w" and "z=" both store an
  // empty string, and the empty piece between the two ';' stores nothing, which leaves four
  // entries.
  EXPECT_EQ(map.ToString(), "d.x \"1\" ; k \"v\" ; w \"\" ; z \"\" ; ");
  EXPECT_EQ(map.size(), 4);
}

TEST(TreeMapTest, LoadAddsToWhatTheMapHolds) {
  TreeMap map;
  ASSERT_TRUE(LoadText("a 1; b 1;", &map));
  ASSERT_TRUE(LoadText("b 2; c 3;", &map));
  // The second load keeps a, replaces b and adds c; Load does not clear the map first.
  EXPECT_EQ(map.ToString(), "a 1 ; b 2 ; c 3 ; ");
  map.Clear();
  EXPECT_EQ(map.size(), 0);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
