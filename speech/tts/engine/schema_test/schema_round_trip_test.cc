// Every message type of the schema library, with every field, every
// extension and every enum value kind set, survives a binary and a text round
// trip unchanged. The same messages are written out for the Java check
// (SchemaJavaCheck), which reads them with the generated Java classes.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/message.h"
#include "google/protobuf/text_format.h"
#include "google/protobuf/util/message_differencer.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/schema_test/schema_files.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;
using google::protobuf::TextFormat;
using google::protobuf::util::MessageDifferencer;

// Sub-messages deeper than this are left out unless required, so that
// recursive types (trees of values) stay finite.
constexpr int kMaxDepth = 3;

// Sets every field and every known extension of a message to values that
// differ from the defaults: negative and large numbers, non-ASCII text,
// bytes with zero and 0xff, two elements in every repeated field. Of a oneof
// only the first member is set.
class MessageFiller {
 public:
  // Recurses through SetValue, which calls Fill again with depth + 1 for each sub-message it
  // creates. Extensions are not among the descriptor's own fields, so they are looked up in the
  // generated pool, which knows those whose generated code is linked into the test.
  void Fill(Message* message, int depth) {
    const Descriptor* descriptor = message->GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
      FillField(message, descriptor->field(i), depth);
    }
    std::vector<const FieldDescriptor*> extensions;
    DescriptorPool::generated_pool()->FindAllExtensions(descriptor,
                                                        &extensions);
    for (const FieldDescriptor* extension : extensions) {
      FillField(message, extension, depth);
    }
  }

 private:
  void FillField(Message* message, const FieldDescriptor* field, int depth) {
    // Setting one member of a oneof clears the others, so filling a later member would erase the
    // first. Fields outside a oneof pass this check.
    if (field->containing_oneof() != nullptr && field->index_in_oneof() != 0) {
      return;
    }
    // A required sub-message is created even at the limit, because without it the whole message
    // would count as uninitialized and refuse to serialize. Types must therefore not require
    // themselves in a cycle, or the recursion would not end.
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
        depth >= kMaxDepth && !field->is_required()) {
      return;
    }
    const int count = field->is_repeated() ? 2 : 1;
    for (int i = 0; i < count; ++i) SetValue(message, field, i, depth);
  }

  void SetValue(Message* message, const FieldDescriptor* field, int index,
                int depth) {
    const Reflection* r = message->GetReflection();
    const bool repeated = field->is_repeated();
    // The counter rises with each value set, nested ones included, so two number or string fields
    // of one kind get different values and a mix-up between them shows in the comparison.
    const int n = ++counter_;
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32: {
        // Stays between -1 and -100000: n = 1 gives -2 and n = 100000 gives -1. Negative values
        // exercise the sign handling of each integer encoding.
        const int32_t v = -1 - n % 100000;
        repeated ? r->AddInt32(message, field, v) : r->SetInt32(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_INT64: {
        // Lies below -2^40, so a value cut to 32 bits on the way would not compare equal.
        const int64_t v = -(int64_t{1} << 40) - n;
        repeated ? r->AddInt64(message, field, v) : r->SetInt64(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT32: {
        // Above the largest signed 32-bit number, 2147483647, so reading the field as signed would
        // change it.
        const uint32_t v = 4000000000u - n;
        repeated ? r->AddUInt32(message, field, v)
                 : r->SetUInt32(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT64: {
        // The top bit is set, which a signed 64-bit reading would turn negative.
        const uint64_t v = (uint64_t{1} << 63) + n;
        repeated ? r->AddUInt64(message, field, v)
                 : r->SetUInt64(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_DOUBLE: {
        // An eighth is exact in binary, so the text form can be compared for equality without
        // rounding.
        const double v = n + 0.125;
        repeated ? r->AddDouble(message, field, v)
                 : r->SetDouble(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_FLOAT: {
        // The remainder keeps the value below 100000, where a float still holds the half exactly;
        // a much larger n would lose it.
        const float v = n % 100000 + 0.5f;
        repeated ? r->AddFloat(message, field, v) : r->SetFloat(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_BOOL: {
        // A repeated field gets true, then false. A single one gets the opposite of its default,
        // so a lost field cannot pass for a set one.
        const bool v = repeated ? index == 0 : !field->default_value_bool();
        repeated ? r->AddBool(message, field, v) : r->SetBool(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_ENUM: {
        const EnumDescriptor* type = field->enum_type();
        // Counts back from the last value: with three values, element 0 takes value 2 and element
        // 1 takes value 1. With only one value both elements take it.
        int pick = type->value_count() - 1 - index % type->value_count();
        // A single field whose default is the last value takes the first value instead. An enum
        // with one value has no alternative and keeps it.
        if (!repeated && type->value_count() > 1 &&
            type->value(pick) == field->default_value_enum()) {
          pick = 0;
        }
        repeated ? r->AddEnum(message, field, type->value(pick))
                 : r->SetEnum(message, field, type->value(pick));
        break;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        // The length 3 is given explicitly because the bytes hold a zero, at which a plain C
        // string would end. The text variant holds a two-byte UTF-8 letter, a quote, a backslash
        // and a newline, which the text format must escape.
        std::string v = field->type() == FieldDescriptor::TYPE_BYTES
                            ? std::string("b\0\xff", 3)
                            : field->name() + " \xc3\xa9\"\\\n";
        v += std::to_string(n);
        repeated ? r->AddString(message, field, v)
                 : r->SetString(message, field, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE: {
        // The parent message owns the sub-message, so the pointer is only borrowed while it is
        // filled.
        Message* sub = repeated ? r->AddMessage(message, field)
                                : r->MutableMessage(message, field);
        Fill(sub, depth + 1);
        break;
      }
    }
  }

  int counter_ = 0;
};

// Adds a type before its nested types. Map entry types are generated by the protobuf compiler for
// map fields and are covered when the map field itself is filled, so they are left out as types of
// their own.
void CollectMessageTypes(const Descriptor* descriptor,
                         std::vector<const Descriptor*>* out) {
  if (descriptor->options().map_entry()) return;
  out->push_back(descriptor);
  for (int i = 0; i < descriptor->nested_type_count(); ++i) {
    CollectMessageTypes(descriptor->nested_type(i), out);
  }
}

std::vector<const Descriptor*> AllMessageTypes() {
  std::vector<const Descriptor*> types;
  for (const FileDescriptor* file : LoadSchemaFiles()) {
    for (int i = 0; i < file->message_type_count(); ++i) {
      CollectMessageTypes(file->message_type(i), &types);
    }
  }
  return types;
}

std::unique_ptr<Message> NewMessage(const Descriptor* descriptor) {
  // The factory keeps the prototype and New() hands a fresh, empty copy to the caller. The
  // descriptor must come from the generated pool, since this factory has no prototype for others.
  return std::unique_ptr<Message>(
      MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

std::unique_ptr<Message> Populated(const Descriptor* descriptor) {
  std::unique_ptr<Message> message = NewMessage(descriptor);
  // A new filler starts counting at zero, so a type gets the same values in each call and both
  // tests work on equal messages.
  MessageFiller().Fill(message.get(), 0);
  return message;
}

TEST(SchemaRoundTripTest, PopulatedMessagesSurviveBinaryAndText) {
  const std::vector<const Descriptor*> types = AllMessageTypes();
  // With no types the loop below would check nothing and still pass.
  ASSERT_FALSE(types.empty());
  for (const Descriptor* type : types) {
    SCOPED_TRACE(type->full_name());
    std::unique_ptr<Message> original = Populated(type);
    // Shows that the filler reached each required field, at every depth; the serialization below
    // depends on it.
    ASSERT_TRUE(original->IsInitialized())
        << original->InitializationErrorString();

    std::string bytes;
    ASSERT_TRUE(original->SerializeToString(&bytes));
    std::unique_ptr<Message> from_bytes = NewMessage(type);
    ASSERT_TRUE(from_bytes->ParseFromString(bytes));
    EXPECT_TRUE(MessageDifferencer::Equals(*original, *from_bytes));
    // Data the parser could not match to a field would end up here. This looks at the outer
    // message only.
    EXPECT_TRUE(from_bytes->GetReflection()
                    ->GetUnknownFields(*from_bytes)
                    .empty());

    std::string text;
    ASSERT_TRUE(TextFormat::PrintToString(*original, &text));
    std::unique_ptr<Message> from_text = NewMessage(type);
    ASSERT_TRUE(TextFormat::ParseFromString(text, from_text.get())) << text;
    // Catches escaping and number-formatting losses that the binary form cannot have.
    EXPECT_TRUE(MessageDifferencer::Equals(*original, *from_text));
  }
}

// The length goes first, highest byte first: 300 bytes of data start with 00 00 01 2c. Empty data
// still gives a record, of four zero bytes. The size must fit in 32 bits.
void AppendRecord(const std::string& data, std::string* out) {
  const uint32_t size = data.size();
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((size >> shift) & 0xff));
  }
  out->append(data);
}

// Writes, for every message type, its full name, its populated binary form
// and its text form as three big-endian length-prefixed records. The Java
// check reads this file (ctest runs it after this test).
TEST(SchemaRoundTripTest, WritesPopulatedMessagesForTheJavaCheck) {
  const char* binary_dir = std::getenv("ENGINE_BINARY_DIR");
  // Without the directory there is nowhere to write, so the test is skipped rather than failed.
  if (binary_dir == nullptr) GTEST_SKIP() << "ENGINE_BINARY_DIR not set";
  std::string out;
  int written = 0;
  for (const Descriptor* type : AllMessageTypes()) {
    std::unique_ptr<Message> message = Populated(type);
    std::string bytes, text;
    ASSERT_TRUE(message->SerializeToString(&bytes));
    ASSERT_TRUE(TextFormat::PrintToString(*message, &text));
    // The order name, binary, text is the file's layout. There is no count or separator, so a
    // reader has to follow it exactly.
    AppendRecord(type->full_name(), &out);
    AppendRecord(bytes, &out);
    AppendRecord(text, &out);
    ++written;
  }
  const std::string path =
      std::string(binary_dir) + "/schema_test_populated_messages.bin";
  // Binary mode prevents newline translation, which would break the length prefixes; truncation
  // removes what a longer earlier run left behind.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(file.is_open()) << path;
  file.write(out.data(), out.size());
  // Closing flushes the buffer, so a write that fails only then is still seen by the check that
  // follows.
  file.close();
  ASSERT_TRUE(file.good()) << path;
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace tts
}  // namespace speech
