// Test fixtures of the pronunciation algorithms and modules: a small
// English-like phonology ("en", "US"), a voice lexicon, a
// grapheme-to-phoneme transducer and a pronunciation grammar archive, and
// the helpers that make word lists and print what was pronounced.
//
// Phonemes: consonants p t k d s h l r m, vowels a i o. The transducer
// reads each of the letters p t k d s h l r m a i o as that phoneme and
// "e" as i; every other letter is unknown (skipped), so "zzz" gives no
// phonemes and fails.
//
// Voice lexicon: sil; hold "h o1 l d"; door "d o1 r"; tomato (en-US.0
// "t a0 . m a1 . t o0", en-US.1 "t a0 . m i1 . t o0").
//
// Grammar ("PARSER_MARKUP" per word, "POSTLEXICAL_MARKUP"): holddoor is
// split into hold and door and joined again after the lexicon; doorhold is
// split and left split; junk becomes a component that does not parse;
// hollow becomes a word without components; a lone door is merged LEFT;
// a lone hold gets the unparsable "h o1 o1".
#ifndef SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_TESTING_H_
#define SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_TESTING_H_

#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace sonel {
namespace pronounce_testing {

inline const char kPhonology[] = R"(
  language: "en" region: "US" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a" spelling_stress_mark: "'"
  phoneme_def { name: "p" manner: STOP } phoneme_def { name: "t" manner: STOP }
  phoneme_def { name: "k" manner: STOP } phoneme_def { name: "d" manner: STOP }
  phoneme_def { name: "s" manner: FRICATIVE } phoneme_def { name: "h" manner: FRICATIVE }
  phoneme_def { name: "l" manner: LATERAL } phoneme_def { name: "r" manner: APPROXIMANT }
  phoneme_def { name: "m" manner: NASAL }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "i" vowel: true }
  phoneme_def { name: "o" vowel: true }
  stress_def { stress: 0 vowels: "a i o" } stress_def { stress: 1 vowels: "a i o" }
  stress_def { stress: 2 vowels: "a i o" }
  onset { group: "p t k d s h l r m" }
  coda { group: "p t k d s h l r m" }
  coda { group: "l r" group: "d k p m" }
)";

// What the compound pronunciation needs, and a merge rule without a
// syllable boundary (reported on each use).
inline const char kCompoundStress[] = "compound_stress_position: STRESS_FIRST_WORD\n";
inline const char kMalformedMergeRule[] =
    "compound_merge_rules { original: 'l d d' replacement: 'l d' }\n";

inline const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "en-US.0" v: "sil" } c: "" syn: SILENCE }
w { id: "hold" p { id: "en-US.0" v: "h o1 l d" } s { id: "en.0" v: "hold" } c: "" }
w { id: "door" p { id: "en-US.0" v: "d o1 r" } s { id: "en.0" v: "door" } c: "" }
w { id: "tomato" p { id: "en-US.0" v: "t a0 . m a1 . t o0" }
    p { id: "en-US.1" v: "t a0 . m i1 . t o0" } s { id: "en.0" v: "tomato" } c: "" }
)";

// One user-lexicon entry (LexiconProto.Entry text) of that id, spelling and
// pronunciation.
inline std::string Entry(const std::string& id, const std::string& spelling,
                         const std::string& pronunciation) {
  return "id: '" + id + "' p { id: 'en-US.0' v: '" + pronunciation + "' } s { id: 'en.0' v: '" +
         spelling + "' } c: ''";
}

// Loads lexicon text (a LexiconProto) into *lexicon over the phonology.
inline bool LoadLexicon(const std::string& text, const tts::Phonology& phonology,
                        tts::FlexibleLexicon* lexicon) {
  tts::LexiconProto proto;
  if (!google::protobuf::TextFormat::ParseFromString(text, &proto)) return false;
  lexicon->set_legal_vowels(phonology.legal_vowels());
  return lexicon->Load(proto);
}

