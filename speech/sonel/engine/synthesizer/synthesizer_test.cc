/*
 * Exercises the name registry, the making of a synthesizer from a project and the shared steps
 * from WordID text to a filled utterance, with a fake synthesizer that makes no audio. The first
 * fixture writes a small working project into a scratch directory, and its tests spoil or add one
 * entry at a time and then look at the holder, the result and the log. The second fixture skips
 * the project: it sets parameters, compiles the attributes and loads the lexicon directly, in that
 * order, before text is turned into words. The registry and the HMM label hook are process-wide,
 * so what a test sets there outlasts it unless it is set back.
 */
#include "speech/sonel/engine/synthesizer/synthesizer.h"

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"
#include "speech/sonel/engine/synthesizer/synthesizer_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::FakeHmmLabels;
using testing_util::FakeSynthesizer;
using testing_util::Names;
using testing_util::OpenText;
using testing_util::ParseParams;
using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// Another class, registered under the fake's name after it.
class LateSynthesizer : public FakeSynthesizer {};

// Static objects of one source file are constructed from top to bottom, so this one takes the name
// and the next finds it taken. Swapping the two lines would turn the registry test round.
static SynthesizerRegisterer<FakeSynthesizer> fake_registerer("test_fake");
static SynthesizerRegisterer<LateSynthesizer> late_registerer("test_fake");

// Each word has one pronunciation, "en.1", which variant "1" in kWords finds; another variant such
// as "7" finds none. The digits after vowels do not reach the phoneme names: "t e0" comes out as t
// and e.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "en.1" v: "sil" } c: "" }
w { id: "the" p { id: "en.1" v: "t e0" } s { id: "en.0" v: "the" } c: "" }
w { id: "stink" p { id: "en.1" v: "s t r i1 N k" } s { id: "en.0" v: "stink" } c: "" }
)";

// "sil the stink sil" as WordID text with its header.
const char kWords[] =
    "VelartoFile WordID\nVersion 01\n"
    "/ WORDID name \"sil\" ; variant \"1\" ; / PHRASE name \"sil\" ;\n"
    "/ WORDID name \"the\" ; variant \"1\" ; unit_exclude \"x\" ; / PHRASE name \"p\" ;\n"
    "/ WORDID name \"stink\" ; variant \"1\" ; unit_exclude \"y\" ;\n"
    "/ WORDID name \"sil\" ; variant \"1\" ; / PHRASE name \"sil\" ;\n";

// Two marks stand for what is not a string: "-" when the key is absent and "?" when its value has
// another type. A comparison then fails with a readable text instead of following a null pointer.
std::string String(const TreeMap& map, const char* key) {
  if (!map.contains(key)) return "-";
  const std::string* value = map.GetVal(key)->string_value();
  return value != nullptr ? *value : "?";
}

// ---- Registry ----

TEST(SynthesizerFactoryTest, TheFirstRegistrationOfANameWins) {
  std::unique_ptr<Synthesizer> made(SynthesizerFactory::Manufacture("test_fake"));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<FakeSynthesizer*>(made.get()), nullptr);
  // LateSynthesizer derives from FakeSynthesizer, so the cast above would succeed for either
  // class. This one tells them apart.
  EXPECT_EQ(dynamic_cast<LateSynthesizer*>(made.get()), nullptr);
  EXPECT_FALSE(SynthesizerFactory::Register("test_fake", &SynthesizerFactoryFn<LateSynthesizer>));
  // Names must match exactly: "test_fake " with a trailing space is as unknown as the empty name.
  for (const char* unknown : {"", "no_such_synthesizer", "test_fake "}) {
    EXPECT_EQ(SynthesizerFactory::Manufacture(unknown), nullptr) << unknown;
  }
}

// ---- Create ----

