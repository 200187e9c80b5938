// The grapheme-to-phoneme converter over a small hand-made transducer, and
// the English model the build trains from the CMU dictionary, measured on
// the words held out of its training.
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "android/host_log_sink.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using nlp_fst::StdArc;

// Consonants p t s k and vowels a i; onsets [p] [t] [k] [s t]; coda [s]
// [t]; legalizing vowel a; stress on the first vowel by default.
const char kPhonology[] = R"(
  language: "xx" region: "YY"
  wordid_definition: "[a-z]+" spelling_definition: "[a-z]+"
  legalizing_vowel: "a" spelling_stress_mark: "'"
  phoneme_def { name: "p" manner: STOP }
  phoneme_def { name: "t" manner: STOP }
  phoneme_def { name: "s" manner: FRICATIVE }
  phoneme_def { name: "k" manner: STOP }
  phoneme_def { name: "a" vowel: true }
  phoneme_def { name: "i" vowel: true }
  stress_def { stress: 0 vowels: "a i" }
  stress_def { stress: 1 vowels: "a i" }
  onset { group: "p" } onset { group: "t" } onset { group: "k" }
  onset { group: "s" group: "t" }
  coda { group: "s" } coda { group: "t" }
  banned_rhyme { vowel: "i" coda: "s" ignore_syllabification: false }
)";

// Letter to phoneme, one arc each, in a one-state loop; "x" gives k s (two
// arcs), "q" gives "s k" through two arcs, the letter "z" has no phoneme
// arc at all, and "." maps to nothing. A `stressed` model writes its
// vowels with a stress digit: "a" and "i" unstressed (a0, i0), "e" stressed
// (a1, or i1 at a higher cost).
std::string WriteModel(const file::ScratchDir& dir, bool input_symbols, bool output_symbols,
                       bool stressed = false) {
  const std::string unstressed = stressed ? "0" : "", primary = stressed ? "1" : "";
  nlp_fst::SymbolTable graphemes;
  nlp_fst::SymbolTable phonemes;
  graphemes.AddSymbol("<eps>", 0);
  phonemes.AddSymbol("<eps>", 0);
  for (const char* phoneme : {"p", "t", "s", "k"}) phonemes.AddSymbol(phoneme);
  for (const std::string& vowel : {"a", "i"}) {
    phonemes.AddSymbol(vowel + unstressed);
    if (stressed) phonemes.AddSymbol(vowel + primary);
  }
  nlp_fst::VectorFst<StdArc> fst;
  const int home = fst.AddState();
  fst.SetStart(home);
  fst.SetFinal(home, 0);
  auto add = [&](const std::string& letter, std::vector<std::string> outs, float weight) {
    int64_t label = graphemes.Find(letter);
    if (label < 0) label = graphemes.AddSymbol(letter);
    int from = home;
    for (size_t i = 0; i < outs.size(); ++i) {
      const int to = i + 1 == outs.size() ? home : fst.AddState();
      fst.AddArc(from, StdArc(i == 0 ? label : 0, phonemes.Find(outs[i]), weight, to));
      from = to;
    }
    if (outs.empty()) fst.AddArc(home, StdArc(label, 0, weight, home));
  };
  for (const char* letter : {"p", "t", "s", "k"}) add(letter, {letter}, 1.0f);
  for (const std::string& letter : {"a", "i"}) add(letter, {letter + unstressed}, 1.0f);
  add("x", {"k", "s"}, 1.0f);
  add("q", {"s", "k"}, 1.0f);
  add("e", {"i" + primary}, 2.0f);
  add("e", {"a" + primary}, 1.0f);
  add(".", {}, 0.0f);
  graphemes.AddSymbol("z");
  if (input_symbols) fst.SetInputSymbols(&graphemes);
  if (output_symbols) fst.SetOutputSymbols(&phonemes);
  const std::string path = dir.Path("model.fst");
  EXPECT_TRUE(fst.Write(path));
  return path;
}

