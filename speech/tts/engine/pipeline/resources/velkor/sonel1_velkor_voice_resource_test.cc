// The Velkor voice resource over the English DI unit voice, its Velkor data
// and slt, all made by the build; and the refusals.
#include "speech/tts/engine/pipeline/resources/velkor/sonel1_velkor_voice_resource.h"

#include <string>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"

namespace speech {
namespace tts {
namespace {

using testing_util::BuildEntry;

// The suffix is joined on by literal concatenation, so ENGINE_DATA_DIR has to expand to a string
// literal.
const char kDataDir[] = ENGINE_DATA_DIR "/en-US";

// Gives each test a manager_ that already holds the configurations, a DI unit voice, a D unit
// voice and the slt HMM voice. The tests build Velkor entries on top of these, in manager_ itself
// or in a child manager that reaches them through its parent.
class Sonel1VelkorVoiceResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This one file stands for the whole English unit build: without it the tests are skipped, but
    // with it a failure to build an entry below fails the test.
    if (!file::Exists(std::string(kDataDir) + "/unit/slt_unit_di.velkor")) {
      GTEST_SKIP() << "the build made no English unit voice";
    }
    // Built from top to bottom, so each configuration comes before the voice that names it in
    // treemap_config_ref. The pair ending in _d is the set D voice, which the refusals offer in
    // place of the DI one.
    const char* const kEntries[] = {
        "name: 'unit_config' classname: 'TreeMapConfigResource' params { "
        "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'unit/slt_unit.config' }"
        " data_sources { path: 'unit/slt_unit_di.params' } } }",
        "name: 'hmm_config' classname: 'TreeMapConfigResource' params { "
        "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: "
        "'hmm/english_hmm_phones.params' } data_sources { path: 'hmm/slt.config' } } }",
        "name: 'usel' classname: 'Sonel1UnitSelectionVoiceResource' params { "
        "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: "
        "'unit/slt_unit_di.voice' type: MEMORY } treemap_config_ref: 'unit_config' } }",
        "name: 'unit_config_d' classname: 'TreeMapConfigResource' params { "
        "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'unit/slt_unit.config' }"
        " } }",
        "name: 'usel_d' classname: 'Sonel1UnitSelectionVoiceResource' params { "
        "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: "
        "'unit/slt_unit_d.voice' type: MEMORY } treemap_config_ref: 'unit_config_d' } }",
        "name: 'hmm' classname: 'HmmVoiceResource' params { [speech.tts.HmmVoiceResourceParams.id] {"
        " data_source { path: 'hmm/slt.voice' } treemap_config_ref: 'hmm_config' } }",
    };
    for (const char* entry : kEntries) {
      const Res res = BuildEntry(entry, {kDataDir, dir_.path()}, &manager_);
      ASSERT_TRUE(res.ok()) << res.message() << "\n" << entry;
    }
  }
  // With the defaults the entry names the DI voice and slt and reads a FILE; a test overrides just
  // the part it is about. The resource name is 'velkor' whatever the arguments, so entries that
  // must exist side by side go into separate managers.
  static std::string Entry(const std::string& path, const std::string& usel = "usel",
                           const std::string& hmm = "hmm", const std::string& type = "FILE") {
    return "name: 'velkor' classname: 'Sonel1VelkorVoiceResource' params { "
           "[speech.tts.Sonel1VelkorVoiceResourceParams.id] { data_source { path: '" +
           path + "' type: " + type + " } usel_voice_ref: '" + usel + "' hmm_voice_ref: '" + hmm + "' } }";
  }

