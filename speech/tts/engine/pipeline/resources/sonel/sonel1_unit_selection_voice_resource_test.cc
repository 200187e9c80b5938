// The memory-mapped unit-selection voice resource, over voice files made
// in code.
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs_testing.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using testing_util::BuildEntry;

// A DI voice of one base type, one model and one unit.
std::string VoiceBytes(const file::ScratchDir& dir) {
  // The voice is made in three steps: fill a flexible form, convert it with FromFlexible, then
  // save it memory mapped and return the file's bytes. The checks on the way use EXPECT, since the
  // ASSERT macros need a function that returns void.
  sonel::FlexibleUnitSelectionVoice flexible;
  sonel::FlexibleVoiceBlocks* v = flexible.blocks();
  sonel::FlexibleBaseType* b = v->base_types.AllocateNew(-1, "a");
  // Only this entry is a 13-value frame; the eleven keys in the loop below hold the single value
  // 0.5.
  b->characterisations.set_ac(
      "frame_mfcstdv_first", sonel::AcousticCharacterisation::FromFrame(std::vector<float>(13, 1)));
  for (const char* key : {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first",
                          "val_df0stdv_first", "val_f0_first", "val_f0_last", "val_f0_leftmid",
                          "val_f0_rightmid", "val_f0_mid", "val_duration_left",
                          "val_duration_right"}) {
    b->characterisations.set_ac(key, sonel::AcousticCharacterisation::FromVal(0.5f));
  }
  EXPECT_TRUE(v->models.Reserve(1));
  // The model names unit 0 before that unit exists. The id is right because the unit allocated
  // below is the first and only one.
  v->models.AllocateNew()->AddUnitId(0);
  EXPECT_TRUE(v->units.Reserve(1));
  sonel::FlexibleUnit* u = v->units.AllocateNew();
  u->set_prev_unit_id(-1);
  // The unit takes its scalar values from the base type, so both sides hold the same keys with
  // equal values. The "mfc" test drops frame_mfcstdv_first, which is a frame, and also the two
  // val_dmfc keys, whose names contain the same letters; the nine f0 and duration values remain.
  for (const auto& entry : b->characterisations.all()) {
    if (entry.first.find("mfc") != std::string::npos) continue;
    u->characterisations.set_ac(entry.first,
                                sonel::AcousticCharacterisation::FromVal(entry.second->val()));
  }
  // The value 3 differs from the 1 and 0.5 used above, so MappedVoiceLoads can tell that mfc_first
  // came from these frames.
  for (const char* key : {"frame_mfc_first", "frame_mfc_last"}) {
    u->characterisations.set_ac(
        key, sonel::AcousticCharacterisation::FromFrame(std::vector<float>(13, 3)));
  }
  sonel::DIUnitSelectionVoice voice;
  EXPECT_TRUE(voice.FromFlexible(&flexible));
  const std::string path = dir.Path("made.bin");
  {
    // The inner scope destroys the writer before ReadFile opens the same path, so the bytes are
    // read back only after the file has been let go.
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path, FileResource::WRITE));
    EXPECT_TRUE(voice.SaveMemoryMapped(file.get()));
  }
  return file::ReadFile(path);
}

// `type` is pasted without quotes because it is an enum name in the text format, such as MEMORY or
// FILE. The entry refers to 'config', so Configure must have run on the same manager first.
std::string Entry(const std::string& file, const char* type) {
  return "name: 'usel' classname: 'Sonel1UnitSelectionVoiceResource' params { "
         "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: '" +
         file + "' type: " + type + " } treemap_config_ref: 'config' } }";
}

// Each test gets its own directory and manager. The directory holds voice.params and the voice
// file, and entries name both by paths relative to it.
class Sonel1UnitSelectionVoiceResourceTest : public ::testing::Test {
 protected:
  void Configure(const std::string& extra) { Configure(extra, &manager_); }
  // The second form serves tests that build several configurations, each in a manager of its own.
  // voice.params is rewritten on each call, with `extra` placed after the phone definitions.
  void Configure(const std::string& extra, mirel::ResourceManager* manager) {
    dir_.Write("voice.params", std::string(sonel::testing_util::VoicePhones()) + "\n" + extra);
    const Res res = BuildEntry(
        "name: 'config' classname: 'TreeMapConfigResource' params { "
        "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'voice.params' } } }",
        {dir_.path()}, manager);
    // ASSERT_TRUE returns from this helper only. The calling test carries on after a failed
    // configuration, and its own build of the 'usel' entry then runs without a usable 'config'.
    ASSERT_TRUE(res.ok()) << res.message();
  }

  file::ScratchDir dir_;
  mirel::ResourceManager manager_;
};

// unit_exclude "0" names the single unit that VoiceBytes makes, which is why MappedVoiceLoads
// expects excluded_units to be {true}.
const char kMethods[] =
    "synthesis_method \"unit_selection\" ;\ntarget_cost_method \"manhattan\" ;\n"
    "cost_function_set \"DI\" ;\nprosody_method \"none\" ;\nunit_exclude \"0\" ;\n"
    "features.poa { \"labial\" \"velar\" } ;\nfeatures.manner { \"stop\" \"nasal\" } ;\n";
