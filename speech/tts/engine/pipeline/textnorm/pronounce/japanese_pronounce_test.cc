// Japanese pronunciation from readings and accents with a small mora table,
// its builder and "JapanesePronounceStream" behind the small front end.
#include "speech/tts/engine/pipeline/textnorm/pronounce/japanese_pronounce_stream.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"

namespace speech {
namespace tts {
namespace {

// The heading and the blank line must be skipped by the loader. The table has えー but no え, which
// the Failures test depends on, and the second か line holds text that would show up at once if it
// replaced the first.
const char kTable[] =
    "# mora\tphonemes\n"
    "\n"
    "あ\ta\nい\ti\nう\tu\nか\tk a\nき\tk i\nきゃ\tky a\nな\tn a\nん\tN\n"
    "あー\ta a\nいー\ti i\nうー\tu u\nえー\te e\nおー\to o\nsil\tsil\n"
    "か\tnot used: the first line of a mora wins\n";

// Each syllable as name/stress(phonemes), words as id@pitch_accent: ...
std::string Moras(const Utterance& utterance) {
  // Words, syllables and phonemes are flat lists for the whole utterance, tied together by
  // inclusive index ranges. While printing, the helper also checks that each child's parent link
  // points back to the element that claims it.
  const LinguisticStructure& structure = utterance.linguistic();
  std::string text;
  for (int w = 0; w < structure.words_size(); ++w) {
    const Word& word = structure.words(w);
    if (!text.empty()) text += " | ";
    text += word.id() + "@" + std::to_string(word.pitch_accent()) + ":";
    for (int s = word.links().first_child(); s <= word.links().last_child(); ++s) {
      const Syllable& syllable = structure.syllables(s);
      EXPECT_EQ(syllable.links().parent(), w);
      text += " " + syllable.name() + "/" + std::to_string(syllable.stress()) + "(";
      for (int p = syllable.links().first_child(); p <= syllable.links().last_child(); ++p) {
        EXPECT_EQ(structure.phonemes(p).links().parent(), s);
        if (p != syllable.links().first_child()) text += " ";
        text += structure.phonemes(p).name();
      }
      text += ")";
    }
  }
  return text;
}

// Only the id is filled in, so the reading, the accent and the syllables expected by the tests
// must all come from the id.
Utterance Words(const std::vector<std::string>& ids) {
  Utterance utterance;
  for (const std::string& id : ids) utterance.mutable_linguistic()->add_words()->set_id(id);
  return utterance;
}

// Loads the table through a real file and passes a null phonology, so these cases rest on the mora
// table alone.
class JapanesePronounceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.Write("moras.txt", kTable);
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path, FileResource::READ));
    ASSERT_NE(file, nullptr);
    JapanesePronounce::PhonemesTable table;
    ASSERT_TRUE(JapanesePronounce::LoadPhonemesTable(file.get(), &table));
    // Fifteen mora lines give 14 entries because か is listed twice. This check has to come before
    // the next one, since operator[] would add a missing key and change the size.
    ASSERT_EQ(table.size(), 14u);
    EXPECT_EQ(table["か"], (std::vector<std::string>{"k", "a"}));
    ASSERT_TRUE(algorithm_.InitPronounce(nullptr, table));
  }

  file::ScratchDir dir_;
  JapanesePronounce algorithm_;
};

