// Tests of the engine core's HMM context labels: contexts of phone,
// diphone and quinphone units, field codes, value replacements and the
// configuration and item errors.
#include "speech/sonel/engine/hmm/labels/hmm_label_generator.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"

namespace speech {
namespace sonel {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;

// Holds the parameters and utterance of one case. The constructor sets both required parameters,
// so a case that needs one missing erases it afterwards.
struct Labels {
  // Parameters with the given unit type and feature codes.
  Labels(const std::string& unit_type,
         const std::vector<std::pair<std::string, std::string>>& codes) {
    params.set_val("unit_type", new Val(unit_type));
    TreeMap* mapping = params.add("hts_features");
    for (const auto& code : codes) mapping->set_val(code.first, new Val(code.second));
  }
  // A specification item with a name and "mf" entries.
  LinguisticItem* Add(const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& mf = {}) {
    // Items are appended, so the order of Add calls decides which units are neighbours.
    LinguisticItem* item = utterance.specifications()->Append();
    item->set("name", name);
    // Added even when there are no entries, because the generator refuses an item without "mf"; an
    // empty map gives a label of context alone.
    TreeMap* map = item->features().add("mf");
    for (const auto& entry : mf) map->set_val(entry.first, new Val(entry.second));
    return item;
  }
  // An item without a label reads as "", which lets the error cases check that nothing was stored.
  std::string Label(int i) {
    std::string label;
    const LinguisticItem* item = utterance.specifications()->GetNth(i);
    if (item->contains(HmmLabelGenerator::kHmmLabelName)) {
      item->GetString(HmmLabelGenerator::kHmmLabelName, &label);
    }
    return label;
  }
  void Quinphone() {
    Val* value = new Val();
    value->SetBool(true);
    params.set_val("hmm_quinphone_context", value);
  }

