// The "G2pFst" resource built from resource entries.
#include "speech/tts/engine/pipeline/resources/language/g2p_fst_resource_builder.h"

#include <android/host_log_sink.h>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"

namespace speech {
namespace tts {
namespace {

// A tiny phonology with one consonant, "t", which is also the only onset, and one vowel, "a",
// which may carry stress 0 or 1. Its language and region form the "xx-YY" part of the word id
// checked below.
const char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "t" } phoneme_def { name: "a" vowel: true }
  stress_def { stress: 0 vowels: "a" } stress_def { stress: 1 vowels: "a" }
  onset { group: "t" }
)";

// An empty `file` leaves the data_source field out altogether, which is how the failure test gets
// an entry without one.
std::string G2pEntry(const std::string& file, const std::string& phonology) {
  return "name: 'g2p' classname: 'G2pFst' params { [speech.tts.G2pFstResourceParams.id] { " +
         (file.empty() ? std::string() : "data_source { path: '" + file + "' } ") +
         "phonology_ref: '" + phonology + "' } }";
}

std::string PhonologyEntry(const std::string& name, const std::string& file) {
  return "name: '" + name + "' classname: 'Phonology' params { "
         "[speech.tts.DataSourceParams.id] { path: '" + file + "' } }";
}

class G2pFstResourceBuilderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("phonology.textproto", kPhonology);
    nlp_fst::SymbolTable symbols;
    // Label 0 is reserved for epsilon in FSTs, so the real symbols start at 1; the arcs below use
    // these same numbers.
    symbols.AddSymbol("<eps>", 0);
    symbols.AddSymbol("t", 1);
    symbols.AddSymbol("a", 2);
    nlp_fst::VectorFst<nlp_fst::StdArc> fst;
    // One state is both start and final, with a free loop for each letter, so any string of "t"
    // and "a" is accepted and maps to itself: "tata" runs through labels 1, 2, 1, 2 and comes out
    // as t a t a.
    fst.AddState();
    fst.SetStart(0);
    fst.SetFinal(0, 0);
    fst.AddArc(0, nlp_fst::StdArc(1, 1, 0, 0));
    fst.AddArc(0, nlp_fst::StdArc(2, 2, 0, 0));
    fst.SetInputSymbols(&symbols);
    fst.SetOutputSymbols(&symbols);
    ASSERT_TRUE(fst.Write(dir_.Path("g2p.fst")));
    dir_.Write("broken.fst", "broken");
  }

  // Builds the entries in the given order, so a phonology must precede the converter that refers
  // to it. Stops at the first failure and returns its status.
  Res Build(const std::vector<std::string>& entries, mirel::ResourceManager* manager) {
    Res res(0);
    for (const std::string& entry : entries) {
      res = testing_util::BuildEntry(entry, {dir_.path()}, manager);
      if (!res.ok()) break;
    }
    return res;
  }

  file::ScratchDir dir_;
};

TEST_F(G2pFstResourceBuilderTest, BuildsAConverterOverThePhonology) {
  mirel::ResourceManager manager;
  ASSERT_TRUE(Build({PhonologyEntry("phonology", "phonology.textproto"),
                     G2pEntry("g2p.fst", "phonology")},
                    &manager)
                  .ok());
  const G2pFst* g2p = nullptr;
  ASSERT_TRUE(manager.Get<G2pFst>("g2p", &g2p).ok());
  LexicalWord word;
  ASSERT_TRUE(g2p->CreateWord("tata", &word));
  // The FST yields only t a t a; the syllable break and the stress digits come from the phonology,
  // with stress 1 on the first "a" and 0 on the second.
  EXPECT_EQ(word.p("xx-YY.0")->ToString(), "t a1 . t a0");
}

TEST_F(G2pFstResourceBuilderTest, Failures) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    int code;
    std::string message;
  };
  const std::string phonology = PhonologyEntry("phonology", "phonology.textproto");
  // The last row lists no phonology entry, so the reference cannot be resolved. Its empty message
  // is found in any text, which leaves the code as the only thing checked there.
  const std::vector<Case> cases = {
      {"no data source", {phonology, G2pEntry("", "phonology")}, TTS_INITIALIZATION_ERROR,
       "Cannot open \"\" for reading"},
      {"missing file", {phonology, G2pEntry("absent.fst", "phonology")},
       TTS_INITIALIZATION_ERROR, "Cannot open \"absent.fst\" for reading"},
      {"not an FST", {phonology, G2pEntry("broken.fst", "phonology")}, TTS_INITIALIZATION_ERROR,
       "Failed to load G2P from \"broken.fst\""},
      {"unknown phonology", {G2pEntry("g2p.fst", "nothing")}, mirel::RESOURCE_NOT_DEFINED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new manager for each case, since the cases reuse the names "phonology" and "g2p" and must
    // not see what an earlier one stored.
    mirel::ResourceManager manager;
    android_host::ScopedLogCapture log;
    const Res res = Build(c.entries, &manager);
    EXPECT_EQ(res.code(), c.code) << res.message();
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    const G2pFst* g2p = nullptr;
    EXPECT_FALSE(manager.Get<G2pFst>("g2p", &g2p).ok());
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