// The number after the underscore becomes the pitch accent. With accent 3, かなかなか is low on the
// first mora, high on the second and third, and low from the fourth; with accent 1 only the first
// mora is high. In きゃな the split must take きゃ, although き is in the table too.
TEST_F(JapanesePronounceTest, MorasAndPitch) {
  // A long mark repeats the vowel before it, so かーー yields か, あー, あー and きー yields き, いー, while
  // after ん it repeats ん itself. With nothing before it, as in ーか, it becomes a sil syllable with
  // stress -1. The word sil has no accent number and gets pitch accent -1.
  const struct {
    const char* id;
    const char* moras;
  } cases[] = {
      {"かなかなか_0", "かなかなか_0@0: か/0(k a) な/1(n a) か/1(k a) な/1(n a) か/1(k a)"},
      {"かなかなか_1", "かなかなか_1@1: か/1(k a) な/0(n a) か/0(k a) な/0(n a) か/0(k a)"},
      {"かなかなか_3", "かなかなか_3@3: か/0(k a) な/1(n a) か/1(k a) な/0(n a) か/0(k a)"},
      {"かな", "かな@0: か/0(k a) な/1(n a)"},  // a bare reading
      {"きゃな_0", "きゃな_0@0: きゃ/0(ky a) な/1(n a)"},  // the longest mora
      {"ーか_0", "ーか_0@0: sil/-1(sil) か/1(k a)"},
      {"かーー_2", "かーー_2@2: か/0(k a) あー/1(a a) あー/0(a a)"},
      {"きゃー_0", "きゃー_0@0: きゃ/0(ky a) あー/1(a a)"},
      {"きー_0", "きー_0@0: き/0(k i) いー/1(i i)"},
      {"んー_0", "んー_0@0: ん/0(N) ん/1(N)"},
      {"sil", "sil@-1: sil/-1(sil)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Utterance utterance = Words({c.id});
    ASSERT_TRUE(algorithm_.Run(&utterance, false));
    EXPECT_EQ(Moras(utterance), c.moras);
  }
  // Words follow each other in the syllable list.
  Utterance utterance = Words({"sil", "かな_1", "sil"});
  // If the syllable indices restarted for each word, Moras would print the wrong names here and
  // its parent checks would fail.
  ASSERT_TRUE(algorithm_.Run(&utterance, false));
  EXPECT_EQ(Moras(utterance), "sil@-1: sil/-1(sil) | かな_1@1: か/1(k a) な/0(n a) | "
                              "sil@-1: sil/-1(sil)");
}

// The reading ぬ_0 is listed twice because one failure logs two messages, from the phoneme lookup
// and from the split. For えー_0 the lookup is for え alone, so the えー entry does not help.
TEST_F(JapanesePronounceTest, Failures) {
  const struct {
    const char* id;
    const char* log;
  } cases[] = {
      {"ABC", "Found malformed word id:[ABC]."},
      {"", "Found malformed word id:[]."},
      {"ぬ_0", "Could not find phonemes for mora:[ぬ]."},
      {"ぬ_0", "Failed to split a syllable to phonemes:[ぬ]"},
      {"えー_0", "Could not find phonemes for mora:[え]."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The valid word in front shows that one bad word is enough to fail the whole run.
    Utterance utterance = Words({"sil", c.id});
    // A new capture for each case keeps a message logged by an earlier case from satisfying a
    // later one.
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(algorithm_.Run(&utterance, false));
    EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
  }

  // An empty table is logged; every reading then fails at its phonemes.
  JapanesePronounce empty;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(empty.InitPronounce(nullptr, {}));
  EXPECT_NE(capture.Text().find("Please load phonemes map table before calling Init."),
            std::string::npos);
  Utterance utterance = Words({"か_0"});
  EXPECT_FALSE(empty.Run(&utterance, false));
  EXPECT_NE(capture.Text().find("Could not find phonemes for mora:[か]."), std::string::npos);
  // Not initialised at all.
  JapanesePronounce blank;
  // The capture opened for the empty table is still active, so its text now holds messages from
  // both objects. The checks stay separate because each looks for a different message.
  EXPECT_FALSE(blank.Run(&utterance, false));
  EXPECT_NE(capture.Text().find("Failed to allocate splitter. Need to initialize before calling "
                                "this function."),
            std::string::npos);
}

// Appends one resource to the shared fixture's configuration. The argument is pasted as text
// between the braces of the parameter extension, so it must be valid protocol buffer text.
std::string Resources(const std::string& params) {
  return std::string(textnorm_testing::kResources) +
         "resource { name: 'japanese' classname: 'JapanesePronounce' params {"
         "  [speech.tts.JapanesePronounceResourceParams.id] { " + params + " } } }";
}

// First runs the builder and the stream together in a pipeline, then checks the status that a
// front end reports for each bad parameter set.
TEST(JapanesePronounceBuilderTest, StageAndBadTables) {
  file::ScratchDir data;
  data.Write("moras.txt", kTable);
  data.Write("empty.txt", "");
  data.Write("malformed.txt", "あ\ta\nか\n");
  data.Write("blank.txt", "か\t \n");
  // Keeps only the last part of the scratch path, so /tmp/abc becomes ../abc/. This resolves only
  // if the search directory is a sibling of the scratch directory.
  const std::string dir = "../" + data.path().substr(data.path().rfind('/') + 1) + "/";
  const std::string ref = "ref { phonology_ref: 'phonology' } ";
  // A tokenizer that writes the reading's word id itself.
  const std::string tokenizer = grammar_testing::FstBytes(grammar_testing::StringMapRule(
      {{"kana", "tokens { name: \"kana\" type: WORD wordid: \"かな_1\" } "}}, true));
  textnorm_testing::FrontEnd front_end(
      "", Resources(ref + "mora_phonemes { path: '" + dir + "moras.txt' }"), tokenizer);
  ASSERT_TRUE(front_end.status().ok()) << front_end.status().message();
  // The order of the connections matters: the word ids must exist before the pronounce stage reads
  // them.
  const std::string stages =
      "stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {"
      "  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'"
      "    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }"
      "stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {"
      "  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }"
      "stream { name: 'pronounce' classname: 'JapanesePronounceStream' params {"
      "  [speech.tts.ResourceReferenceParams.id] { japanese_pronounce_ref: 'japanese' } } }"
      "connect { from: 'tokenize' to: 'verbalize' } connect { from: 'verbalize' to: 'pronounce' }";
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(front_end
                  .Run("say { text: 'kana' }", "pronounce", &utterance, stages)
                  .ok())
      << capture.Text();
  EXPECT_EQ(Moras(utterance), "sil@-1: sil/-1(sil) | かな_1@1: か/1(k a) な/0(n a) | "
                              "sil@-1: sil/-1(sil)");

  // The first case has no ref, and the builder checks that before it opens the table, so its path
  // plays no part. In malformed.txt the line か has no tab; in blank.txt it has a tab followed only
  // by a space.
  const struct {
    const char* params;
    int code;
    const char* message;
  } cases[] = {
      {"mora_phonemes { path: 'moras.txt' }", speech::TTS_RUNTIME_ERROR,
       "Resource references not found!"},
      {"ref { phonology_ref: 'phonology' } mora_phonemes { path: 'missing.txt' }",
       speech::TTS_INITIALIZATION_ERROR, "Failed to open mora phonemes table!"},
      {"ref { phonology_ref: 'phonology' } mora_phonemes { path: 'DIRmalformed.txt' }",
       speech::TTS_INITIALIZATION_ERROR, "Failed to load mora phonemes table!"},
      {"ref { phonology_ref: 'phonology' } mora_phonemes { path: 'DIRblank.txt' }",
       speech::TTS_INITIALIZATION_ERROR, "Failed to load mora phonemes table!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    std::string params = c.params;
    const size_t mark = params.find("DIR");
    // DIR is a placeholder of three characters for the scratch directory, whose name is known only
    // at run time. Parameters without it are used unchanged.
    if (mark != std::string::npos) params.replace(mark, 3, dir);
    textnorm_testing::FrontEnd broken("", Resources(params));
    EXPECT_EQ(broken.status().code(), c.code);
    EXPECT_EQ(std::string(broken.status().message()), c.message);
  }
  // An empty table loads (and is logged when the algorithm is made).
  textnorm_testing::FrontEnd empty("", Resources(ref + "mora_phonemes { path: '" + dir +
                                                 "empty.txt' }"));
  EXPECT_TRUE(empty.status().ok()) << empty.status().message();
}

}  // namespace
}  // namespace tts
}  // namespace speech