class G2pFstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    ASSERT_TRUE(g2p_.Setup(phonology_.definitions()));
    ASSERT_TRUE(g2p_.Load(WriteModel(dir_, true, true), phonology_));
  }

  // The word `g2p` (by default the fixture's) makes, "<failed>" for none.
  std::string Word(const std::string& spelling, const G2pFst* g2p = nullptr) {
    LexicalWord word(&phonology_.legal_vowels());
    if (!(g2p != nullptr ? g2p : &g2p_)->CreateWord(spelling, &word)) return "<failed>";
    return word.s("xx.0") + "=" + word.p("xx-YY.0")->ToString();
  }

  file::ScratchDir dir_;
  Phonology phonology_;
  G2pFst g2p_;
};

TEST_F(G2pFstTest, CreatesSyllabifiedStressedWords) {
  const std::map<std::string, std::string> cases = {
      {"pata", "pata=p a1 . t a0"},
      {"asta", "asta=a1 . s t a0"},     // the longest legal onset
      {"pe", "pe=p a1"},                // the cheaper vowel
      {"pa'ta", "pata=p a1 . t a0"},    // the stress mark is removed first
      {"pawta", "pawta=p a1 . t a0"},   // w has no symbol: skipped
      {"paxa", "<failed>"},             // a k s a: no legal split, so no path
      {"kst", "<failed>"},              // no vowel: the acceptor has no path
      {"pa.", "pa.=p a1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Word(c.first), c.second) << c.first;
  // z has a symbol but no arc: no path, so no phonemes.
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(Word("zz"), "<failed>");
  EXPECT_NE(capture.Text().find("G2P failed to generate any phonemes for spelling: zz"),
            std::string::npos);
}

// A model that writes stress: the acceptor reads its stressed vowels, the
// phonemes come without the digits, and the digits stress the syllables
// unless they give the word no primary stress.
TEST_F(G2pFstTest, ModelStressStressesTheSyllables) {
  G2pFst g2p;
  ASSERT_TRUE(g2p.Setup(phonology_.definitions()));
  ASSERT_TRUE(g2p.Load(WriteModel(dir_, true, true, true), phonology_));
  std::vector<std::string> phonemes;
  std::vector<int> stresses;
  ASSERT_TRUE(g2p.CreatePhonemes("pate", &phonemes, &stresses));
  EXPECT_EQ(phonemes, (std::vector<std::string>{"p", "a", "t", "a"}));
  EXPECT_EQ(stresses, (std::vector<int>{0, 1}));
  const std::map<std::string, std::string> cases = {
      {"pate", "pate=p a0 . t a1"},   // the model's stress, not the default
      {"pe", "pe=p a1"},
      {"pata", "pata=p a1 . t a0"},   // no primary from the model: the default
      {"asta", "asta=a1 . s t a0"},
      {"kst", "<failed>"},            // no vowel: the acceptor has no path
  };
  for (const auto& c : cases) EXPECT_EQ(Word(c.first, &g2p), c.second) << c.first;
}

TEST_F(G2pFstTest, IllegalPronunciationThatLegalizationCannotMendIsReported) {
  // The banned rhyme i s is not in the acceptor (it does not cross
  // syllables), so "pis" decodes, fails the check and stays illegal.
  std::vector<std::string> phonemes;
  EXPECT_TRUE(g2p_.CreatePhonemes("pis", &phonemes));
  EXPECT_EQ(phonemes, (std::vector<std::string>{"p", "i", "s"}));
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(Word("pis"), "<failed>");
  EXPECT_NE(capture.Text().find("G2P produced an illegal pronunciation!"), std::string::npos);
  EXPECT_NE(capture.Text().find(
                "\tpronunciation error: Illegal post-vocalic context [i s] found in /p i s/"),
            std::string::npos)
      << capture.Text();
}

TEST_F(G2pFstTest, UnknownGraphemesAndLongOrEmptySpellingsStayBounded) {
  G2pFstDecoder decoder("xx-YY");
  std::unique_ptr<FileResource> file(
      SimpleFileResource::Open(dir_.Path("model.fst"), FileResource::READ));
  ASSERT_TRUE(decoder.Load(file.get()));
  std::vector<std::string> phonemes;
  {
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(decoder.DecodeSingleBest("pwa", false, &phonemes));
    EXPECT_NE(capture.Text().find("spelling \"pwa\": Symbol \"w\" has negative ID (invalid) !"),
              std::string::npos);
    EXPECT_NE(capture.Text().find("Failed to construct input acceptor for \"pwa\""),
              std::string::npos);
  }
  EXPECT_TRUE(decoder.DecodeSingleBest("pwa", true, &phonemes));
  EXPECT_EQ(phonemes, (std::vector<std::string>{"p", "a"}));
  phonemes.clear();
  EXPECT_TRUE(decoder.DecodeSingleBest("", true, &phonemes));
  EXPECT_TRUE(phonemes.empty());
  std::string long_spelling;
  for (int i = 0; i < 500; ++i) long_spelling += "pa";
  EXPECT_TRUE(decoder.DecodeSingleBest(long_spelling, true, g2p_.phonotactics().Start() >= 0
                                                                  ? &g2p_.phonotactics()
                                                                  : nullptr,
                                       &phonemes));
  EXPECT_EQ(phonemes.size(), 1000u);
  LexicalWord word(&phonology_.legal_vowels());
  EXPECT_TRUE(g2p_.CreateWord(long_spelling, &word));
  EXPECT_EQ(word.p("xx-YY.0")->syllable_size(), 500);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(g2p_.CreateWord("", &word));
  EXPECT_FALSE(g2p_.CreateWord("www", &word));
  EXPECT_NE(capture.Text().find("G2P failed to generate any phonemes for spelling: www"),
            std::string::npos);
}

TEST_F(G2pFstTest, LoadAndSetupErrors) {
  struct Case {
    std::string name;
    std::string path;
    std::string message;
  };
  file::ScratchDir other;
  const std::string no_outputs = WriteModel(other, true, false);
  const std::string good = file::ReadFile(no_outputs);
  // The model with one more arc at the start state: a phoneme for no
  // letter at `cost` (a negative cost makes a cycle that lowers every path).
  auto with_extra_arc = [&](const std::string& name, float cost) {
    std::unique_ptr<nlp_fst::VectorFst<StdArc>> model(
        nlp_fst::VectorFst<StdArc>::Read(dir_.Path("model.fst")));
    model->AddArc(model->Start(), StdArc(0, 1, cost, model->Start()));
    EXPECT_TRUE(model->Write(dir_.Path(name)));
    return dir_.Path(name);
  };
  // The model with the phoneme "a" at a key beyond 32 bits, which a label
  // would hold as -1 ("no label").
  auto with_wide_key = [&](const std::string& name) {
    std::unique_ptr<nlp_fst::VectorFst<StdArc>> model(
        nlp_fst::VectorFst<StdArc>::Read(dir_.Path("model.fst")));
    nlp_fst::SymbolTable phonemes;
    for (const auto& symbol : *model->OutputSymbols()) {
      phonemes.AddSymbol(symbol.Symbol(),
                         symbol.Symbol() == "a" ? int64_t{0xFFFFFFFF} : symbol.Label());
    }
    model->SetOutputSymbols(&phonemes);
    EXPECT_TRUE(model->Write(dir_.Path(name)));
    return dir_.Path(name);
  };
  // A model whose phonemes the phonology lacks (trained for another one).
  auto with_foreign_phoneme = [&](const std::string& name) {
    std::unique_ptr<nlp_fst::VectorFst<StdArc>> model(
        nlp_fst::VectorFst<StdArc>::Read(dir_.Path("model.fst")));
    nlp_fst::SymbolTable phonemes = *model->OutputSymbols();
    phonemes.AddSymbol("ng");
    model->SetOutputSymbols(&phonemes);
    EXPECT_TRUE(model->Write(dir_.Path(name)));
    return dir_.Path(name);
  };
  const std::vector<Case> cases = {
      {"missing", dir_.Path("nothing.fst"), "Failed to open: " + dir_.Path("nothing.fst")},
      {"another phonology", with_foreign_phoneme("foreign.fst"),
       "The G2P model's phoneme \"ng\" is not in the phonology"},
      {"wide key", with_wide_key("wide.fst"),
       "FST symbol table holds a key that no arc label can hold!"},
      {"no phonemes", no_outputs, "FST does not contain phoneme symbols!"},
      {"truncated", dir_.Write("truncated.fst", good.substr(0, good.size() / 2)),
       "FST not loaded from file!"},
      {"corrupt", dir_.Write("corrupt.fst", "not an fst at all"), "FST not loaded from file!"},
      {"negative cost", with_extra_arc("negative.fst", -1.0f), "FST not loaded from file!"},
      {"NaN cost", with_extra_arc("nan.fst", std::nanf("")), "FST not loaded from file!"},
  };
  for (const Case& c : cases) {
    android_host::ScopedLogCapture capture;
    G2pFst g2p;
    ASSERT_TRUE(g2p.Setup(phonology_.definitions()));
    EXPECT_FALSE(g2p.Load(c.path, phonology_)) << c.name;
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.name << capture.Text();
  }
  {
    file::ScratchDir third;
    const std::string no_inputs = WriteModel(third, false, true);
    android_host::ScopedLogCapture capture;
    G2pFst g2p;
    ASSERT_TRUE(g2p.Setup(phonology_.definitions()));
    EXPECT_FALSE(g2p.Load(no_inputs, phonology_));
    EXPECT_NE(capture.Text().find("FST does not contain grapheme symbols!"), std::string::npos);
  }
  android_host::ScopedLogCapture capture;
  G2pFst unset;
  EXPECT_FALSE(unset.Load(dir_.Path("model.fst"), phonology_));
  LexicalWord word;
  EXPECT_FALSE(unset.CreateWord("pa", &word));
  EXPECT_NE(capture.Text().find("Tried to load G2P FST before phonology has been initialised"),
            std::string::npos);
  EXPECT_NE(capture.Text().find("Tried to call unitialized G2P"), std::string::npos);
}

// Whether /proc/self/maps lists a mapping of `path`.
bool Mapped(const std::string& path) {
  std::istringstream maps(file::ReadFile("/proc/self/maps"));
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= path.size() &&
        line.compare(line.size() - path.size(), path.size(), path) == 0) {
      return true;
    }
  }
  return false;
}