// Writes the transducer into `dir` as "g2p.fst"; its path.
inline std::string WriteG2p(const file::ScratchDir& dir) {
  nlp_fst::SymbolTable graphemes;
  nlp_fst::SymbolTable phonemes;
  graphemes.AddSymbol("<eps>", 0);
  phonemes.AddSymbol("<eps>", 0);
  nlp_fst::StdVectorFst fst;
  const int home = fst.AddState();
  fst.SetStart(home);
  fst.SetFinal(home, 0);
  auto add = [&](const std::string& letter, const std::string& phoneme) {
    int64_t in = graphemes.Find(letter);
    if (in < 0) in = graphemes.AddSymbol(letter);
    int64_t out = phonemes.Find(phoneme);
    if (out < 0) out = phonemes.AddSymbol(phoneme);
    fst.AddArc(home, nlp_fst::StdArc(in, out, 1.0f, home));
  };
  for (const char* letter : {"p", "t", "k", "d", "s", "h", "l", "r", "m", "a", "i", "o"}) {
    add(letter, letter);
  }
  add("e", "i");
  fst.SetInputSymbols(&graphemes);
  fst.SetOutputSymbols(&phonemes);
  const std::string path = dir.Path("g2p.fst");
  EXPECT_TRUE(fst.Write(path));
  return path;
}

inline std::string Component(const std::string& fields) { return "component { " + fields + " }"; }
inline std::string WordOf(const std::string& components) { return "word { " + components + " }"; }

// The pronunciation grammar archive.
inline std::string GrammarFar() {
  using tts::grammar_testing::StringPair;
  const std::vector<StringPair> parser = {
      {Component("id: \"holddoor\""),
       Component("id: \"hold\"") + " " + Component("id: \"door\"")},
      {Component("id: \"doorhold\""),
       Component("id: \"door\"") + " " + Component("id: \"hold\"")},
      {Component("id: \"junk\""), "component { bogus: 1 }"},
      {Component("id: \"hollow\""), ""},
  };
  const std::vector<StringPair> postlexical = {
      {WordOf(Component("phonemes: \"h o1 l d\"") + " " + Component("phonemes: \"d o1 r\"")),
       WordOf(Component("phonemes: \"h o1 l . d o1 r\""))},
      {WordOf(Component("phonemes: \"d o1 r\"")), WordOf(Component("rule: \"LEFT\""))},
      {WordOf(Component("phonemes: \"h o1 l d\"")), WordOf(Component("phonemes: \"h o1 o1\""))},
  };
  using tts::grammar_testing::FstBytes;
  using tts::grammar_testing::StringMapRule;
  return tts::grammar_testing::STTableBytes(
      {{"PARSER_MARKUP", FstBytes(StringMapRule(parser, false))},
       {"POSTLEXICAL_MARKUP", FstBytes(StringMapRule(postlexical, false))}});
}

// Pipeline words from their text forms, without own_index.
inline tts::Utterance Words(const std::vector<std::string>& words) {
  tts::Utterance utterance;
  for (const std::string& text : words) {
    tts::Word* word = utterance.mutable_linguistic()->add_words();
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, word)) << text;
  }
  return utterance;
}

// Each word as id[spelling]: phonemes, every vowel followed by its
// syllable's stress, syllables separated by ".", words by " | ".
inline std::string Pronunciations(const tts::Utterance& utterance) {
  const tts::LinguisticStructure& structure = utterance.linguistic();
  std::string text;
  for (const tts::Word& word : structure.words()) {
    if (!text.empty()) text += " | ";
    text += word.id();
    if (word.spelling() != word.id()) text += "[" + word.spelling() + "]";
    text += ":";
    for (int s = tts::GetFirstChild(word); s >= 0 && s <= tts::GetLastChild(word); ++s) {
      const tts::Syllable& syllable = structure.syllables(s);
      if (s != tts::GetFirstChild(word)) text += " .";
      for (int p = tts::GetFirstChild(syllable); p >= 0 && p <= tts::GetLastChild(syllable);
           ++p) {
        const tts::Phoneme& phoneme = structure.phonemes(p);
        text += " " + phoneme.name();
        if (phoneme.vowel() && syllable.stress() >= 0) text += std::to_string(syllable.stress());
      }
    }
  }
  return text;
}

}  // namespace pronounce_testing
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_PRONOUNCE_TESTING_H_
