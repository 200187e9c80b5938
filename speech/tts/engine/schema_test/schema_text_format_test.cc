// The text and wire forms the engine and its host exchange: text-format
// requests and pipeline definitions, the byte layouts the host relies on,
// the schema defaults components read when a field is absent, and the
// required-field checks.

#include <memory>
#include <string>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/message.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "net/proto/mesyl_message_set.pb.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/mirel3/resource/resource.pb.h"
#include "speech/portable/i18n/dummy.pb.h"
#include "speech/tts/engine/controller/api/read_status.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/eval/performance_info.pb.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/core/utterance_to_event_params.pb.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource_params.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::TextFormat;

// Gives lower-case pairs with single spaces between them and none at the ends, the form used in
// the wire table: bytes 8 and 0 become "08 00". Empty input gives an empty string.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Unsigned is needed here: a negative char shifted right would index outside the digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The host may send a request whose single say holds a whole sentence in
// text form; the engine parses that text as a Sentence.
TEST(SchemaTextFormatTest, SentenceInTextForm) {
  Sentence sentence;
  // The doubled backslashes leave octal escapes for the text parser, which turns \303\266 into the
  // bytes c3 b6, one UTF-8 letter.
  ASSERT_TRUE(TextFormat::ParseFromString(
      "say { text: \"Hello\" } say { text: \"w\\303\\266rld\" }", &sentence));
  ASSERT_EQ(sentence.say_size(), 2);
  EXPECT_EQ(sentence.say(0).text(), "Hello");
  EXPECT_EQ(sentence.say(1).text(), "w\xc3\xb6rld");
}