// The model stored as the build stores it (an aligned const FST) is mapped
// from its file and pronounces as its vector form does; a const file
// damaged in its header, layout or weights is refused.
TEST_F(G2pFstTest, ConstModelIsMappedInPlaceAndDamagedOnesAreRefused) {
  std::unique_ptr<nlp_fst::VectorFst<StdArc>> vector(
      nlp_fst::VectorFst<StdArc>::Read(dir_.Path("model.fst")));
  ASSERT_NE(vector, nullptr);
  std::ostringstream stream;
  ASSERT_TRUE(nlp_fst::StdConstFst(*vector).Write(
      stream, nlp_fst::FstWriteOptions("const.fst", true, true, true, true)));
  const std::string bytes = stream.str();
  const std::string path = dir_.Write("const.fst", bytes);
  {
    G2pFst g2p;
    ASSERT_TRUE(g2p.Setup(phonology_.definitions()));
    ASSERT_TRUE(g2p.Load(path, phonology_));
    if (!file::ReadFile("/proc/self/maps").empty()) {
      EXPECT_TRUE(Mapped(path));
    }
    for (const char* spelling : {"pat", "taxi", "pe", "kqs", "z", "tap.", "PAT"}) {
      LexicalWord word(&phonology_.legal_vowels());
      const bool made = g2p.CreateWord(spelling, &word);
      const std::string text = made ? word.p("xx-YY.0")->ToString() : "<failed>";
      std::string expected = Word(spelling);
      expected = expected == "<failed>" ? expected : expected.substr(expected.find('=') + 1);
      EXPECT_EQ(text, expected) << spelling;
    }
  }
  EXPECT_FALSE(Mapped(path)) << "the mapping outlives its transducer";

  // The arcs come last, 16 bytes each: label, label, weight, next state.
  auto patched = [&](const std::string& name, size_t from_end, int32_t word) {
    std::string damaged = bytes;
    memcpy(&damaged[damaged.size() - from_end], &word, 4);
    return dir_.Write(name, damaged);
  };
  float minus_one = -1.0f;
  int32_t negative = 0;
  memcpy(&negative, &minus_one, 4);
  struct Case {
    const char* name;
    std::string path;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"truncated", dir_.Write("truncated.fst", bytes.substr(0, bytes.size() - 20)),
       "FST not loaded from file!"},
      {"next state out of range", patched("next.fst", 4, 1 << 20), "FST not loaded from file!"},
      {"negative cost", patched("negative.fst", 8, negative), "FST not loaded from file!"},
  };
  for (const Case& c : cases) {
    android_host::ScopedLogCapture capture;
    G2pFst g2p;
    ASSERT_TRUE(g2p.Setup(phonology_.definitions()));
    EXPECT_FALSE(g2p.Load(c.path, phonology_)) << c.name;
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.name << capture.Text();
  }
}

