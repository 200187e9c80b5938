/*
 * Pins down the behaviour of characterisation values, the named set that holds them, base types,
 * and the flexible model and unit records. Objects are filled through factories and setters, then
 * checked through getters, through text or feature-map output, and through the raw bytes of their
 * heads. Offsets and printed strings are exact, so a change of layout, number format or key order
 * shows up here. A scoped log captures messages where a refusal must also be reported.
 */
#include "speech/sonel/engine/unit_selection/core/base_type.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using AC = AcousticCharacterisation;
using testing_util::ScopedSonelLog;

// The deciding word may stand anywhere in the key, as in my_index_in_middle. When a key holds two
// such words, val wins over frame. A proto key is not guessed and stays undefined.
TEST(AcousticCharacterisationTest, GuessType) {
  const struct {
    const char* key;
    AC::Type type;
  } cases[] = {{"frame_mfc_first", AC::kFrame}, {"val_duration", AC::kVal},
               {"index_file", AC::kIndex},      {"wave_x", AC::kWave},
               {"track_f0", AC::kTrack},        {"proto_features", AC::kUndefined},
               {"nothing", AC::kUndefined},     {"frame_val_both", AC::kVal},
               {"my_index_in_middle", AC::kIndex}};
  for (const auto& c : cases) EXPECT_EQ(AC::GuessType(c.key), c.type) << c.key;
}