class CreateTest : public ::testing::Test {
 protected:
  // The key "order" stands in every parameter file and "later" in all but the engine file, each
  // with the file's own name as value, so the merged map shows which file was read last. Keep the
  // values different when adding a file.
  CreateTest() {
    dir_.Write("engine.params",
               "synthesis_method \"test_fake\" ;\nunit_type \"phone\" ;\norder \"engine\" ;\n"
               "engine_only \"e\" ;\n");
    // The voice text supplies what the linguistic attributes are compiled from; a data file
    // without it makes Create fail at that step.
    dir_.Write("data.params", testing_util::PhoneVoiceText() +
                                  "order \"data\" ;\ndata_only \"d\" ;\nlater \"data\" ;\n");
    dir_.Write("compile.params", "order \"compile\" ;\nlater \"compile\" ;\n");
    dir_.Write("speaker.params", "order \"speaker\" ;\nlater \"speaker\" ;\n");
    dir_.Write("lexicon.textproto", kLexicon);
    dir_.Write("voice.bin", "VOICE");
    // speaker.params is written above but not named here, because its key is optional; a test that
    // wants it adds the entry with Set.
    entries_ = {{"ActiveLexicon", "lexicon.textproto"},
                {"CompileParamsFile", "compile.params"},
                {"DataParamsFile", "data.params"},
                {"EngineParamsFile", "engine.params"},
                {"RunVoiceFile", "voice.bin"}};
  }

  // A project of `entries_`, read from a file like a real one.
  std::unique_ptr<ProjectFile> Project() {
    std::string text;
    for (const auto& entry : entries_) text += entry.first + " \"" + entry.second + "\" ;\n";
    auto file = OpenText(dir_, "voice.project", text);
    auto project = std::make_unique<ProjectFile>();
    EXPECT_TRUE(project->Load(file.get()));
    // The entries hold bare file names, which are looked up under this prefix. A value starting
    // with "@" stands for the path after the sign, as the device test uses.
    project->set_prefix(dir_.path());
    return project;
  }

  // Gives the tests the fake's own type, so that they can read voice(). Null means that Create
  // failed or made another class.
  std::unique_ptr<FakeSynthesizer> Create(ProjectResourceHolder* holder) {
    // The project is a temporary that is gone after this statement, so the synthesizer must not
    // need it later.
    std::unique_ptr<Synthesizer> made(
        Synthesizer::Create(*Project(), false, holder, &files_, &memory_));
    auto* fake = dynamic_cast<FakeSynthesizer*>(made.get());
    // Ownership moves only when the cast succeeded; otherwise `made` still deletes whatever was
    // created.
    if (fake != nullptr) made.release();
    return std::unique_ptr<FakeSynthesizer>(fake);
  }

  // Overwrites an existing entry in place, so a key never stands twice in the project text, and
  // appends a new one, such as "subset".
  void Set(const std::string& key, const std::string& value) {
    for (auto& entry : entries_) {
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    }
    entries_.emplace_back(key, value);
  }
  void Remove(const std::string& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.erase(it);
        // Erasing invalidates the iterator, so the loop must end here. A key that is not present
        // leaves the entries as they are.
        return;
      }
    }
  }

  file::ScratchDir dir_;
  std::vector<std::pair<std::string, std::string>> entries_;
  PlainFileResourceFactory files_;
  MmapFileResourceFactory memory_;
};