TEST(G2pFstDecoderTest, KoreanSpellingsAreDecomposedIntoJamo) {
  nlp_fst::SymbolTable graphemes;
  graphemes.AddSymbol("<eps>", 0);
  for (const char* g : {"\u1100", "\u1161", "\u11a8", "\uac00"}) graphemes.AddSymbol(g);
  nlp_fst::VectorFst<StdArc> fst;
  fst.AddState();
  fst.SetStart(0);
  fst.SetFinal(0, 0);
  fst.SetInputSymbols(&graphemes);
  fst.SetOutputSymbols(&graphemes);
  file::ScratchDir dir;
  ASSERT_TRUE(fst.Write(dir.Path("ko.fst")));
  for (const auto& c : std::vector<std::pair<std::string, int>>{{"ko-KR", 3}, {"xx-YY", 2}}) {
    G2pFstDecoder decoder(c.first);
    std::unique_ptr<FileResource> file(
        SimpleFileResource::Open(dir.Path("ko.fst"), FileResource::READ));
    ASSERT_TRUE(decoder.Load(file.get()));
    nlp_fst::VectorFst<StdArc> input;
    ASSERT_TRUE(decoder.MakeInputFsa("\uac00", false, &input)) << c.first;
    // One state more than graphemes: two jamo for ko-KR, else the syllable.
    EXPECT_EQ(input.NumStates(), c.second) << c.first;
  }
}