// Each kind: its key text, value text, saved text and feature-map value.
TEST(AcousticCharacterisationTest, EachKind) {
  auto track = std::make_unique<Track>();
  track->resize(2, 1);
  track->set_time(0, 0.5f);
  track->set_time(1, 1.0f);
  // Taken now because the track is moved into its case below, which leaves this pointer null.
  const std::string track_text = track->ToString();
  struct Case {
    const char* key;
    std::unique_ptr<AC> ac;
    const char* key_text;
    std::string value_text;
    bool saves;
    std::string saved;
    // A null pointer skips the text comparison; the proto case uses it and is checked through its
    // raw value.
    const char* tree_map;  // the map's text after ToTreeMap, "" for nothing stored
  };
  std::vector<Case> cases;
  cases.push_back({"val_f0", AC::FromVal(1.25f), "val_f0", "1.250000", true, "1.250000",
                   "val_f0 1.250000 ; "});
  cases.push_back({"index_x", AC::FromIndex(-7), "index_x", "-7", true, "-7", "index_x -7 ; "});
  // The key text carries the number of values, 2 here. Each value is followed by a space, the last
  // one too.
  cases.push_back({"frame_mfc_first", AC::FromFrame({1.5f, -2.0f}), "frame_mfc_first 2",
                   "1.500000 -2.000000 ", true, "1.500000 -2.000000 ",
                   "frame_mfc_first \"1.500000 -2.000000 \" ; "});
  cases.push_back({"proto_p", AC::FromProto(std::string("\x01\x02z", 3)), "proto_p 3",
                   std::string("\x01\x02z", 3), true, std::string("\x01\x02z", 3), nullptr});
  // An empty saved text means the file contents are not compared, only the result of Save.
  cases.push_back({"track_t", AC::FromTrack(std::move(track)), "track_t", track_text, true, "",
                   "track_t \"Unsupported TRACK\" ; "});
  // Save returns false for this kind, yet the placeholder text is still expected in the file.
  cases.push_back({"wave_w", AC::FromWave(std::make_unique<WaveData>()), "wave_w",
                   "Unsupported WAVE", false, "Unsupported WAVE",
                   "wave_w \"Unsupported WAVE\" ; "});
  cases.push_back({"other", std::make_unique<AC>(), "other", "Unsupported Type", false,
                   "Unsupported type", ""});
  file::ScratchDir dir;
  for (Case& c : cases) {
    EXPECT_EQ(c.ac->KeyToString(c.key), c.key_text) << c.key;
    EXPECT_EQ(c.ac->ValueToString(), c.value_text) << c.key;
    const std::string path = dir.Path(std::string(c.key) + ".txt");
    {
      // The inner scope destroys the file object before its contents are read back by path.
      std::unique_ptr<tts::FileResource> file(
          tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
      EXPECT_EQ(c.ac->Save(file.get()), c.saves) << c.key;
    }
    if (!c.saved.empty()) {
      EXPECT_EQ(file::ReadFile(path), c.saved) << c.key;
    }
    TreeMap features;
    c.ac->ToTreeMap(c.key, &features);
    if (c.tree_map != nullptr) {
      EXPECT_EQ(features.ToString(), c.tree_map) << c.key;
    }
    if (c.ac->type() == AC::kProto) {
      EXPECT_EQ(*features.GetVal(c.key)->string_value(), c.value_text);
    }
  }
}

// Storing under a name already present replaces the value, so the size stays 1 and val_a reads 2.
// A null value is refused and leaves no entry.
TEST(CharacterisationsTest, SetReplaceDeleteAndChecked) {
  ScopedSonelLog log;
  Characterisations set;
  EXPECT_TRUE(set.set_ac("val_a", AC::FromVal(1)));
  EXPECT_TRUE(set.set_ac("val_a", AC::FromVal(2)));
  EXPECT_EQ(set.all().size(), 1u);
  EXPECT_EQ(set.ac("val_a")->val(), 2.0f);
  EXPECT_FALSE(set.set_ac("val_b", nullptr));
  EXPECT_EQ(set.ac("val_b"), nullptr);
  EXPECT_TRUE(log.Has("Acoustic characterisation \"val_b\" not found"));
  float value = 0;
  // GetNumber fails for an absent name and also for an entry of another kind, such as the frame
  // stored next.
  EXPECT_FALSE(set.GetNumber("val_b", &value));
  set.set_ac("frame_c", AC::FromFrame({1}));
  EXPECT_FALSE(set.GetNumber("frame_c", &value));
  ASSERT_TRUE(set.GetNumber("val_a", &value));
  EXPECT_EQ(value, 2.0f);
  set.delete_ac("val_a");
  set.delete_ac("absent");
  EXPECT_FALSE(set.contains("val_a"));
}

TEST(BaseTypeTest, BothShapesAndEightByteNames) {
  FlexibleBaseType flexible;
  EXPECT_EQ(flexible.id(), -1);
  EXPECT_EQ(flexible.metamodel(), -1);
  flexible.set_name("abcdefghij");  // 8 bytes kept, no terminator
  EXPECT_EQ(BaseTypeName(flexible), "abcdefgh");
  // Compared by length, since a full 8-byte name has no terminator to stop a string function.
  EXPECT_EQ(std::memcmp(flexible.name(), "abcdefgh", 8), 0);
  flexible.set_id(7);
  flexible.set_metamodel(-3);
  flexible.characterisations.set_ac("val_x", AC::FromVal(0.5f));
  EXPECT_EQ(flexible.ac("val_x")->val(), 0.5f);

  // A fixed record: name, metamodel, id, then the set's own bytes.
  unsigned char record[20];
  // The fill pattern makes untouched bytes recognisable: whatever still reads 0xAA was not
  // written.
  std::memset(record, 0xAA, sizeof(record));
  FastBaseType fast;
  // The object works directly on this buffer, so later setters show up in record, which must stay
  // alive as long as fast is used.
  fast.Attach(record);
  fast.FromFlexible(flexible);
  EXPECT_EQ(BaseTypeName(fast), "abcdefgh");
  EXPECT_EQ(fast.id(), 7);
  EXPECT_EQ(fast.metamodel(), -3);
  EXPECT_EQ(record[12], 7);
  EXPECT_EQ(record[8], 0xFD);  // -3, little-endian
  EXPECT_EQ(record[16], 0xAA);  // the set's own bytes untouched
  // Name, id and metamodel were copied from the flexible type, but its characterisations were not.
  EXPECT_EQ(fast.ac("val_x"), nullptr);
  // A shorter name must fully hide the longer one before it; no "cdefgh" may trail behind.
  fast.set_name("ab");
  EXPECT_EQ(BaseTypeName(fast), "ab");

  FlexibleBaseType other;
  other.set_name("abcdefgh");
  FlexibleBaseType shorter;
  shorter.set_name("abc");
  // The order matters: flexible and other now share the name abcdefgh, and fast has been renamed
  // to ab.
  const std::vector<const BaseType*> list = {&shorter, &flexible, &other, &fast};
  EXPECT_EQ(FindBaseType(list, "abcdefgh"), &flexible);  // the first match
  EXPECT_EQ(FindBaseType(list, "abcdefghi"), nullptr);   // not cut to 8
  // The earlier entry abc is passed over, so a lookup needs the whole name and not just a common
  // prefix.
  EXPECT_EQ(FindBaseType(list, "ab"), &fast);
  EXPECT_EQ(FindBaseType(list, "abcd"), nullptr);
}

TEST(FlexibleRecordsTest, ModelsAndUnits) {
  ScopedSonelLog log;
  FlexibleModel model(true);
  ASSERT_NE(model.features(), nullptr);
  model.set_model_id(12);
  FlexibleBaseType base;
  base.set_id(70000);
  EXPECT_FALSE(model.set_base_type(base));  // beyond 16 bits
  base.set_id(3);
  EXPECT_TRUE(model.set_base_type(base));
  EXPECT_EQ(model.base_type_id(), 3);
  model.set_unit_ids({4, 5});
  model.AddUnitId(6);
  // Setting index 0 turns 4, 5, 6 into 9, 5, 6; the length does not change.
  model.SetUnitId(0, 9);
  EXPECT_EQ(model.unit_ids(), (std::vector<int32_t>{9, 5, 6}));
  EXPECT_EQ(model.num_unit_ids(), 3);
  TreeMap source;
  source.set_val("name", new Val(std::string("a-b")));
  ASSERT_TRUE(model.copy_features(source));
  TreeMap out;
  // The description places the copied features below "desc", hence the dotted lookup on the next
  // line.
  ASSERT_TRUE(model.get_desc(&out));
  EXPECT_EQ(*out.dot_val("desc.name")->string_value(), "a-b");
  // Built with false, a model has no feature map until it is given one, and then hands back that
  // same pointer. The source map is declared earlier and so outlives it.
  FlexibleModel borrowing(false);
  EXPECT_EQ(borrowing.features(), nullptr);
  EXPECT_FALSE(borrowing.copy_features(source));
  borrowing.set_features(&source);
  EXPECT_EQ(borrowing.features(), &source);
  // The head's layout: the model id at byte 16, the base type id at 20.
  const unsigned char* head = reinterpret_cast<const unsigned char*>(&model.head());
  EXPECT_EQ(head[16], 12);
  EXPECT_EQ(head[20], 3);

  FlexibleUnit unit(true);
  EXPECT_EQ(unit.start, -1.0f);
  unit.start = 1.25f;
  unit.end = 1.5f;
  unit.mid = 1.375f;
  EXPECT_FLOAT_EQ(unit.val_duration(), 0.25f);
  unit.set_start_pm(3);
  unit.set_filename_index(2);
  EXPECT_TRUE(unit.set_num_pm_to_mid(2));
  // 255 is the largest count one byte can hold. The refused 256 leaves it in place, as the getter
  // confirms.
  EXPECT_TRUE(unit.set_num_pm_to_end(255));
  EXPECT_FALSE(unit.set_num_pm_to_end(256));
  EXPECT_TRUE(log.Has("A unit of 256 pitchmarks (num_pm_to_end) does not fit the 8-bit count"));
  EXPECT_EQ(unit.num_pm_to_end(), 255);
  unit.set_model_id(12);
  unit.set_id(40);
  unit.set_prev_unit_id(39);
  unit.characterisations.set_ac("val_f0", AC::FromVal(110.0f));
  TreeMap features;
  // The unit's fields, the given file name and its characterisations end up side by side in one
  // map, printed in alphabetical key order.
  unit.SetLinguisticItemData("rec_2", &features);
  EXPECT_EQ(features.ToString(),
            "end 1.500000 ; filename \"rec_2\" ; filename_id 2 ; mid 1.375000 ; model_id 12 ; "
            "num_pm_to_end 255 ; num_pm_to_mid 2 ; prev_unit_id 39 ; start 1.250000 ; "
            "start_pm 3 ; unit_id 40 ; val_f0 110.000000 ; ");
  // Byte 6 is the pitchmark count to the end, and byte 12 is the low byte of the unit id, 40.
  const unsigned char* unit_head = reinterpret_cast<const unsigned char*>(&unit.head());
  EXPECT_EQ(unit_head[4], 2);
  EXPECT_EQ(unit_head[6], 255);
  EXPECT_EQ(unit_head[12], 40);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
