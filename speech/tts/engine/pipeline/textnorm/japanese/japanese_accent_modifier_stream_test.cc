// The accent stage in the Japanese front end with accents the build copies
// beside its data (build/data/ja-JP/ja_accent_pipeline.pbtxt), over the
// accent model the build trains, and the failures of its builder.
#include <android/host_log_sink.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp_test_util.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/textnorm/japanese/accent_labeler_features.h"
#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {
namespace {

// ENGINE_BINARY_DIR must be set, since getenv returns null otherwise and a std::string cannot be
// built from null.
std::string DataDir() { return std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP"; }

// The words of `text` after the stage `last` of the accent definition, one
// "id" (with "/B" at a phrase start) each, silences left out.
Res AccentWords(const std::string& text, const std::string& last, std::string* out) {
  // Filled on the first call and kept for the life of the process, so the model is loaded once
  // while each call builds a pipeline of its own over the same global resources.
  static mirel::PipelineDef* streams = nullptr;
  static mirel::ResourceManager* global = nullptr;
  static Res* status = nullptr;
  if (status == nullptr) {
    mirel::PipelineDef def;
    const std::string def_text = file::ReadFile(DataDir() + "/ja_accent_pipeline.pbtxt");
    // This return comes before status is set, so the next call parses again. A failed load, in
    // contrast, is stored in status and returned by each later call.
    if (!google::protobuf::TextFormat::ParseFromString(def_text, &def)) return Res(-1, "bad def");
    streams = new mirel::PipelineDef(def);
    // The copy keeps the streams only. The resources are loaded from def into global below and
    // reach BuildPipeline as a separate argument.
    streams->clear_resource();
    android_host::ScopedLogCapture quiet;
    status = new Res(mirel::PipelineBuilder::LoadResources(def, {DataDir()}, &global));
  }
  if (!status->ok()) return *status;
  Sentence sentence;
  sentence.add_say()->set_text(text);
  mirel::Params request;
  request.MutableExtension(SessionParams::id)->set_session_id(3);
  mirel::Pipeline pipeline;
  Res res = mirel::PipelineBuilder::BuildPipeline(&pipeline, *streams, request, global,
                                                  std::make_shared<mirel::Logger>());
  if (!res.ok()) return res;
  res = pipeline.ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(sentence),
                              streams->stream(0).name());
  if (!res.ok()) return res;
  std::shared_ptr<mirel::InputStream> stage;
  // Asking for a named stage instead of the end of the pipeline lets one definition give the words
  // both before and after the accents.
  res = pipeline.GetInputStream(last, &stage);
  if (!res.ok()) return res;
  std::shared_ptr<const mirel::Object> object;
  res = stage->Read(&object);
  if (!res.ok()) return res;
  // The pointer form of the cast gives null for an object of another type, which becomes an error
  // result here.
  const auto* message = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get());
  if (message == nullptr) return Res(-1, "not an utterance");
  out->clear();
  // For the ids sil, きょー_1 (a phrase start), わ_0 and sil, the result is "きょー_1/B わ_0".
  for (const Word& w : message->message().linguistic().words()) {
    if (w.id() == "sil") continue;
    *out += (out->empty() ? "" : " ") + w.id() + (w.pitch_accent_phrase_start() ? "/B" : "");
  }
  return Res(0);
}

TEST(JapaneseAccentStageTest, TrainedModel) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      // The lexicon's accent type 1 for 今日 and 天気; phrases start at the
      // content words; です carries the nucleus it gives an unaccented
      // phrase (がくせーで\す), which the phrase of てんき leaves unused.
      {"今日は良い天気です。", "きょー_1/B わ_0 よい_1/B てんき_1/B です_1"},
  };
  for (const auto& c : cases) {
    std::string before, after;
    Res res = AccentWords(c.text, "number_suffix", &before);
    ASSERT_TRUE(res.ok()) << res.message();
    res = AccentWords(c.text, "accent", &after);
    ASSERT_TRUE(res.ok()) << res.message();
    // Only the words after the accent stage are asserted; the tokenizer's are printed for
    // comparison.
    std::cout << c.text << "\n  tokenizer: " << before << "\n  accents:   " << after << "\n";
    EXPECT_EQ(after, c.words);
  }
}

// Cuts at each single space and keeps empty pieces: "a b" gives "a" and "b", "a " gives "a" and
// "", and an empty text gives one empty piece because the loop also runs at q == text.size(). The
// result therefore has at least one element.
std::vector<std::string> SplitSpaces(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t q = 0; q <= text.size();) {
    size_t sp = text.find(' ', q);
    if (sp == std::string::npos) sp = text.size();
    parts.push_back(text.substr(q, sp - q));
    q = sp + 1;
  }
  return parts;
}

