// Checks of the schema library as a whole: every schema file is registered
// with the generated descriptor pool under its path, the extensions that
// stored pipeline definitions name by number and by name exist exactly once,
// and the files carry the Java options the Java host relies on.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/descriptor.pb.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/schema_test/schema_files.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// The same pool that LoadSchemaFiles searches, so files built there are visible to the lookups
// here. The pool belongs to the protobuf library and is only borrowed.
const DescriptorPool& Pool() { return *DescriptorPool::generated_pool(); }

TEST(SchemaFilesTest, EveryFileIsRegisteredUnderItsPathAsProto2) {
  // A file added to or removed from the list has to change this number too, which makes such a
  // change a conscious one.
  ASSERT_EQ(SchemaFiles().size(), 106u);
  std::set<std::string> seen;
  for (const std::string& path : SchemaFiles()) {
    // insert reports false in second for a path already present. Without this check a duplicate
    // could make up for a forgotten file and the count would still be right.
    EXPECT_TRUE(seen.insert(path).second) << "listed twice: " << path;
    const FileDescriptor* file = Pool().FindFileByName(path);
    if (file == nullptr) {
      ADD_FAILURE() << "not in the generated pool: " << path;
      // Goes on with the next path, so one run names all the missing files, and the null pointer
      // is not used below.
      continue;
    }
    // The schemas extend ordinary messages such as mirel.Params; proto3 allows extensions only for
    // custom options.
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2) << path;
  }
}

// The files' imports stay inside the schema library: nothing pulls in a file
// that is not one of the engine's schemas.
TEST(SchemaFilesTest, ImportsAreSchemaFilesOfTheEngine) {
  const std::set<std::string> known(SchemaFiles().begin(),
                                    SchemaFiles().end());
  // Files missing from the pool are left out of this vector, so they pass unnoticed here and are
  // reported by the registration test above.
  for (const FileDescriptor* file : LoadSchemaFiles()) {
    // Covers direct imports only. That is enough, because an import has to be in the list and then
    // has its own imports checked in turn. Even protobuf's own descriptor.proto would fail here,
    // as it is not listed.
    for (int i = 0; i < file->dependency_count(); ++i) {
      EXPECT_EQ(known.count(file->dependency(i)->name()), 1u)
          << file->name() << " imports " << file->dependency(i)->name();
    }
  }
}

// One expected extension: the message it extends, its field number, its name and the message type
// of its value. Stored definitions depend on number and name, so a row that no longer matches
// usually means that the schema broke them.
struct ExtensionCase {
  const char* extendee;
  // The field number on the wire. Changing it in a schema makes existing binary data land in the
  // unknown fields.
  int number;
  // An extension declared inside a message carries that message's name, as in
  // "speech.tts.SessionParams.id"; one declared at file level has only the package in front, as in
  // "speech.sonel.sonel_request".
  const char* full_name;  // package, enclosing message (if any), field
  const char* type;
};

