/*
 * Tests ProtoResource and its builder through small classes defined here: one stores the message
 * after a check, another stores a string made from it. They are registered by name and found from
 * the class word of a text entry, so a build passes through lookup, reading, InitImpl, storing and
 * the optional prefetcher. The fixture writes the data files that the entries refer to. A table
 * covers the outcomes of single builds, and the later tests cover duplicates, an empty name, a
 * prefetch failure and repeated Init calls.
 */
#include "speech/tts/engine/pipeline/resources/proto_resource.h"

#include <list>
#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_prefetcher.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/resources/voice_params.pb.h"

namespace speech {
namespace tts {

// A resource over voice description files that needs a speaker; the
// speaker "missing" stands for data the loader cannot find.
class TestVoiceFileResource : public ProtoResource<VoiceParams> {
 public:
  Res InitImpl() override {
    // Tested first, and with a different code from the check below, because FILE_NOT_FOUND is the
    // failure that skip_file_not_found can turn into success.
    if (message()->speaker() == "missing") {
      return Res(speech::FILE_NOT_FOUND, "speaker data not found");
    }
    // speaker() on an unset field returns the default instead of failing, so presence has to be
    // asked for separately.
    if (!message()->has_speaker()) return Res(speech::TTS_INITIALIZATION_ERROR, "No speaker");
    return Res(0);
  }
};

class TestVoiceFileResourceBuilder : public ProtoResourceBuilder<TestVoiceFileResource> {
 public:
  TestVoiceFileResourceBuilder() : ProtoResourceBuilder("TestVoiceFile") {}
};
REGISTER_CLASS(TestVoiceFileResourceBuilder);

// A resource that stores an object made from the message, not the message.
class TestSpeakerNameResource : public ProtoResource<VoiceParams> {
 public:
  // Hides the base class's Value. The builder names W::Value and calls TakeValue on a W object, so
  // hiding both is enough and neither needs to be virtual.
  typedef std::string Value;
  Res InitImpl() override {
    // Copies the speaker, because the message is destroyed with the resource at the end of the
    // build while the string lives on in the manager.
    name_.reset(new std::string(message()->speaker()));
    return Res(0);
  }
  std::unique_ptr<std::string> TakeValue() { return std::move(name_); }

 private:
  std::unique_ptr<std::string> name_;
};

class TestSpeakerNameResourceBuilder : public ProtoResourceBuilder<TestSpeakerNameResource> {
 public:
  TestSpeakerNameResourceBuilder() : ProtoResourceBuilder("TestSpeakerName") {}
};
REGISTER_CLASS(TestSpeakerNameResourceBuilder);

// The name is the type word "TestVoiceFile" plus "RegisteredResourcePrefetcher". TestSpeakerName
// has no such class, which the prefetch failure test depends on.
class TestVoiceFileRegisteredResourcePrefetcher : public mirel::RegisteredResourcePrefetcher {
 public:
  // Empty because the tests count prefetchers and don't need one to load anything.
  void Prefetch(mirel::InterruptedCallback* /*callback*/) const override {}
};
REGISTER_CLASS(TestVoiceFileRegisteredResourcePrefetcher);

namespace {

using file::ScratchDir;
using testing_util::BuildEntry;
using testing_util::PrefetcherCount;

// An entry of `classname` named "voice" reading `file` as `type`; `extra` is
// added to its parameters.
std::string Entry(const std::string& classname, const std::string& file,
                  const std::string& extra = "", const std::string& type = "FILE") {
  // The type is an enum name and stays unquoted, unlike the path. The extra text lands inside the
  // params braces, beside the data source extension.
  return "name: 'voice' classname: '" + classname + "' params { " +
         "[speech.tts.DataSourceParams.id] { path: '" + file + "' type: " + type + " } " +
         extra + " }";
}

class ProtoResourceTest : public testing::Test {
 protected:
  // voice.pb and voice.pbtxt hold the same voice in the two formats. The other two files parse
  // correctly and then fail in InitImpl, one for each of its error branches.
  void SetUp() override {
    VoiceParams voice;
    voice.set_speaker("anna");
    dir_.Write("voice.pb", voice.SerializeAsString());
    std::string text;
    google::protobuf::TextFormat::PrintToString(voice, &text);
    dir_.Write("voice.pbtxt", text);
    dir_.Write("nospeaker.pbtxt", "description: 'x'");
    dir_.Write("missing.pbtxt", "speaker: 'missing'");
  }

