/*
 * Tests the voices by building a small flexible voice in memory, converting it with FromFlexible,
 * and comparing what the converted voice answers with values worked out from the builder's
 * arithmetic. The typed tests run once for each traits set; the plain ones exercise the flexible
 * voice alone, without a conversion. Two tests follow the life of an utterance's working data:
 * FastifyUtterance puts it on the items, costs or casts read it, and DefastifyUtterance takes it
 * away again. Edits to the flexible voice come before FromFlexible, which works from its records
 * as they stand. Log captures are scoped so that an expected message is looked for only around the
 * calls that should write it.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs_testing.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using tts::FileResource;

// A flexible voice of one base type and one model over `n` units from two
// recordings: units of recording 0 chain 0 <- 2 <- 4 ..., of recording 1
// 1 <- 3 <- 5 ..., with start pitchmarks growing along each chain.
void Build(int n, FlexibleUnitSelectionVoice* voice) {
  // blocks() points into the voice itself, so what is filled here is what the caller's voice
  // holds. The function returns void because the ASSERT macros below need that.
  FlexibleVoiceBlocks* v = voice->blocks();
  FlexibleBaseType* b = v->base_types.AllocateNew(-1, "a");
  b->characterisations.set_ac("frame_mfcstdv_first",
                              AcousticCharacterisation::FromFrame(std::vector<float>(13, 1.0f)));
  for (const char* key : {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first",
                          "val_df0stdv_first"}) {
    b->characterisations.set_ac(key, AcousticCharacterisation::FromVal(1.0f));
  }
  ASSERT_TRUE(v->models.Reserve(1));
  // m stays in use through the unit loop, which adds rows to the unit block only.
  FlexibleModel* m = v->models.AllocateNew();
  ASSERT_TRUE(v->units.Reserve(n));
  // With n = 0 the voice still has its base type and its model but no units; the mapped form test
  // relies on that.
  for (int i = 0; i < n; ++i) {
    // The one model owns the ids 0 to n - 1 in rising order, which gives first_unit_id 0 and
    // num_unit_ids 6 for the six units of the debug string test.
    m->AddUnitId(i);
    FlexibleUnit* u = v->units.AllocateNew();
    u->set_model_id(0);
    u->set_filename_index(static_cast<uint16_t>(i % 2));
    // Integer division gives both units of a pair the same pitchmark: units 2 and 3 get 1500 + 40
    // * 1 = 1540.
    u->set_start_pm(static_cast<uint16_t>(1500 + 40 * (i / 2)));  // past 1000
    // The first unit of each recording has no predecessor and gets -1; unit 5 follows unit 3,
    // which is in the same recording because the step of 2 keeps i % 2.
    u->set_prev_unit_id(i < 2 ? -1 : i - 2);
    for (const char* key : {"val_f0_first", "val_f0_last", "val_f0_leftmid", "val_f0_rightmid",
                            "val_f0_mid", "val_duration_left", "val_duration_right"}) {
      u->characterisations.set_ac(key, AcousticCharacterisation::FromVal(0.1f));
    }
    for (const char* key : {"frame_mfc_first", "frame_mfc_last"}) {
      u->characterisations.set_ac(key,
                                  AcousticCharacterisation::FromFrame(std::vector<float>(13, 0)));
    }
  }
}

template <typename Traits>
class UnitSelectionVoicesTest : public ::testing::Test {};
// Each TYPED_TEST below is instantiated for both sets, so its expectations must hold for both
// record layouts.
typedef ::testing::Types<DVoiceTraits, DIVoiceTraits> Sets;
TYPED_TEST_SUITE(UnitSelectionVoicesTest, Sets);

TYPED_TEST(UnitSelectionVoicesTest, UnitExcludeAndUnitsInFile) {
  FlexibleUnitSelectionVoice flexible;
  Build(20, &flexible);
  FastUnitSelectionVoice<TypeParam> voice;
  ASSERT_TRUE(voice.FromFlexible(&flexible));
  TreeMap config;
  config.set_val("unit_exclude", new Val(std::string("3 17")));
  voice.ApplyDatabaseEdits(config);
  // The flags are indexed by unit id, one for each of the 20 units, not one for each excluded id.
  ASSERT_EQ(voice.excluded_units().size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(voice.excluded_units()[i], i == 3 || i == 17) << i;
  {
    ScopedSonelLog log;
    // Ids run from 0 to 19, so 20 is the first one past the table. Both messages are expected, so
    // a refused word must not end the reading of the list.
    config.set_val("unit_exclude", new Val(std::string("20 x")));
    voice.ApplyDatabaseEdits(config);
    EXPECT_TRUE(log.Has("'20' is no unit"));
    EXPECT_TRUE(log.Has("'x' is no unit"));
  }

  // Build gives unit i to recording i % 2, so recording 1 holds the odd ids. The flexible and the
  // converted voice must list them alike.
  const std::vector<int> odd = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
  EXPECT_EQ(voice.GetUnitsInFile(1), odd);
  EXPECT_EQ(flexible.GetUnitsInFile(1), odd);
  EXPECT_EQ(voice.GetUnitsInFile(0).front(), 0);
  ScopedSonelLog log;
  // Only recordings 0 and 1 have units; another index yields an empty list and a log line.
  EXPECT_TRUE(voice.GetUnitsInFile(7).empty());
  EXPECT_TRUE(log.Has("Data not present in voice"));
}

TYPED_TEST(UnitSelectionVoicesTest, FastifyAndDefastifyLeaveTheUtterance) {
  FlexibleUnitSelectionVoice flexible;
  Build(2, &flexible);
  FastUnitSelectionVoice<TypeParam> voice;
  ASSERT_TRUE(voice.FromFlexible(&flexible));
  LinguisticAttributes attributes;
  // The order of the values matters: "1" stands second, and the first item's record must hold code
  // 1 for it further down.
  attributes.stress_mapping().Set({"0", "1"});
  LinguisticUtterance utterance;
  for (const char* stress : {"1", "0"}) {
    LinguisticItem* item = utterance.specifications()->Append();
    item->features().add("mf")->set_val("left+segment+this+stress", new Val(std::string(stress)));
    item->features().set_val("name", new Val(std::string("a")));
  }
  // The text of each item's features is kept so that an entry left behind, or one lost, shows up
  // as a difference after DefastifyUtterance.
  std::vector<std::string> before;
  for (LinguisticItem* i = utterance.specifications()->head(); i != nullptr; i = i->next()) {
    before.push_back(i->features().ToString());
  }
  ASSERT_TRUE(voice.FastifyUtterance(&utterance, &attributes));
  const LinguisticItem* first = utterance.specifications()->head();
  // The entry is an untyped pointer, so the cast must name the record type of the same traits as
  // the voice that stored it. The record is freed by DefastifyUtterance and must not be read after
  // that call.
  const auto* record =
      static_cast<const typename TypeParam::ModelRecord*>(first->GetVal("fast_mf")->void_value());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->codes[ModelFeatureIndex("left+segment+this+stress")], 1);
  // Takes the place of a score entry that the target costs would leave on an item. It was not in
  // the snapshot, so the comparison holds only if DefastifyUtterance removes it.
  utterance.specifications()->tail()->features().set_val("unit_scores", new Val(std::string("x")));
  voice.DefastifyUtterance(&utterance);
  std::vector<std::string> after;
  for (LinguisticItem* i = utterance.specifications()->head(); i != nullptr; i = i->next()) {
    after.push_back(i->features().ToString());
  }
  EXPECT_EQ(after, before);

  // A specification without "mf" fails, and nothing is left behind.
  utterance.specifications()->Append()->features().set_val("name", new Val(std::string("b")));
  ScopedSonelLog log;
  EXPECT_FALSE(voice.FastifyUtterance(&utterance, &attributes));
  EXPECT_TRUE(log.Has("Feature 'mf' not defined!"));
  // The head item has a good "mf", so this checks that a failure further along the list also
  // leaves the earlier items without working data.
  EXPECT_FALSE(utterance.specifications()->head()->features().contains("fast_mf"));
}

TYPED_TEST(UnitSelectionVoicesTest, TargetCostsThroughTheVoice) {
  FlexibleUnitSelectionVoice flexible;
  Build(2, &flexible);
  FastUnitSelectionVoice<TypeParam> voice;
  ASSERT_TRUE(voice.FromFlexible(&flexible));
  TreeMap config;
  ASSERT_TRUE(testing_util::ParseParams(std::string(testing_util::VoicePhones()) +
                                            "\nfeatures.poa { \"labial\" \"velar\" } ;\n"
                                            "features.manner { \"stop\" \"nasal\" } ;\n" +
                                            testing_util::WeightsText(),
                                        &config));
  ASSERT_TRUE(voice.Initialize(config));
  // The target weights are read at Init, so this has to precede any scoring. The voice's own
  // attributes are used here and again for FastifyUtterance.
  ASSERT_TRUE(voice.Init(config, voice.attributes()));
  // The cost object keeps pointers to both arguments. They are declared before it and are
  // therefore destroyed after it.
  SetManhattanTargetCost<TypeParam> cost(&voice, &config);
  EXPECT_EQ(cost.first_base_type_name(), "a");

  LinguisticUtterance utterance;
  LinguisticItem* item = utterance.specifications()->Append();
  // This "mf" has no name in it, which the synthesis voices accept; the flexible voice refuses
  // such an item.
  item->features().add("mf")->set_val("left+segment+this+stress", new Val(std::string("1")));
  ASSERT_TRUE(voice.FastifyUtterance(&utterance, &voice.attributes()));
  // The candidate's stress code (0) differs: the weight 1 of that flag.
  EXPECT_FLOAT_EQ(cost.SingleModelTargetCost(*item, voice.records().models().at(0), nullptr),
                  1.0f);
  voice.DefastifyUtterance(&utterance);
  ScopedSonelLog log;
  // Same item and same candidate as before, but the record is gone. The result is then -1, which a
  // caller must not take for a low cost.
  EXPECT_EQ(cost.SingleModelTargetCost(*item, voice.records().models().at(0), nullptr), -1.0f);
  EXPECT_TRUE(log.Has("Feature 'fast_mf' not defined!"));

  // Unit 0: f0 left and right mid 0 (0.1 truncated), base type "a", a
  // vowel: |10 - 0| * vowel_f0 3 on the left, |20 - 0| * f0 2 on the right
  // (the empty half).
  TreeMap uf;
  // The two f0 targets differ so that a mix-up of the halves shows: 10 * 3 + 20 * 2 is 70, while
  // swapped targets would give 20 * 3 + 10 * 2 = 80.
  for (const auto& [key, value] : std::vector<std::pair<const char*, float>>{
           {"val_f0_leftmid", 10}, {"val_f0_rightmid", 20}, {"val_duration_left", 0.0f},
           {"val_duration_right", 0.0f}}) {
    Val* v = new Val;
    v->SetFloat(value);
    uf.set_val(key, v);
  }
  // Target durations of 0 have no logarithm and add nothing.
  EXPECT_FLOAT_EQ(cost.UnitTargetCost(uf, voice.records().units().at(0), nullptr), 30.0f + 40.0f);
}

// The mapped order of the flexible voice: header line, base types, models,
// units, then the build-time data, which has no mapped form: both
// directions end in its refusal. The load needs an addressable file.
TEST(FlexibleUnitSelectionVoiceTest, MappedFormEndsInTheVoiceDataRefusal) {
  file::ScratchDir dir;
  FlexibleUnitSelectionVoice voice;
  Build(0, &voice);
  voice.blocks()->models.at(0)->set_model_name("name=a");
  std::string bytes;
  {
    ScopedSonelLog log;
    tts::StringFileResource out(&bytes);
    EXPECT_FALSE(voice.SaveMemoryMapped(&out));
    EXPECT_TRUE(log.Has("No memory-mapped operations on flexible data")) << log.Text();
  }
  // The 39 characters are the header line of 16, its line end included, and the 23 of the first
  // block's tag, so nothing may stand between them.
  EXPECT_EQ(bytes.compare(0, 39, "VELARTO-VOICE0\r\n<BASE_TYPE_DEFINITIONS>"), 0) << bytes;
  EXPECT_NE(bytes.find("<MODEL_DEFINITIONS>"), std::string::npos);
  EXPECT_NE(bytes.find("<UNIT_DEFINITIONS>"), std::string::npos);
  // The refusal comes before the voice data writes a tag, so the bytes end with the unit block.
  EXPECT_EQ(bytes.find("<VOICE_DATA>"), std::string::npos);

  // LoadMemoryMapped expects the header line to have been read already, so its 16 bytes are cut
  // off.
  const std::string path = dir.Write("flexible.bin", bytes.substr(16));
  {
    ScopedSonelLog log;
    std::unique_ptr<FileResource> plain(tts::SimpleFileResource::Open(path, FileResource::READ));
    FlexibleUnitSelectionVoice loaded;
    EXPECT_FALSE(loaded.LoadMemoryMapped(plain.get()));
    EXPECT_TRUE(log.Has("Attempting memory mapped void load from non memory mapped resource"));
    // The check for an addressable file comes before the first block is read, so the voice stays
    // empty.
    EXPECT_EQ(loaded.blocks()->base_types.size(), 0);
  }
  ScopedSonelLog log;
  // The same path is opened through a resource held in memory, which gets past the address check.
  // It is declared before the voice loaded from it and so outlives it.
  std::unique_ptr<FileResource> mapped(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
  ASSERT_TRUE(mapped->Get(path, FileResource::READ, FileResource::DEFAULT_HINT));
  FlexibleUnitSelectionVoice loaded;
  EXPECT_FALSE(loaded.LoadMemoryMapped(mapped.get()));
  EXPECT_TRUE(log.Has("No memory-mapped operations on flexible data")) << log.Text();
  // The blocks read before the refusal stay in the voice: a false result does not mean that the
  // voice is empty.
  EXPECT_EQ(loaded.blocks()->base_types.size(), 1);
  EXPECT_EQ(loaded.blocks()->models.count(), 1);
  EXPECT_TRUE(voice.IsFlexible());
  EXPECT_FALSE(DIUnitSelectionVoice().IsFlexible());
}

// The flexible voice's fast features: a copy of "mf" with its name and
// phone positions; an item without a name undoes the utterance.
TEST(FlexibleUnitSelectionVoiceTest, FastFeaturesCarryTheModelFeatures) {
  FlexibleUnitSelectionVoice voice;
  LinguisticUtterance utterance;
  for (const char* name : {"a-t", "t"}) {
    LinguisticItem* item = utterance.specifications()->Append();
    TreeMap* mf = item->features().add("mf");
    mf->set_val("name", new Val(std::string(name)));
    // The name "a-t" goes with positions for two phones, joined by a hyphen, and "t" with a single
    // one.
    mf->set_val("joint+segment+this+phon_pos", new Val(std::string(
        std::string(name) == "t" ? "#c12" : "#i12-v#")));
  }
  // The attributes may be null here, because the flexible voice copies the features as they are
  // instead of coding them.
  ASSERT_TRUE(voice.FastifyUtterance(&utterance, nullptr));
  const LinguisticItem* first = utterance.specifications()->head();
  const auto* features =
      static_cast<const ManhattanTargetFeaturesFlexible*>(first->GetVal("fast_mf")->void_value());
  ASSERT_NE(features, nullptr);
  EXPECT_EQ(features->name, "a-t");
  // "#i12-v#" is split at the hyphen, "#i12" to the left and "v#" to the right. The single
  // position of the second item goes to the left whole.
  EXPECT_EQ(features->pair.left.Generate(), "#i12");
  EXPECT_EQ(features->pair.right.Generate(), "v#");
  EXPECT_TRUE(features->detail.features().contains("joint+segment+this+phon_pos"));
  const auto* second = static_cast<const ManhattanTargetFeaturesFlexible*>(
      first->next()->GetVal("fast_mf")->void_value());
  EXPECT_EQ(second->pair.left.Generate(), "#c12");
  voice.DefastifyUtterance(&utterance);
  EXPECT_FALSE(first->contains("fast_mf"));

  LinguisticItem* nameless = utterance.specifications()->Append();
  // The map exists but has no name, a different failure from a missing "mf". The two good items
  // before it must be cleared as well.
  nameless->features().add("mf")->set_val("stress", new Val(std::string("1")));
  ScopedSonelLog log;
  EXPECT_FALSE(voice.FastifyUtterance(&utterance, nullptr));
  EXPECT_TRUE(log.Has("Model features do not contain a name")) << log.Text();
  for (const LinguisticItem* i = utterance.specifications()->head(); i != nullptr; i = i->next()) {
    EXPECT_FALSE(i->contains("fast_mf"));
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech

namespace speech {
namespace sonel {
namespace {

TYPED_TEST(UnitSelectionVoicesTest, DebugStrings) {
  FlexibleUnitSelectionVoice flexible;
  Build(6, &flexible);
  flexible.blocks()->data.mutable_filenames()->assign({"r0", "r1"});
  // Build does not link the model to its base type. The link has to be set before FromFlexible for
  // the converted voice to show model_list "0 " too.
  flexible.blocks()->base_types.at(0)->models = {0};
  FastUnitSelectionVoice<TypeParam> voice;
  ASSERT_TRUE(voice.FromFlexible(&flexible));
  // Kinds 0 to 2 describe one base type, model or unit, 3 to 5 give the counts, and 6 lists the
  // units of a recording. The last four cases are an unknown kind and rows past the end, such as
  // unit 6 of 6.
  const struct {
    int kind;
    unsigned row;
    const char* want;  // a piece of the text; "" for the empty map
  } kCases[] = {
      {0, 0, "id 0 ; meta_model_id -1 ; model_list \"0 \" ; name \"a\" ;"},
      {1, 0, "base_type_id 0 ; "},
      {1, 0, "first_unit_id 0 ; model_id 0 ; num_unit_ids 6 ;"},
      {2, 3, "prev_unit_id 1 ;"},
      {2, 3, "start_pm 1540 ;"},
      {3, 0, "numbasetypes 1 ;"},
      {4, 0, "nummodels 1 ;"},
      {5, 0, "numunits 6 ;"},
      {6, 1, "units \"1 3 5 \" ;"},
      {7, 0, ""},
      {0, 1, ""},
      {1, 9, ""},
      {2, 6, ""},
  };
  for (const auto& c : kCases) {
    for (const UnitSelectionVoice* v : {static_cast<const UnitSelectionVoice*>(&voice),
                                        static_cast<const UnitSelectionVoice*>(&flexible)}) {
      ScopedSonelLog log;
      const std::string text = v->GetDebugString(c.kind, c.row);
      // The empty case needs its own branch, since find("") succeeds on any text and would check
      // nothing.
      if (*c.want == '\0') {
        EXPECT_EQ(text, "") << c.kind << " " << c.row;
      } else {
        EXPECT_NE(text.find(c.want), std::string::npos) << c.kind << " " << c.row << ": " << text;
      }
    }
  }
  // The synthesis voice describes a model's features; the flexible one
  // names a unit's recording.
  EXPECT_NE(voice.GetDebugString(1, 0).find("desc.joint+segment+this+phon_pos"),
            std::string::npos)
      << voice.GetDebugString(1, 0);
  // Unit 3 belongs to recording 3 % 2 = 1, whose name in the list assigned above is "r1".
  EXPECT_NE(flexible.GetDebugString(2, 3).find("filename \"r1\""), std::string::npos)
      << flexible.GetDebugString(2, 3);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
