/*
 * Pins down the byte layout of the packed voice records, the feature codes of a model record, the
 * conversions from flexible units, base types and models, and the saved form of the
 * half-square-root table. The expected offsets, codes and sizes are literals, so a moved field or
 * a renumbered code fails here even when the writing and reading code still agree with each other.
 * The conversion tests fill a flexible object, convert it and then take something away to see the
 * record refused with a log line. ScopedSonelLog has to exist before the call whose message is
 * checked.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/cost_function_sets.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using tts::FileResource;

TEST(CostFunctionSetsTest, RecordLayout) {
  // The offsets follow from the field sizes: in IOBaseTypeD the 13 floats from byte 16 take 52
  // bytes, so the next value starts at 68. In IOModelD the 21 codes from byte 23 end just before
  // the padding at 44.
  const struct {
    const char* field;
    size_t offset;
    size_t expected;
  } kOffsets[] = {
      {"base type metamodel", offsetof(IOBaseTypeD, metamodel), 8},
      {"base type id", offsetof(IOBaseTypeD, id), 12},
      {"base type mfcstdv", offsetof(IOBaseTypeD, frame_mfcstdv_first), 16},
      {"base type dmfcavg", offsetof(IOBaseTypeD, val_dmfcavg_first), 68},
      {"base type dmfcstdv", offsetof(IOBaseTypeD, val_dmfcstdv_first), 72},
      {"base type df0avg", offsetof(IOBaseTypeD, val_df0avg_first), 76},
      {"base type df0stdv", offsetof(IOBaseTypeD, val_df0stdv_first), 80},
      {"model codes", offsetof(IOModelD, codes), 23},
      {"model padding", offsetof(IOModelD, padding2), 44},
      {"unit duration left", offsetof(IOUnitFields, duration_left), 20},
      {"unit duration right", offsetof(IOUnitFields, duration_right), 22},
      {"unit f0 left mid", offsetof(IOUnitFields, f0_leftmid), 24},
      {"unit f0 right mid", offsetof(IOUnitFields, f0_rightmid), 26},
      {"unit f0 mid", offsetof(IOUnitFields, f0_mid), 28},
      {"unit f0 first", offsetof(IOUnitFields, f0_first), 30},
      {"unit f0 last", offsetof(IOUnitFields, f0_last), 32},
      {"D first MFC", offsetof(IOUnitD, mfc_first), 36},
      {"D last MFC", offsetof(IOUnitD, mfc_last), 88},
      {"DI first MFC", offsetof(IOUnitDI, mfc_first), 34},
      {"DI last MFC", offsetof(IOUnitDI, mfc_last), 47},
  };
  for (const auto& o : kOffsets) EXPECT_EQ(o.offset, o.expected) << o.field;
  EXPECT_EQ(sizeof(IOBaseTypeD), 84u);
  EXPECT_EQ(sizeof(IOModelD), 48u);
  // The float record is 36 + 2 * 13 * 4 = 140 bytes. The int8 record needs no alignment gap before
  // its coefficients and comes to 34 + 2 * 13 = 60.
  EXPECT_EQ(sizeof(IOUnitD), 140u);
  EXPECT_EQ(sizeof(IOUnitDI), 60u);
}

TEST(CostFunctionSetsTest, FeatureCodeTable) {
  // The keys stand in alphabetical order and take consecutive bytes, so a key inserted in the
  // middle would shift the code of each key after it.
  const struct {
    const char* key;
    int byte;
  } kBytes[] = {
      {"left+segment+prev+manner", 23},      {"left+segment+prev+name", 24},
      {"left+segment+prev+poa", 25},         {"left+segment+prev+tar_height", 26},
      {"left+segment+prev+tar_rounding", 27}, {"left+segment+prev+tar_vpos", 28},
      {"left+segment+prev+voicing", 29},     {"left+segment+this+phrasing", 30},
      {"left+segment+this+stress", 31},      {"left+segment+this+word_type", 32},
      {"right+segment+next+height", 33},     {"right+segment+next+manner", 34},
      {"right+segment+next+name", 35},       {"right+segment+next+poa", 36},
      {"right+segment+next+rounding", 37},   {"right+segment+next+voicing", 38},
      {"right+segment+next+vpos", 39},       {"right+segment+this+phrasing", 40},
      {"right+segment+this+sonorant_pollution", 41}, {"right+segment+this+stress", 42},
      {"right+segment+this+word_type", 43},
  };
  ASSERT_EQ(sizeof(kBytes) / sizeof(kBytes[0]), static_cast<size_t>(kModelFeatureCount));
  // 23 is the offset of codes within IOModelD: "right+segment+next+name" has index 12 and so lands
  // in byte 35.
  for (const auto& b : kBytes) EXPECT_EQ(ModelFeatureIndex(b.key) + 23, b.byte) << b.key;
  EXPECT_EQ(ModelFeatureIndex("left+segment+this+name"), -1);

  LinguisticAttributes attributes;
  // A value's code is its position in the list given to Set, so "k" becomes 2 and "velar" becomes
  // 1.
  attributes.phone_mapping().Set({"a", "b", "k"});
  attributes.poa_mapping().Set({"labial", "velar"});
  attributes.stress_mapping().Set({"0", "1", "2"});
  attributes.manner_mapping().Set({"stop", "nasal"});
  TreeMap features;
  features.set_val("right+segment+next+name", new Val(std::string("k")));
  features.set_val("right+segment+next+poa", new Val(std::string("velar")));
  features.set_val("left+segment+this+stress", new Val(std::string("2")));
  features.set_val("left+segment+prev+manner", new Val(std::string("glide")));  // unknown
  IOModelD record = NewModelRecord();
  ScopedSonelLog log;
  record.FillFromFeatures(attributes, features);
  // Looking at raw bytes checks the stored positions without going through the field names or
  // ModelFeatureIndex.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
  EXPECT_EQ(bytes[35], 2);
  EXPECT_EQ(bytes[36], 1);
  EXPECT_EQ(bytes[31], 2);
  // A value missing from its map is stored as 255 and logged, whereas a feature that is absent
  // altogether keeps code 0 and so looks the same as the first entry of the map.
  EXPECT_EQ(bytes[23], 255);
  EXPECT_TRUE(log.Has("Request for missing entry 'glide' in bidirectional map"));
  EXPECT_EQ(bytes[25], 0);  // absent key
  EXPECT_EQ(bytes[22], 0);
  for (int i = 44; i < 48; ++i) EXPECT_EQ(bytes[i], 0);

  // The way back is therefore not an exact inverse: the absent prev+poa returns as "labial", the
  // entry with code 0, and the unknown "glide" returns as an empty string.
  TreeMap back;
  record.FillFeaturesFrom(attributes, &back);
  EXPECT_EQ(*back.GetVal("right+segment+next+name")->string_value(), "k");
  EXPECT_EQ(*back.GetVal("right+segment+next+poa")->string_value(), "velar");
  EXPECT_EQ(*back.GetVal("left+segment+this+stress")->string_value(), "2");
  EXPECT_EQ(*back.GetVal("left+segment+prev+poa")->string_value(), "labial");  // code 0
  EXPECT_EQ(*back.GetVal("left+segment+prev+manner")->string_value(), "");     // code 255
}

// A coefficient out of range is clamped and logged, not refused: 130 gives 127 and -200 gives
// -128. Negative values are not cut toward zero, as -0.6 gives -1.
TEST(CostFunctionSetsTest, MfcCoefficientToInt8) {
  const struct {
    float x;
    int expected;
    bool error;
  } kCases[] = {
      {126.4f, 126, false}, {126.5f, 127, false}, {130.0f, 127, true},  {-127.5f, -128, false},
      {-0.5f, 0, false},    {-0.6f, -1, false},   {-200.0f, -128, true}, {2.5f, 3, false},
  };
  for (const auto& c : kCases) {
    // Each case gets a fresh log, because the cases without an error also check that the message
    // is absent.
    ScopedSonelLog log;
    EXPECT_EQ(MfcCoefficientToInt8(c.x), c.expected) << c.x;
    EXPECT_EQ(log.Has("MFC coefficient does not fit in an 8-bit integer"), c.error) << c.x;
  }
}

TEST(CostFunctionSetsTest, HalfSquareRootTable) {
  const std::vector<uint8_t> table = ComputeHalfSquareRootTable();
  // Indices run from 0 to 32768 inclusive, hence the odd size. The largest entry is 91, since 181
  // * 181 = 32761 is still within 32768, so the values fit in a byte.
  ASSERT_EQ(table.size(), 32769u);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 1);
  EXPECT_EQ(table[2], 1);
  EXPECT_EQ(table[9], 2);
  EXPECT_EQ(table[32768], 91);
  // Entry i is the k with (2k - 1)^2 <= i < (2k + 1)^2 (integer oracle).
  for (int i = 0; i <= 32768; ++i) {
    // Entry i is half the square root of i, rounded to nearest with halves going up. For i = 9 the
    // loop passes 1 and 9 and stops at 25, giving k = 2. Integer squares keep the steps exact at
    // odd squares, where a floating-point root could fall on either side.
    int k = 0;
    while ((2 * k + 1) * (2 * k + 1) <= i) ++k;
    // ASSERT ends the test at the first wrong entry; a shifted table would otherwise report
    // thousands of them.
    ASSERT_EQ(table[i], k) << i;
  }
}

// A flexible unit with every value the conversions read.
void FillUnit(FlexibleUnit* u) {
  u->set_id(5);
  u->set_model_id(2);
  u->set_prev_unit_id(4);
  u->set_start_pm(300);
  // A failed ASSERT in a helper returns from the helper only, and the calling test carries on.
  ASSERT_TRUE(u->set_num_pm_to_mid(3));
  ASSERT_TRUE(u->set_num_pm_to_end(7));
  u->set_filename_index(9);
  // Durations are in seconds. Values such as 101.9 and 125.7 have large fractions so that
  // truncation and rounding give different integers.
  const struct {
    const char* key;
    float value;
  } kVals[] = {{"val_f0_first", 101.9f},      {"val_f0_last", 99.2f},
               {"val_f0_leftmid", 120.5f},    {"val_f0_rightmid", 130.0f},
               {"val_f0_mid", 125.7f},        {"val_duration_left", 0.0456f},
               {"val_duration_right", 0.080f}};
  for (const auto& v : kVals) {
    u->characterisations.set_ac(v.key, AcousticCharacterisation::FromVal(v.value));
  }
  std::vector<float> first, last;
  // The first frame runs from -6.4 to 5.6 and the last from 0 to 120, all within int8 range, so
  // the IOUnitDI conversion has nothing to clamp.
  for (int i = 0; i < 13; ++i) {
    first.push_back(i - 6.4f);
    last.push_back(10.0f * i);
  }
  u->characterisations.set_ac("frame_mfc_first", AcousticCharacterisation::FromFrame(first));
  u->characterisations.set_ac("frame_mfc_last", AcousticCharacterisation::FromFrame(last));
}

TEST(CostFunctionSetsTest, UnitsFromFlexible) {
  FlexibleUnit u(true);
  FillUnit(&u);
  IOUnitD d;
  IOUnitDI di;
  ASSERT_TRUE(UnitRecordFromFlexible(u, &d));
  ASSERT_TRUE(UnitRecordFromFlexible(u, &di));
  // Both record kinds embed the same IOUnitFields, so one loop can hold them to the same
  // expectations; only the coefficients differ.
  for (const IOUnitFields* f : {&d.f, &di.f}) {
    EXPECT_EQ(f->head.unit_id, 5);
    EXPECT_EQ(f->head.model_id, 2u);
    EXPECT_EQ(f->head.prev_unit_id, 4);
    EXPECT_EQ(f->head.start_pm, 300);
    EXPECT_EQ(f->head.num_pm_to_mid, 3);
    EXPECT_EQ(f->head.num_pm_to_end, 7);
    EXPECT_EQ(f->head.filename_id, 9);
    EXPECT_EQ(f->duration_left, 45);  // 45.6 ms truncated
    // The float 0.080f is slightly below 0.08. Its product with 1000 rounds to exactly 80 in
    // float, while a plain double product of about 79.999998 would truncate to 79.
    EXPECT_EQ(f->duration_right, 80);
    EXPECT_EQ(f->f0_first, 101);
    EXPECT_EQ(f->f0_last, 99);
    EXPECT_EQ(f->f0_leftmid, 120);
    EXPECT_EQ(f->f0_rightmid, 130);
    EXPECT_EQ(f->f0_mid, 125);
  }
  // IOUnitD keeps the coefficients as floats; IOUnitDI stores them rounded to bytes, so -6.4
  // becomes -6.
  EXPECT_FLOAT_EQ(d.mfc_first[0], -6.4f);
  EXPECT_FLOAT_EQ(d.mfc_last[12], 120.0f);
  EXPECT_EQ(di.mfc_first[0], -6);
  EXPECT_EQ(di.mfc_first[12], 6);  // 5.6 rounds up
  EXPECT_EQ(di.mfc_last[12], 120);
  // The padding sits between the shared fields and the floats, which start at 36 here but at 34 in
  // IOUnitDI, and it must come out as 0.
  EXPECT_EQ(d.padding[0], 0);

  TreeMap features;
  SetUnitItemData(d.f, &features);
  // Going back to seconds starts from the stored 45 ms, so the 0.6 ms lost to truncation does not
  // return.
  EXPECT_FLOAT_EQ(features.GetVal("val_duration_left")->float_value(), 0.045f);
  EXPECT_FLOAT_EQ(features.GetVal("val_f0_rightmid")->float_value(), 130.0f);
  EXPECT_EQ(features.GetVal("unit_id")->int_value(), 5);

  // A missing value refuses the record.
  ScopedSonelLog log;
  u.characterisations.delete_ac("val_f0_mid");
  EXPECT_FALSE(UnitRecordFromFlexible(u, &d));
  EXPECT_TRUE(log.Has("Acoustic characterisation \"val_f0_mid\" not found"));
}

TEST(CostFunctionSetsTest, BaseTypesAndModelsFromFlexible) {
  FlexibleBaseType b;
  b.set_name("abcdefgh");
  b.set_id(3);
  b.set_metamodel(1);
  // 13 coefficients is the smallest frame the conversion accepts; the block below tries 12.
  b.characterisations.set_ac("frame_mfcstdv_first",
                             AcousticCharacterisation::FromFrame(std::vector<float>(13, 0.5f)));
  const char* kVals[] = {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first",
                         "val_df0stdv_first"};
  // The four values are distinct, 1 to 4 in the order of kVals, so that swapped fields would show
  // up.
  for (int i = 0; i < 4; ++i) {
    b.characterisations.set_ac(kVals[i], AcousticCharacterisation::FromVal(1.0f + i));
  }
  IOBaseTypeD r;
  ASSERT_TRUE(BaseTypeRecordFromFlexible(b, &r));
  // The name is compared with an explicit length, so the test does not rely on a terminating zero
  // after the eight characters.
  EXPECT_EQ(std::string(r.name, 8), "abcdefgh");
  EXPECT_EQ(r.id, 3);
  EXPECT_EQ(r.metamodel, 1);
  EXPECT_FLOAT_EQ(r.frame_mfcstdv_first[12], 0.5f);
  EXPECT_FLOAT_EQ(r.val_dmfcavg_first, 1.0f);
  EXPECT_FLOAT_EQ(r.val_df0stdv_first, 4.0f);
  {
    ScopedSonelLog log;
    b.characterisations.set_ac("frame_mfcstdv_first",
                               AcousticCharacterisation::FromFrame(std::vector<float>(12, 0.5f)));
    EXPECT_FALSE(BaseTypeRecordFromFlexible(b, &r));
    EXPECT_TRUE(log.Has("fewer than 13"));
  }

  LinguisticAttributes attributes;
  attributes.stress_mapping().Set({"0", "1"});
  TreeMap features;
  features.set_val("right+segment+this+stress", new Val(std::string("1")));
  FlexibleModel m(false);
  // The model is handed the address of a local map, which is declared before the model and so is
  // destroyed after it.
  m.set_features(&features);
  m.set_model_id(4);
  ASSERT_TRUE(m.set_base_type_id(3));
  m.set_unit_ids({10, 11, 12});
  IOModelD mr;
  ASSERT_TRUE(ModelRecordFromFlexible(m, attributes, &mr));
  EXPECT_EQ(mr.head.model_id, 4);
  EXPECT_EQ(mr.head.base_type_id, 3);
  // The unit ids are stored as a first id and a count: 10, 11, 12 becomes 10 and 3.
  EXPECT_EQ(mr.head.first_unit_id, 10);
  EXPECT_EQ(mr.head.unit_count, 3);
  EXPECT_EQ(mr.codes[ModelFeatureIndex("right+segment+this+stress")], 1);
  ScopedSonelLog log;
  // A gap cannot be expressed that way, since first 10 with count 2 would mean units 10 and 11, so
  // the conversion has to refuse the list.
  m.set_unit_ids({10, 12});
  EXPECT_FALSE(ModelRecordFromFlexible(m, attributes, &mr));
  EXPECT_TRUE(log.Has("unit ids are not consecutive"));
}

// The file is a four-byte count followed by one byte for each table entry.
TEST(CostFunctionSetsTest, DiVoiceDataMappedForm) {
  file::ScratchDir dir;
  const std::string path = dir.Path("di.bin");
  {
    FastVoiceDataDI data;
    EXPECT_EQ(data.half_square_roots(), nullptr);
    // The enclosing block destroys the file object before the bytes are read back from the path.
    std::unique_ptr<FileResource> file(tts::SimpleFileResource::Open(path, FileResource::WRITE));
    // Saved before FromFlexible: the table is computed, never left out.
    ASSERT_TRUE(data.SaveMemoryMapped(file.get()));
  }
  const std::string bytes = file::ReadFile(path);
  ASSERT_EQ(bytes.size(), 4u + 32769u);
  // The bytes are 32768 in little-endian order: the highest index, one less than the number of
  // entries. The length argument is needed because the string begins with a zero byte.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x80\x00\x00", 4));
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 91);
  {
    FastVoiceDataDI data;
    std::unique_ptr<FileResource> file(tts::SimpleFileResource::Open(path, FileResource::READ));
    ASSERT_TRUE(data.LoadMemoryMapped(file.get()));
    ASSERT_NE(data.half_square_roots(), nullptr);
    EXPECT_EQ(data.half_square_roots()[9], 2);
  }
  // Each damaged file reaches a different check: a count of 32769 before an intact table, a
  // correct count followed by only 996 entries, and no bytes at all.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } kBad[] = {
      {"count", std::string("\x01\x80\x00\x00", 4) + bytes.substr(4),
       "different number of stored square roots"},
      {"short", bytes.substr(0, 1000), "cut short"},
      {"empty", "", "no square-root table"},
  };
  for (const auto& c : kBad) {
    ScopedSonelLog log;
    FastVoiceDataDI data;
    std::unique_ptr<FileResource> file(
        tts::SimpleFileResource::Open(dir.Write("bad.bin", c.bytes), FileResource::READ));
    EXPECT_FALSE(data.LoadMemoryMapped(file.get())) << c.name;
    EXPECT_TRUE(log.Has(c.error)) << c.name;
    // A refused load must leave no table behind, so that callers can test the pointer.
    EXPECT_EQ(data.half_square_roots(), nullptr);
  }
  FastVoiceDataDI converted;
  BuildTimeVoiceData flexible;
  // The table does not depend on voice data: an empty BuildTimeVoiceData and a null first argument
  // still produce all of it.
  ASSERT_TRUE(converted.FromFlexible(nullptr, flexible));
  EXPECT_EQ(converted.half_square_roots()[32768], 91);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