// ---- The English model -----------------------------------------------------

std::string WithoutStress(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c < '0' || c > '9') result += c;
  }
  return result;
}

std::string WithoutBoundaries(const std::string& text) {
  std::istringstream in(text);
  std::string piece, result;
  while (in >> piece) {
    if (piece == ".") continue;
    result += (result.empty() ? "" : " ") + piece;
  }
  return result;
}

TEST(EnglishG2pTest, HeldOutAccuracy) {
  const char* binary_dir = getenv("ENGINE_BINARY_DIR");
  ASSERT_NE(binary_dir, nullptr) << "run through ctest";
  const std::string data = std::string(binary_dir) + "/data/en-US/";
  const std::string definitions = file::ReadFile(data + "phonology.textproto");
  const std::string heldout = file::ReadFile(data + "g2p.heldout");
  if (definitions.empty() || heldout.empty()) GTEST_SKIP() << "no English data";
  Phonology phonology;
  ASSERT_TRUE(phonology.Setup(definitions));
  G2pFst g2p;
  ASSERT_TRUE(g2p.Setup(phonology.definitions()));
  ASSERT_TRUE(g2p.Load(data + "g2p.fst", phonology));
  std::map<std::string, std::set<std::string>> references;
  std::istringstream lines(heldout);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    references[line.substr(0, tab)].insert(line.substr(tab + 1));
  }
  // Every held-out word (ENGINE_G2P_ALL=1), else every fifth.
  const int step = getenv("ENGINE_G2P_ALL") != nullptr ? 1 : 5;
  // The default assigner beside the model's own stress, on the same
  // syllables.
  DefaultStressAssigner assigner;
  ASSERT_TRUE(assigner.Setup(phonology.definitions()));
  int words = 0, phonemes_right = 0, created = 0, bare_right = 0, stressed_right = 0,
      syllabified_right = 0, assigner_right = 0;
  int index = 0;
  android_host::ScopedLogCapture quiet;
  for (const auto& reference : references) {
    if (index++ % step != 0) continue;
    ++words;
    std::set<std::string> bare, stressed;
    for (const std::string& text : reference.second) {
      bare.insert(WithoutStress(WithoutBoundaries(text)));
      stressed.insert(WithoutBoundaries(text));
    }
    std::vector<std::string> phonemes;
    ASSERT_TRUE(g2p.CreatePhonemes(reference.first, &phonemes));
    std::string decoded;
    for (const std::string& p : phonemes) decoded += (decoded.empty() ? "" : " ") + p;
    phonemes_right += bare.count(decoded);
    LexicalWord word(&phonology.legal_vowels());
    if (!g2p.CreateWord(reference.first, &word)) continue;
    ++created;
    const std::string text = word.p("en-US.0")->ToString();
    bare_right += bare.count(WithoutStress(WithoutBoundaries(text)));
    stressed_right += stressed.count(WithoutBoundaries(text));
    syllabified_right += reference.second.count(text);
    const LexicalPronunciation& made = *word.p("en-US.0");
    std::string bare_syllables, assigned;
    for (int s = 0; s < made.syllable_size(); ++s) {
      bare_syllables += (s > 0 ? " . " : "") + made.syllable(s)->ToString(false);
    }
    if (assigner.AddStress(bare_syllables, reference.first, &assigned)) {
      assigner_right += stressed.count(WithoutBoundaries(assigned));
    }
  }
  auto percent = [words](int n) { return 100.0 * n / words; };
  printf("held-out words %d: phonemes %.1f%%; CreateWord made %.1f%%, bare phonemes %.1f%%, "
         "with stress %.1f%% (the default assigner's %.1f%%), with stress and syllables "
         "%.1f%%\n",
         words, percent(phonemes_right), percent(created), percent(bare_right),
         percent(stressed_right), percent(assigner_right), percent(syllabified_right));
  // Measured 73.9% and 70.6% with the model's stress, 44.5% with the
  // default assigner's (every fifth held-out word, 1050 words; all 5250:
  // 72.6% and 69.5%); g2p.fst.provenance gives 72.5% and 69.2% for the
  // transducer alone, without the phonotactic acceptor.
  EXPECT_GT(percent(phonemes_right), 73.5);
  EXPECT_GT(percent(stressed_right), 70.0);
  EXPECT_GT(stressed_right, assigner_right);
}