// Every extension of the framework messages, the engine envelopes and the
// engine-core utterance. Pipeline definitions name them by these numbers in
// binary and by these names in text format.
const ExtensionCase kExtensions[] = {
    {"mirel.Params", 29183771, "mirel.PrefetchParams.id", "mirel.PrefetchParams"},
    {"mirel.Params", 45171580, "speech_decoder.FstSearchParams.id", "speech_decoder.FstSearchParams"},
    {"mirel.Params", 48622967, "speech.tts.ResourceReferenceParams.id", "speech.tts.ResourceReferenceParams"},
    {"mirel.Params", 48938432, "speech.tts.LexiconResourceParams.id", "speech.tts.LexiconResourceParams"},
    {"mirel.Params", 48940072, "speech.tts.GrmFarResourceParams.id", "speech.tts.GrmFarResourceParams"},
    {"mirel.Params", 49052644, "speech.tts.G2pFstResourceParams.id", "speech.tts.G2pFstResourceParams"},
    {"mirel.Params", 49120761, "speech.tts.TreeMapConfigResourceParams.id", "speech.tts.TreeMapConfigResourceParams"},
    {"mirel.Params", 49273503, "speech.tts.Sonel1UnitSelectionVoiceResourceParams.id", "speech.tts.Sonel1UnitSelectionVoiceResourceParams"},
    {"mirel.Params", 49273511, "speech.tts.Sonel1VelkorVoiceResourceParams.id", "speech.tts.Sonel1VelkorVoiceResourceParams"},
    {"mirel.Params", 49285047, "speech.tts.Sonel1HybridSynthesizerResourceParams.id", "speech.tts.Sonel1HybridSynthesizerResourceParams"},
    {"mirel.Params", 49606249, "speech.tts.HmmVoiceResourceParams.id", "speech.tts.HmmVoiceResourceParams"},
    {"mirel.Params", 49934584, "speech.tts.DataSourceParams.id", "speech.tts.DataSourceParams"},
    {"mirel.Params", 57426997, "speech.tts.Sonel1WaveGenResourceParams.id", "speech.tts.Sonel1WaveGenResourceParams"},
    {"mirel.Params", 58994595, "mirel.ResourceLoadParams.id", "mirel.ResourceLoadParams"},
    {"mirel.Params", 61877190, "speech.tts.AddSpecificationResourceParams.id", "speech.tts.AddSpecificationResourceParams"},
    {"mirel.Params", 62210852, "speech.tts.UtteranceToEventParams.id", "speech.tts.UtteranceToEventParams"},
    {"mirel.Params", 63831954, "speech.tts.SessionParams.id", "speech.tts.SessionParams"},
    {"mirel.Params", 64122291, "speech.tts.Utf8UtilsResourceParams.id", "speech.tts.Utf8UtilsResourceParams"},
    {"mirel.Params", 67694186, "speech.tts.PronounceGrmResourceParams.id", "speech.tts.PronounceGrmResourceParams"},
    {"mirel.Params", 68896319, "speech.tts.JapanesePronounceResourceParams.id", "speech.tts.JapanesePronounceResourceParams"},
    {"mirel.Params", 69059778, "speech.tts.JapaneseTokenizerRuzenResourceParams.id", "speech.tts.JapaneseTokenizerRuzenResourceParams"},
    {"mirel.Params", 69645437, "speech.tts.LstmModelResourceParams.id", "speech.tts.LstmModelResourceParams"},
    {"mirel.Params", 70095885, "speech.tts.VocodingResourceParams.id", "speech.tts.VocodingResourceParams"},
    {"mirel.Params", 72317013, "speech.tts.VoiceParams.id", "speech.tts.VoiceParams"},
    {"mirel.Params", 79110001, "speech.tts.EnglishFullContextLabelParams.id", "speech.tts.EnglishFullContextLabelParams"},
    {"mirel.Loggable", 29829655, "mirel.Params.log_id", "mirel.Params"},
    {"mirel.Loggable", 48827838, "speech.tts.TtsControllerEvent.log_id", "speech.tts.TtsControllerEvent"},
    {"mirel.Loggable", 62700942, "mirel.LoggableTag.log_id", "mirel.LoggableTag"},
    {"speech.SynthesisEngineSpecificRequest", 26855169, "speech.sonel.sonel_request", "speech.sonel.SonelRequest"},
    {"speech.SynthesisEngineSpecificResponse", 77762092, "speech.sonel.sonel_response", "speech.sonel.SonelResponse"},
    {"speech.sonel.UtteranceP", 85743144, "speech.tts.DiagnosticsWrapper.id", "speech.tts.DiagnosticsWrapper"},
};

