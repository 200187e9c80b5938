/*
 * Exercises the helper against a small utterance whose three phonemes each own one parametric
 * specification. The tests cover stream selection and creation, appending, walking from items to
 * specifications, and failures that must log and return a default or null. Log capture is started
 * after the setup, so the lines examined come from the calls under test.
 */
#include "speech/tts/engine/utterance/specification_helper.h"

#include <android/host_log_sink.h>

#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/structure_for_test.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;

// Word 0 (syllable 0: phonemes 0, 1), word 1 (syllable 1: phoneme 2); every
// phoneme has specification i of the parametric stream, and phoneme 0 a
// second one.
Utterance UtteranceWithSpecifications() {
  Utterance utterance;
  *utterance.mutable_linguistic() = testing::BuildStructure({{{2}, {1}}});
  SpecificationHelper helper(&utterance, Specification::PARAMETRIC_SYNTHESIS);
  // The links are set in both directions: specification i names phoneme i as parent, and phoneme i
  // names specification i as first and last child. Lookups follow the child links, so without them
  // no item would reach its specification.
  for (int i = 0; i < 3; ++i) {
    Specification* spec = helper.AppendWithoutLinks();
    spec->set_name("spec" + std::to_string(i));
    SetParent(spec, i);
    Links* links = utterance.mutable_linguistic()->mutable_phonemes(i)->mutable_links();
    links->set_first_child(i);
    links->set_last_child(i);
  }
  return utterance;
}

TEST(SpecificationHelperTest, TypeChoosesTheStream) {
  struct Case {
    Specification_Type type;
    bool (Utterance::*has_data)() const;
  };
  const Case cases[] = {
      {Specification::UNIT_SELECTION, &Utterance::has_unit_selection_data},
      {Specification::PARAMETRIC_SYNTHESIS, &Utterance::has_parametric_synthesis_data},
      {Specification::SUPRASEGMENTAL_SYLLABLE, &Utterance::has_suprasegmental_syllable_data},
  };
  for (const Case& c : cases) {
    // A fresh utterance for each type, so a stream created in one round can't satisfy the next.
    Utterance utterance;
    {
      // The reader comes before the writer to show that reading an absent stream leaves the data
      // message unset.
      const SpecificationHelper read_only(utterance, c.type);
      EXPECT_TRUE(read_only.ok());
      EXPECT_TRUE(read_only.Empty());
      EXPECT_FALSE((utterance.*c.has_data)());
    }
    SpecificationHelper helper(&utterance, c.type);
    // Construction alone creates the message; nothing has been appended yet.
    EXPECT_TRUE((utterance.*c.has_data)());
    EXPECT_EQ(helper.Size(), 0);
    helper.AppendWithoutLinks();
    // Exactly one of the three streams holds the new element.
    EXPECT_EQ(utterance.unit_selection_data().input().target_spec_size() +
                  utterance.parametric_synthesis_data().input().target_spec_size() +
                  utterance.suprasegmental_syllable_data().input().target_spec_size(),
              1);
    EXPECT_EQ(SpecificationHelper(utterance, c.type).Size(), 1);
    EXPECT_TRUE(utterance.IsInitialized());
  }
  Utterance utterance;
  // A temporary is enough, since the constructor itself creates the input and the result remains
  // in the utterance.
  SpecificationHelper(&utterance, Specification::PARAMETRIC_SYNTHESIS);
  EXPECT_TRUE(utterance.parametric_synthesis_data().has_input());
}

TEST(SpecificationHelperTest, AppendSetsOnlyTheOwnIndex) {
  Utterance utterance = UtteranceWithSpecifications();
  SpecificationHelper helper(&utterance, Specification::PARAMETRIC_SYNTHESIS);
  const Specification* spec = helper.AppendWithoutLinks();
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(helper.Size(), 4);
  // The setup left elements 0 to 2, so the appended one is number 3.
  EXPECT_EQ(GetOwnIndex(*spec), 3);
  EXPECT_FALSE(spec->links().has_parent());
  EXPECT_FALSE(spec->links().has_first_child());
  EXPECT_FALSE(spec->links().has_last_child());
}