// Over the developers' sentences: the stage keeps every reading and word
// count, writes an accent type no larger than the reading's moras, and
// starts a phrase at the first word.
TEST(JapaneseAccentStageTest, KeepsReadingsOfSentences) {
  const std::string text = file::ReadFile(std::string(std::getenv("ENGINE_SOURCE_DIR")) +
                                          "/tools/japanese_accent_data/sentences.txt");
  int sentences = 0;
  for (size_t p = 0; p < text.size() && sentences < 40;) {
    size_t nl = text.find('\n', p);
    // A last line without a newline ends at the end of the text, and p then moves past it and ends
    // the loop.
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(p, nl - p);
    p = nl + 1;
    // Blank lines and "#" lines are skipped before the count, so they do not use up the 40
    // sentences.
    if (line.empty() || line[0] == '#') continue;
    ++sentences;
    std::string before, after;
    ASSERT_TRUE(AccentWords(line, "number_suffix", &before).ok()) << line;
    ASSERT_TRUE(AccentWords(line, "accent", &after).ok()) << line;
    const std::vector<std::string> b = SplitSpaces(before), a = SplitSpaces(after);
    // The loop below pairs a[i] with b[i], so the counts have to agree before any element is
    // indexed.
    ASSERT_EQ(a.size(), b.size()) << line;
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a[0].find("/B"), std::string::npos) << line << ": " << after;
    for (size_t i = 0; i < a.size(); ++i) {
      // Cutting at the last "_" drops the accent type, and a "/B" after it. With "きょー_1" before
      // and "きょー_1/B" after, pron is "きょー" and id is "きょー_1"; an entry without "_" is taken whole.
      const std::string pron = b[i].substr(0, b[i].rfind('_'));
      const std::string id = a[i].substr(0, a[i].find('/'));
      // Comparing one byte more than pron makes sure that "_" follows the same reading directly,
      // so a longer reading that merely begins alike fails. It also guarantees that the offset
      // used for atoi lies inside id.
      ASSERT_EQ(id.compare(0, pron.size() + 1, pron + "_"), 0) << line << ": " << after;
      const int accent = std::atoi(id.c_str() + pron.size() + 1);
      // For "きょー_1" the type 1 is checked against a reading of two moras.
      EXPECT_LE(accent, japanese::TTSUtils::LengthInMora(pron)) << line << ": " << after;
    }
  }
  // The loop stops at 40 sentences, so this demands exactly a full run: an empty or shortened
  // sentence file fails instead of passing with little tested.
  EXPECT_GE(sentences, 40);
}

TEST(JapaneseAccentStageTest, ProvenanceBesideTheModel) {
  const std::string provenance = file::ReadFile(DataDir() + "/accent.crf.provenance");
  EXPECT_NE(provenance.find("crf_trainer --algorithm=crf"), std::string::npos);
  // Only the presence of this phrase is required; the score after it is printed below, not judged.
  EXPECT_NE(provenance.find("held-out words: "), std::string::npos);
  std::cout << provenance;
}

TEST(CRFAccentLabelerBuilderTest, LoadsAndFails) {
  file::ScratchDir dir;
  // This file opens but holds no model, which separates a SetUp failure from the open failure of
  // missing.crf.
  dir.Write("junk.crf", std::string(64, 'x'));
  // A model whose template lacks the last line of the features' own.
  crfpp_tts::testing_util::HandModel other;
  other.tags = {"B-0", "I-0"};
  other.xsize = 18;
  other.templates = {"UU0_02:%x[0,2]"};
  other.weights["UU0_02:0"] = {1, 0};
  std::string bytes;
  // The hand-made model has to be written successfully, so that its entry fails for its template
  // and not for unreadable bytes.
  ASSERT_TRUE(crfpp_tts::testing_util::WriteHandModel(other, &bytes));
  dir.Write("other.crf", bytes);
  // The trained model is copied because the scratch directory is the only search path given to
  // BuildEntry.
  dir.Write("accent.crf", file::ReadFile(DataDir() + "/accent.crf"));
  const std::string model = "accent.crf";
  // The first two entries differ only in the type, so the model must load both with MEMORY and
  // with the default. The next three reach the two failures of the builder's Init, and the last
  // has no DataSourceParams and expects a message that is not one of Init's.
  const struct {
    std::string entry;
    const char* message;  // empty: the entry loads
  } cases[] = {
      {"params { [speech.tts.DataSourceParams.id] { path: '" + model + "' type: MEMORY } }", ""},
      {"params { [speech.tts.DataSourceParams.id] { path: '" + model + "' } }", ""},
      {"params { [speech.tts.DataSourceParams.id] { path: 'missing.crf' } }",
       "Cannot open \"missing.crf\" for reading"},
      {"params { [speech.tts.DataSourceParams.id] { path: 'junk.crf' } }",
       "Failed to setup Japanese accent modifier!"},
      {"params { [speech.tts.DataSourceParams.id] { path: 'other.crf' } }",
       "Failed to setup Japanese accent modifier!"},
      {"params { }", "Invalid resource params!"},
  };
  for (const auto& c : cases) {
    // A new manager for each case keeps a labeller stored by an earlier one from answering the
    // lookup of "accent".
    mirel::ResourceManager manager;
    android_host::ScopedLogCapture log;
    const Res res = testing_util::BuildEntry(
        "name: 'accent' classname: 'CRFAccentLabeler' " + c.entry, {dir.path()}, &manager);
    if (*c.message == '\0') {
      ASSERT_TRUE(res.ok()) << res.message();
      const japanese::CRFAccentLabeler* labeler = nullptr;
      ASSERT_TRUE(manager.Get<japanese::CRFAccentLabeler>("accent", &labeler).ok());
      // Running the labeller after the build shows that it works once Init has returned and its
      // file is closed. A lone 天気 must be labelled "B-1", in line with てんき_1/B in the TrainedModel
      // test.
      japanese::ALFeaturesSeed seed{"天気", "てんき", "1", "名詞,一般,*,*"};
      std::vector<std::string> labels;
      ASSERT_TRUE(labeler->Run({seed}, &labels));
      EXPECT_EQ(labels, std::vector<std::string>{"B-1"});
    } else {
      EXPECT_FALSE(res.ok()) << c.entry;
      // A substring search is enough here, so the error may carry other text around the message.
      EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