TEST_F(CreateTest, LoadsParametersLexiconAndVoice) {
  // Declared before the synthesizers and so destroyed after them: they keep plain pointers to its
  // parameters and lexicon.
  ProjectResourceHolder holder;
  std::unique_ptr<FakeSynthesizer> synthesizer = Create(&holder);
  ASSERT_NE(synthesizer, nullptr);
  ASSERT_NE(holder.params, nullptr);
  EXPECT_EQ(synthesizer->params(), holder.params.get());
  const TreeMap& params = *holder.params;
  // Engine, data, compile, engine again: the engine file has the last word.
  EXPECT_EQ(String(params, "order"), "engine");
  // The engine file does not set "later", so its second reading leaves the value alone: "data" is
  // replaced by "compile" and stays.
  EXPECT_EQ(String(params, "later"), "compile");
  EXPECT_EQ(String(params, "engine_only"), "e");
  EXPECT_EQ(String(params, "data_only"), "d");
  EXPECT_FALSE(params.contains("suppress_missing_basetype_warning"));
  ASSERT_NE(synthesizer->linguistic_attributes(), nullptr);
  ASSERT_NE(holder.lexicon, nullptr);
  EXPECT_EQ(synthesizer->lexicon(), holder.lexicon.get());
  EXPECT_EQ(holder.lexicon->PronMap("stink", "en.1"), "s t r i1 N k");
  ASSERT_NE(holder.lexicon_file, nullptr);
  ASSERT_NE(holder.voice_file, nullptr);
  EXPECT_EQ(synthesizer->voice(), "VOICE");

  // A second synthesizer of the same holder shares its lexicon.
  std::unique_ptr<FakeSynthesizer> second = Create(&holder);
  ASSERT_NE(second, nullptr);
  // Equal pointers show that the lexicon already in the holder was used again and not replaced by
  // a second copy.
  EXPECT_EQ(second->lexicon(), synthesizer->lexicon());
}

TEST_F(CreateTest, SpeakerFileWinsAndTinySubsetSuppressesWarnings) {
  Set("SpeakerParamsFile", "speaker.params");
  Set("subset", "tiny");
  ProjectResourceHolder holder;
  // The synthesizer is deleted at the end of this statement. The merged parameters belong to the
  // holder, so they can still be read below.
  ASSERT_NE(Create(&holder), nullptr);
  EXPECT_EQ(String(*holder.params, "order"), "speaker");
  EXPECT_EQ(String(*holder.params, "later"), "speaker");
  ASSERT_TRUE(holder.params->contains("suppress_missing_basetype_warning"));
  const Val* suppress = holder.params->GetVal("suppress_missing_basetype_warning");
  EXPECT_EQ(suppress->type(), Val::BOOL);
  EXPECT_TRUE(suppress->bool_value());

  // Another subset must not set the flag. The fresh holder below keeps the first merge out of the
  // result.
  Set("subset", "full");
  ProjectResourceHolder other;
  ASSERT_NE(Create(&other), nullptr);
  EXPECT_FALSE(other.params->contains("suppress_missing_basetype_warning"));
}

TEST_F(CreateTest, AnOpenLexiconFileWithoutALexiconLeavesTheSynthesizerWithout) {
  ProjectResourceHolder holder;
  // The resource is made but never opened. Its mere presence in the holder makes Create load no
  // lexicon, and that is not an error.
  holder.lexicon_file.reset(files_.Create());
  std::unique_ptr<FakeSynthesizer> synthesizer = Create(&holder);
  ASSERT_NE(synthesizer, nullptr);
  EXPECT_EQ(synthesizer->lexicon(), nullptr);
  EXPECT_EQ(holder.lexicon, nullptr);
}

