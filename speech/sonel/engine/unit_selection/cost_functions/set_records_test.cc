/*
 * Fills unit and base type records from flexible data, then checks the comparison by changing a
 * copy of the record and looking for the expected message. Each table row starts from a fresh copy
 * that must compare equal, so the row's change alone explains the result. The unit test runs for
 * both record types, which differ in whether the tolerance applies. A further test checks that a
 * unit without characterisations is refused.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/set_records.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// The unit belongs to the container, which must outlive the returned pointer. The caller reserves
// room first. Fractions are chosen so that truncation and rounding give different results.
FlexibleUnit* MakeFlexibleUnit(FlexibleUnitContainer* units) {
  FlexibleUnit* u = units->AllocateNew();
  u->set_model_id(4);
  u->set_prev_unit_id(-1);
  u->set_start_pm(7);
  u->set_num_pm_to_mid(3);
  u->set_num_pm_to_end(9);
  u->set_filename_index(2);
  const char* kF0[] = {"val_f0_first", "val_f0_last", "val_f0_leftmid", "val_f0_rightmid",
                       "val_f0_mid"};
  for (int i = 0; i < 5; ++i) {
    // Gives 180.7, 190.7 and so on in the order of kF0, so the mid value, listed last, is 220.7.
    // The record must hold 180 and 220, not 181 and 221.
    u->characterisations.set_ac(kF0[i], AcousticCharacterisation::FromVal(180.7f + 10 * i));
  }
  u->characterisations.set_ac("val_duration_left", AcousticCharacterisation::FromVal(0.0419f));
  u->characterisations.set_ac("val_duration_right", AcousticCharacterisation::FromVal(0.061f));
  std::vector<float> first(13), last(13);
  for (int i = 0; i < 13; ++i) {
    // Runs from -20 to 19.6, and the last frame from 5 to -2.2, so both signs are converted.
    first[i] = -20.0f + 3.3f * i;
    last[i] = 5.0f - 0.6f * i;
  }
  u->characterisations.set_ac("frame_mfc_first", AcousticCharacterisation::FromFrame(first));
  u->characterisations.set_ac("frame_mfc_last", AcousticCharacterisation::FromFrame(last));
  return u;
}

// Has no state of its own; it only carries the record type to the typed test.
template <typename Record>
class SetUnitTest : public ::testing::Test {};
typedef ::testing::Types<IOUnitD, IOUnitDI> UnitRecords;
TYPED_TEST_SUITE(SetUnitTest, UnitRecords);

TYPED_TEST(SetUnitTest, FromFlexibleAndEquals) {
  // The same choice as in SetUnit::Equals: the DI record is compared exactly, the D record within
  // the tolerance.
  constexpr bool kExact = std::is_same<TypeParam, IOUnitDI>::value;
  FlexibleUnitContainer units;
  ASSERT_TRUE(units.Reserve(1));
  const FlexibleUnit* flexible = MakeFlexibleUnit(&units);
  TypeParam a{}, b{};
  SetUnit<TypeParam> ua, ub;
  // The wrappers keep pointing at these locals, so later assignments to b are seen through ub
  // without another set_data.
  ua.set_data(&a);
  ub.set_data(&b);
  ASSERT_TRUE(ua.FromFlexible(*flexible));
  EXPECT_EQ(a.f.head.start_pm, 7);
  EXPECT_EQ(a.f.head.filename_id, 2);
  EXPECT_EQ(a.f.duration_left, 41);  // 41.9 ms, truncated
  EXPECT_EQ(a.f.f0_first, 180);
  EXPECT_EQ(a.f.f0_mid, 220);
  TreeMap features;
  ua.SetLinguisticItemData(&features);
  // Back in seconds: the record's 61 ms are given out as 0.061.
  EXPECT_FLOAT_EQ(features.GetVal("val_duration_right")->float_value(), 0.061f);
  EXPECT_EQ(features.GetVal("start_pm")->int_value(), 7);

  // Most changes exceed 0.5 in the unit that is compared, so both record types must notice them:
  // F0 moves by 2, MFC by 1, and the right duration by 700 ms, which is 0.7 s. The 1 ms row is the
  // one where the types part: D accepts 0.001 s, DI does not.
  const struct {
    const char* name;
    std::function<void(TypeParam*)> change;
    const char* error;  // with tolerance 0.5: null when still equal (D only)
  } kCases[] = {
      {"model", [](TypeParam* r) { r->f.head.model_id = 5; }, "Model ids are different"},
      {"id", [](TypeParam* r) { r->f.head.unit_id = 1; }, "Ids are different"},
      {"previous", [](TypeParam* r) { r->f.head.prev_unit_id = 0; },
       "Previous unit ids are different"},
      {"left duration by 1 ms", [](TypeParam* r) { r->f.duration_left += 1; },
       kExact ? "Duration left values are different" : nullptr},
      {"right duration", [](TypeParam* r) { r->f.duration_right += 700; },
       "Duration right values are different"},
      {"f0 left mid", [](TypeParam* r) { r->f.f0_leftmid += 2; }, "F0 left mid values are different"},
      {"f0 right mid", [](TypeParam* r) { r->f.f0_rightmid += 2; },
       "F0 right mid values are different"},
      {"f0 mid", [](TypeParam* r) { r->f.f0_mid += 2; }, "F0 mid values are different"},
      {"f0 first", [](TypeParam* r) { r->f.f0_first += 2; }, "F0 first values are different"},
      {"f0 last", [](TypeParam* r) { r->f.f0_last += 2; }, "F0 last values are different"},
      {"first mfc", [](TypeParam* r) { r->mfc_first[12] += 1; }, "First mfcc are different"},
      {"last mfc", [](TypeParam* r) { r->mfc_last[0] -= 1; }, "Last mfcc are different"},
      {"start", [](TypeParam* r) { r->f.head.start_pm = 8; }, "Start PMs are different"},
      {"to mid", [](TypeParam* r) { r->f.head.num_pm_to_mid = 4; },
       "Different number of PMs to mid"},
      {"to end", [](TypeParam* r) { r->f.head.num_pm_to_end = 8; },
       "Different number of PMs to end"},
      {"two fields: the first in order", [](TypeParam* r) {
         // This field comes last in the comparison but is changed first, which shows that the
         // order of comparison picks the message, not the order of the changes.
         r->f.head.num_pm_to_end = 8;
         r->f.f0_mid += 9;
       }, "F0 mid values are different"},
  };
  for (const auto& c : kCases) {
    // Undoes the previous row's change. The check that follows proves the starting point equal.
    b = a;
    EXPECT_TRUE(ua.Equals(ub, 0.5f)) << c.name;
    c.change(&b);
    // Created after the equal comparison, so the log covers the changed one.
    ScopedSonelLog log;
    EXPECT_EQ(ua.Equals(ub, 0.5f), c.error == nullptr) << c.name;
    if (c.error != nullptr) {
      EXPECT_TRUE(log.Has(c.error)) << c.name << "\n" << log.Text();
    }
  }
}

TEST(SetUnitRecordTest, MissingCharacterisationFails) {
  FlexibleUnitContainer units;
  ASSERT_TRUE(units.Reserve(1));
  // No characterisation is set on this unit, so the conversion has to fail and name a missing key.
  FlexibleUnit* flexible = units.AllocateNew();
  IOUnitD record{};
  DUnit unit;
  unit.set_data(&record);
  ScopedSonelLog log;
  EXPECT_FALSE(unit.FromFlexible(*flexible));
  EXPECT_TRUE(log.Has("val_f0_first")) << log.Text();
}

TEST(SetBaseTypeTest, FromFlexibleAndEquals) {
  FlexibleBasetypeContainer container;
  FlexibleBaseType* flexible = container.AllocateNew(3, "ae-b");
  flexible->characterisations.set_ac(
      "frame_mfcstdv_first", AcousticCharacterisation::FromFrame(std::vector<float>(13, 0.25f)));
  const char* kKeys[] = {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first",
                         "val_df0stdv_first"};
  for (int i = 0; i < 4; ++i) {
    // Four different values, 1 to 4, so two swapped fields would show: the third key must arrive
    // as 3.
    flexible->characterisations.set_ac(kKeys[i], AcousticCharacterisation::FromVal(1.0f + i));
  }
  IOBaseTypeD a{}, b{};
  DBaseType ba, bb;
  ba.set_data(&a);
  bb.set_data(&b);
  ASSERT_TRUE(ba.Fill(*flexible));
  EXPECT_EQ(std::string(BaseTypeName(ba)), "ae-b");
  EXPECT_EQ(ba.metamodel(), 3);
  EXPECT_EQ(ba.id(), 0);
  EXPECT_FLOAT_EQ(ba.val_df0avg_first(), 3.0f);
  EXPECT_FLOAT_EQ(ba.frame_mfcstdv_first()[12], 0.25f);
  // The list belongs to the wrapper and not to the record, so copying a to b below does not carry
  // it over.
  ba.models = {4, 5};

  // The rows with compare_models false show that name, model count and float fields are checked
  // regardless of the flag. The lists {4, 5} and {4, 7} appear twice, passing without the flag and
  // failing with it. The value 1.05 against 1.0 stays inside the tolerance of 0.1.
  const struct {
    const char* name;
    std::function<void(DBaseType*)> change;
    bool compare_models;
    const char* error;
  } kCases[] = {
      {"name", [](DBaseType* t) { t->set_name("ae-p"); }, false,
       "Different basetype names (expected=ae-b, got=ae-p)"},
      {"model count", [](DBaseType* t) { t->models.push_back(6); }, false,
       "Different number of models in basetype (expected=2, got=3)"},
      {"mfc deviation", [](DBaseType* t) {
         float v[13];
         // Changes one value in the middle, so the message must give index 7.
         for (int i = 0; i < 13; ++i) v[i] = i == 7 ? 1.0f : 0.25f;
         t->set_frame_mfcstdv_first(v);
       }, false, "Different mfcstdv_first values at 7"},
      {"within the tolerance", [](DBaseType* t) { t->set_val_dmfcavg_first(1.05f); }, true, nullptr},
      {"dmfc mean", [](DBaseType* t) { t->set_val_dmfcavg_first(2.0f); }, false,
       "Different dmfcavg_first"},
      {"dmfc deviation", [](DBaseType* t) { t->set_val_dmfcstdv_first(0.0f); }, false,
       "Different dmfcstdv_first"},
      {"df0 mean", [](DBaseType* t) { t->set_val_df0avg_first(9.0f); }, false,
       "Different df0avg_first"},
      {"df0 deviation", [](DBaseType* t) { t->set_val_df0stdv_first(9.0f); }, false,
       "Different df0stdv_first"},
      {"models not compared", [](DBaseType* t) { t->models = {4, 7}; }, false, nullptr},
      {"models", [](DBaseType* t) { t->models = {4, 7}; }, true,
       "Encountered different models during base type comparison"},
      {"metamodel", [](DBaseType* t) { t->set_metamodel(-1); }, true,
       "Different metal model id (expected=3, got=-1)"},
      {"id", [](DBaseType* t) { t->set_id(8); }, true, "Different basetype id (expected=0, got=8)"},
  };
  for (const auto& c : kCases) {
    // Restores name, metamodel, id and float fields, which live in the record; the model list
    // needs its own copy on the next line.
    b = a;
    bb.models = ba.models;
    // Compares with the flag set whatever the row says, so leftovers of an earlier row in the list
    // or the ids would be noticed here.
    EXPECT_TRUE(ba.Equals(bb, 0.1f, true)) << c.name;
    c.change(&bb);
    ScopedSonelLog log;
    EXPECT_EQ(ba.Equals(bb, 0.1f, c.compare_models), c.error == nullptr) << c.name;
    if (c.error != nullptr) {
      EXPECT_TRUE(log.Has(c.error)) << c.name << "\n" << log.Text();
    }
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