TEST(SchemaFilesTest, ExtensionsAreFoundByNumberAndByName) {
  // Called for its effect on the pool; the descriptors themselves are not needed.
  LoadSchemaFiles();
  std::map<std::string, int> expected_count;
  for (const ExtensionCase& c : kExtensions) {
    SCOPED_TRACE(c.full_name);
    // Counts the table rows per extended message for the second loop. The table gives 25 for
    // mirel.Params, 3 for mirel.Loggable and 1 for each of the other three.
    ++expected_count[c.extendee];
    const auto* extendee = Pool().FindMessageTypeByName(c.extendee);
    // A hard stop, because FindExtensionByNumber needs a valid message and the counts would be
    // incomplete for the loop below.
    ASSERT_NE(extendee, nullptr) << c.extendee;
    const FieldDescriptor* by_number =
        Pool().FindExtensionByNumber(extendee, c.number);
    const FieldDescriptor* by_name = Pool().FindExtensionByName(c.full_name);
    ASSERT_NE(by_number, nullptr);
    // Comparing pointers is enough, since a pool keeps one descriptor per extension. It also fails
    // when the name is unknown, because by_name is then null.
    EXPECT_EQ(by_number, by_name) << by_number->full_name();
    EXPECT_TRUE(by_number->is_optional());
    // ASSERT because message_type() is null for a field of any other type, and the next line
    // dereferences it.
    ASSERT_EQ(by_number->type(), FieldDescriptor::TYPE_MESSAGE);
    EXPECT_EQ(by_number->message_type()->full_name(), c.type);
  }
  // Nothing else extends these messages, and no two extensions of one of
  // them share a number (the pool would refuse the second at load time).
  for (const auto& [extendee_name, count] : expected_count) {
    // Fresh for each message, as FindAllExtensions adds to the vector it is given.
    std::vector<const FieldDescriptor*> all;
    Pool().FindAllExtensions(Pool().FindMessageTypeByName(extendee_name), &all);
    std::set<int> numbers;
    for (const FieldDescriptor* ext : all) numbers.insert(ext->number());
    EXPECT_EQ(numbers.size(), all.size()) << extendee_name;
    // This is what catches an extension added to a schema without a row in the table: a 26th one
    // on mirel.Params would give 26 against 25.
    EXPECT_EQ(static_cast<int>(all.size()), count) << extendee_name;
  }
}

// The layer and input kinds of the two network model schemas.
TEST(SchemaFilesTest, NetworkModelKindsAreRegistered) {
  LoadSchemaFiles();
  // Expected number of extensions per extended message. Only numbers are compared, so swapping one
  // kind for another goes unnoticed here, while adding or removing one does not.
  const struct {
    const char* extendee;
    size_t count;
  } kKinds[] = {
      {"lstm.LayerSpec", 12}, {"lstm.OutputLayerSpec", 7},
      {"lstm.InputSpec", 16}, {"lstm.SequencePredictionInputSpec", 1},
      {"lstm.ModelSpec", 1},
      {"lstm_portable.LayerSpec", 10}, {"lstm_portable.OutputLayerSpec", 5},
      {"lstm_portable.InputSpec", 14},
      {"lstm_portable.SequencePredictionInputSpec", 1},
      {"lstm_portable.ModelSpec", 1},
  };
  // Index 0 sums the package lstm, index 1 lstm_portable.
  size_t total[2] = {0, 0};
  for (const auto& kind : kKinds) {
    const auto* extendee = Pool().FindMessageTypeByName(kind.extendee);
    if (extendee == nullptr) {
      ADD_FAILURE() << "missing " << kind.extendee;
      // A missing message adds nothing to its sum, so the totals at the end fail as well.
      continue;
    }
    std::vector<const FieldDescriptor*> all;
    Pool().FindAllExtensions(extendee, &all);
    EXPECT_EQ(all.size(), kind.count) << kind.extendee;
    // Sorted by the package of the extended message, not by the file that declares the extension.
    total[extendee->file()->package() == "lstm" ? 0 : 1] += all.size();
  }
  // 12 + 7 + 16 + 1 + 1 = 37, and below 10 + 5 + 14 + 1 + 1 = 31. A changed count in the table has
  // to be carried into these sums.
  EXPECT_EQ(total[0], 37u);
  EXPECT_EQ(total[1], 31u);
}

// Package and outer class name together make up the name under which Java code finds the generated
// classes, so changing either in a schema breaks the host's references.
struct JavaOptionsCase {
  const char* path;
  const char* java_package;
  // "" when the file sets none; null when the choice is free.
  const char* java_outer_classname;
};