TEST_F(CreateTest, FailuresAreLoggedAndReturnNull) {
  // This file parses but names no method, while the next names one that nobody registered, so the
  // two stop at different steps with different messages.
  dir_.Write("no_method.params", "unit_type \"phone\" ;\n");
  dir_.Write("other_method.params", "synthesis_method \"no_such\" ;\n");
  dir_.Write("broken.params", "order \"unterminated ;\n");
  dir_.Write("no_phones.params", "order \"data\" ;\n");
  dir_.Write("bad_voice.bin", "bad");
  // The text ends in the middle of an entry, so the file opens but cannot be parsed.
  dir_.Write("bad_lexicon.textproto", "header: \"CombinedLexicon\" w { id: ");
  struct Case {
    const char* key;
    const char* value;  // Null: the key is removed.
    const char* log;
  };
  // Each row changes one key of the working project, so the failure has a single cause. Opening
  // and parsing log different messages, which is why several keys have both a missing and a broken
  // file. The log text is a fragment of the message, so a path or detail may follow it.
  const Case kCases[] = {
      {"ActiveLexicon", nullptr, "Project file does not contain a definition for \"ActiveLexicon\""},
      {"RunVoiceFile", nullptr, "Project file does not contain a definition for \"RunVoiceFile\""},
      {"EngineParamsFile", "missing.params", "Failed to load EngineParamsFile: "},
      {"EngineParamsFile", "broken.params", "Failed to load engine params file: "},
      {"EngineParamsFile", "no_method.params", "Missing synthesis_method"},
      {"EngineParamsFile", "other_method.params",
       "Failed to manufacture a synthesizer called \"no_such\"! Check that the executable"},
      {"DataParamsFile", "missing.params", "Failed to load \"DataParamsFile\" \""},
      {"DataParamsFile", "broken.params", "Failed to load language params file: "},
      {"DataParamsFile", "no_phones.params", "Failed to compile linguistic attributes"},
      {"CompileParamsFile", "broken.params", "Failed to load compile params file"},
      {"SpeakerParamsFile", "missing.params", "Failed to load \"SpeakerParamsFile\" \""},
      {"SpeakerParamsFile", "broken.params", "Failed to load speaker params file: "},
      {"ActiveLexicon", "missing.textproto", "Failed to load \"ActiveLexicon\" \""},
      {"ActiveLexicon", "bad_lexicon.textproto", "Failed to load lexicon: "},
      {"RunVoiceFile", "missing.bin", "Failed to load \"RunVoiceFile\" \""},
      {"RunVoiceFile", "bad_voice.bin", "Failed to load voice: "},
  };
  for (const Case& c : kCases) {
    // Restored at the end of the pass, so each row starts again from the working project.
    const auto saved = entries_;
    if (c.value == nullptr) {
      Remove(c.key);
    } else {
      Set(c.key, c.value);
    }
    // A new holder for each row: one that already held a lexicon would keep Create from opening
    // the lexicon file, and the rows with a bad lexicon would not fail.
    ProjectResourceHolder holder;
    // A new log for each row too, so a message from an earlier row cannot satisfy the check.
    ScopedSonelLog log;
    // A removed key has a null value, which must not be streamed as a C string, hence the empty
    // text.
    EXPECT_EQ(Create(&holder), nullptr) << c.key << " " << (c.value ? c.value : "");
    EXPECT_TRUE(log.Has(c.log)) << c.log << "\n" << log.Text();
    entries_ = saved;
  }
}

// A project whose files name a device or a directory, or a project file
// that is one, is refused at once with the file's path: a device such as
// /dev/zero never ends, and a parameter file read from it ran for ever.
TEST_F(CreateTest, DevicesAndDirectoriesAreRefusedAtOnce) {
  const std::string kNoFiles[] = {"@/dev/zero", "@" + dir_.path()};
  for (const char* key : {"DataParamsFile", "EngineParamsFile", "CompileParamsFile",
                          "SpeakerParamsFile", "ActiveLexicon", "RunVoiceFile"}) {
    for (const std::string& value : kNoFiles) {
      const auto saved = entries_;
      Set(key, value);
      ProjectResourceHolder holder;
      ScopedSonelLog log;
      EXPECT_EQ(Create(&holder), nullptr) << key << " " << value;
      // The message shows the path without its "@": for "@/dev/zero" it is "/dev/zero".
      EXPECT_TRUE(log.Has("Project file resource \"" + std::string(key) + "\" (\"" +
                          value.substr(1) + "\") is not a regular file"))
          << key << " " << value << "\n" << log.Text();
      entries_ = saved;
    }
  }
  for (const std::string& path : {std::string("/dev/zero"), dir_.path()}) {
    std::unique_ptr<tts::FileResource> file(files_.Create());
    ProjectFile project;
    ScopedSonelLog log;
    // A directory may not open at all; the device does.
    const bool opened = file->Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT);
    // The device has to open. Without this check a failed open would skip both paths, and the loop
    // would pass having tested nothing.
    if (path == "/dev/zero") ASSERT_TRUE(opened);
    if (!opened) continue;
    EXPECT_FALSE(project.Load(file.get())) << path;
    EXPECT_TRUE(log.Has("Project file \"" + path + "\" is not a regular file"))
        << path << "\n" << log.Text();
  }
}

