/*
 * Builds small voices from fixed prompts and checks the resulting files against the recordings
 * they came from and against the readers that load them. Build runs Init, SynthesizeAll and
 * Assemble in that order; a failed Init becomes a skip reason, while a failure in the later steps
 * fails the test. The fixture tests share one voice of ten prompts with linear audio, built once
 * for the suite, and must leave it unchanged. Tests that need another coding or thread count build
 * their own from the first few prompts. The prompt-selection tests need no voice data and run on a
 * ten-word lexicon.
 */
#include "speech/sonel/engine/unit_selection/builder/unit_voice_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"
#include "speech/sonel/engine/hybrid/voice_factory.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/cost_functions/mapped_voice.h"
#include "speech/sonel/engine/unit_selection/cost_functions/set_records.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace unit_voice {
namespace {

using tts::FileResource;

// Ten short prompts of common words, one with a comma and one a question.
std::vector<Prompt> TenPrompts() {
  // Tests that shorten this list with resize keep its head, so the first three entries decide what
  // they cover; the comma prompt is the third.
  const std::vector<std::vector<std::string>> kWords = {
      {"the", "cat", "sat", "down"},
      {"she", "reads", "a", "good", "book"},
      {"we", "walked", "home", ",", "then", "slept"},
      {"bring", "me", "the", "yellow", "cup"},
      {"rain", "fell", "on", "the", "quiet", "town"},
      {"do", "you", "like", "fish"},
      {"his", "voice", "was", "very", "soft"},
      {"they", "found", "the", "lost", "dog"},
      {"each", "thing", "has", "its", "place"},
      {"jump", "over", "the", "big", "wall"},
  };
  std::vector<Prompt> prompts;
  for (const auto& words : kWords) {
    Prompt p;
    p.words = words;
    prompts.push_back(p);
  }
  // Index 5 is "do you like fish"; reordering kWords would turn another prompt into the question.
  prompts[5].question = true;
  return prompts;
}

// The outcome of one Build. The builder is kept beside its output because converting the flexible
// text needs the same linguistic attributes.
struct BuiltVoice {
  bool ok = false;
  // Holds the error of a failed Init and stays empty otherwise, which lets SetUp tell a skip from
  // a failure.
  std::string skip;
  std::unique_ptr<UnitVoiceBuilder> builder;
  std::vector<Recording> recordings;
  VoiceFiles files;
};

bool Build(const std::vector<Prompt>& prompts, int threads, WaveCodingType coding,
           BuiltVoice* out, bool keep_flexible = false) {
  BuilderOptions options;
  options.keep_flexible = keep_flexible;
  options.data_dir = ENGINE_DATA_DIR;
  options.threads = threads;
  options.coding = coding;
  out->builder = std::make_unique<UnitVoiceBuilder>();
  std::string error;
  // Failing to load the data says nothing about the code under test, so the reason is handed back
  // and no expectation fails here.
  if (!out->builder->Init(options, &error)) {
    out->skip = error;
    return false;
  }
  // ASSERT macros need a function returning void, so EXPECT is used and Assemble still runs after
  // a failed synthesis, on whatever recordings there are.
  EXPECT_TRUE(out->builder->SynthesizeAll(prompts, &out->recordings, &error)) << error;
  EXPECT_TRUE(out->builder->Assemble(out->recordings, &out->files, &error)) << error;
  out->ok = !out->files.d_voice.empty();
  return out->ok;
}

// The voice is static and shared, while googletest makes a new fixture object, and with it a new
// dir_, for each test.
class UnitVoiceTest : public ::testing::Test {
 protected:
  // The result of Build is ignored here because SetUp reads skip and ok before each test. The last
  // argument asks for the flexible text, which one of the tests converts back.
  static void SetUpTestSuite() {
    voice_ = new BuiltVoice;
    Build(TenPrompts(), 2, 0, voice_, true);
  }
  static void TearDownTestSuite() {
    delete voice_;
    voice_ = nullptr;
  }
  // The skip reason is looked at first, since a failed Init also leaves ok false and would
  // otherwise count as a failure.
  void SetUp() override {
    if (!voice_->skip.empty()) GTEST_SKIP() << voice_->skip;
    ASSERT_TRUE(voice_->ok);
  }
  // A file of the voice, mapped.
  std::unique_ptr<FileResource> Mapped(const std::string& name, const std::string& bytes) {
    // The caller owns the resource and gets it even when Get fails, with the failure recorded.
    // Tests declare it before the MappedVoice that reads it, so the voice is destroyed first.
    std::unique_ptr<FileResource> file(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
    EXPECT_TRUE(file->Get(dir_.Write(name, bytes), FileResource::READ,
                          FileResource::DEFAULT_HINT));
    return file;
  }

  // Set from SetUpTestSuite to TearDownTestSuite and null outside that span.
  static BuiltVoice* voice_;
  file::ScratchDir dir_;
};
BuiltVoice* UnitVoiceTest::voice_ = nullptr;

// The Velkor data describes every model of the DI voice in the three built
// streams, and every recording keeps one label per phone.
TEST_F(UnitVoiceTest, VelkorDataDescribesEveryModel) {
  const VoiceFiles& files = voice_->files;
  std::unique_ptr<FileResource> di_file = Mapped("di.voice", files.di_voice);
  MappedVoice<DIVoiceTraits> di;
  ASSERT_TRUE(di.LoadMemoryMapped(di_file.get()));
  VelkorData data;
  std::string error;
  ASSERT_TRUE(ReadVelkorData(reinterpret_cast<const uint8_t*>(files.velkor.data()),
                             files.velkor.size(), &data, &error))
      << error;
  EXPECT_EQ(data.num_states, 5u);
  ASSERT_EQ(data.streams.size(), 3u);
  EXPECT_EQ(data.streams[0].id, 0);
  EXPECT_EQ(data.streams[1].id, 2);
  EXPECT_EQ(data.streams[2].id, 3);
  // With distinct model ids, equal counts and a hit for each DI model together rule out entries
  // for models the voice does not have.
  EXPECT_EQ(data.models.size(), di.models().size());
  for (uint32_t m = 0; m < di.models().size(); ++m) {
    const auto it = data.models.find(di.models().at(m).head.model_id);
    ASSERT_NE(it, data.models.end()) << m;
    // One entry per stream and state: 3 streams of 5 states give 15.
    EXPECT_EQ(it->second.size(), 3u * 5u);
  }
  for (const Recording& r : voice_->recordings) {
    ASSERT_EQ(r.labels.size(), r.phones.size()) << r.name;
    for (size_t i = 0; i < r.phones.size(); ++i) {
      const std::string phone = r.phones[i] == "sil" ? "pau" : r.phones[i];  // slt's pause
      // The label carries its own phone between "-" and "+", so "ae" must appear as "-ae+"; the
      // two marks keep a short name from matching inside a longer one.
      EXPECT_NE(r.labels[i].find("-" + phone + "+"), std::string::npos)
          << r.labels[i] << " " << r.phones[i];
    }
  }
}

// Checks the D units against the recordings first (pitchmarks, durations, links), then loads both
// sets through the factory, and last reads the weights and the fallback map from the
// configuration. For DI only loading and the unit count are checked.
TEST_F(UnitVoiceTest, VoiceChecks) {
  const VoiceFiles& files = voice_->files;
  std::unique_ptr<FileResource> d_file = Mapped("d.voice", files.d_voice);
  std::unique_ptr<FileResource> di_file = Mapped("di.voice", files.di_voice);
  MappedVoice<DVoiceTraits> d;
  MappedVoice<DIVoiceTraits> di;
  ASSERT_TRUE(d.LoadMemoryMapped(d_file.get()));
  ASSERT_TRUE(di.LoadMemoryMapped(di_file.get()));
  ASSERT_EQ(d.units().size(), di.units().size());
  ASSERT_GT(d.units().size(), 100u);
  std::unique_ptr<FileResource> caf_file(tts::SimpleFileResource::Open(
      dir_.Write("voice.caf", files.caf), FileResource::READ));
  CompositeAudio caf;
  ASSERT_TRUE(caf.LoadIndex(caf_file.get()));
  // filename_id indexes both the composite audio and the recordings below, so the two must have
  // the same length.
  ASSERT_EQ(caf.size(), static_cast<int>(voice_->recordings.size()));

  // Units of each recording by position.
  std::map<int, std::map<int, uint32_t>> by_position;  // file -> start_pm -> unit
  // Keyed by the starting pitchmark so that the successor of a unit can be looked up by the
  // position where that unit ends.
  for (uint32_t i = 0; i < d.units().size(); ++i) {
    const IOUnitFields& u = d.units().at(i).f;
    by_position[u.head.filename_id][u.head.start_pm] = i;
  }
  int natural = 0;
  for (uint32_t i = 0; i < d.units().size(); ++i) {
    const IOUnitFields& u = d.units().at(i).f;
    const Recording& r = voice_->recordings[u.head.filename_id];
    // The end and the mid are counted from start_pm: with s = 10, e = 8 and m = 3 the unit runs
    // from pitchmark 10 to 18 and its mid is 13.
    const int s = u.head.start_pm, e = u.head.num_pm_to_end, m = u.head.num_pm_to_mid;
    // Pitchmarks at least 2 ms apart, as PSOLA needs them.
    for (int k = std::max(s - 1, 1); k <= s + e && k < static_cast<int>(r.pitchmarks.size());
         ++k) {
      // At 16 kHz, 32 samples are 2 ms. The loop starts one gap before the unit's left neighbour,
      // held to k = 1 so that k - 1 stays a valid index, and its size test is needed because s + e
      // is only checked afterwards.
      ASSERT_GE(r.pitchmarks[k] - r.pitchmarks[k - 1], 32) << i << " " << k;
    }
    // Edges on pitchmarks: s - 1, s and s + e exist; the mid lies inside.
    ASSERT_GE(s, 1) << i;
    ASSERT_GE(e, 1) << i;
    ASSERT_LT(s + e, static_cast<int>(r.pitchmarks.size())) << i;
    EXPECT_GE(m, 1) << i;
    EXPECT_LE(m, e) << i;
    EXPECT_EQ(caf.GetPitchmark(u.head.filename_id, s), r.pitchmarks[s]);
    // The durations add up to the span between the edge pitchmarks (ms,
    // each truncated).
    const double span_ms = (r.pitchmarks[s + e] - r.pitchmarks[s]) / 16.0;
    // Each half can lose almost 1 ms. A span of 1000 samples is 62.5 ms; halves of 31.9 and 30.6
    // ms are stored as 31 and 30, which is 1.5 ms short.
    EXPECT_NEAR(u.duration_left + u.duration_right, span_ms, 2.0) << i;
    // Consecutive units of a recording share their boundary, and the later
    // one names the earlier as its predecessor.
    auto next = by_position[u.head.filename_id].find(s + e);
    // The last unit of a recording finds no successor, so it adds nothing to natural.
    if (next != by_position[u.head.filename_id].end()) {
      EXPECT_EQ(d.units().at(next->second).f.head.prev_unit_id, static_cast<int32_t>(i));
      ++natural;
    }
    // A negative id means no predecessor. This checks the links from the other side: a unit that
    // names a predecessor must start exactly where that one ends, in the same recording.
    if (u.head.prev_unit_id >= 0) {
      const IOUnitFields& p = d.units().at(u.head.prev_unit_id).f;
      EXPECT_EQ(p.head.filename_id, u.head.filename_id);
      EXPECT_EQ(p.head.start_pm + p.head.num_pm_to_end, s);
    }
  }
  // Every recording's units form one chain.
  EXPECT_EQ(natural, static_cast<int>(d.units().size()) - caf.size());

  // The voice loads the way a pipeline loads it, and reads its weights.
  TreeMap config;
  std::unique_ptr<FileResource> config_file(tts::SimpleFileResource::Open(
      dir_.Write("voice.config", files.config), FileResource::READ));
  ASSERT_TRUE(config.Load(config_file.get()));
  for (const char* set : {"D", "DI"}) {
    // The factory picks the cost-function set from this key. After the loop it is left at "DI",
    // which is what the weights below are read with.
    config.set_val("cost_function_set", new Val(std::string(set)));
    std::unique_ptr<UnitSelectionVoice> voice(VoiceFactory::Manufacture(config, true));
    ASSERT_NE(voice, nullptr) << set;
    FileResource* file = std::string(set) == "D" ? d_file.get() : di_file.get();
    // The resource was already handed to LoadMemoryMapped above, so it is put back to the start
    // before the voice type is read.
    ASSERT_TRUE(file->Seek(FileResource::FROM_START, 0));
    ASSERT_EQ(VoiceInfo().Load(file), voiceinfo::MEMORY_MAPPED) << set;
    EXPECT_TRUE(voice->LoadMemoryMapped(file)) << set;
    EXPECT_TRUE(voice->Init(config, voice->attributes())) << set;
  }

  // The weights the sets read: phone-position records and table cells
  // derived from the distances.
  LinguisticAttributes attributes;
  ASSERT_TRUE(attributes.Init(config));
  SetWeights weights;
  ASSERT_TRUE(weights.Init(config, attributes));
  EXPECT_GT(weights.model.phon_pos.records().size(), 5u);
  int cells = 0;
  for (const TableWeights& table : weights.model.tables) {
    for (int x = 0; x < table.size(); ++x) {
      for (int y = 0; y < table.size(); ++y) {
        // Counts ordered pairs, so (x, y) and (y, x) are two cells. The diagonal is left out
        // because it compares a value with itself.
        if (x != y && table.Weight(x, y) != table.default_weight()) ++cells;
      }
    }
  }
  EXPECT_GT(cells, 20);

  // Every replacement phone of the fallback map has base types.
  std::set<std::string> phones;
  for (uint32_t b = 0; b < d.base_types().size(); ++b) {
    // The name is a field of fixed size that may fill it without a terminating null, hence the
    // bounded length.
    const std::string name(d.base_types().at(b).name,
                           strnlen(d.base_types().at(b).name, kBaseTypeNameBytes));
    // Splits at the first hyphen: "sil-ae" gives "sil" and "ae". A name without one would go in
    // whole, since npos + 1 wraps to 0.
    phones.insert(name.substr(0, name.find('-')));
    phones.insert(name.substr(name.find('-') + 1));
  }
  const Val* fallback = config.GetVal("phoneme_fallback_map");
  ASSERT_NE(fallback, nullptr);
  ASSERT_NE(fallback->feats(), nullptr);
  int replacements = 0;
  for (const auto& entry : fallback->feats()->entries()) {
    ASSERT_NE(entry.second->string_list(), nullptr) << entry.first;
    for (const std::string& phone : *entry.second->string_list()) {
      EXPECT_TRUE(phones.count(phone)) << entry.first << " -> " << phone;
      ++replacements;
    }
  }
  // Without this bound an empty fallback map would pass, as the loop above would check nothing.
  EXPECT_GT(replacements, 10);
}

// Takes the text through the whole conversion: flexible text to blocks, blocks to a D voice, that
// voice to bytes. The result is then compared with the directly built D voice by file size, by
// units and base types within a tolerance, and by models.
TEST_F(UnitVoiceTest, FlexibleTextReadsBackAndConvertsToTheSameVoice) {
  const std::string& text = voice_->files.flexible;
  ASSERT_EQ(text.compare(0, 14, "VELARTO-VOICE0"), 0);
  std::unique_ptr<FileResource> file(
      tts::SimpleFileResource::Open(dir_.Write("voice.flexible", text), FileResource::READ));
  ASSERT_TRUE(VoiceInfo().Load(file.get()) == voiceinfo::ASCII);
  // Recording names resolve through the composite audio.
  std::unique_ptr<FileResource> caf_file(tts::SimpleFileResource::Open(
      dir_.Write("voice.caf", voice_->files.caf), FileResource::READ));
  CompositeAudio caf;
  ASSERT_TRUE(caf.LoadIndex(caf_file.get()));
  FlexibleVoiceBlocks blocks;
  // Set before LoadStreamed, which needs it to turn recording names into indices. The blocks get a
  // plain pointer, so caf is declared first and outlives them.
  blocks.data.set_audio_collection(&caf);
  ASSERT_TRUE(blocks.LoadStreamed(file.get()));
  MappedVoice<DVoiceTraits> converted;
  ASSERT_TRUE(converted.FromFlexible(blocks, voice_->builder->attributes()));
  std::string bytes;
  {
    // The inner scope destroys the writer before the file is read back.
    std::unique_ptr<FileResource> out(
        tts::SimpleFileResource::Open(dir_.Path("again.voice"), FileResource::WRITE));
    ASSERT_TRUE(converted.SaveMemoryMapped(out.get()));
  }
  // The text keeps values to its printed precision: the same records but
  // for MFC floats within rounding.
  const std::string again = file::ReadFile(dir_.Path("again.voice"));
  ASSERT_EQ(again.size(), voice_->files.d_voice.size());
  std::unique_ptr<FileResource> mapped = Mapped("d.voice", voice_->files.d_voice);
  MappedVoice<DVoiceTraits> original;
  ASSERT_TRUE(original.LoadMemoryMapped(mapped.get()));
  ASSERT_EQ(converted.units().size(), original.units().size());
  for (uint32_t i = 0; i < original.units().size(); ++i) {
    // Local copies give set_data an address that stays valid through the comparison without
    // handing it the mapped record.
    IOUnitD a = original.units().at(i), b = converted.units().at(i);
    DUnit ua, ub;
    ua.set_data(&a);
    ub.set_data(&b);
    EXPECT_TRUE(ua.Equals(ub, 1e-3f)) << i;
  }
  for (uint32_t i = 0; i < original.base_types().size(); ++i) {
    IOBaseTypeD a = original.base_types().at(i), b = converted.base_types().at(i);
    DBaseType ba, bb;
    ba.set_data(&a);
    bb.set_data(&b);
    // The models lie outside the base type record, so they are attached by hand before Equals can
    // compare them.
    ba.models = original.models_of(i);
    bb.models = converted.models_of(i);
    EXPECT_TRUE(ba.Equals(bb, 1e-3f, true)) << i;
  }
  // Models get no tolerance: the arrays are compared byte for byte, as one block from element 0.
  EXPECT_EQ(std::memcmp(&original.models().at(0), &converted.models().at(0),
                        original.models().size() * sizeof(IOModelD)),
            0);
}

TEST_F(UnitVoiceTest, UnitSamplesAreTheResampledSynthesis) {
  std::unique_ptr<FileResource> caf_file(tts::SimpleFileResource::Open(
      dir_.Write("voice.caf", voice_->files.caf), FileResource::READ));
  CompositeAudio caf;
  ASSERT_TRUE(caf.LoadIndex(caf_file.get()));
  for (int i = 0; i < caf.size(); ++i) {
    std::unique_ptr<WaveData> wave(caf.GetWave(i));
    ASSERT_NE(wave, nullptr);
    // Linear coding loses nothing, so the samples must match exactly, and audio index i must be
    // recording i.
    EXPECT_EQ(wave->samples(), voice_->recordings[i].samples) << i;
  }
  // The container (24 kbit/s): the recordings within 15 dB SNR of the
  // synthesis, at the same times (the codec's delay is compensated).
  BuiltVoice coded;
  std::vector<Prompt> prompts = TenPrompts();
  prompts.resize(2);
  ASSERT_TRUE(Build(prompts, 1, 6, &coded));
  std::unique_ptr<FileResource> coded_file(tts::SimpleFileResource::Open(
      dir_.Write("coded.caf", coded.files.caf), FileResource::READ));
  CompositeAudio coded_caf;
  ASSERT_TRUE(coded_caf.LoadIndex(coded_file.get()));
  for (int i = 0; i < coded_caf.size(); ++i) {
    std::unique_ptr<WaveData> wave(coded_caf.GetWave(i));
    ASSERT_NE(wave, nullptr);
    const std::vector<int16_t>& want = coded.recordings[i].samples;
    // The decoded wave may be longer than the source; the surplus is ignored. A shorter one would
    // make the loop below read past its end.
    ASSERT_GE(wave->samples().size(), want.size());
    double signal = 0, noise = 0;
    // The first 100 samples, 6.25 ms at 16 kHz, stay out of the ratio. The sums are doubles
    // because three squares of 32767 already overflow a signed 32-bit integer.
    for (size_t k = 100; k < want.size(); ++k) {
      signal += static_cast<double>(want[k]) * want[k];
      const double d = static_cast<double>(wave->samples()[k]) - want[k];
      noise += d * d;
    }
    // The floor of 1 avoids a division by zero for a perfect copy. 15 dB means a signal energy
    // about 32 times that of the noise.
    const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
    EXPECT_GT(snr, 15.0) << i;
  }
}

// The prompts are fixed, so the thread count is what differs: one thread against three. Prompts
// may finish in another order on three threads, and equal bytes show that this does not reach the
// files.
TEST_F(UnitVoiceTest, SameSeedSameBytes) {
  std::vector<Prompt> prompts = TenPrompts();
  prompts.resize(3);
  BuiltVoice one, three;
  ASSERT_TRUE(Build(prompts, 1, 0, &one));
  ASSERT_TRUE(Build(prompts, 3, 0, &three));
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files; the
  // configuration is text, so EXPECT_EQ can show it.
  EXPECT_TRUE(one.files.caf == three.files.caf);
  EXPECT_TRUE(one.files.d_voice == three.files.d_voice);
  EXPECT_TRUE(one.files.di_voice == three.files.di_voice);
  EXPECT_EQ(one.files.config, three.files.config);
}

// A tiny lexicon of made-up words.
std::vector<LexiconWord> TinyLexicon() {
  // Phones are given as LexiconWord keeps them, without stress digits or syllable dots, and must
  // be separated by single spaces.
  const char* kWords[][2] = {{"ab", "ae b"},     {"ba", "b aa"},   {"kat", "k ae t"},
                             {"tak", "t ae k"},  {"mim", "m ih m"}, {"nob", "n aa b"},
                             {"sit", "s ih t"},  {"tis", "t ih s"}, {"bam", "b ae m"},
                             {"kin", "k ih n"}};
  std::vector<LexiconWord> words;
  for (const auto& w : kWords) {
    LexiconWord word;
    word.spelling = w[0];
    // For "ae b" the first pass takes "ae" and steps over the space; the second finds no space,
    // takes "b" up to the terminator and leaves p there, which ends the loop.
    for (const char* p = w[1]; *p;) {
      const char* end = std::strchr(p, ' ');
      if (end == nullptr) end = p + std::strlen(p);
      word.phones.emplace_back(p, end);
      p = *end ? end + 1 : end;
    }
    words.push_back(word);
  }
  return words;
}

// Rebuilds the phone sequence of each prompt and counts its diphones, to check coverage, prompt
// length and repeatability without speaking anything.
TEST(MakePromptsTest, CoverBoundsAndDeterminism) {
  const std::vector<LexiconWord> words = TinyLexicon();
  const std::set<std::string> types = LexiconDiphoneTypes(words);
  EXPECT_TRUE(types.count("sil-ae"));
  EXPECT_TRUE(types.count("ae-b"));
  EXPECT_TRUE(types.count("b-sil"));
  const std::vector<Prompt> prompts = MakePrompts(words, 30, 3, 7);
  ASSERT_EQ(prompts.size(), 30u);
  EXPECT_EQ(MakePrompts(words, 30, 3, 7).front().words, prompts.front().words);
  std::map<std::string, const LexiconWord*> by_spelling;
  // The pointers refer into words, which must not change while the map is in use.
  for (const LexiconWord& w : words) by_spelling[w.spelling] = &w;
  std::set<std::string> seen;
  // Counts diphones inside words only, whereas seen also takes those across word boundaries and at
  // pauses.
  std::map<std::string, int> inside;
  int commas = 0, questions = 0;
  for (const Prompt& p : prompts) {
    int spoken = 0;
    // Pauses stand at both ends and at each comma: "ab , kin" becomes sil ae b sil k ih n sil,
    // which yields "b-sil" and "sil-k" as well.
    std::vector<std::string> phones = {"sil"};
    for (const std::string& w : p.words) {
      if (w == ",") {
        ++commas;
        phones.push_back("sil");
        continue;
      }
      ++spoken;
      ASSERT_TRUE(by_spelling.count(w)) << w;
      const LexiconWord& word = *by_spelling[w];
      for (size_t i = 1; i < word.phones.size(); ++i) {
        ++inside[word.phones[i - 1] + "-" + word.phones[i]];
      }
      phones.insert(phones.end(), word.phones.begin(), word.phones.end());
    }
    phones.push_back("sil");
    for (size_t i = 1; i < phones.size(); ++i) seen.insert(phones[i - 1] + "-" + phones[i]);
    // Commas are not counted as words here, so the range of 4 to 14 holds for spoken words alone.
    EXPECT_GE(spoken, 4);
    EXPECT_LE(spoken, 14);
    questions += p.question;
  }
  // Inside words every type occurs; at pause edges the cover's first and
  // last words of each prompt give theirs.
  for (const auto& t : inside) EXPECT_GE(t.second, 3) << t.first;
  int edges = 0;
  // Each type adds 0 or 1, wherever in the prompts it occurs. This lexicon has 32 types, so at
  // least 24 must be seen.
  for (const std::string& t : types) edges += seen.count(t);
  EXPECT_GE(edges, static_cast<int>(types.size()) * 3 / 4);
  EXPECT_GT(commas, 0);
  EXPECT_GT(questions, 0);
  // A small bound is still filled exactly, and an empty lexicon gives no prompts instead of empty
  // ones.
  EXPECT_EQ(MakePrompts(words, 5, 3, 7).size(), 5u);
  EXPECT_TRUE(MakePrompts({}, 5, 3, 7).empty());
}

// Running text: sentences of lexicon words become prompts (lower case, a
// comma a phrase break, the full stop dropped); a sentence with a word the
// lexicon lacks is left out. They follow the cover and come before prompts
// of random words.
TEST(MakePromptsTest, RunningTextAfterTheCover) {
  const std::vector<LexiconWord> words = TinyLexicon();
  const std::vector<std::string> sentences = {"Sit tis bam, kin.", "Sit on the kin.",
                                              "Bam kin sit tis bam."};
  const std::vector<Prompt> text = TextPrompts(sentences, words);
  // "on" and "the" are not in the tiny lexicon, so the second sentence is dropped and text[1]
  // comes from the third.
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].words, (std::vector<std::string>{"sit", "tis", "bam", ",", "kin"}));
  EXPECT_EQ(text[1].words, (std::vector<std::string>{"bam", "kin", "sit", "tis", "bam"}));
  EXPECT_FALSE(text[0].question);
  // Both calls share the seed and differ only in the text, so they agree through the cover and
  // part where the first running-text prompt goes in.
  const std::vector<Prompt> plain = MakePrompts(words, 200, 3, 7);
  const std::vector<Prompt> with_text = MakePrompts(words, 200, 3, 7, text);
  ASSERT_EQ(with_text.size(), 200u);
  // Ends as the length of the common prefix, which is the index of the first text prompt. This
  // relies on the random prompt at that place in plain differing from text[0].
  size_t cover = 0;
  while (cover < plain.size() && plain[cover].words == with_text[cover].words) ++cover;
  ASSERT_GT(cover, 0u);
  // Leaves room for both text prompts, so that index cover + 1 below is valid.
  ASSERT_LT(cover + 1, with_text.size());
  EXPECT_EQ(with_text[cover].words, text[0].words);
  EXPECT_EQ(with_text[cover + 1].words, text[1].words);
  // Bounded: the cover alone when the bound leaves no room.
  EXPECT_EQ(MakePrompts(words, 3, 3, 7, text).size(), 3u);
}

}  // namespace
}  // namespace unit_voice
}  // namespace sonel
}  // namespace speech
