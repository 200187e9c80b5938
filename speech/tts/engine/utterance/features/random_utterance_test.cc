// Random utterances, some of them with damaged links, annotations or times,
// through the integrity check, the specification streams of both modes and
// every feature (with random navigation offsets and dependency heads): each
// step may refuse, but none may read outside a list or end the process. An
// undamaged utterance always passes the integrity check and, with timing
// off, gets one unit per phoneme or phoneme pair.
#include <android/host_log_sink.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/utterance/features/add_specification.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

constexpr Specification::Type kType = Specification::PARAMETRIC_SYNTHESIS;
constexpr int kRounds = 1000;

class RandomUtterances {
 public:
  explicit RandomUtterances(unsigned seed) : random_(seed) {}

  int Int(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }
  bool Chance(int percent) { return Int(1, 100) <= percent; }

  // sil, words of one to three syllables (now and then a "sil" word), sil.
  Utterance Make() {
    static const char* const kPhonemes[] = {"a", "e", "i", "o", "m", "h", "k",
                                            "t", "s", "p", "n", "l", "r", "x"};
    std::vector<testing::TestWord> words = {testing::Sil()};
    const int count = Int(0, 6);
    for (int w = 0; w < count; ++w) {
      if (Chance(15)) {
        words.push_back(testing::Sil());
        continue;
      }
      testing::TestWord word{"w" + std::to_string(w), {}};
      for (int s = Int(1, 3); s > 0; --s) {
        // Consonants around one vowel (now and then none: such a word
        // fails the position codes).
        testing::TestSyllable syllable{Int(-1, 2), {}};
        for (int p = Int(0, 2); p > 0; --p) syllable.phonemes.push_back(kPhonemes[Int(5, 13)]);
        if (!Chance(3)) syllable.phonemes.push_back(kPhonemes[Int(0, 4)]);
        for (int p = Int(0, 2); p > 0; --p) syllable.phonemes.push_back(kPhonemes[Int(5, 13)]);
        if (syllable.phonemes.empty()) syllable.phonemes.push_back("k");
        word.syllables.push_back(syllable);
      }
      words.push_back(word);
    }
    words.push_back(testing::Sil());
    Utterance utt = testing::MakeUtterance(words);
    Annotate(&utt);
    return utt;
  }

  // Syntax, prominence, intonation, LM scores, pauses and phoneme times.
  void Annotate(Utterance* utt) {
    LinguisticStructure* s = utt->mutable_linguistic();
    for (Word& word : *s->mutable_words()) {
      if (Chance(50)) {
        auto* dependency = word.mutable_syntax()->mutable_dependency_data();
        dependency->set_head(Int(0, s->words_size()));
        dependency->set_boundary_strength_to_right(Int(0, 20) / 10.0f);
        word.mutable_syntax()->set_contains_nucleus(Chance(30));
      }
      if (Chance(30)) word.mutable_prominence()->set_prominence_level(ACCENT);
      if (Chance(20)) word.set_intonation_type(WH_QUESTION);
      if (!Chance(3)) word.mutable_lm_score()->set_unigram(-2.0f);
      if (Chance(20)) word.set_lexical_syntax(LexiconProto::Entry::FUNCTION);
    }
    for (Token& token : *s->mutable_tokens()) {
      if (Chance(10)) token.set_pause_length(Token::PAUSE_SHORT);
    }
    float time = 0.0f;
    for (Phoneme& phoneme : *s->mutable_phonemes()) {
      phoneme.set_start(time);
      time += 0.05f * Int(1, 4);
      phoneme.set_end(time);
      for (int b = Int(0, 3); b > 0; --b) {
        phoneme.add_aligner_state_boundaries(
            phoneme.start() + (phoneme.end() - phoneme.start()) * Int(1, 9) / 10.0f);
      }
    }
  }