// ---- Shared steps ----

class SynthesizerTest : public ::testing::Test {
 protected:
  // May be called again within a test. That replaces the parameters and the lexicon but not the
  // attributes, which the synthesizer builds only once. A failed assertion here leaves only this
  // function, not the calling test.
  void Configure(const std::string& text) {
    // The previous map is freed here while the synthesizer still points to it, so nothing may use
    // the synthesizer until set_params below.
    params_ = std::make_unique<TreeMap>();
    // The language line makes LoadLexicon keep only English entries of a text lexicon.
    ASSERT_TRUE(ParseParams(text + "language \"en\" ;\n", params_.get()));
    synthesizer_.set_params(params_.get());
    ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
    auto file = OpenText(dir_, "lexicon.textproto", kLexicon);
    ASSERT_TRUE(synthesizer_.LoadLexicon(file.get()));
  }
  void SetUp() override { Configure(testing_util::PhoneVoiceText()); }

  // Parses the words anew on each call. WordIdsToUtterance adds phonemes and specifications to the
  // output it is given, so each run needs an output of its own. It can return null after a failed
  // check, so callers test the result.
  std::unique_ptr<SynthesisOutput> Words() {
    std::unique_ptr<SynthesisOutput> output(synthesizer_.WLStringToWordIds(kWords));
    EXPECT_NE(output, nullptr);
    return output;
  }
  // The phoneme names of the specifications, in order.
  static std::string SpecPhonemes(const LinguisticUtterance& utt) {
    std::string text;
    for (const LinguisticItem* p = utt.phonemes()->head(); p != nullptr; p = p->next()) {
      // A phoneme without a daughter has no specification, as happens to the first one with
      // diphone units; it is left out of the text.
      if (p->first_daughter() == nullptr) continue;
      // First and last daughter being the same item means exactly one specification for the
      // phoneme.
      EXPECT_EQ(p->first_daughter(), p->last_daughter());
      std::string name;
      p->GetString("name", &name);
      text += (text.empty() ? "" : " ") + name;
    }
    return text;
  }

  file::ScratchDir dir_;
  std::unique_ptr<TreeMap> params_;
  // Declared after the parameters and so destroyed before them, since it holds a plain pointer to
  // that map.
  FakeSynthesizer synthesizer_;
};

TEST_F(SynthesizerTest, IsAudiableNeedsAWordOtherThanSil) {
  const struct {
    std::vector<std::string> words;
    bool audible;
  } kCases[] = {
      {{}, false},
      {{"sil"}, false},
      {{"sil", "sil"}, false},
      {{"sil", "a", "sil"}, true},
      {{"a"}, true},
  };
  for (const auto& c : kCases) {
    SynthesisOutput output;
    output.utterance = new LinguisticUtterance;
    UtteranceBuilder(output.utterance).Simple("p", c.words, false);
    EXPECT_EQ(synthesizer_.IsAudiable(&output), c.audible) << c.words.size();
  }
  // A word without a name says nothing.
  SynthesisOutput unnamed;
  unnamed.utterance = new LinguisticUtterance;
  unnamed.utterance->words()->Append();
  EXPECT_FALSE(synthesizer_.IsAudiable(&unnamed));
  // An output that was given no utterance counts as silent too, and the call must cope with it.
  SynthesisOutput empty;
  EXPECT_FALSE(synthesizer_.IsAudiable(&empty));
}

