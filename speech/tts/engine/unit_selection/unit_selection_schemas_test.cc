// The unit-selection schemas as the engine's configuration and utterance
// carry them: the configuration's Velkor weights on the wire, an empty
// message field, and a lattice dump whose add-on holds fields this schema
// does not know.
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "google/protobuf/unknown_field_set.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/unit_selection/lattice.pb.h"
#include "speech/tts/engine/unit_selection/unit_selection_config.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// The field numbers of `fields`, in order.
std::vector<int> Numbers(const UnknownFieldSet& fields) {
  std::vector<int> numbers;
  for (int i = 0; i < fields.field_count(); ++i) numbers.push_back(fields.field(i).number());
  return numbers;
}

// The bytes of the one field of `bytes` (a message on the wire), which
// must be the length-delimited field `number`.
std::string Only(const std::string& bytes, int number) {
  UnknownFieldSet fields;
  EXPECT_TRUE(fields.ParseFromString(bytes));
  EXPECT_EQ(Numbers(fields), std::vector<int>{number});
  if (fields.field_count() != 1 ||
      fields.field(0).type() != UnknownField::TYPE_LENGTH_DELIMITED) {
    return "";
  }
  return fields.field(0).length_delimited();
}

// The Velkor stream weight of a configuration lies at the field numbers
// 2 (unit_selection), 3 (preselection), 100 (velkor), 3 (stream_weights),
// then 1 (stream_id) and 2 (weight); it reads back the same.
TEST(UnitSelectionSchemasTest, VelkorWeightsOnTheWire) {
  EngineConfig config;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "unit_selection { preselection { velkor { stream_weights { stream_id: TRACK_F0 "
      "weight: 2 } } } }",
      &config));
  const std::string bytes = config.SerializeAsString();
  std::string inner = Only(bytes, 2);
  for (int number : {3, 100, 3}) inner = Only(inner, number);
  UnknownFieldSet at;
  ASSERT_TRUE(at.ParseFromString(inner));
  ASSERT_EQ(Numbers(at), (std::vector<int>{1, 2}));
  EXPECT_EQ(at.field(0).type(), UnknownField::TYPE_VARINT);
  typedef UnitSelectionConfig::Preselection::Velkor::StreamWeight StreamWeight;
  EXPECT_EQ(at.field(0).varint(), static_cast<uint64_t>(StreamWeight::TRACK_F0));
  ASSERT_EQ(at.field(1).type(), UnknownField::TYPE_FIXED32);
  const uint32_t two = 0x40000000;  // 2.0f
  EXPECT_EQ(at.field(1).fixed32(), two);

  EngineConfig back;
  ASSERT_TRUE(back.ParseFromString(bytes));
  ASSERT_EQ(back.unit_selection().preselection().velkor().stream_weights_size(), 1);
  EXPECT_EQ(back.unit_selection().preselection().velkor().stream_weights(0).weight(), 2.0f);
  EXPECT_EQ(back.SerializeAsString(), bytes);
}

// An empty add_spec is an empty field 2, and stays present.
TEST(UnitSelectionSchemasTest, EmptyMessageFieldRoundTrips) {
  UnitSelectionConfig config;
  config.mutable_add_spec();
  const std::string bytes = config.SerializeAsString();
  EXPECT_EQ(bytes, std::string("\x12\x00", 2));
  UnitSelectionConfig back;
  ASSERT_TRUE(back.ParseFromString(bytes));
  EXPECT_TRUE(back.has_add_spec());
  EXPECT_FALSE(back.has_preselection());
  EXPECT_EQ(back.SerializeAsString(), bytes);
}

// Fields the add-on messages do not define travel with the utterance's
// lattice dump through parse, copy, merge and serialise.
TEST(UnitSelectionSchemasTest, LatticeAddOnsKeepUnknownFields) {
  // An add-on field 7 (varint 42) and 8 (the text "kept"), put in on the
  // wire as a producer would.
  UnknownFieldSet extra;
  extra.AddVarint(7, 42);
  extra.AddLengthDelimited(8, "kept");
  std::string add_on;
  ASSERT_TRUE(extra.SerializeToString(&add_on));
  Utterance utterance;
  LatticeProto* lattice =
      utterance.mutable_diagnostics()->mutable_unit_selection()->mutable_lattice();
  TargetColumnProto* column = lattice->add_target_column();
  column->set_name("h-e");
  UnitSlotProto* slot = column->add_unit_slot();
  slot->set_unit_id(17);
  slot->set_target_cost(0.5f);
  PartialPathInfoProto* path = slot->add_path();
  path->set_score(1.25f);
  path->set_previous_slot(3);
  ASSERT_TRUE(lattice->mutable_add_on()->ParseFromString(add_on));
  ASSERT_TRUE(slot->mutable_add_on()->ParseFromString(add_on));
  ASSERT_TRUE(path->mutable_add_on()->ParseFromString(add_on));
  ASSERT_TRUE(column->mutable_add_on()->ParseFromString(add_on));
  const std::string bytes = utterance.SerializeAsString();

  Utterance parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  Utterance copied(parsed), merged;
  merged.MergeFrom(parsed);
  for (const Utterance* u : {&parsed, &copied, &merged}) {
    const LatticeProto& l = u->diagnostics().unit_selection().lattice();
    ASSERT_EQ(l.target_column_size(), 1);
    const TargetColumnProto& c = l.target_column(0);
    EXPECT_EQ(c.name(), "h-e");
    ASSERT_EQ(c.unit_slot_size(), 1);
    EXPECT_EQ(c.unit_slot(0).unit_id(), 17);
    ASSERT_EQ(c.unit_slot(0).path_size(), 1);
    EXPECT_EQ(c.unit_slot(0).path(0).previous_slot(), 3);
    for (const std::string& kept :
         {l.add_on().SerializeAsString(), c.add_on().SerializeAsString(),
          c.unit_slot(0).add_on().SerializeAsString(),
          c.unit_slot(0).path(0).add_on().SerializeAsString()}) {
      EXPECT_EQ(kept, add_on);
    }
    EXPECT_EQ(u->SerializeAsString(), bytes);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
