/*
 * Builds a small voice of three units in memory, saves it as text, loads that text into a second
 * voice and compares values and text; further tests cover damaged texts, failing saves and the
 * limits of the containers. The fixture writes a composite audio into a scratch directory before a
 * test starts. Build fills an empty voice, Saved turns a voice into a string and Load reads such a
 * string into another voice. A test makes its changes either on the voice between Build and Saved,
 * or on the string before Load.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/flexible_voice_data.h"

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_testing.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::OpenText;
using testing_util::ScopedSonelLog;
using tts::FileResource;

// A composite audio of the recordings "rec_a" and "rec_b".
class FlexibleVoiceDataTest : public ::testing::Test {
 protected:
  // The composite audio is made from a raw pointer to caf_file_, so the file is opened first and
  // stays owned by the fixture. The recording names have to match the filename list in Build: the
  // voice text refers to recordings by name, and a name the audio lacks, such as rec_z in the
  // damaged texts, makes the load fail.
  void SetUp() override {
    const std::string path = dir_.Path("voice.caf");
    ASSERT_TRUE(WriteCompositeAudio(path, CompositeAudioOptions(),
                                    {TestRecording("rec_a", 800, 100, 50),
                                     TestRecording("rec_b", 800, 100, 50)}));
    caf_file_.reset(tts::SimpleFileResource::Open(path, FileResource::READ));
    ASSERT_NE(caf_file_, nullptr);
    caf_.reset(NewCompositeAudio(caf_file_.get()));
    ASSERT_EQ(caf_->size(), 2);
  }

  // Two base types, two models, three units (the last not recorded).
  void Build(FlexibleVoiceBlocks* v) {
    // The voice gets a raw pointer while the fixture keeps ownership. Save refuses a voice without
    // its audio, so this is needed even in tests that never load.
    v->data.set_audio_collection(caf_.get());
    v->data.mutable_filenames()->assign({"rec_a", "rec_b"});
    // Ids follow the order of allocation, giving a id 0 and bc id 1; the first argument is the
    // metamodel. The model lists here and the set_base_type_id calls below have to agree with
    // those ids.
    FlexibleBaseType* a = v->base_types.AllocateNew(-1, "a");
    FlexibleBaseType* bc = v->base_types.AllocateNew(3, "b-c");
    a->models = {0};
    bc->models = {1};
    a->characterisations.set_ac("val_dmfcavg_first", AcousticCharacterisation::FromVal(1.5f));
    a->characterisations.set_ac("frame_mfcstdv_first",
                                AcousticCharacterisation::FromFrame({0.25f, -1.0f, 2.0f}));
    bc->characterisations.set_ac("index_count", AcousticCharacterisation::FromIndex(7));
    // The length is passed because the bytes include a zero: x, space, y, newline, zero and z make
    // six, and a string built from the bare literal would end after four. The space and newline
    // also make sure that the reader goes by the count and not by separators.
    bc->characterisations.set_ac("proto_blob",
                                 AcousticCharacterisation::FromProto(std::string("x y\n\0z", 6)));
    // Room has to be reserved first, since AllocateNew returns null once the reserved number is
    // used up.
    ASSERT_TRUE(v->models.Reserve(2));
    FlexibleModel* m0 = v->models.AllocateNew();
    FlexibleModel* m1 = v->models.AllocateNew();
    ASSERT_TRUE(m0->set_base_type_id(0));
    ASSERT_TRUE(m1->set_base_type_id(1));
    // The loaded model's features come from this name: FourBlocksRoundTrip looks up "right" and
    // expects "y".
    m0->set_model_name("left=x;right=y");
    m0->set_unit_ids({0, 1});
    m1->set_model_name("left=z");
    m1->set_unit_ids({2});
    ASSERT_TRUE(v->units.Reserve(3));
    for (int i = 0; i < 3; ++i) {
      // Unit 1, for example, gets model 0, rec_b, start 0.125, mid 0.1875, end 0.25, start_pm 3
      // and previous unit 0, while unit 0 has -1 for no previous unit. The times are multiples of
      // 1/16, so the six decimals of the text hold them exactly.
      FlexibleUnit* u = v->units.AllocateNew();
      ASSERT_EQ(u->id(), i);
      u->set_model_id(i < 2 ? 0 : 1);
      u->set_filename_index(static_cast<uint16_t>(i % 2));
      u->start = 0.125f * i;
      u->mid = 0.125f * i + 0.0625f;
      u->end = 0.125f * (i + 1);
      u->set_start_pm(static_cast<uint16_t>(3 * i));
      ASSERT_TRUE(u->set_num_pm_to_mid(2));
      ASSERT_TRUE(u->set_num_pm_to_end(4));
      u->set_prev_unit_id(i - 1);
      u->characterisations.set_ac("val_f0_first", AcousticCharacterisation::FromVal(100.0f + i));
      u->characterisations.set_ac("frame_mfc_first",
                                  AcousticCharacterisation::FromFrame({1.0f * i, 0.5f}));
    }
    // Decides which characterisations of the units are saved, and a unit that lacks a listed name
    // makes Save fail. The base types are not bound by it: their index_count and proto_blob are
    // written although they are not listed.
    v->data.mutable_save_acoustic_strings()->assign({"val_f0_first", "frame_mfc_first"});
  }

  // Returns the text that Save writes. A second call reuses the same path, which is harmless to
  // earlier results because they are held as strings.
  std::string Saved(const FlexibleVoiceBlocks& v) {
    const std::string path = dir_.Path("saved.txt");
    {
      // The inner scope destroys the file object before the text is read back, so that the output
      // is complete by then.
      std::unique_ptr<FileResource> file(tts::SimpleFileResource::Open(path, FileResource::WRITE));
      EXPECT_TRUE(v.Save(file.get()));
    }
    return file::ReadFile(path);
  }

  // Loads `text` into `v` (given its composite audio).
  bool Load(const std::string& text, FlexibleVoiceBlocks* v) {
    // The audio has to be set before loading, as the recording names in the text are looked up in
    // it. The file is closed on return, so what the tests read from v afterwards must not depend
    // on it.
    v->data.set_audio_collection(caf_.get());
    std::unique_ptr<FileResource> file = OpenText(dir_, "load.txt", text);
    return file != nullptr && v->LoadStreamed(file.get());
  }

  // Members are destroyed in reverse order: the composite audio goes first, then the file it was
  // made from, then the directory. Keep this order when adding members.
  file::ScratchDir dir_;
  std::unique_ptr<FileResource> caf_file_;
  std::unique_ptr<CompositeAudio> caf_;
};

// Tracks (an F0 contour with voicing per unit) are written as the track's
// own text right after the characterisation line and read back whole.
TEST_F(FlexibleVoiceDataTest, TrackCharacterisationsRoundTrip) {
  FlexibleVoiceBlocks built;
  Build(&built);
  // The units get tracks of 3, 4 and 5 frames, so a reader that assumed one fixed length would
  // fail. Frame 1 is the unvoiced one, and frame 3 of unit 2 has the value 100 + 30 + 2 = 132.
  for (int i = 0; i < built.units.count(); ++i) {
    auto track = std::make_unique<Track>();
    track->resize(3 + i, 1);
    track->FillTime(0.005f, 0);
    track->set_voicing_enabled(true);
    for (int f = 0; f < track->num_frames(); ++f) {
      track->set_value(f, 0, 100.0f + 10 * f + i);
      track->set_voiced(f, f != 1);
    }
    built.units.at(i)->characterisations.set_ac("track_f0",
                                                AcousticCharacterisation::FromTrack(std::move(track)));
  }
  // Without its name in this list the track would stay in memory and be left out of the text.
  built.data.mutable_save_acoustic_strings()->push_back("track_f0");
  const std::string text = Saved(built);
  FlexibleVoiceBlocks loaded;
  ASSERT_TRUE(Load(text, &loaded));
  // Saving the loaded voice again must give the same text. This catches loss in loading, while the
  // checks on single values below catch mistakes that writing and reading might share.
  EXPECT_EQ(Saved(loaded), text);
  ASSERT_EQ(loaded.units.count(), 3);
  EXPECT_EQ(loaded.data.save_acoustic_strings().back(), "track_f0");
  for (int i = 0; i < 3; ++i) {
    const AcousticCharacterisation* ac = loaded.units.at(i)->characterisations.ac("track_f0");
    ASSERT_NE(ac, nullptr);
    ASSERT_NE(ac->track(), nullptr);
    const Track& t = *ac->track();
    ASSERT_EQ(t.num_frames(), 3 + i);
    for (int f = 0; f < t.num_frames(); ++f) {
      EXPECT_FLOAT_EQ(t.value(f, 0), 100.0f + 10 * f + i) << i << " " << f;
      EXPECT_FLOAT_EQ(t.time(f), 0.005f * f) << i << " " << f;
      EXPECT_EQ(t.voiced(f), f != 1) << i << " " << f;
    }
    // The value after the track is read as it was written.
    EXPECT_EQ(loaded.units.at(i)->characterisations.ac("frame_mfc_first")->frame(),
              (std::vector<float>{1.0f * i, 0.5f}));
  }
}

// Covers the voice data, base types, models and units together, with one characterisation of each
// kind but the track, which has its own test.
TEST_F(FlexibleVoiceDataTest, FourBlocksRoundTrip) {
  FlexibleVoiceBlocks built;
  Build(&built);
  const std::string text = Saved(built);
  FlexibleVoiceBlocks loaded;
  ASSERT_TRUE(Load(text, &loaded));
  EXPECT_EQ(Saved(loaded), text);

  EXPECT_EQ(loaded.data.filenames(), (std::vector<std::string>{"rec_a", "rec_b"}));
  EXPECT_EQ(loaded.data.GetDistanceTable(), nullptr);  // no tables section
  ASSERT_EQ(loaded.base_types.size(), 2);
  const FlexibleBaseType* bc = loaded.base_types.Get("b-c");
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->id(), 1);
  // The metamodel passed to AllocateNew, kept apart from the id, which is 1 for this base type.
  EXPECT_EQ(bc->metamodel(), 3);
  EXPECT_EQ(bc->models, std::vector<int32_t>{1});
  EXPECT_EQ(bc->characterisations.ac("index_count")->index(), 7);
  EXPECT_EQ(bc->characterisations.ac("proto_blob")->proto(), std::string("x y\n\0z", 6));
  EXPECT_EQ(loaded.base_types.at(0)->characterisations.ac("frame_mfcstdv_first")->frame(),
            (std::vector<float>{0.25f, -1.0f, 2.0f}));
  ASSERT_EQ(loaded.models.count(), 2);
  EXPECT_EQ(loaded.models.at(0)->unit_ids(), (std::vector<int32_t>{0, 1}));
  ASSERT_NE(loaded.models.at(0)->features()->GetVal("right"), nullptr);
  EXPECT_EQ(*loaded.models.at(0)->features()->GetVal("right")->string_value(), "y");
  EXPECT_EQ(loaded.models.at(1)->base_type_id(), 1);
  ASSERT_EQ(loaded.units.count(), 3);
  const FlexibleUnit& u1 = *loaded.units.at(1);
  EXPECT_EQ(u1.model_id(), 0u);
  EXPECT_EQ(u1.filename_index(), 1);
  EXPECT_FLOAT_EQ(u1.start, 0.125f);
  EXPECT_FLOAT_EQ(u1.mid, 0.1875f);
  EXPECT_EQ(u1.start_pm(), 3);
  EXPECT_EQ(u1.num_pm_to_mid(), 2);
  EXPECT_EQ(u1.num_pm_to_end(), 4);
  EXPECT_EQ(u1.prev_unit_id(), 0);
  EXPECT_FLOAT_EQ(u1.characterisations.ac("val_f0_first")->val(), 101.0f);
  // This list is not stored as a section of its own; it is rebuilt from the characterisations of
  // the first unit, in the order in which they appear there.
  EXPECT_EQ(loaded.data.save_acoustic_strings(),
            (std::vector<std::string>{"val_f0_first", "frame_mfc_first"}));
}

// Pins down the exact spacing and number format, which a round trip alone would not notice if
// writer and reader changed together.
TEST_F(FlexibleVoiceDataTest, WrittenForm) {
  FlexibleVoiceBlocks v;
  Build(&v);
  v.units.at(0)->characterisations.set_ac(
      "frame_mfc_last", AcousticCharacterisation::FromFrame(std::vector<float>(13, 0.5f)));
  v.data.mutable_save_acoustic_strings()->assign({"frame_mfc_last"});
  // The other two units need the value as well, because the new list names it and Save would
  // otherwise fail on them.
  v.units.at(1)->characterisations.set_ac(
      "frame_mfc_last", AcousticCharacterisation::FromFrame(std::vector<float>(13, 0.5f)));
  v.units.at(2)->characterisations.set_ac(
      "frame_mfc_last", AcousticCharacterisation::FromFrame(std::vector<float>(13, 0.5f)));
  std::string text = Saved(v);
  // Each value is followed by a space, the last one included, so the expected line ends in a space
  // before its newline.
  std::string thirteen;
  for (int i = 0; i < 13; ++i) thirteen += "0.500000 ";
  EXPECT_NE(text.find("      <CHARACTERISATION> frame_mfc_last 13\n" + thirteen + "\n"),
            std::string::npos);
  EXPECT_EQ(text.rfind("val_f0_first"), std::string::npos);  // not in the saved names
  // Everything before the base types is compared as a whole, which also shows that no table
  // section is written when the voice has no distance tables.
  EXPECT_EQ(text.substr(0, text.find("<BASE_TYPE_DEFINITIONS>")),
            "X_File DataSet\n<VOICE_DATA>\n<FILENAMES>\n  <NUM_FILENAMES> 2\nrec_a rec_b \n"
            "<END_FILENAMES>\n<END_VOICE_DATA>\n");
  // A unit of type 1 has no recording lines.
  v.units.at(2)->type = 1;
  text = Saved(v);
  // The padding after the tag sets a unit's id apart from the ids of base types and models, which
  // have a single space. This is the last unit, so searching from here to the end of the text
  // looks at no other unit's recording lines.
  const size_t third = text.find("      <ID>         2\n");
  ASSERT_NE(third, std::string::npos);
  EXPECT_EQ(text.find("<FILENAME>", third), std::string::npos);
  EXPECT_NE(text.find("      <FILENAME>   rec_b\n      <START>      0.125000\n"),
            std::string::npos);
}

// The first unit's characterisations become the list of names to save. A later unit may carry more
// of them; they are loaded but dropped on the next save.
TEST_F(FlexibleVoiceDataTest, FirstUnitDecidesTheCharacterisations) {
  FlexibleVoiceBlocks v;
  Build(&v);
  // Not in the saved list, so it does not reach the text; the copy that the loader sees is
  // inserted by hand below.
  v.units.at(1)->characterisations.set_ac("val_extra", AcousticCharacterisation::FromVal(9));
  std::string text = Saved(v);
  // Give the second unit one more characterisation in the text.
  const size_t second = text.find("      <ID>         1\n");
  ASSERT_NE(second, std::string::npos);
  // The search starts at the second unit's id, so the first end tag found closes that same unit.
  text.insert(text.find("    <END_UNIT>", second), "      <CHARACTERISATION> val_extra\n 9.0\n");
  FlexibleVoiceBlocks loaded;
  ASSERT_TRUE(Load(text, &loaded));
  EXPECT_TRUE(loaded.units.at(1)->characterisations.contains("val_extra"));
  EXPECT_EQ(loaded.data.save_acoustic_strings(),
            (std::vector<std::string>{"val_f0_first", "frame_mfc_first"}));
  const std::string again = Saved(loaded);
  EXPECT_EQ(again.find("val_extra"), std::string::npos);
  size_t n = 0;
  // Visits each unit's first saved characterisation and checks that the second follows it and that
  // the unit then ends. Searching from p + 1 keeps the loop from finding the same place again.
  for (size_t p = again.find("<CHARACTERISATION> val_f0_first\n"); p != std::string::npos;
       p = again.find("<CHARACTERISATION> val_f0_first\n", p + 1)) {
    ++n;
    const size_t next = again.find("<CHARACTERISATION>", p + 1);
    // 37 is the length of the expected line with its newline.
    EXPECT_EQ(again.compare(next, 37, "<CHARACTERISATION> frame_mfc_first 2\n"), 0);
    // From the tag line, the first newline ends that line and the second ends the values. Adding 5
    // steps over the newline and the four spaces of indentation to the end tag, so nothing may
    // stand in between.
    EXPECT_EQ(again.find("<END_UNIT>", p), again.find("\n", again.find("\n", next) + 1) + 5);
  }
  EXPECT_EQ(n, 3u);
}

TEST_F(FlexibleVoiceDataTest, DistanceTablesRoundTrip) {
  FlexibleVoiceBlocks v;
  Build(&v);
  std::unique_ptr<DistanceTables> tables(new DistanceTables);
  std::unique_ptr<DistanceTable> all(new DistanceTable);
  // The table covers three entries. One distance is set as (0, 2) and later read as (2, 0), so the
  // test also needs the table to be symmetric.
  all->Init(3, "all");
  all->SetDistance(0, 2, 1.5f);
  (*tables)["all"] = std::move(all);
  v.data.SetDistanceTableMap(std::move(tables));
  const std::string text = Saved(v);
  FlexibleVoiceBlocks loaded;
  ASSERT_TRUE(Load(text, &loaded));
  // Called without a name, the lookup finds the table stored as "all"; an unknown name gives null.
  ASSERT_NE(loaded.data.GetDistanceTable(), nullptr);
  EXPECT_FLOAT_EQ(loaded.data.GetDistanceTable()->GetDistance(2, 0), 1.5f);
  EXPECT_EQ(loaded.data.GetDistanceTable("other"), nullptr);
  EXPECT_EQ(Saved(loaded), text);
}

// Each damaged text is refused with its error, never looping.
TEST_F(FlexibleVoiceDataTest, DamagedTextsAreRefused) {
  FlexibleVoiceBlocks built;
  Build(&built);
  const std::string good = Saved(built);
  // Copies the good text and changes just the first match, so a case carries a single kind of
  // damage. A pattern that is no longer in the text is reported, since the case would otherwise
  // load an intact voice.
  auto replace = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t p = text.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
  };
  // The patterns include neighbouring lines or padding where a bare tag would first match in
  // another block: a model id is found through the BASETYPE_ID line after it. The cut texts end in
  // the middle of a block. For the short proto, the header "proto_blob 6" and its newline take 13
  // characters, so adding 15 leaves two where six bytes were announced.
  const struct {
    const char* name;
    std::string text;
    const char* error;
  } kCases[] = {
      {"second line", replace("<VOICE_DATA>\n", "<VOICE>\n"), "File is not a voice file!"},
      {"keyword", replace("<END_FILENAMES>", "<END_FILES>"), "Expected '<END_FILENAMES>'"},
      {"base type id", replace("  <ID> 1\n", "  <ID> 5\n"), "Expected basetype 1, got basetype 5"},
      {"base type list", replace("      <CHARACTERISATION> index_count", "<JUNK> index_count"),
       "Expected '<CHARACTERISATION>', got '<JUNK>'"},
      {"model id", replace("    <ID> 1\n    <BASETYPE_ID>", "    <ID> 0\n    <BASETYPE_ID>"),
       "Expected model 1 , got model 0"},
      {"unit id", replace("      <ID>         1\n", "      <ID>         4\n"),
       "Expected unit 1 , got unit 4"},
      {"unit open", replace("    <END_UNIT>\n    <UNIT>", "    <UNIT>"),
       "Found UNIT tag when previous unit still open"},
      {"tag outside a unit", replace("  <NUM_UNITS> 3\n", "  <NUM_UNITS> 3\n<PREVID> 1\n"),
       "outside a unit"},
      {"kind", replace("val_dmfcavg_first", "bogus_dmfcavg_first"),
       "Unknown type of characterisation in voice file: bogus_dmfcavg_first"},
      {"recording", replace("<FILENAME>   rec_b", "<FILENAME>   rec_z"), "rec_z"},
      {"count past the file", replace("<NUM_UNITS> 3", "<NUM_UNITS> 99999999"),
       "does not fit the file"},
      {"negative count", replace("<NUM_MODELS> 2", "<NUM_MODELS> -2"), "does not fit the file"},
      {"end in units", good.substr(0, good.find("      <ID>         2\n")), "end of file"},
      {"end in base type", good.substr(0, good.find("<END_BASETYPE>")), "end of file"},
      {"end in voice data", "X_File DataSet\n<VOICE_DATA>\n<FILENAMES>\n<NUM_FILENAMES> 0\n"
                            "<END_FILENAMES>\n",
       "end of file"},
      {"short proto", good.substr(0, good.find("proto_blob 6\n") + 15), "Invalid size read"},
  };
  // Log and voice are new for each case, so a message or data from an earlier case cannot make a
  // later one pass. Checking the message as well shows that the load failed for the intended
  // reason.
  for (const auto& c : kCases) {
    ScopedSonelLog log;
    FlexibleVoiceBlocks v;
    EXPECT_FALSE(Load(c.text, &v)) << c.name;
    EXPECT_TRUE(log.Has(c.error)) << c.name << "\n" << log.Text();
  }
}

// Reserve gives room that AllocateNew then fills, whereas Resize creates the elements at once.
// Both work on an unallocated container and are refused afterwards until Reset.
TEST_F(FlexibleVoiceDataTest, Containers) {
  ScopedSonelLog log;
  FlexibleModelContainer models;
  ASSERT_TRUE(models.Reserve(1));
  EXPECT_NE(models.AllocateNew(), nullptr);
  // The message counts the refused model too, hence 2 against a capacity of 1.
  EXPECT_EQ(models.AllocateNew(), nullptr);
  EXPECT_TRUE(log.Has("Unexpected number of models (2, capacity: 1)"));
  EXPECT_FALSE(models.Reserve(1));
  EXPECT_TRUE(log.Has("Model container is already allocated"));

  FlexibleUnitContainer units;
  ASSERT_TRUE(units.Resize(3));
  // Resize(3) has already used the whole capacity, so there is no room for a fourth unit.
  EXPECT_EQ(units.AllocateNew(), nullptr);
  EXPECT_FALSE(units.Resize(2));
  EXPECT_TRUE(log.Has("Unit container is already allocated"));
  EXPECT_EQ(units.count(), 3);
  // The ids are set out of order to give SortById something to do: position 1 holds id 0 and has
  // to move to the front.
  units.at(0)->set_id(2);
  units.at(1)->set_id(0);
  units.at(2)->set_id(1);
  TreeMap* data_of_id0 = units.at(1)->data();
  units.SortById();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(units.at(i)->id(), i);
  // The same pointer as before the sort: a unit's data moves along with its id and is neither
  // copied nor left at the old position.
  EXPECT_EQ(units.at(0)->data(), data_of_id0);
  units.Reset();
  EXPECT_EQ(units.capacity(), 0);
  EXPECT_TRUE(units.Reserve(1));

  FlexibleBasetypeContainer base_types;
  base_types.AllocateNew(0, "x");
  // Both calls pass 0, yet the second base type gets id 1, so the id comes from the position and
  // not from the argument.
  EXPECT_EQ(base_types.AllocateNew(0, "y")->id(), 1);
  EXPECT_EQ(base_types.Get("y")->id(), 1);
  EXPECT_EQ(base_types.Get("z"), nullptr);
}

// Three separate refusals: a unit without a listed characterisation, a voice without audio, and
// memory-mapped access to this kind of data. The log is reset in between so that each message must
// come from its own step.
TEST_F(FlexibleVoiceDataTest, SaveFailsWhenARecordFails) {
  ScopedSonelLog log;
  FlexibleVoiceBlocks v;
  Build(&v);
  v.units.at(2)->characterisations.delete_ac("frame_mfc_first");
  std::unique_ptr<FileResource> file(
      tts::SimpleFileResource::Open(dir_.Path("bad.txt"), FileResource::WRITE));
  EXPECT_FALSE(v.Save(file.get()));
  EXPECT_TRUE(log.Has("Couldn't find AcousticCharacterisation to save: \"frame_mfc_first\""));

  FlexibleVoiceBlocks no_audio;
  // Filled completely before the audio is taken away, so that the missing audio is the one reason
  // for the failure.
  Build(&no_audio);
  no_audio.data.set_audio_collection(nullptr);
  log.Reset();
  EXPECT_FALSE(no_audio.Save(file.get()));
  EXPECT_TRUE(log.Has("Composite audio not initialized"));

  BuildTimeVoiceData data;
  log.Reset();
  EXPECT_FALSE(data.SaveMemoryMapped(file.get()));
  EXPECT_FALSE(data.LoadMemoryMapped(file.get()));
  EXPECT_TRUE(log.Has("No memory-mapped operations on flexible data"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