TEST_F(SynthesizerTest, WordIdsToSpecificationsForPhonesAndDiphones) {
  for (bool diphone : {false, true}) {
    Configure(diphone ? testing_util::DiphoneVoiceText() : testing_util::PhoneVoiceText());
    std::unique_ptr<SynthesisOutput> output = Words();
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(synthesizer_.WordIdsToUtterance(output.get())) << diphone;
    const LinguisticUtterance& utt = *output->utterance;
    // Two words of two and six phonemes between two silences make ten.
    EXPECT_EQ(Names(*utt.phonemes()), "sil t e s t r i N k sil");
    // Diphones: every phoneme but the utterance's first has one.
    EXPECT_EQ(SpecPhonemes(utt), diphone ? "t e s t r i N k sil" : "sil t e s t r i N k sil");
    // With diphones the opening "sil" has no specification, which leaves nine of the ten.
    EXPECT_EQ(utt.specifications()->size(), diphone ? 9 : 10);
    // Word restrictions reach the specifications of the words after the first.
    const LinguisticItem* stink = utt.words()->GetNth(2);
    // Goes down from the word through one level to its first phoneme and then to that phoneme's
    // specification. Counting from 0, word 2 is "stink", whose restriction is "y"; an "x" here
    // would have come from "the".
    const LinguisticItem* first = stink->first_daughter()->first_daughter()->first_daughter();
    std::string exclude;
    ASSERT_TRUE(first->contains("unit_exclude"));
    first->GetString("unit_exclude", &exclude);
    EXPECT_EQ(exclude, "y");
    EXPECT_TRUE(first->contains("mf"));
  }
}

TEST_F(SynthesizerTest, WordIdsToSpecificationsFailures) {
  std::unique_ptr<SynthesisOutput> output = Words();
  ASSERT_NE(output, nullptr);
  // Word 1 is "the", counting from 0. The lexicon has only "en.1" for it, so variant 7 finds no
  // pronunciation.
  output->utterance->words()->GetNth(1)->set("variant", "7");
  {
    ScopedSonelLog log;
    EXPECT_FALSE(synthesizer_.WordIdsToUtterance(output.get()));
    EXPECT_TRUE(log.Has("Failed to fetch pronunciation for \"the\" from lexicon")) << log.Text();
  }
  // A configuration without "unit_type" is an error, not the end.
  TreeMap no_unit;
  ASSERT_TRUE(ParseParams(testing_util::VoicePhones(), &no_unit));
  // Only the parameters change. The attributes and the lexicon from SetUp stay in place, so the
  // missing key is what stops the call.
  synthesizer_.set_params(&no_unit);
  std::unique_ptr<SynthesisOutput> again = Words();
  ScopedSonelLog log;
  EXPECT_FALSE(synthesizer_.WordIdsToUtterance(again.get()));
  EXPECT_TRUE(log.Has("Missing unit_type in params")) << log.Text();
}

TEST_F(SynthesizerTest, WordsOfTheUserLexiconComeFirst) {
  std::unique_ptr<SynthesisOutput> output = Words();
  ASSERT_NE(output, nullptr);
  // The main lexicon says "t e0" for this word, so an "i" in the result can only come from this
  // entry. The entry belongs to this output, not to the synthesizer.
  ASSERT_TRUE(output->user_lexicon.Add(R"(id: "the" p { id: "en.1" v: "t i1" } c: "")"));
  ASSERT_TRUE(synthesizer_.WordIdsToUtterance(output.get()));
  EXPECT_EQ(Names(*output->utterance->phonemes()), "sil t i s t r i N k sil");
}