// The build's model (a const FST, mapped) gives 1,000 held-out words the
// phonemes its vector form (read and converted at load, as the model was
// stored before) gives them; the transducer alone decides them, syllables
// and stress follow from the phonemes.
TEST(EnglishG2pTest, MappedModelPronouncesAsItsVectorForm) {
  const char* binary_dir = getenv("ENGINE_BINARY_DIR");
  ASSERT_NE(binary_dir, nullptr) << "run through ctest";
  const std::string data = std::string(binary_dir) + "/data/en-US/";
  const std::string heldout = file::ReadFile(data + "g2p.heldout");
  if (heldout.empty()) GTEST_SKIP() << "no English data";
  std::unique_ptr<nlp_fst::StdFst> stored(nlp_fst::StdFst::Read(data + "g2p.fst"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Type(), "const");
  file::ScratchDir dir;
  const std::string vector_path = dir.Path("g2p_vector.fst");
  ASSERT_TRUE(nlp_fst::VectorFst<StdArc>(*stored).Write(vector_path));
  stored.reset();
  G2pFstDecoder mapped("en-US"), converted("en-US");
  std::unique_ptr<FileResource> mapped_file(
      SimpleFileResource::Open(data + "g2p.fst", FileResource::READ));
  std::unique_ptr<FileResource> vector_file(
      SimpleFileResource::Open(vector_path, FileResource::READ));
  ASSERT_TRUE(mapped.Load(mapped_file.get()));
  ASSERT_TRUE(converted.Load(vector_file.get()));
  std::istringstream lines(heldout);
  std::string line, previous;
  int words = 0;
  while (words < 1000 && std::getline(lines, line)) {
    const std::string spelling = line.substr(0, line.find('\t'));
    if (spelling == previous) continue;
    previous = spelling;
    ++words;
    std::vector<std::string> a, b;
    ASSERT_TRUE(mapped.DecodeSingleBest(spelling, true, &a)) << spelling;
    ASSERT_TRUE(converted.DecodeSingleBest(spelling, true, &b)) << spelling;
    ASSERT_FALSE(a.empty()) << spelling;
    ASSERT_EQ(a, b) << spelling;
  }
  EXPECT_EQ(words, 1000);
}

}  // namespace
}  // namespace tts
}  // namespace speech