TEST(SchemaTextFormatTest, PipelineDefinitionWithExtensionParameters) {
  mirel::PipelineDef def;
  // A bracketed name is looked up among the registered extensions, so the parse succeeds only if
  // their generated code is linked in. Class names are plain strings at this stage; no stream or
  // resource is created.
  ASSERT_TRUE(TextFormat::ParseFromString(R"pb(
    name: "test"
    stream {
      name: "input"
      classname: "DataQueueStream"
      params_ref: "shared"
    }
    stream {
      name: "events"
      classname: "Sonel2UtteranceToEventStream"
      params {
        [speech.tts.UtteranceToEventParams.id] {
          event_type: TTS_EVENT_AUDIO_FINISHED
        }
      }
    }
    connect { from: "input" to: "events" }
    thread { stream: "events" }
    resource {
      name: "lexicon_data"
      classname: "Data"
      params {
        [speech.tts.DataSourceParams.id] { path: "x" type: MEMORY }
        [mirel.ResourceLoadParams.id] { skip_file_not_found: true }
      }
    }
  )pb", &def));
  ASSERT_EQ(def.stream_size(), 2);
  // The field is repeated, so a single entry in the text is read by index.
  EXPECT_EQ(def.stream(0).params_ref(0), "shared");
  EXPECT_EQ(def.stream(1)
                .params()
                .GetExtension(UtteranceToEventParams::id)
                .event_type(),
            TTS_EVENT_AUDIO_FINISHED);
  ASSERT_EQ(def.connect_size(), 1);
  EXPECT_EQ(def.connect(0).from(), "input");
  EXPECT_EQ(def.connect(0).to(), "events");
  EXPECT_EQ(def.thread(0).stream(), "events");
  ASSERT_EQ(def.resource_size(), 1);
  const mirel::Params& params = def.resource(0).params();
  // Presence is checked first because GetExtension returns the defaults when the extension is
  // absent.
  ASSERT_TRUE(params.HasExtension(DataSourceParams::id));
  EXPECT_EQ(params.GetExtension(DataSourceParams::id).path(), "x");
  EXPECT_EQ(params.GetExtension(DataSourceParams::id).type(),
            DataSourceParams::MEMORY);
  EXPECT_TRUE(
      params.GetExtension(mirel::ResourceLoadParams::id).skip_file_not_found());

  // The binary form of the same definition parses back equal.
  mirel::PipelineDef again;
  // Comparing the serialized bytes also covers the extensions inside the nested params.
  ASSERT_TRUE(again.ParseFromString(def.SerializeAsString()));
  EXPECT_EQ(again.SerializeAsString(), def.SerializeAsString());
}

TEST(SchemaTextFormatTest, UnknownExtensionNameIsRejected) {
  mirel::Params params;
  // The parser cannot know the type of an unregistered extension, so the whole parse fails instead
  // of skipping the block.
  EXPECT_FALSE(TextFormat::ParseFromString(
      "[speech.tts.NoSuchParams.id] { path: \"x\" }", &params));
}

TEST(SchemaTextFormatTest, DataSourceParamsInTextForm) {
  DataSourceParams data_source;
  ASSERT_TRUE(TextFormat::ParseFromString("path: \"voices/en/lexicon.bin\"",
                                          &data_source));
  EXPECT_EQ(data_source.path(), "voices/en/lexicon.bin");
  // Reading an absent field gives its default without making it present, hence has_type() is false
  // while type() is FILE.
  EXPECT_FALSE(data_source.has_type());
  EXPECT_EQ(data_source.type(), DataSourceParams::FILE);
  // An enum name outside the schema fails the parse. Parsing clears the message first, so
  // data_source no longer holds the path after this line.
  EXPECT_FALSE(TextFormat::ParseFromString("type: MAPPED", &data_source));
}

struct WireCase {
  const char* what;
  // A plain function pointer, which a lambda without captures converts to. Messages are thus built
  // when the test runs, not when the table is initialized, and the caller owns the result.
  std::unique_ptr<google::protobuf::Message> (*make)();
  // Must match the output of Hex character for character: lower case, one space between bytes.
  const char* hex;
};

// Byte layouts the host and stored definitions depend on.
const WireCase kWireCases[] = {
    {"end-of-stream signal",
     [] {
       // 08 is field 1 as a varint and 28 is field 5 as a varint. Both values are 0 and are
       // written all the same, because these fields record that they were set.
       auto event = std::make_unique<TtsControllerEvent>();
       event->set_event_type(TTS_EVENT_SIGNAL);
       event->set_read_status(READ_STATUS_END_OF_STREAM);
       return std::unique_ptr<google::protobuf::Message>(std::move(event));
     },
     "08 00 28 00"},
    {"error status is the ten-byte varint of -1",
     [] {
       // A negative enum value is extended to 64 bits before encoding. At seven bits per byte that
       // takes ten bytes: nine times ff, then 01.
       auto event = std::make_unique<TtsControllerEvent>();
       event->set_event_type(TTS_EVENT_AUDIO_FINISHED);
       event->set_read_status(READ_STATUS_ERROR);
       return std::unique_ptr<google::protobuf::Message>(std::move(event));
     },
     "08 03 28 ff ff ff ff ff ff ff ff ff 01"},
    {"fields go out in number order",
     [] {
       // The setters run out of order on purpose: field 5 is set first but comes third in the
       // bytes. Calling the two mutable_ methods is enough to make empty sub-messages present,
       // which gives 22 00 for field 4 and 32 00 for field 6.
       auto event = std::make_unique<TtsControllerEvent>();
       event->set_read_status(READ_STATUS_SUCCESS);
       event->mutable_audio();
       event->mutable_output();
       event->set_event_type(TTS_EVENT_AUDIO_BUFFER_READY);
       return std::unique_ptr<google::protobuf::Message>(std::move(event));
     },
     "08 02 22 00 28 01 32 00"},
    {"only the overall duration",
     [] {
       // Lengths count from the inside out: the double takes 9 bytes with its tag, the message
       // around it 11 with its own tag and length (0b). The value 0.5 is 3fe0000000000000, stored
       // lowest byte first.
       auto info = std::make_unique<PerformanceInfo>();
       info->mutable_overall_stats()->mutable_time()->set_duration(0.5);
       return std::unique_ptr<google::protobuf::Message>(std::move(info));
     },
     "12 0b 1a 09 09 00 00 00 00 00 00 e0 3f"},
    {"message set items are groups",
     [] {
       // 0b opens the group for an item and 0c closes it, so an item has no length prefix. The id
       // 300 needs two bytes, ac 02, and the empty message is still written as 1a 00.
       auto set = std::make_unique<MessageSet>();
       set->add_item()->set_type_id(5);
       set->mutable_item(0)->set_message("ab");
       set->add_item()->set_type_id(300);
       set->mutable_item(1)->set_message("");
       return std::unique_ptr<google::protobuf::Message>(std::move(set));
     },
     "0b 10 05 1a 02 61 62 0c 0b 10 ac 02 1a 00 0c"},
    {"data source parameters under their extension number",
     [] {
       // The first five bytes are one varint tag, 399476674, which is field number 49934584 times
       // 8 plus wire type 2. The length 05 covers the path (0a 01 78) and the type (10 01).
       auto params = std::make_unique<mirel::Params>();
       DataSourceParams* data = params->MutableExtension(DataSourceParams::id);
       data->set_path("x");
       data->set_type(DataSourceParams::MEMORY);
       return std::unique_ptr<google::protobuf::Message>(std::move(params));
     },
     "c2 8f be be 01 05 0a 01 78 10 01"},
};

TEST(SchemaTextFormatTest, WireForms) {
  for (const WireCase& c : kWireCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<google::protobuf::Message> message = c.make();
    EXPECT_EQ(Hex(message->SerializeAsString()), c.hex);
    // New() on a message gives an empty one of the same concrete type, so the loop needs no
    // knowledge of the types in the table.
    std::unique_ptr<google::protobuf::Message> parsed(message->New());
    ASSERT_TRUE(parsed->ParseFromString(message->SerializeAsString()));
    EXPECT_EQ(parsed->SerializeAsString(), message->SerializeAsString());
  }
}

// Expected values are text, so that one column serves numbers, booleans and enum names alike.
struct DefaultCase {
  const char* message;
  const char* field;
  const char* value;  // text form of the value read from an empty message
};

// What a component reads when its parameters leave a field out.
const DefaultCase kDefaults[] = {
    {"speech.tts.SessionParams", "session_id", "0"},
    {"speech.tts.SessionParams", "buffered_mode", "false"},
    {"speech.tts.SessionParams", "audio_buffer_size", "1024"},
    {"speech.tts.SessionParams", "also_output_sonel2_utterance", "false"},
    {"speech.tts.DataSourceParams", "type", "FILE"},
    {"speech.tts.UtteranceToEventParams", "event_type", "TTS_EVENT_SIGNAL"},
    {"speech.tts.LstmModelResourceParams", "frame_position_code_length", "3"},
    {"speech.tts.LstmModelResourceParams", "apply_voicemod", "false"},
    {"speech.tts.LstmModelResourceParams", "copy_outputs_to_pdf", "true"},
    {"speech.tts.PronounceGrmResourceParams", "lexical_precedence", "true"},
    {"speech.tts.AddSpecificationResourceParams", "feature_set_type", "REGULAR"},
    {"speech.tts.AddSpecificationResourceParams", "specification_type", "NONE"},
    {"speech.tts.Sonel1HybridSynthesizerResourceParams",
     "use_linguistic_builder", "true"},
    {"mirel.PrefetchParams", "prefetch", "false"},
    {"mirel.ResourceLoadParams", "skip_file_not_found", "false"},
    {"speech.tts.AudioBuffer", "sample_rate", "16000"},
};

TEST(SchemaTextFormatTest, DefaultsOfAbsentFields) {
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  for (const DefaultCase& c : kDefaults) {
    SCOPED_TRACE(std::string(c.message) + "." + c.field);
    // Lookup by full name returns null if the type is misspelled or its generated code is not
    // linked in.
    const auto* descriptor = pool->FindMessageTypeByName(c.message);
    ASSERT_NE(descriptor, nullptr);
    const auto* field = descriptor->FindFieldByName(c.field);
    ASSERT_NE(field, nullptr);
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()
            ->GetPrototype(descriptor)
            ->New());
    // Zero bytes are a valid message with each field absent. This would fail for a type with
    // required fields, so such types cannot go in the table.
    ASSERT_TRUE(message->ParseFromString(""));
    std::string value;
    // The index -1 stands for a field that is not repeated; a repeated field would need an element
    // index.
    TextFormat::PrintFieldValueToString(*message, field, -1, &value);
    EXPECT_EQ(value, c.value);
  }
  // The table compares only the name NONE; this pins its number, which is negative.
  EXPECT_EQ(AddSpecificationResourceParams().specification_type(), -1);
}