  // Declared before manager_ and therefore destroyed after it, so the scratch directory object
  // outlives the resources built from it.
  file::ScratchDir dir_;
  mirel::ResourceManager manager_;
};

TEST_F(Sonel1VelkorVoiceResourceTest, PairsTheDIVoiceWithItsDataAndSlt) {
  // A file read, and the same file mapped: the same data.
  mirel::ResourceManager read;
  // The child finds 'usel' and 'hmm' through its parent. As a local it is destroyed before the
  // fixture's manager_, which keeps the borrowed DI and HMM voices alive for longer than the
  // Velkor voice that points to them.
  read.set_parent(&manager_);
  Res res = BuildEntry(Entry("unit/slt_unit_di.velkor"), {kDataDir}, &read);
  ASSERT_TRUE(res.ok()) << res.message();
  res = BuildEntry(Entry("unit/slt_unit_di.velkor", "usel", "hmm", "MEMORY"), {kDataDir}, &manager_);
  ASSERT_TRUE(res.ok()) << res.message();
  const Sonel1VelkorVoiceResource* from_file = nullptr;
  ASSERT_TRUE(read.Get<Sonel1VelkorVoiceResource>("velkor", &from_file).ok());
  const Sonel1VelkorVoiceResource* resource = nullptr;
  ASSERT_TRUE(manager_.Get<Sonel1VelkorVoiceResource>("velkor", &resource).ok());
  const sonel::VelkorVoice& voice = *resource->voice();
  const auto& records = resource->di_voice()->records();
  EXPECT_TRUE(voice.diphone());
  // This has to stop the test on a mismatch, because the loop runs to the count of the records and
  // indexes the Velkor base types with it.
  ASSERT_EQ(voice.base_types().size(), records.base_types().size());
  size_t models = 0;
  for (uint32_t b = 0; b < records.base_types().size(); ++b) {
    const sonel::VelkorBaseType& base = voice.base_types()[b];
    // A name leads back to its own index. Two base types with the same name would fail here, since
    // one lookup cannot give both indexes.
    EXPECT_EQ(voice.FindBaseType(base.name), static_cast<int>(b));
    ASSERT_EQ(base.models.size(), records.models_of(b).size()) << base.name;
    for (size_t m = 0; m < base.models.size(); ++m) {
      // models_of(b) holds indexes into the voice's model table, not the models themselves.
      // Comparing by m also checks that both sides list the models of a base type in the same
      // order.
      const sonel::IOModelDI& record =
          records.models().at(static_cast<uint32_t>(records.models_of(b)[m]));
      EXPECT_EQ(base.models[m].id, record.head.model_id);
      EXPECT_EQ(base.models[m].unit_count, record.head.unit_count);
      EXPECT_EQ(voice.data().models.count(base.models[m].id), 1u) << base.name;
    }
    models += base.models.size();
  }
  // Keeps the loops above from passing on a voice with hardly any models in it.
  EXPECT_GT(models, 100u);
  EXPECT_EQ(from_file->voice()->data().models, voice.data().models);
  ASSERT_EQ(from_file->voice()->data().streams.size(), voice.data().streams.size());
  // The models were compared whole; for the streams, the values of one state are taken as a
  // sample.
  EXPECT_EQ(from_file->voice()->data().streams[1].states[2].values,
            voice.data().streams[1].states[2].values);
  // A diphone a-b's models have b's following phone as their next context
  // (pause-final models may have none).
  const int ae = voice.FindBaseType("ae-t");
  // A negative result cast to size_t would index far outside the array below, so the test ends
  // here instead.
  ASSERT_GE(ae, 0);
  for (const sonel::VelkorModel& model : voice.base_types()[static_cast<size_t>(ae)].models) {
    EXPECT_GE(model.prev_phone, 0);
    EXPECT_GE(model.next_phone, 0);
  }
  EXPECT_GE(voice.PhoneId("ae"), 0);
}

TEST_F(Sonel1VelkorVoiceResourceTest, Refusals) {
  const std::string good = file::ReadFile(std::string(kDataDir) + "/unit/slt_unit_di.velkor");
  // Just the last four bytes are dropped, so the file begins like good data and the parser has to
  // notice the missing end.
  dir_.Write("short.velkor", good.substr(0, good.size() - 4));
  // Data of a voice of four states.
  sonel::VelkorData four;
  four.num_states = 4;
  std::string states, error;
  // The file is well formed, so it gets past the parser and is refused later, when the data is
  // checked against the voices.
  ASSERT_TRUE(sonel::WriteVelkorData(four, &states, &error)) << error;
  dir_.Write("states.velkor", states);
  const struct {
    const char* name;
    std::string entry;
    std::string error;
  } kCases[] = {
      {"no such file", Entry("absent.velkor"), "Cannot open \"absent.velkor\" for reading"},
      {"set D", Entry("unit/slt_unit_di.velkor", "usel_d"),
       "The Velkor voice needs a unit selection voice of set DI"},
      {"cut short", Entry("short.velkor"), "Corrupt Velkor data \"short.velkor\": "},
      {"cut short, mapped", Entry("short.velkor", "usel", "hmm", "MEMORY"),
       "Corrupt Velkor data \"short.velkor\": "},
      {"another state count", Entry("states.velkor"), "The Velkor data does not fit its voices"},
      {"undefined HMM voice", Entry("unit/slt_unit_di.velkor", "usel", "none"), ""},
      {"HMM voice of another type", Entry("unit/slt_unit_di.velkor", "usel", "usel"), ""},
  };
  for (const auto& c : kCases) {
    // A fresh child for each case keeps one case's 'velkor' apart from the next, while the voices
    // still come from manager_.
    mirel::ResourceManager manager;
    manager.set_parent(&manager_);
    // The files made here are found in the scratch directory alone.
    const bool scratch = c.entry.find("unit/") == std::string::npos;
    // The message quotes the path as the entry writes it, not joined to the search directory,
    // which is why the expected texts hold bare names such as "short.velkor".
    const Res res = BuildEntry(c.entry, {scratch ? dir_.path() : kDataDir}, &manager);
    EXPECT_FALSE(res.ok()) << c.name;
    // Compares the beginning alone, so the reason that follows "Corrupt Velkor data
    // \"short.velkor\": " is left open.
    EXPECT_EQ(std::string(res.message()).substr(0, c.error.size()), c.error) << c.name;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
