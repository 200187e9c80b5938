// Tests of the English full-context labels on engine-core specifications:
// diphone and phone specifications of a converted utterance take the labels
// the English labeller gives their phonemes, pauses the pause segment of
// their place, and diphones (which leave the leading pause without a
// specification) carry its label on their first specification; the label
// step picks them by "hmm_label_layout"; a
// specification under no phoneme fails without labelling anything.
#include "speech/sonel/engine/hmm/labels/english_hmm_labels.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hmm/labels/hmm_label_generator.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"
#include "speech/sonel2/arch/item.pb.h"

namespace speech {
namespace sonel {
namespace {

struct WordSpec {
  const char* id;
  std::vector<std::vector<std::string>> syllables;  // phones per syllable
  std::vector<int> stress;
};

// sil | hello world | sil sil | the | sil: two phrases, a run of two pause
// words between them. Module phonemes: 0 sil, 1-4 hh ax l ow, 5-8 w er l d,
// 9 sil, 10 sil, 11-12 dh ax, 13 sil.
UtteranceP MakeUtterance() {
  const std::vector<WordSpec> words = {
      {"sil", {{"sil"}}, {0}},
      {"hello", {{"hh", "ax"}, {"l", "ow"}}, {0, 1}},
      {"world", {{"w", "er", "l", "d"}}, {1}},
      {"sil", {{"sil"}}, {0}},
      {"sil", {{"sil"}}, {0}},
      {"the", {{"dh", "ax"}}, {0}},
      {"sil", {{"sil"}}, {0}},
  };
  UtteranceP utt;
  for (const WordSpec& w : words) {
    Word* word = utt.add_words();
    word->set_id(w.id);
    word->set_first_daughter(utt.syllables_size());
    for (size_t s = 0; s < w.syllables.size(); ++s) {
      Syllable* syllable = utt.add_syllables();
      syllable->set_parent(utt.words_size() - 1);
      syllable->set_stress(w.stress[s]);
      syllable->set_first_daughter(utt.phonemes_size());
      for (const std::string& phone : w.syllables[s]) {
        Phoneme* phoneme = utt.add_phonemes();
        phoneme->set_parent(utt.syllables_size() - 1);
        phoneme->set_name(phone);
      }
      syllable->set_last_daughter(utt.phonemes_size() - 1);
    }
    word->set_last_daughter(utt.syllables_size() - 1);
  }
  return utt;
}

std::vector<std::string> SpecLabels(const LinguisticUtterance& utterance) {
  std::vector<std::string> labels;
  for (const LinguisticItem* spec = utterance.specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    std::string label;
    if (spec->contains(HmmLabelGenerator::kHmmLabelName)) {
      spec->GetString(HmmLabelGenerator::kHmmLabelName, &label);
    }
    labels.push_back(label);
  }
  return labels;
}

TEST(EnglishHmmLabelsTest, SpecificationsTakeTheirPhonemesLabels) {
  const UtteranceP utt = MakeUtterance();
  std::vector<std::string> expected;
  ASSERT_TRUE(hmm::MakeEnglishFullContextLabels(utt, &expected, nullptr, nullptr));
  ASSERT_EQ(expected.size(), 13u);
  for (int pause : {0, 9, 12}) {
    EXPECT_NE(expected[pause].find("-pau+"), std::string::npos) << pause;
  }
  EXPECT_NE(expected[1].find("-hh+"), std::string::npos);
  EXPECT_NE(expected[10].find("-dh+"), std::string::npos);
  // Label index per specification: phone units have one per phoneme 0-13,
  // diphone units none under the first phoneme. Both pause words between
  // the phrases take the one pause segment 9. Only diphones leave the
  // leading pause 0 to the first specification's extra label.
  const std::vector<int> kPhones = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12};
  struct Case {
    bool diphone;
    std::vector<int> labels;
    bool leading_pause_label;
  };
  const Case kCases[] = {{false, kPhones, false},
                         {true, std::vector<int>(kPhones.begin() + 1, kPhones.end()), true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.diphone ? "diphone" : "phone");
    LinguisticUtterance utterance;
    ASSERT_TRUE(Convert(c.diphone, utt, &utterance));
    ASSERT_EQ(utterance.specifications()->size(), static_cast<int>(c.labels.size()));
    TreeMap params;
    params.set_val("hmm_label_layout", new Val(std::string(kEnglishHmmLabelLayout)));
    ASSERT_TRUE(HmmLabelGenerator::AddLabels(params, &utterance));
    const std::vector<std::string> labels = SpecLabels(utterance);
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i], expected[c.labels[i]]) << "specification " << i;
    }
    const LinguisticItem* first = utterance.specifications()->head();
    ASSERT_EQ(first->contains(kLeadingPauseLabelName), c.leading_pause_label);
    if (c.leading_pause_label) {
      std::string leading;
      ASSERT_TRUE(first->GetString(kLeadingPauseLabelName, &leading));
      EXPECT_EQ(leading, expected[0]);
    }
    for (const LinguisticItem* spec = first->next(); spec != nullptr; spec = spec->next()) {
      EXPECT_FALSE(spec->contains(kLeadingPauseLabelName)) << "specification " << spec->Index();
    }
  }
}

TEST(EnglishHmmLabelsTest, LayoutSelectsTheLabels) {
  LinguisticUtterance utterance;
  ASSERT_TRUE(Convert(true, MakeUtterance(), &utterance));
  // Without the layout the step is the generic one, which needs its
  // feature codes.
  TreeMap params;
  EXPECT_FALSE(HmmLabelGenerator::AddLabels(params, &utterance));
  params.set_val("hmm_label_layout", new Val(std::string("other")));
  EXPECT_FALSE(HmmLabelGenerator::AddLabels(params, &utterance));
  EXPECT_TRUE(AddEnglishHmmLabels(params, &utterance));
  for (const std::string& label : SpecLabels(utterance)) EXPECT_FALSE(label.empty());
}

TEST(EnglishHmmLabelsTest, SpecificationWithoutPhonemeFailsAndLabelsNothing) {
  LinguisticUtterance utterance;
  ASSERT_TRUE(Convert(true, MakeUtterance(), &utterance));
  utterance.specifications()->Append();  // under no phoneme
  EXPECT_FALSE(AddEnglishHmmLabels(TreeMap(), &utterance));
  for (const std::string& label : SpecLabels(utterance)) EXPECT_TRUE(label.empty());
}

}  // namespace
}  // namespace sonel
}  // namespace speech