TEST(SchemaTextFormatTest, RequiredFieldsAreChecked) {
  TtsControllerEvent event;
  // The bytes set field 5, the read status, to 1 and nothing else. They are well formed, so the
  // parse fails only over the missing required field.
  EXPECT_FALSE(event.ParseFromString(std::string("\x28\x01", 2)))
      << "an event without event_type must not parse";
  MessageSet set;
  // The item has an id but no message. A gap in a nested item makes the outer set uninitialized
  // too.
  set.add_item()->set_type_id(1);
  EXPECT_FALSE(set.IsInitialized());
  speech::SpeechPortableI18NDummy dummy;
  EXPECT_FALSE(dummy.IsInitialized());
  // An empty string counts as set; a required field needs presence, not content.
  dummy.set_str("");
  EXPECT_TRUE(dummy.IsInitialized());
}

// An event type the schema does not know is kept aside, not taken as one.
TEST(SchemaTextFormatTest, UnknownEventTypeStaysUnset) {
  UtteranceToEventParams params;
  // The bytes give field 1 the value 7. The parser moves it to the unknown fields, so the getter
  // falls back to the default, yet serializing writes the same two bytes again and nothing is lost
  // in passing.
  ASSERT_TRUE(params.ParseFromString(std::string("\x08\x07", 2)));
  EXPECT_FALSE(params.has_event_type());
  EXPECT_EQ(params.event_type(), TTS_EVENT_SIGNAL);
  EXPECT_EQ(params.SerializeAsString(), std::string("\x08\x07", 2));
}

}  // namespace
}  // namespace tts
}  // namespace speech