  TreeMap params;
  LinguisticUtterance utterance;
};

// Linking the generator is what lets the synthesizer facade add HMM labels.
TEST(HmmLabelGeneratorTest, IsTheFacadesLabelHook) {
  // No set-up call is needed: the generator's static initializer has run before the test body.
  EXPECT_EQ(GetHmmLabelHook(), &HmmLabelGenerator::AddLabels);
}

TEST(HmmLabelGeneratorTest, ReplaceSpecialChars) {
  EXPECT_EQ(HmmLabelGenerator::ReplaceSpecialChars("x-y#z*"), "x_y|z");
  EXPECT_EQ(HmmLabelGenerator::ReplaceSpecialChars("it's?"), "it~s");
}

TEST(HmmLabelGeneratorTest, Contexts) {
  {
    // The code map may be empty here, since items without "mf" entries look up no code.
    Labels phones("phone", {});
    for (const char* name : {"k", "a", "t"}) phones.Add(name);
    ASSERT_TRUE(HmmLabelGenerator::AddFeaturesToUtterance(phones.params, &phones.utterance));
    EXPECT_EQ(phones.Label(0), "^sil-k+a=");
    EXPECT_EQ(phones.Label(1), "^k-a+t=");
    EXPECT_EQ(phones.Label(2), "^a-t+sil=");
  }
  {
    Labels diphones("diphone", {});
    for (const char* name : {"k-a", "a-t", "t-o"}) diphones.Add(name);
    ASSERT_TRUE(HmmLabelGenerator::AddFeaturesToUtterance(diphones.params, &diphones.utterance));
    // The left neighbour k-a gives its first half and the right neighbour t-o its second, while
    // the centre keeps both.
    EXPECT_EQ(diphones.Label(1), "^k-a__t+o=");
    EXPECT_EQ(diphones.Label(0), "^sil-k__a+t=");
    EXPECT_EQ(diphones.Label(2), "^a-t__o+sil=");
  }
  {
    // The unit type is compared with its case, so the names are not split and keep their "-".
    Labels other_case("Diphone", {});  // phone units
    for (const char* name : {"k-a", "a-t"}) other_case.Add(name);
    ASSERT_TRUE(
        HmmLabelGenerator::AddFeaturesToUtterance(other_case.params, &other_case.utterance));
    EXPECT_EQ(other_case.Label(0), "^sil-k-a+a-t=");
  }
  {
    Labels quinphones("phone", {});
    quinphones.Quinphone();
    for (const char* name : {"p", "k", "a", "t", "o"}) quinphones.Add(name);
    ASSERT_TRUE(
        HmmLabelGenerator::AddFeaturesToUtterance(quinphones.params, &quinphones.utterance));
    EXPECT_EQ(quinphones.Label(2), "<p^k-a+t=o>");
    // The second unit has one real neighbour on the left, "p"; the place beyond it reads "sil".
    EXPECT_EQ(quinphones.Label(1), "<sil^p-k+a=t>");
    EXPECT_EQ(quinphones.Label(4), "<a^t-o+sil=sil>");
  }
}

TEST(HmmLabelGeneratorTest, FeatureFields) {
  // "defs" maps to "phone_defs" to show a feature being left out, and "name" has a code so that
  // the name two units away can become a field.
  Labels labels("diphone", {{"stress", "st"}, {"pos", "gp"}, {"defs", "phone_defs"},
                            {"name", "nm"}, {"word", "wd"}});
  // The keys are given out of order on purpose of the check below, and "phon_pos" has no code,
  // which must not fail. "foo" is no known navigation, so the joint field is just "p" + "wd".
  labels.Add("a-b", {{"left+syllable+prev+stress", "1"},
                     {"right+word+next+pos", "x-y#z*"},
                     {"joint+phrase+foo+word", "a-b"},
                     {"left+segment+cur+defs", "v"},
                     {"left+segment+prev+name", "k"},
                     {"left+segment+next_next+name", "t"},
                     {"phon_pos", "3"}});
  ASSERT_TRUE(HmmLabelGenerator::AddFeaturesToUtterance(labels.params, &labels.utterance));
  // Key order: joint, left (defs skipped, next_next name, prev name
  // skipped, syllable), right.
  EXPECT_EQ(labels.Label(0),
            "^sil-a__b+sil=/pwd:a__b:/n2nm0:t:/p1sst0:1:/n1wgp:x_y|z:");
}

TEST(HmmLabelGeneratorTest, Errors) {
  // One log serves all the blocks, so each block looks for a message that the earlier ones do not
  // cause.
  ScopedSonelLog log;
  {
    Labels labels("phone", {});
    labels.params.Erase("hts_features");
    labels.Add("a");
    EXPECT_FALSE(HmmLabelGenerator::AddFeaturesToUtterance(labels.params, &labels.utterance));
    EXPECT_TRUE(log.Has("hts_features is missing"));
    EXPECT_EQ(labels.Label(0), "");
  }
  {
    Labels labels("phone", {});
    // "hts_features" stays in place, as it is checked first and would otherwise hide this error.
    labels.params.Erase("unit_type");
    labels.Add("a");
    EXPECT_FALSE(HmmLabelGenerator::AddFeaturesToUtterance(labels.params, &labels.utterance));
    EXPECT_TRUE(log.Has("unit_type is missing"));
  }
  {
    // The first item is good, the second has a feature without a code, and the third is never
    // reached but serves as the second's right neighbour.
    Labels labels("phone", {{"stress", "st"}});
    labels.Add("a", {{"syllable+cur+stress", "1"}});
    labels.Add("b", {{"syllable+cur+tone", "H"}});
    labels.Add("c");
    EXPECT_FALSE(HmmLabelGenerator::AddFeaturesToUtterance(labels.params, &labels.utterance));
    EXPECT_TRUE(log.Has("No HMM mapping defined for feature \"tone\""));
    EXPECT_EQ(labels.Label(0), "^sil-a+b=/sst:1:");
    // The context of "b" was already built when the lookup failed, but the label is stored only at
    // the end.
    EXPECT_EQ(labels.Label(1), "");
  }
  // Items without "name" or "mf" are refused, not fatal.
  {
    Labels labels("phone", {});
    labels.Add("a");
    // "a" has a name, yet labelling stops at it, because its context needs the name of this item.
    labels.utterance.specifications()->Append();
    EXPECT_FALSE(HmmLabelGenerator::AddFeaturesToUtterance(labels.params, &labels.utterance));
    EXPECT_TRUE(log.Has("Feature 'name' not defined!")) << log.Text();
  }
  {
    Labels labels("phone", {});
    // Appended directly, since Add would attach an "mf" map.
    labels.utterance.specifications()->Append()->set("name", "a");
    EXPECT_FALSE(HmmLabelGenerator::AddFeaturesToUtterance(labels.params, &labels.utterance));
    EXPECT_TRUE(log.Has("Feature 'mf' not defined!")) << log.Text();
  }
  {
    Labels empty("phone", {});
    // With valid parameters an utterance without items succeeds.
    EXPECT_TRUE(HmmLabelGenerator::AddFeaturesToUtterance(empty.params, &empty.utterance));
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