  ScratchDir dir_;
};

TEST_F(ProtoResourceTest, BuildsFromDataFilesAndStoresTheValue) {
  // Skipping applies to the code FILE_NOT_FOUND alone. An absent data file still fails, because
  // ReadProtoFromFile reports it as TTS_INITIALIZATION_ERROR.
  const std::string kSkip = "[mirel.ResourceLoadParams.id] { skip_file_not_found: true }";
  const std::string kPrefetch = "[mirel.PrefetchParams.id] { prefetch: true }";
  struct Case {
    const char* what;
    std::string entry;
    std::list<std::string> search_paths;
    int code;
    const char* message;  // part of the failure message
    bool stored;
    int prefetchers;
  };
  const std::list<std::string> kHere = {dir_.path()};
  // The search path rows show that only the first directory is used, with no fallback to the next,
  // and that an empty list leaves the entry's own full path to be opened. In the last row the
  // registry looks for the class word with "ResourceBuilder" added.
  const Case kCases[] = {
      {"binary file", Entry("TestVoiceFile", "voice.pb"), kHere, 0, "", true, 0},
      {"text file, mapped", Entry("TestVoiceFile", "voice.pbtxt", "", "MEMORY"), kHere, 0, "", true, 0},
      {"only the first search path counts", Entry("TestVoiceFile", "voice.pb"),
       {dir_.path(), "/nonexistent"}, 0, "", true, 0},
      {"a later search path is not tried", Entry("TestVoiceFile", "voice.pb"),
       {"/nonexistent", dir_.path()}, speech::TTS_INITIALIZATION_ERROR,
       "Failed to open proto data source", false, 0},
      {"no search path", Entry("TestVoiceFile", dir_.Path("voice.pb")), {}, 0, "", true, 0},
      {"no data source, skipping",
       "name: 'voice' classname: 'TestVoiceFile' params { " + kSkip + " }", kHere,
       speech::TTS_INITIALIZATION_ERROR, "Invalid params: expected DataSourceParams", false, 0},
      {"no parameters", "name: 'voice' classname: 'TestVoiceFile'", kHere,
       speech::TTS_INITIALIZATION_ERROR, "Invalid params: expected DataSourceParams", false, 0},
      {"absent file, skipping", Entry("TestVoiceFile", "absent.pb", kSkip), kHere,
       speech::TTS_INITIALIZATION_ERROR, "Failed to open proto data source", false, 0},
      {"check of the message fails", Entry("TestVoiceFile", "nospeaker.pbtxt"), kHere,
       speech::TTS_INITIALIZATION_ERROR, "No speaker", false, 0},
      {"data not found, skipping", Entry("TestVoiceFile", "missing.pbtxt", kSkip), kHere, 0, "",
       false, 0},
      {"data not found", Entry("TestVoiceFile", "missing.pbtxt"), kHere, speech::FILE_NOT_FOUND,
       "speaker data not found", false, 0},
      {"prefetched", Entry("TestVoiceFile", "voice.pb", kPrefetch), kHere, 0, "", true, 1},
      {"no such builder", Entry("TestNoSuch", "voice.pb"), kHere, mirel::UNREGISTERED_CLASS,
       "TestNoSuchResourceBuilder", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The entries are all named "voice", so a shared manager would report duplicates from the
    // second stored row on.
    mirel::ResourceManager manager;
    const Res res = BuildEntry(c.entry, c.search_paths, &manager);
    EXPECT_EQ(res.code(), c.code) << res.message();
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    const VoiceParams* voice = nullptr;
    // Checked apart from the code: the row "data not found, skipping" returns 0 yet stores
    // nothing.
    EXPECT_EQ(manager.Get<VoiceParams>("voice", &voice).ok(), c.stored);
    // The pointer is read only where a value is expected; the rows that store one use a file whose
    // speaker is "anna".
    if (c.stored) {
      EXPECT_EQ(voice->speaker(), "anna");
    }
    EXPECT_EQ(PrefetcherCount(manager), c.prefetchers);
  }
}

TEST_F(ProtoResourceTest, ValueMayBeAnObjectMadeFromTheMessage) {
  mirel::ResourceManager manager;
  ASSERT_TRUE(BuildEntry(Entry("TestSpeakerName", "voice.pbtxt"), {dir_.path()}, &manager).ok());
  const std::string* name = nullptr;
  // The lookup type is the resource's Value, std::string, and not the VoiceParams message that was
  // read.
  ASSERT_TRUE(manager.Get<std::string>("voice", &name).ok());
  EXPECT_EQ(*name, "anna");
}

TEST_F(ProtoResourceTest, PrefetchWithoutAPrefetcherFailsButKeepsTheValue) {
  mirel::ResourceManager manager;
  const Res res = BuildEntry(
      Entry("TestSpeakerName", "voice.pb", "[mirel.PrefetchParams.id] { prefetch: true }"),
      {dir_.path()}, &manager);
  EXPECT_EQ(res.code(), mirel::UNREGISTERED_CLASS);
  const std::string* name = nullptr;
  // The value is kept although the build returned an error, so a failed status does not prove that
  // the manager is unchanged.
  EXPECT_TRUE(manager.Get<std::string>("voice", &name).ok());
}

TEST_F(ProtoResourceTest, StoringFailuresAreReturned) {
  mirel::ResourceManager manager;
  ASSERT_TRUE(BuildEntry(Entry("TestVoiceFile", "voice.pb"), {dir_.path()}, &manager).ok());
  const VoiceParams* first = nullptr;
  ASSERT_TRUE(manager.Get<VoiceParams>("voice", &first).ok());

  // Same resource name, but read from the other file, so the build gets as far as storing before
  // it is refused.
  const Res duplicate = BuildEntry(Entry("TestVoiceFile", "voice.pbtxt"), {dir_.path()}, &manager);
  EXPECT_EQ(duplicate.code(), mirel::DUPLICATE_RESOURCE);
  EXPECT_STREQ(duplicate.message(), "Duplicate definition for resource 'voice'");
  const VoiceParams* still = nullptr;
  ASSERT_TRUE(manager.Get<VoiceParams>("voice", &still).ok());
  // Compares addresses because both files hold the speaker "anna": equal contents would not reveal
  // that the first value had been replaced.
  EXPECT_EQ(still, first);

  mirel::Params params;
  params.MutableExtension(DataSourceParams::id)->set_path("voice.pb");
  TestVoiceFileResourceBuilder builder;
  // Calls the builder directly to pass an empty name. The parameters point to a readable file, so
  // the error comes from storing and not from reading.
  const Res unnamed = builder.Build("", params, {dir_.path()}, &manager);
  EXPECT_EQ(unnamed.code(), mirel::INITIALIZATION_ERROR);
}

TEST_F(ProtoResourceTest, InitReadsAFreshMessageEachTime) {
  TestVoiceFileResource resource;
  DataSourceParams source;
  source.set_path("voice.pbtxt");
  ASSERT_TRUE(resource.Init(dir_.path(), source).ok());
  EXPECT_EQ(resource.message()->speaker(), "anna");
  source.set_path("nospeaker.pbtxt");
  // The file is read successfully and InitImpl then rejects it, so message() holds the rejected
  // message afterwards.
  EXPECT_FALSE(resource.Init(dir_.path(), source).ok());
  // "anna" from the first Init would show up here if the message were reused between calls.
  EXPECT_FALSE(resource.message()->has_speaker());
  std::unique_ptr<VoiceParams> taken = resource.TakeValue();
  // TakeValue moves the pointer out, so the resource is left with null while the caller's copy of
  // the pointer keeps the message alive.
  EXPECT_EQ(resource.message(), nullptr);
  EXPECT_EQ(taken->description(), "x");
}

}  // namespace
}  // namespace tts
}  // namespace speech