TEST(SpecificationHelperTest, ItemsFindTheirFirstSpecification) {
  Utterance utterance = UtteranceWithSpecifications();
  const LinguisticStructure& s = utterance.linguistic();
  // Phoneme 0 has two specifications; the first one is its.
  SpecificationHelper writer(&utterance, Specification::PARAMETRIC_SYNTHESIS);
  // The new element gets index 3. Phoneme 0 then spans first child 0 and last child 3, and lookups
  // must still give spec0 because they follow the first link.
  SetParent(writer.AppendWithoutLinks(), 0);
  utterance.mutable_linguistic()->mutable_phonemes(0)->mutable_links()->set_last_child(3);
  const SpecificationHelper helper(utterance, Specification::PARAMETRIC_SYNTHESIS);
  EXPECT_EQ(helper.Get(s.words(0)).name(), "spec0");
  // Word 1 leads to syllable 1, then phoneme 2, then specification 2.
  EXPECT_EQ(helper.Get(s.words(1)).name(), "spec2");
  EXPECT_EQ(helper.Get(s.syllables(1)).name(), "spec2");
  EXPECT_EQ(helper.Get(s.phonemes(1)).name(), "spec1");
  EXPECT_EQ(helper.Get(1).name(), "spec1");
  EXPECT_EQ(writer.GetMutable(s.words(1))->name(), "spec2");
  EXPECT_EQ(helper.linguistic_structure().structure().phonemes_size(), 3);
}

TEST(SpecificationHelperTest, BrokenChainsAndBadIndexesNeverReadOutside) {
  Utterance utterance = UtteranceWithSpecifications();
  // Each item breaks the walk at a different step: no child link at all, syllable 40 where there
  // are two, and phoneme -3.
  Word no_syllables;
  Word far_syllable;
  far_syllable.mutable_links()->set_first_child(40);
  Phoneme far_phoneme;
  far_phoneme.mutable_links()->set_own_index(-3);
  // A phoneme whose specification link points past the stream.
  utterance.mutable_linguistic()->mutable_phonemes(2)->mutable_links()->set_first_child(9);
  SpecificationHelper helper(&utterance, Specification::PARAMETRIC_SYNTHESIS);
  const SpecificationHelper& reader = helper;
  ScopedLogCapture capture;
  // Comparing addresses proves that the shared default instance came back, not merely an element
  // that looks empty.
  EXPECT_EQ(&reader.Get(-1), &Specification::default_instance());
  EXPECT_EQ(&reader.Get(3), &Specification::default_instance());
  EXPECT_EQ(helper.GetMutable(3), nullptr);
  EXPECT_EQ(&reader.Get(no_syllables), &Specification::default_instance());
  EXPECT_EQ(helper.GetMutable(far_syllable), nullptr);
  EXPECT_EQ(&reader.Get(far_phoneme), &Specification::default_instance());
  EXPECT_EQ(helper.GetMutable(utterance.linguistic().words(1)), nullptr);
  EXPECT_FALSE(capture.lines().empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test on
  // each line.
  for (const auto& line : capture.lines()) EXPECT_EQ(line.text.rfind("ERROR: ", 0), 0u);
}

TEST(SpecificationHelperTest, TypeWithoutStreamIsAnErrorNotAnExit) {
  EXPECT_TRUE(SpecificationHelper::CheckType(Specification::UNIT_SELECTION).ok());
  const Res none = SpecificationHelper::CheckType(Specification::NONE);
  EXPECT_EQ(none.code(), mirel::INVALID_PARAMETER);
  EXPECT_STREQ(none.message(), "Specification type not supported");
  EXPECT_FALSE(SpecificationHelper::CheckType(static_cast<Specification_Type>(7)).ok());

  Utterance utterance = UtteranceWithSpecifications();
  // Serialised before the refused helpers are built, to show at the end that neither they nor the
  // calls on them changed the utterance.
  const std::string before = utterance.SerializeAsString();
  ScopedLogCapture capture;
  SpecificationHelper helper(&utterance, Specification::NONE);
  EXPECT_FALSE(helper.ok());
  EXPECT_EQ(helper.Size(), 0);
  EXPECT_EQ(helper.AppendWithoutLinks(), nullptr);
  EXPECT_EQ(helper.GetMutable(0), nullptr);
  const SpecificationHelper read_only(utterance, static_cast<Specification_Type>(5));
  EXPECT_FALSE(read_only.ok());
  // The links of word 0 are intact and lead to index 0, but with no stream the size is 0, so even
  // that index is out of range.
  EXPECT_EQ(&read_only.Get(utterance.linguistic().words(0)), &Specification::default_instance());
  EXPECT_EQ(utterance.SerializeAsString(), before);
  ASSERT_GE(capture.lines().size(), 2u);
  // The first captured line comes from the writable constructor, ahead of those logged by the
  // calls on it.
  EXPECT_EQ(capture.lines()[0].text, "ERROR: Specification type not supported");
}

}  // namespace
}  // namespace tts
}  // namespace speech