TEST_F(SynthesizerTest, HmmMethodsAddLabelsThroughTheHook) {
  struct Case {
    const char* setting;
    bool labels;
  };
  // The first five rows each name one setting that needs labels. The last two use the same keys
  // with other values, so it is the value that decides, not the presence of the key.
  const Case kCases[] = {
      {"synthesis_method \"hmm\" ;", true},
      {"synthesis_method \"tavrin\" ;", true},
      {"synthesis_method \"embedded_hmm\" ;", true},
      {"target_cost_method \"velkor\" ;", true},
      {"prosody_method \"hmm\" ;", true},
      {"synthesis_method \"unit_selection\" ;", false},
      {"prosody_method \"tree\" ;", false},
  };
  for (const Case& c : kCases) {
    Configure(testing_util::PhoneVoiceText() + c.setting + "\n");
    // The cast gives both list elements the same type; a bare nullptr beside a function pointer
    // would not compile here.
    for (HmmLabelHook hook : {static_cast<HmmLabelHook>(nullptr), &FakeHmmLabels}) {
      SetHmmLabelHook(hook);
      std::unique_ptr<SynthesisOutput> output = Words();
      ScopedSonelLog log;
      const bool made = synthesizer_.WordIdsToUtterance(output.get());
      // Fails only when labels are needed and no hook is set: "hmm" fails without a hook and
      // succeeds with the fake, while "unit_selection" succeeds both times.
      EXPECT_EQ(made, !c.labels || hook != nullptr) << c.setting;
      EXPECT_EQ(log.Has("Failed to add HMM features to utterance"), c.labels && hook == nullptr)
          << c.setting;
      // Labelling comes after the specifications have been made, so there is a first one to look
      // at even when the call failed.
      const LinguisticItem* spec = output->utterance->specifications()->head();
      EXPECT_EQ(spec->contains("hmm_label"), c.labels && hook != nullptr) << c.setting;
    }
    // A failing generator fails the step.
    std::unique_ptr<SynthesisOutput> output = Words();
    // The fake hook is still set from the last pass of the inner loop, and it refuses this name.
    // Settings without labels do not call it, so they still succeed.
    output->utterance->set_name("fail");
    EXPECT_EQ(synthesizer_.WordIdsToUtterance(output.get()), !c.labels) << c.setting;
  }
  // The hook is process-wide; left in place, the fake would go on labelling in later tests.
  SetHmmLabelHook(nullptr);
}

TEST_F(SynthesizerTest, CompileLinguisticAttributesOnceAndNeverHalfway) {
  const LinguisticAttributes* first = synthesizer_.linguistic_attributes();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(synthesizer_.CompileLinguisticAttributes());
  // The same pointer shows that the second call kept the built attributes instead of making new
  // ones.
  EXPECT_EQ(synthesizer_.linguistic_attributes(), first);

  FakeSynthesizer unset;
  {
    ScopedSonelLog log;
    EXPECT_FALSE(unset.CompileLinguisticAttributes());
    EXPECT_TRUE(log.Has("Failed to compile linguistic attributes. Params not set.")) << log.Text();
  }
  // A failed build keeps nothing: the second call fails as well.
  TreeMap empty;
  unset.set_params(&empty);
  // Had the first failure left an object behind, the second call would take it for a finished
  // build and return true.
  for (int call = 0; call < 2; ++call) {
    ScopedSonelLog log;
    EXPECT_FALSE(unset.CompileLinguisticAttributes()) << call;
    EXPECT_TRUE(log.Has("Failed to load linguistic attributes")) << log.Text();
    EXPECT_EQ(unset.linguistic_attributes(), nullptr);
  }
}

TEST_F(SynthesizerTest, LoadLexiconKeepsTheConfiguredLanguage) {
  const char kTwoLanguages[] = R"(header: "CombinedLexicon"
w { id: "the" p { id: "en.1" v: "t e0" } s { id: "en.0" v: "the" } c: "" }
w { id: "der" p { id: "de.1" v: "d e1 r" } s { id: "de.0" v: "der" } c: "" }
)";
  auto file = OpenText(dir_, "two.textproto", kTwoLanguages);
  ASSERT_TRUE(synthesizer_.LoadLexicon(file.get()));
  ASSERT_NE(synthesizer_.lexicon(), nullptr);
  EXPECT_TRUE(synthesizer_.lexicon()->Contains("the"));
  // Configure set the language to "en", so the entry with the "de.1" pronunciation is dropped
  // while loading.
  EXPECT_FALSE(synthesizer_.lexicon()->Contains("der"));

  auto bad = OpenText(dir_, "bad.textproto", "not a lexicon");
  ScopedSonelLog log;
  EXPECT_FALSE(synthesizer_.LoadLexicon(bad.get()));
  // A failed load must leave the earlier lexicon in place and usable.
  EXPECT_TRUE(synthesizer_.lexicon()->Contains("the"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
