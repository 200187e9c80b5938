/*
 * Converts a small flexible voice, saves it, maps the file back and checks that unit and model
 * records survive byte for byte, for both sets. The fixture holds the two halves of that path: one
 * helper turns the flexible voice into file bytes, the other turns bytes into a mapped resource,
 * so a test can alter the bytes in between. The refusal test does so and checks the logged reason.
 * Two further tests cover a container's single resize and a voice without records. Resources are
 * declared before the voices loaded from them, because the loaded records point into the resource.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/mapped_voice.h"

#include <cstring>
#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using tts::FileResource;

// A flexible voice of two base types ("a" without meta-model, "b" whose
// meta-model is model 1), three models (model 2 has no units) and four
// units.
void BuildFlexible(FlexibleVoiceBlocks* v, LinguisticAttributes* attributes) {
  // The position in the mapping becomes the code: stress "1" gets code 1, which the round trip
  // checks.
  attributes->stress_mapping().Set({"0", "1"});
  v->data.mutable_filenames()->assign({"r"});
  FlexibleBaseType* bases[] = {v->base_types.AllocateNew(-1, "a"),
                               v->base_types.AllocateNew(1, "b")};
  for (FlexibleBaseType* b : bases) {
    b->characterisations.set_ac("frame_mfcstdv_first",
                                AcousticCharacterisation::FromFrame(std::vector<float>(13, 0.5f)));
    for (const char* key : {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first",
                            "val_df0stdv_first"}) {
      b->characterisations.set_ac(key, AcousticCharacterisation::FromVal(2.0f));
    }
  }
  ASSERT_TRUE(v->models.Reserve(3));
  const struct {
    int base_type;
    std::vector<int32_t> units;
  } kModels[] = {{0, {0, 1}}, {1, {2, 3}}, {1, {}}};
  for (const auto& k : kModels) {
    FlexibleModel* m = v->models.AllocateNew();
    ASSERT_TRUE(m->set_base_type_id(k.base_type));
    m->set_unit_ids(k.units);
    m->features()->set_val("left+segment+this+stress", new Val(std::string("1")));
  }
  ASSERT_TRUE(v->units.Reserve(4));
  for (int i = 0; i < 4; ++i) {
    FlexibleUnit* u = v->units.AllocateNew();
    // Must agree with the unit lists above: units 0 and 1 name model 0, units 2 and 3 name model
    // 1, and none names model 2, whose list is empty.
    u->set_model_id(i / 2);
    u->set_prev_unit_id(i - 1);
    u->set_start_pm(static_cast<uint16_t>(10 * i));
    for (const char* key : {"val_f0_first", "val_f0_last", "val_f0_leftmid", "val_f0_rightmid",
                            "val_f0_mid"}) {
      // The value differs per unit, so a record read from the wrong index shows: unit 3 has 103.
      u->characterisations.set_ac(key, AcousticCharacterisation::FromVal(100.0f + i));
    }
    u->characterisations.set_ac("val_duration_left", AcousticCharacterisation::FromVal(0.05f));
    // Seconds here but whole milliseconds in the record, where 0.06 becomes 60.
    u->characterisations.set_ac("val_duration_right", AcousticCharacterisation::FromVal(0.06f));
    u->characterisations.set_ac(
        "frame_mfc_first", AcousticCharacterisation::FromFrame(std::vector<float>(13, 1.0f * i)));
    u->characterisations.set_ac("frame_mfc_last",
                                AcousticCharacterisation::FromFrame(std::vector<float>(13, -2.0f)));
  }
}

template <typename Traits>
class MappedVoiceTest : public ::testing::Test {
 protected:
  // The converted voice's file.
  std::string Converted(MappedVoice<Traits>* voice) {
    // Both objects end with this call while the tests go on reading the converted voice, so its
    // records must not depend on them.
    FlexibleVoiceBlocks flexible;
    LinguisticAttributes attributes;
    BuildFlexible(&flexible, &attributes);
    EXPECT_TRUE(voice->FromFlexible(flexible, attributes));
    const std::string path = dir_.Path("voice.bin");
    {
      // The inner scope destroys the writer before the file is read back, so nothing written can
      // still be waiting in it.
      std::unique_ptr<FileResource> file(tts::SimpleFileResource::Open(path, FileResource::WRITE));
      EXPECT_TRUE(voice->SaveMemoryMapped(file.get()));
    }
    return file::ReadFile(path);
  }

  // Writes the bytes to load.bin and opens them as a directly addressable resource. Each call
  // overwrites the same file, so the caller drops one resource before asking for the next. The
  // caller keeps the result alive as long as a voice loaded from it.
  std::unique_ptr<FileResource> Mapped(const std::string& bytes) {
    std::unique_ptr<FileResource> file(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
    EXPECT_TRUE(file->Get(dir_.Write("load.bin", bytes), FileResource::READ,
                          FileResource::DEFAULT_HINT));
    return file;
  }

  // A member of the fixture, so it outlives the resources and voices that are local to a test
  // body.
  file::ScratchDir dir_;
};

typedef ::testing::Types<DVoiceTraits, DIVoiceTraits> Sets;
TYPED_TEST_SUITE(MappedVoiceTest, Sets);

TYPED_TEST(MappedVoiceTest, FlexibleToMappedRoundTrip) {
  typedef typename TypeParam::UnitRecord UnitRecord;
  MappedVoice<TypeParam> converted;
  const std::string bytes = this->Converted(&converted);
  // Header line, then per container 8 bytes of count and item size plus its records. D: 16 + 8 +
  // 168 + 8 + 144 + 8 + 4 * 140 = 912 bytes. DI has 4 * 60 bytes of units and adds its data block:
  // 592 + 4 + 32769 = 33365.
  const size_t expected = 16 + 8 + 2 * 84 + 8 + 3 * 48 + 8 + 4 * sizeof(UnitRecord) +
                          (std::is_same<TypeParam, DIVoiceTraits>::value ? 4 + 32769 : 0);
  ASSERT_EQ(bytes.size(), expected);
  EXPECT_EQ(bytes.substr(0, 16), "VELARTO-VOICE1\r\n");

  std::unique_ptr<FileResource> file = this->Mapped(bytes);
  MappedVoice<TypeParam> loaded;
  ASSERT_TRUE(loaded.LoadMemoryMapped(file.get()));
  ASSERT_EQ(loaded.base_types().size(), 2u);
  ASSERT_EQ(loaded.models().size(), 3u);
  ASSERT_EQ(loaded.units().size(), 4u);
  // Proves that the records are used in place in the mapped file and were not copied.
  EXPECT_FALSE(loaded.units().owned());
  EXPECT_EQ(std::memcmp(&loaded.units().at(0), &converted.units().at(0), 4 * sizeof(UnitRecord)),
            0);
  EXPECT_EQ(std::memcmp(&loaded.models().at(0), &converted.models().at(0), 3 * 48), 0);
  EXPECT_EQ(std::string(loaded.base_types().at(1).name), "b");
  EXPECT_EQ(loaded.models().at(1).head.first_unit_id, 2);
  EXPECT_EQ(loaded.models().at(1).codes[ModelFeatureIndex("left+segment+this+stress")], 1);
  EXPECT_EQ(loaded.units().at(3).f.f0_mid, 103);
  EXPECT_EQ(loaded.units().at(3).f.duration_right, 60);
  // Model 2 has no units and is no candidate; the meta-model 1 is.
  EXPECT_EQ(loaded.models_of(0), std::vector<int32_t>{0});
  EXPECT_EQ(loaded.models_of(1), std::vector<int32_t>{1});
}

TYPED_TEST(MappedVoiceTest, CorruptFilesAreRefused) {
  MappedVoice<TypeParam> converted;
  const std::string good = this->Converted(&converted);
  // Offsets of the container headers: the models' at 16 + 8 + 168 = 192, the units' at 192 + 8 +
  // 144 = 344. They are the same for both sets, because the record sizes differ only from the
  // units on.
  const size_t models = 16 + 8 + 2 * 84;
  const size_t units = models + 8 + 3 * 48;
  // Returns a copy of the good file with four bytes replaced, in the machine's byte order as the
  // loader reads them.
  auto with_int = [&good](size_t at, int32_t value) {
    std::string bytes = good;
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  // A container header has its count at 0, its item size at 4 and records from 8. Within records
  // the cases change a base type's meta-model (8) or id (12), a model's first unit (8) or id (16),
  // and a unit's model (8). Two values lie just past a limit: meta-model 3 with three models, and
  // units 3 + 2 in a table of four. The item size case writes the other set's size. Cutting at
  // units + 20 leaves 12 bytes for four records; cutting at units + 4 leaves half a header.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } kCases[] = {
      {"header", "VELARTO-VOICE0\r\n" + good.substr(16), "Expecting memory mapped"},
      {"base type count past the end", with_int(16, 100000), "do not fit the file"},
      {"negative count", with_int(units, -1), "do not fit the file"},
      {"unit item size",
       with_int(units + 4, sizeof(IOUnitD) == sizeof(typename TypeParam::UnitRecord) ? 60 : 140),
       "Object size mismatch in LoadMemoryMapped"},
      {"base type id", with_int(16 + 8 + 84 + 12, 7), "base type 1 has id 7"},
      {"meta-model", with_int(16 + 8 + 8, 3), "base type 0 has id 0 and meta-model 3"},
      {"unit range past the table", with_int(models + 8 + 48 + 8, 3),
       "model 1 (id 1, base type 1, units 3 + 2)"},
      {"model id", with_int(models + 8 + 16, 2), "model 0 (id 2"},
      {"unit's model", with_int(units + 8 + 8, 9), "unit 0 (id 0, model 9"},
      {"cut short", good.substr(0, units + 20), "do not fit the file"},
      {"no unit header", good.substr(0, units + 4), "container header past the end"},
  };
  for (const auto& c : kCases) {
    ScopedSonelLog log;
    std::unique_ptr<FileResource> file = this->Mapped(c.bytes);
    MappedVoice<TypeParam> voice;
    EXPECT_FALSE(voice.LoadMemoryMapped(file.get())) << c.name;
    // Every failed check gives the same false, so only the message shows that the intended check
    // refused the file.
    EXPECT_TRUE(log.Has(c.error)) << c.name << "\n" << log.Text();
  }
  // The undamaged bytes again, but through a resource that is not memory mapped, so the refusal
  // can only come from the kind of resource.
  ScopedSonelLog log;
  std::unique_ptr<FileResource> plain(
      tts::SimpleFileResource::Open(this->dir_.Write("plain.bin", good), FileResource::READ));
  MappedVoice<TypeParam> voice;
  EXPECT_FALSE(voice.LoadMemoryMapped(plain.get()));
  EXPECT_TRUE(log.Has("Attempting memory mapped void load from non memory mapped resource"));
}

TEST(MemoryMappedContainerTest, ResizeOnlyWhenEmpty) {
  ScopedSonelLog log;
  MemoryMappedContainer<IOUnitDI> units;
  ASSERT_TRUE(units.Resize(2));
  EXPECT_EQ(units.at(1).f.f0_mid, 0);
  // Refused although the new count is larger: a container takes its size once, so pointers to its
  // records are not moved by a later resize.
  EXPECT_FALSE(units.Resize(3));
  EXPECT_TRUE(log.Has("Cannot resize a fast data structure"));
}

TEST(MemoryMappedContainerTest, EmptyVoice) {
  file::ScratchDir dir;
  MappedVoice<DVoiceTraits> voice;
  FlexibleVoiceBlocks flexible;
  LinguisticAttributes attributes;
  ASSERT_TRUE(flexible.models.Reserve(0));
  ASSERT_TRUE(voice.FromFlexible(flexible, attributes));
  const std::string path = dir.Path("empty.bin");
  {
    std::unique_ptr<FileResource> file(tts::SimpleFileResource::Open(path, FileResource::WRITE));
    ASSERT_TRUE(voice.SaveMemoryMapped(file.get()));
  }
  const std::string bytes = file::ReadFile(path);
  // Only the header line and three container headers remain, 40 bytes. Set D is used because DI
  // would still write its data block. Loading must accept zero counts with no bytes after the last
  // header.
  ASSERT_EQ(bytes.size(), 16u + 3 * 8);
  std::unique_ptr<FileResource> file(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
  ASSERT_TRUE(file->Get(path, FileResource::READ, FileResource::DEFAULT_HINT));
  MappedVoice<DVoiceTraits> loaded;
  EXPECT_TRUE(loaded.LoadMemoryMapped(file.get()));
  EXPECT_EQ(loaded.units().size(), 0u);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