  // One damage: a link of some item moved, cleared or pointed outside its
  // list, or a phoneme time reversed.
  void Damage(Utterance* utt) {
    LinguisticStructure* s = utt->mutable_linguistic();
    switch (Int(0, 4)) {
      case 0: DamageLinks(s->mutable_tokens(), s->words_size()); break;
      case 1: DamageLinks(s->mutable_words(), s->syllables_size()); break;
      case 2: DamageLinks(s->mutable_syllables(), s->phonemes_size()); break;
      case 3: DamageLinks(s->mutable_phonemes(), 1); break;
      default:
        if (s->phonemes_size() > 0) {
          Phoneme* phoneme = s->mutable_phonemes(Int(0, s->phonemes_size() - 1));
          phoneme->set_end(phoneme->start() - 0.1f);
        }
    }
  }

  // A navigation feature with random offsets of the usual kind.
  void AddRandomNavigation(FeatureSet* set) {
    static const char* const kStreams[] = {"", "phoneme", "syllable", "word",
                                           "phrase"};
    static const char* const kNames[] = {"name", "index", "num_syllables",
                                         "phrasing", "onset", "id"};
    NavigationFeature* nf = set->add_nf();
    nf->set_stream(kStreams[Int(0, 4)]);
    nf->set_feature(kNames[Int(0, 5)]);
    nf->set_position(Int(-3, 3));
    nf->set_s_position(Int(-3, 3));
    nf->set_dependency_parent(Int(0, 3));
    if (Chance(30)) nf->set_diphone_direction(NavigationFeature::DIPHONE_LEFT);
  }

 private:
  template <typename T>
  void DamageLinks(google::protobuf::RepeatedPtrField<T>* items, int child_size) {
    if (items->empty()) return;
    Links* links = items->Mutable(Int(0, items->size() - 1))->mutable_links();
    const int value = Int(-2, std::max(child_size, items->size()) + 2);
    switch (Int(0, 5)) {
      case 0: links->set_own_index(value); break;
      case 1: links->set_parent(value); break;
      case 2: links->set_first_child(value); break;
      case 3: links->set_last_child(value); break;
      case 4: links->clear_first_child(); break;
      default: links->clear_parent();
    }
  }

  std::mt19937 random_;
};

void IgnoreSonelLine(sonel::LogLevel, const char*, const char*) {}

TEST(RandomUtteranceTest, NothingReadsOutsideTheLists) {
  Phonology phonology;
  ASSERT_TRUE(phonology.Setup(testing::TestPhonologyDefinitions()));
  sonel::Logger::SetCallback(&IgnoreSonelLine);
  RandomUtterances random(20261231);
  int intact = 0;
  int featured = 0;
  for (int round = 0; round < kRounds; ++round) {
    Utterance utt = random.Make();
    const bool damaged = random.Chance(60);
    if (damaged) {
      for (int d = random.Int(1, 3); d > 0; --d) random.Damage(&utt);
    }
    FeatureSet feature_set = testing::FullFeatureSet();
    for (int n = random.Int(0, 4); n > 0; --n) random.AddRandomNavigation(&feature_set);
    AddSpecification maker;
    ASSERT_TRUE(maker.Setup(phonology, feature_set));
    maker.set_diphone_mode(random.Chance(50));
    maker.set_add_timing(random.Chance(50));
    maker.set_trim_silence(random.Chance(50));

    android_host::ScopedLogCapture capture;
    const bool passes = LinguisticStructureHelper(utt.linguistic()).CheckIntegrity();
    if (!damaged) {
      ASSERT_TRUE(passes) << round << "\n" << capture.Text();
      ++intact;
    }
    const bool streamed = maker.AddSpecificationStream(&utt, kType, random.Chance(50));
    if (!passes) {
      EXPECT_FALSE(streamed) << round;
      continue;
    }
    const int units = SpecificationHelper(utt, kType).Size();
    const int phonemes = utt.linguistic().phonemes_size();
    if (!damaged && !maker.add_timing()) {
      ASSERT_TRUE(streamed) << round;
      EXPECT_EQ(units, maker.diphone_mode() ? std::max(phonemes - 1, 0) : phonemes);
    }
    for (int i = 0; streamed && i < units; ++i) {
      if (maker.CalculateFeatures(&utt, kType, i)) ++featured;
    }
  }
  sonel::Logger::SetCallback(nullptr);
  // The rounds did reach every step.
  EXPECT_GT(intact, kRounds / 4);
  EXPECT_GT(featured, 2 * kRounds);
}

}  // namespace
}  // namespace tts
}  // namespace speech
