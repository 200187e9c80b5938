/*
 * Tests compound resources with a small one that joins the text of its data files and borrows a
 * voice by name. Entries written as text are built one by one into a manager, and their order
 * matters because a reference is looked up while its entry is being built. A table checks the
 * result of each build and what is stored afterwards, and a second test follows a borrowed voice
 * to a parent manager.
 */
#include "speech/tts/engine/pipeline/resources/compound_resource.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/treemap_config_resource_params.pb.h"
#include "speech/tts/engine/pipeline/resources/voice_params.pb.h"

namespace speech {
namespace tts {

// A compound resource that is its own builder: the text of all its data
// files, and the voice parameters its voice_params_ref names (borrowed).
class TestVoiceNotesResource
    : public CompoundResource<TestVoiceNotesResource, TreeMapConfigResourceParams,
                              TestVoiceNotesResource> {
 public:
  Res Init(const mirel::Params& /*params*/, const TreeMapConfigResourceParams& notes_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<TestVoiceNotesResource>* out) const override {
    // The instance being filled is separate from the builder this runs on. An early return
    // destroys it and leaves *out null, so Build has nothing to store.
    auto notes = std::make_unique<TestVoiceNotesResource>();
    // Tests whether the field is present, not whether it has text: `voice_params_ref: ''` is still
    // looked up, and fails as not defined.
    if (notes_params.has_voice_params_ref()) {
      Res res = manager.Get<VoiceParams>(notes_params.voice_params_ref(), &notes->voice);
      if (!res.ok()) return res;
    }
    for (const DataSourceParams& source : notes_params.data_sources()) {
      std::unique_ptr<FileResource> file(DataSource::Create(search_path, source));
      if (file == nullptr) return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to open notes");
      std::string text;
      file->ReadToString(&text, -1);
      // Files are joined in the order of the data_sources entries, so 'a.txt' followed by 'b.txt'
      // gives "ab".
      notes->text += text;
    }
    *out = std::move(notes);
    return Res(0);
  }

  std::string text;
  // Owned by the manager it was fetched from; null when the entry has no reference.
  const VoiceParams* voice = nullptr;
};
REGISTER_COMPOUND_RESOURCE(TestVoiceNotesResource);

namespace {

using file::ScratchDir;
using testing_util::BuildEntry;
using testing_util::PrefetcherCount;

const char kVoice[] = "name: 'voice' classname: 'VoiceParams' "
                      "params { [speech.tts.VoiceParams.id] { speaker: 'anna' } }";

// `body` goes inside the notes parameters, while `extra` stands beside them as a further extension
// of the same params.
std::string NotesEntry(const std::string& body, const std::string& extra = "") {
  return "name: 'notes' classname: 'TestVoiceNotesResource' params { "
         "[speech.tts.TreeMapConfigResourceParams.id] { " + body + " } " + extra + " }";
}

TEST(CompoundResourceTest, BuildsFromFilesAndEarlierResources) {
  ScratchDir dir;
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  // The second file is a MEMORY source and the first leaves its type unset, so one entry reads
  // through both settings.
  const std::string kBoth =
      "data_sources { path: 'a.txt' } data_sources { path: 'b.txt' type: MEMORY } ";
  struct Case {
    const char* what;
    std::vector<std::string> entries;  // built in order up to the first failure
    int code;
    const char* message;
    const char* text;  // of the stored notes; null: nothing stored
  };
  // In the cases of another type and of a duplicate, a good 'notes' is built first, and the text
  // "ab" shows that the failed second entry left it alone. The wrongly typed reference fails
  // inside Init, before the value is stored, so the mismatch is reported although the name is
  // taken too. The duplicate has an empty body: its Init succeeds and storing it is what fails.
  const Case kCases[] = {
      {"files and a reference", {kVoice, NotesEntry(kBoth + "voice_params_ref: 'voice'")}, 0, "",
       "ab"},
      {"no reference", {NotesEntry(kBoth)}, 0, "", "ab"},
      {"reference standing later", {NotesEntry("voice_params_ref: 'voice'"), kVoice},
       mirel::RESOURCE_NOT_DEFINED, "Resource 'voice' not defined", nullptr},
      {"reference of another type", {NotesEntry(kBoth), NotesEntry("voice_params_ref: 'notes'")},
       mirel::RESOURCE_TYPE_MISMATCH, "", "ab"},
      {"empty reference is a reference", {kVoice, NotesEntry("voice_params_ref: ''")},
       mirel::RESOURCE_NOT_DEFINED, "", nullptr},
      {"missing file", {NotesEntry("data_sources { path: 'absent.txt' }")},
       speech::TTS_INITIALIZATION_ERROR, "Failed to open notes", nullptr},
      {"no parameters", {"name: 'notes' classname: 'TestVoiceNotesResource'"},
       speech::TTS_INITIALIZATION_ERROR, "Invalid resource params!", nullptr},
      {"prefetch is ignored",
       {NotesEntry(kBoth, "[mirel.PrefetchParams.id] { prefetch: true }")}, 0, "", "ab"},
      {"duplicate", {NotesEntry(kBoth), NotesEntry("")}, mirel::DUPLICATE_RESOURCE,
       "Duplicate definition for resource 'notes'", "ab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new manager for each case, since they all reuse the name 'notes'.
    mirel::ResourceManager manager;
    Res res;
    for (const std::string& entry : c.entries) {
      res = BuildEntry(entry, {dir.path()}, &manager);
      // Stopping here keeps the first failure in `res`. With the reference standing later, the
      // voice entry is therefore not built at all.
      if (!res.ok()) break;
    }
    EXPECT_EQ(res.code(), c.code) << res.message();
    // An empty `message` is found in any text, so cases that give "" check only the code.
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    const TestVoiceNotesResource* notes = nullptr;
    // The lookup must succeed exactly when the case names a text, so a failed build that stored
    // something is caught as well.
    ASSERT_EQ(manager.Get<TestVoiceNotesResource>("notes", &notes).ok(), c.text != nullptr);
    if (c.text != nullptr) {
      EXPECT_EQ(notes->text, c.text);
    }
    // Holds for the entry with `prefetch: true` too.
    EXPECT_EQ(PrefetcherCount(manager), 0);
  }
}

TEST(CompoundResourceTest, BorrowsResourcesFromTheParentManager) {
  mirel::ResourceManager global;
  ASSERT_TRUE(BuildEntry(kVoice, {}, &global).ok());
  // Declared after `global`, so it is destroyed first and its notes do not outlive the voice they
  // borrow.
  mirel::ResourceManager session;
  // The parent must be set before the notes are built, because Init looks the voice up at that
  // moment.
  session.set_parent(&global);
  ASSERT_TRUE(BuildEntry(NotesEntry("voice_params_ref: 'voice'"), {}, &session).ok());
  const TestVoiceNotesResource* notes = nullptr;
  const VoiceParams* voice = nullptr;
  ASSERT_TRUE(session.Get<TestVoiceNotesResource>("notes", &notes).ok());
  ASSERT_TRUE(global.Get<VoiceParams>("voice", &voice).ok());
  // Comparing addresses shows that the notes point at the parent's own object and not at a copy.
  EXPECT_EQ(notes->voice, voice);
  EXPECT_EQ(notes->voice->speaker(), "anna");
}

}  // namespace
}  // namespace tts
}  // namespace speech