// The Java options of the files that the Java host uses by class name.
const JavaOptionsCase kJavaOptions[] = {
    {"i18n/languages/proto/languages.proto", "com.norvik.i18n", "Languages"},
    {"speech/sonel/public/velarto_markup.proto", "com.norvik.speech.sonel.markup", nullptr},
    {"speech/sonel/public/sonel.proto", "com.norvik.speech.sonel", "SonelRequestProto"},
    {"speech/sonel2/arch/item.proto", "com.norvik.speech.sonel", nullptr},
    {"speech/synthesizer/ferrin2/proto/engine_specific.proto", "com.norvik.speech.synthesizer", nullptr},
    {"speech/tts/engine/utterance/audio_buffer.proto", "com.norvik.speech.tts.engine", "AudioBufferProto"},
    {"speech/tts/engine/utterance/syntax.proto", "com.norvik.speech.tts.engine", "SyntaxProto"},
    {"speech/tts/engine/utterance/specification.proto", "com.norvik.speech.tts.engine", "SpecificationProto"},
    {"speech/tts/engine/utterance/timing_info.proto", "com.norvik.speech.tts.engine", "TimingInfoProto"},
    {"speech/tts/engine/utterance/diagnostics.proto", "com.norvik.speech.tts.engine", "DiagnosticsProto"},
    {"speech/tts/engine/utterance/unit_selection_data.proto", "com.norvik.speech.tts.engine", "UnitSelectionDataProto"},
    {"speech/tts/engine/utterance/lm_score.proto", "com.norvik.speech.tts.engine", "LmScoreProto"},
    {"speech/tts/engine/utterance/features.proto", "com.norvik.speech.tts.engine", "FeaturesProto"},
    {"speech/tts/engine/utterance/acoustic_frame_config.proto", "com.norvik.speech.tts.engine", "AcousticFrameConfigProto"},
    {"speech/tts/engine/utterance/coverage.proto", "com.norvik.speech.tts.engine", "CoverageProto"},
    {"speech/tts/engine/utterance/parametric_synthesis_data.proto", "com.norvik.speech.tts.engine", "ParametricSynthesisDataProto"},
    {"speech/tts/engine/unit_selection/unit_selection_diagnostics.proto", "com.norvik.speech.tts.engine", "UnitSelectionDiagnosticsProto"},
    {"speech/tts/engine/unit_selection/lattice.proto", "com.norvik.speech.tts.engine", "UnitSelectionLatticeProto"},
    {"speech/tts/engine/controller/api/session_params.proto", "com.norvik.speech.tts.engine", "SessionParamsProto"},
    {"speech/tts/engine/controller/api/tts_controller_event_type.proto", "com.norvik.speech.tts.engine", "TtsControllerEventTypeProto"},
    {"speech/tts/engine/controller/api/tts_controller_event.proto", "com.norvik.speech.tts.engine", "TtsControllerEventProto"},
    {"speech/tts/engine/controller/api/read_status.proto", "com.norvik.speech.tts.engine", "ReadStatusProto"},
    {"speech/tts/engine/eval/performance_info.proto", "com.norvik.speech.tts.engine", "PerformanceInfoProto"},
    {"speech/tts/public/output_info.proto", "com.norvik.speech.tts.output_info", nullptr},
    {"speech/tts/public/lexicon.proto", "com.norvik.speech.tts", nullptr},
    {"speech/tts/public/speech_morphing_target.proto", "com.norvik.speech.tts", "SpeechMorphingProto"},
    {"speech/tts/public/prosody.proto", "com.norvik.speech.tts", ""},
    {"speech/tts/public/tts_markup.proto", "com.norvik.speech.tts", ""},
    {"speech/tts/public/voice_mod.proto", "com.norvik.speech.tts", "VoiceModProto"},
    {"speech/tts/public/advanced_voice_mod.proto", "com.norvik.speech.tts", "AdvancedVoiceModProto"},
};

TEST(SchemaFilesTest, FilesCarryTheirJavaOptions) {
  for (const JavaOptionsCase& c : kJavaOptions) {
    // The lookup itself builds the file when needed, so this test does without LoadSchemaFiles.
    const FileDescriptor* file = Pool().FindFileByName(c.path);
    if (file == nullptr) {
      ADD_FAILURE() << "not in the generated pool: " << c.path;
      continue;
    }
    // One side is a std::string, so the characters are compared, not the pointers.
    EXPECT_EQ(file->options().java_package(), c.java_package) << c.path;
    // An unset option reads as an empty string, which is why "" in the table demands that the file
    // sets none, as for prosody.proto; the Java generator then derives the class name from the
    // file name. With null, as for lexicon.proto, only the package is checked.
    if (c.java_outer_classname != nullptr) {
      EXPECT_EQ(file->options().java_outer_classname(), c.java_outer_classname)
          << c.path;
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