// The methods and the cost weights the voice needs.
const std::string kUnitSelection = kMethods + sonel::testing_util::WeightsText();

// The weights without the lines that begin with `prefix`.
std::string Without(const std::string& prefix) {
  // The text is cut at semicolons rather than at line ends, so a statement spread over several
  // lines is dropped whole. For "a 1 ;\njoin_function x ;\n" and the prefix "join_function" the
  // pieces are "a 1 ;", "\njoin_function x ;" and "\n", and the result keeps the first and the
  // last.
  std::string kept;
  size_t start = 0;
  const std::string text = sonel::testing_util::WeightsText();
  while (start < text.size()) {
    size_t end = text.find(';', start);
    // The end lies one past the semicolon, so each piece keeps its terminator. Text after the last
    // semicolon becomes a final piece, which also ends the loop.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string statement = text.substr(start, end - start);
    // Every piece but the first starts with the newline left by the one before, so the prefix is
    // compared from the first character that is not blank.
    const size_t first = statement.find_first_not_of(" \n");
    // The npos test has to come first: compare throws when its start is past the end of the
    // string. Blank pieces are kept.
    if (first == std::string::npos || statement.compare(first, prefix.size(), prefix) != 0) {
      kept += statement;
    }
    start = end;
  }
  return kMethods + kept;
}

TEST_F(Sonel1UnitSelectionVoiceResourceTest, MappedVoiceLoads) {
  // The configuration is built before the voice entry, which looks up 'config' in the same manager
  // while it is being built.
  Configure(kUnitSelection);
  dir_.Write("voice.bin", VoiceBytes(dir_));
  const Res res = BuildEntry(Entry("voice.bin", "MEMORY"), {dir_.path()}, &manager_);
  ASSERT_TRUE(res.ok()) << res.message();
  const Sonel1UnitSelectionVoiceResource* resource = nullptr;
  ASSERT_TRUE(manager_.Get<Sonel1UnitSelectionVoiceResource>("usel", &resource).ok());
  // The resource hands out a base pointer; the cast proves that the "DI" cost function set chose
  // the concrete class.
  const auto* voice = dynamic_cast<const sonel::DIUnitSelectionVoice*>(resource->voice());
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->records().units().size(), 1u);
  EXPECT_EQ(voice->records().units().at(0).mfc_first[0], 3);
  EXPECT_EQ(voice->excluded_units(), std::vector<bool>{true});  // Init ran
  EXPECT_NE(voice->records().voice_data().half_square_roots(), nullptr);
}

TEST_F(Sonel1UnitSelectionVoiceResourceTest, RefusedFiles) {
  const std::string good = VoiceBytes(dir_);
  // Each case changes one input from the set that loads in MappedVoiceLoads. The replacement ascii
  // header is 16 bytes long, just as many as it cuts off, so the rest of the file stays at its
  // offsets. The streamed case uses the unchanged bytes and differs only in the data source type.
  const struct {
    const char* name;
    std::string config;
    std::string bytes;
    const char* type;
    std::string error;
  } kCases[] = {
      {"ascii header", kUnitSelection, "VELARTO-VOICE0\r\n" + good.substr(16), "MEMORY",
       "Expecting memory mapped unit selection voice"},
      {"no header", kUnitSelection, "X_File DataSet\n" + good, "MEMORY", "Unsupported voice type"},
      {"no synthesis method", "prosody_method \"none\" ;\n", good, "MEMORY",
       "Synthesis method not specified in configuration"},
      {"unmade voice", "synthesis_method \"concat\" ;\ntarget_cost_method \"manhattan\" ;\n"
                       "cost_function_set \"DI\" ;\nprosody_method \"none\" ;\n",
       good, "MEMORY", "Failed to manufacture unit selection voice"},
      {"corrupt records", kUnitSelection, good.substr(0, 100), "MEMORY",
       "Failed to load unit selection voice"},
      {"streamed file", kUnitSelection, good, "FILE", "Failed to load unit selection voice"},
      // The voice's Init refuses configurations without cost weights, and
      // says which are missing.
      {"no join function", Without("join_function"), good, "MEMORY",
       "Failed to initialize unit selection voice: Join function details not specified"},
      {"no target function", Without("target_function"), good, "MEMORY",
       "Failed to initialize unit selection voice: Target function details not specified"},
  };
  for (const auto& c : kCases) {
    // A new manager for each case lets the names 'config' and 'usel' be used again, and no case
    // can find a resource left by another.
    mirel::ResourceManager manager;
    Configure(c.config, &manager);
    dir_.Write("voice.bin", c.bytes);
    const Res res = BuildEntry(Entry("voice.bin", c.type), {dir_.path()}, &manager);
    EXPECT_FALSE(res.ok()) << c.name;
    // The whole message is compared, so the detail that Init adds after the colon is checked as
    // well.
    EXPECT_EQ(res.message(), c.error) << c.name;
  }
  Configure(kUnitSelection);
  // absent.bin is never written, and the expected message quotes the path as the entry gives it,
  // without the search directory.
  const Res res = BuildEntry(Entry("absent.bin", "MEMORY"), {dir_.path()}, &manager_);
  EXPECT_EQ(std::string(res.message()), "Cannot open \"absent.bin\" for reading");
}

}  // namespace
}  // namespace tts
}  // namespace speech
