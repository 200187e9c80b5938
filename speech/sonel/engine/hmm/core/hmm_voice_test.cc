/*
 * Checks HmmVoice through two small concrete voices, one made only of the base's sections and one
 * that adds lossless pdf pools. In the round trips BuildVoice fills a voice in code, Save writes
 * it to a StoredFile, and a Load reads it back, after which IsEquivalent with tolerance 0 compares
 * the two. The header cases and failure cases instead feed hand-made text or incomplete voices and
 * look for the expected log line. The voice header line must be consumed through VoiceInfo before
 * the two-argument Load is called, and a log capture must exist before the call whose messages it
 * is asked for.
 */
#include "speech/sonel/engine/hmm/core/hmm_voice.h"

#include <memory>
#include <string>

#include "android/host_log_sink.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/sonel/engine/hmm/core/io_section_tags.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf_pools.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::ScopedSonelLog;
using testing_util::StoredFile;

// A voice made of the base's sections only, in the voice file's order (no
// trees and pools).
class SectionVoice : public HmmVoice {
 public:
  // Starts after the voice header line, which the caller has consumed. The && chain fixes the
  // section order and stops at the first failure. LoadRegressionClassMapping has already read one
  // token past its section, so the closing tag is compared with that token; reading another one
  // here would miss it.
  bool Load(tts::FileResource* file, TreeMap* /*config*/) override {
    if (file_utils::getline(file) != MakeOpenTag(SectionNames::kTagTresk)) return false;
    std::string token;
    return LoadHeader(file) && LoadDynamicWindows(file) && LoadGlobalVariance(file) &&
           LoadRegressionClassMapping(file, &token) &&
           token == MakeCloseTag(SectionNames::kTagTresk);
  }
  // Unlike Load, this covers the voice header line too, so a file written here needs
  // VoiceInfo::Load before the two-argument Load.
  bool Save(tts::FileResource* file) const override {
    return VoiceInfo(voiceinfo::HMM).Save(file) &&
           WriteTextTag(file, MakeOpenTag(SectionNames::kTagTresk)) && SaveHeader(file) &&
           SaveDynamicWindows(file) && SaveGlobalVariance(file) &&
           SaveRegressionClassMapping(file) &&
           WriteTextTag(file, MakeCloseTag(SectionNames::kTagTresk));
  }
  // The synthesis members are pure virtual in the base, so they need bodies for the class to be
  // instantiated; each one just reports failure or nothing done.
  bool Synthesize(TreeMap*, bool, SynthesisOutput*) override { return false; }
  SynthesisState* CreateSynthesisState(TreeMap*, const SpeechMorphingTransform*,
                                       LinguisticUtterance*) override {
    return nullptr;
  }
  int GenerateBuffer(SynthesisOutput*, int16_t*, unsigned, SynthesisState*) override { return 0; }
  bool CompressFrom(const HmmVoice&) override { return false; }
  int GetCepstralOrder() const override { return 0; }
  using HmmVoice::Load;
};

// The same with a MODELS block of lossless pools after the header, where a
// voice file keeps it (there are no trees here).
class PooledVoice : public SectionVoice {
 public:
  // The type must be set before any header is read, because LoadHeader refuses a file whose
  // COMPRESSION value differs from the voice's own.
  PooledVoice() { set_compression_type(kCompressionLossless); }
  // LoadHeader has to run before the pools are read: it rebuilds the streams from the voice type,
  // and the three flags passed to pools_.Load come from there.
  bool Load(tts::FileResource* file, TreeMap* /*config*/) override {
    std::string token;
    return file_utils::getline(file) == MakeOpenTag(SectionNames::kTagTresk) &&
           LoadHeader(file) && file_utils::getline(file) == MakeOpenTag(SectionNames::kTagModels) &&
           pools_.Load(file, has_mixed_excitation(), has_supra_segmental(), is_f0_gtd()) &&
           file_utils::GetToken(file) == MakeCloseTag(SectionNames::kTagModels) &&
           LoadDynamicWindows(file) && LoadGlobalVariance(file) &&
           LoadRegressionClassMapping(file, &token) &&
           token == MakeCloseTag(SectionNames::kTagTresk);
  }
  bool Save(tts::FileResource* file) const override {
    return VoiceInfo(voiceinfo::COMPRESSED_HMM).Save(file) &&
           WriteTextTag(file, MakeOpenTag(SectionNames::kTagTresk)) && SaveHeader(file) &&
           WriteTextTag(file, MakeOpenTag(SectionNames::kTagModels)) &&
           pools_.Save(file, has_mixed_excitation(), has_supra_segmental(), is_f0_gtd()) &&
           WriteTextTag(file, MakeCloseTag(SectionNames::kTagModels)) &&
           SaveDynamicWindows(file) && SaveGlobalVariance(file) &&
           SaveRegressionClassMapping(file) &&
           WriteTextTag(file, MakeCloseTag(SectionNames::kTagTresk));
  }
  // The downcast is unchecked, so `other` must be a PooledVoice. The pools are compared only when
  // the base fields already match.
  bool IsEquivalent(const HmmVoice& other, float tolerance) const override {
    return HmmVoice::IsEquivalent(other, tolerance) &&
           pools_.IsEquivalent(static_cast<const PooledVoice&>(other).pools_, tolerance);
  }
  LosslessPdfPools* pools() { return &pools_; }
  using HmmVoice::Load;

 private:
  // After loading from a mapped file the pools can point into the file's buffer, so that resource
  // must stay open while they are read.
  LosslessPdfPools pools_;
};

// A voice of `voice_type` with windows, GV models for every non-duration
// stream and a regression-class map.
void BuildVoice(int voice_type, SectionVoice* voice, bool with_gv = true, bool with_map = true) {
  voice->set_voice_type(voice_type);
  voice->set_sample_rate(22050);
  voice->set_frame_period(110);
  voice->set_frequency_warping(0.455f);
  voice->set_gamma_stage(2);
  voice->set_checksum(123456789);
  // Must come after set_voice_type and before the loop, which would otherwise walk an empty stream
  // list and add no windows or models.
  voice->InitModelTypes();
  for (ModelType type : voice->model_types()) {
    if (type != kModelDur && type != kModelSupraSegmental) {
      // Each line is a count followed by that many coefficients: the value itself, then a first
      // difference (-0.5 0 0.5), then a second difference (1 -2 1).
      voice->SetDynamicWindow(type, DynamicWindow::FromString("1 1\n3 -0.5 0 0.5\n3 1 -2 1"));
    }
    // Supra_segmental gets a GV model although it has no window. Either every non-duration stream
    // gets one or none does, since a partial set cannot be saved.
    if (type != kModelDur && with_gv) {
      // The dimension depends on the stream, so models stored under the wrong stream would not
      // match in size. For kModelMe it comes to 4, a number the equivalence test relies on.
      gv::Model* model = new gv::Model(type + 2);
      for (uint32_t i = 0; i < model->dimension(); ++i) {
        model->mutable_mean()[i] = 0.25 * i + type;
        // The third variance is 1/3, which has no exact short form, so a loss of precision in the
        // file would show up at tolerance 0.
        model->mutable_variance()[i] = 1.0 / (i + 1);
      }
      voice->SetGvModel(type, model);
    }
  }
  if (with_map) {
    // Pdfs 0, 1, 2 and 3 get classes 0, 1, 0 and 1; the round-trip test looks up pdf 3 and expects
    // class 1.
    for (int pdf = 0; pdf < 4; ++pdf) {
      voice->mutable_regression_class_mapping()->Add(
          RegressionClassMapping::MakeKey(kModelMcp, 0, -1, pdf), pdf % 2);
    }
    // A failing ASSERT only returns from this helper, not from the calling test, and it requires
    // the helper to return void.
    ASSERT_TRUE(voice->mutable_regression_class_mapping()->FinalizeConstruction());
  }
}

// Loads a voice file (voice header line first) from a file opened `kind`;
// the voice may point into the returned resource, which must outlive it.
std::unique_ptr<tts::FileResource> LoadVoice(const StoredFile& file, ReadKind kind,
                                             SectionVoice* voice) {
  auto f = file.Open(kind);
  // VoiceInfo::Load both checks the type and moves the file past its first line, where the voice's
  // Load expects to start. Only the plain HMM type passes, so a file saved by PooledVoice yields
  // null here.
  if (f == nullptr || VoiceInfo().Load(f.get()) != voiceinfo::HMM ||
      !voice->Load(f.get(), nullptr)) {
    return nullptr;
  }
  return f;
}

// The vectors are compared in order, so the position of a stream counts as well as its presence.
// Types 5 and 8 have the same streams and differ only in the gtd flag; type 11 appends
// supra_segmental after dur.
TEST(HmmVoiceTest, StreamsFollowTheVoiceType) {
  struct {
    int voice_type;
    std::vector<ModelType> streams;
    bool me, supra, gtd;
  } const kCases[] = {
      {0, {kModelMcp, kModelLf0, kModelDur}, false, false, false},
      {5, {kModelMcp, kModelMe, kModelLf0, kModelDur}, true, false, false},
      {8, {kModelMcp, kModelMe, kModelLf0, kModelDur}, true, false, true},
      {11, {kModelMcp, kModelMe, kModelLf0, kModelDur, kModelSupraSegmental}, true, true, false},
  };
  for (const auto& c : kCases) {
    SectionVoice voice;
    voice.set_voice_type(c.voice_type);
    voice.InitModelTypes();
    EXPECT_EQ(voice.model_types(), c.streams) << c.voice_type;
    EXPECT_EQ(voice.has_mixed_excitation(), c.me);
    EXPECT_EQ(voice.has_supra_segmental(), c.supra);
    EXPECT_EQ(voice.is_f0_gtd(), c.gtd);
  }
}

TEST(HmmVoiceTest, SyntheticVoiceRoundTripsEveryWay) {
  // One type without mixed excitation, one with the gtd flag and one with supra_segmental, so each
  // flag is both set and clear in some round trip.
  for (int voice_type : {0, 8, 11}) {
    SectionVoice voice;
    BuildVoice(voice_type, &voice);
    StoredFile file;
    ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return voice.Save(f); }));
    const std::string bytes = file.Bytes();
    // The 14 characters of the name plus CR and LF make 16 bytes, the same length the path test
    // cuts off to get a file without a header.
    EXPECT_EQ(bytes.compare(0, 16, "VELARTO-VOICE2\r\n"), 0);
    EXPECT_EQ(bytes.find("<dur>"), std::string::npos);
    // Windows never hold supra_segmental; GV does for a type-11 voice.
    const size_t gv = bytes.find("<GLOBAL-VARIANCE>");
    ASSERT_NE(gv, std::string::npos);
    // For types 0 and 8 the tag is absent and find returns npos, which is larger than any offset,
    // so this still holds. For type 11 it proves that the first occurrence comes after the
    // windows.
    EXPECT_EQ(bytes.find("<supra_segmental>") > gv, true);
    EXPECT_EQ(bytes.find("<supra_segmental>") != std::string::npos, voice_type == 11);
    for (ReadKind kind : kAllKinds) {
      SectionVoice loaded;
      auto resource = LoadVoice(file, kind, &loaded);
      ASSERT_NE(resource, nullptr) << voice_type << " " << KindName(kind);
      EXPECT_TRUE(loaded.IsEquivalent(voice, 0)) << voice_type << " " << KindName(kind);
      EXPECT_TRUE(voice.IsEquivalent(loaded, 0));
      EXPECT_EQ(loaded.checksum(), 123456789u);
      EXPECT_EQ(loaded.regression_class_mapping().LookupClassId(kModelMcp, 0, -1, 3), 1);
    }
  }
}

// A lossless voice saved whole keeps its pool block 4-byte aligned after
// the header and tag lines, so a mapped voice uses its pools in place.
TEST(HmmVoiceTest, LosslessVoiceUsesItsPoolsInPlace) {
  StandardPdfPool durations, cepstra, excitation;
  StandardF0PdfPool f0;
  durations.set_dimension(1);
  // Five states with two one-dimensional pdfs each. The first number of a pair is the mean and the
  // second the variance.
  durations.mutable_states()->assign(5, {{{3.0f, 1.0f}}, {{4.0f, 2.0f}}});
  cepstra.set_dimension(3);
  cepstra.mutable_states()->assign(5, {std::vector<OneDimPdf>(3, {0.5f, 0.25f})});
  excitation.set_dimension(2);
  excitation.mutable_states()->assign(5, {std::vector<OneDimPdf>(2, {0.1f, 0.2f})});
  f0.set_dimension(1);
  F0Pdf voiced;
  voiced.dimensions = {{5.0f, 0.5f}};
  voiced.voiced = true;
  // Pdf 0 of each state is voiced and pdf 1 is not, which the voiced(3, 0) and voiced(3, 1) checks
  // below read back.
  f0.mutable_states()->assign(5, {voiced, F0Pdf{{{0.0f, 1.0f}}, false, 0.0f}});

  PooledVoice voice;
  // Type 5 has mixed excitation but no supra_segmental stream, so duration, cepstra, excitation
  // and F0 are the pools to fill.
  BuildVoice(5, &voice);
  ASSERT_TRUE(voice.pools()->mutable_duration()->CompressFrom(durations));
  ASSERT_TRUE(voice.pools()->mutable_cepstra()->CompressFrom(cepstra));
  ASSERT_TRUE(voice.pools()->mutable_mixed_excitation()->CompressFrom(excitation));
  ASSERT_TRUE(voice.pools()->mutable_f0()->CompressFrom(f0));
  voice.pools()->UpdateDimensions(5, false);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return voice.Save(f); }));
  // The block starts right after the line "   <MODELS>\n".
  EXPECT_EQ((file.Bytes().find("<MODELS>\n") + 9) % 4, 0u);

  // A mapping starts on a page boundary, so a block at a file offset divisible by 4 is also
  // aligned in memory, and its floats can be read where they lie.
  auto f = file.Open(ReadKind::kMapped);
  ASSERT_EQ(VoiceInfo().Load(f.get()), voiceinfo::COMPRESSED_HMM);
  PooledVoice loaded;
  ASSERT_TRUE(loaded.Load(f.get(), nullptr));
  const LosslessPdfPool& mapped = loaded.pools()->cepstra();
  EXPECT_FALSE(mapped.owns_data());
  // Loading moved the read position to the end of the voice; rewinding makes BufferPtr return the
  // start of the file, so the range check covers all of it.
  f->rewind();
  const char* begin = f->BufferPtr();
  const char* pdf = reinterpret_cast<const char*>(mapped.pdf(4, 0));
  EXPECT_TRUE(pdf > begin && pdf < begin + f->length());
  EXPECT_EQ(mapped.pdf(4, 0)[2].variance, 0.25f);
  EXPECT_TRUE(loaded.pools()->f0().voiced(3, 0));
  EXPECT_FALSE(loaded.pools()->f0().voiced(3, 1));
  // IsValid accepts the compressed type too. It gets a freshly opened file because it reads the
  // header line from the current position.
  EXPECT_TRUE(HmmVoice::IsValid(file.Open(ReadKind::kPlain).get()));

  // Read into memory, the voice equals the one saved.
  auto plain = file.Open(ReadKind::kPlain);
  VoiceInfo().Load(plain.get());
  PooledVoice copied;
  ASSERT_TRUE(copied.Load(plain.get(), nullptr));
  EXPECT_TRUE(copied.IsEquivalent(voice, 0));
  // The values are the same, but `loaded` points into the mapping while `voice` owns its pools,
  // and the pool comparison treats that as a difference. That is why the equality check above uses
  // a copy read through a plain file.
  ScopedSonelLog log;
  EXPECT_FALSE(loaded.IsEquivalent(voice, 0));
  EXPECT_TRUE(log.Has("Memory owner mismatch!"));
}

TEST(HmmVoiceTest, VoiceWithoutOptionalSectionsHandsBackTheNextToken) {
  SectionVoice voice;
  // With both sections left out, the token found in place of the map is the closing tag. Load
  // succeeds only if LoadGlobalVariance leaves that tag unread and LoadRegressionClassMapping
  // passes it on.
  BuildVoice(5, &voice, /*with_gv=*/false, /*with_map=*/false);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return voice.Save(f); }));
  EXPECT_EQ(file.Bytes().find("GLOBAL-VARIANCE"), std::string::npos);
  EXPECT_EQ(file.Bytes().find("REGRESSION"), std::string::npos);
  SectionVoice loaded;
  auto resource = LoadVoice(file, ReadKind::kMapped, &loaded);
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(loaded.gv_model(kModelMcp), nullptr);
  EXPECT_TRUE(loaded.IsEquivalent(voice, 0));
}

TEST(HmmVoiceTest, PartialGlobalVarianceIsRefusedAtSave) {
  SectionVoice voice;
  BuildVoice(5, &voice, /*with_gv=*/false);
  // Type 5 has mcp, me and lf0 besides dur, so a single model covers 1 of 3 streams. The empty
  // file shows that the count is checked before the section tag is written.
  voice.SetGvModel(kModelMcp, new gv::Model(3));
  ScopedSonelLog log;
  StoredFile file;
  EXPECT_FALSE(file.Write([&](tts::FileResource* f) { return voice.SaveGlobalVariance(f); }));
  EXPECT_EQ(file.Bytes(), "");
  EXPECT_TRUE(log.Has("GV models cover 1 of the 3 non-duration streams"));
}

TEST(HmmVoiceTest, MissingWindowFailsTheSaveBeforeWriting) {
  SectionVoice voice;
  voice.set_voice_type(0);
  voice.InitModelTypes();
  // The lf0 stream of type 0 gets no window. Although mcp comes first and has one, nothing is
  // written, so all streams must be checked before the first byte goes out.
  voice.SetDynamicWindow(kModelMcp, DynamicWindow::FromString("1 1"));
  StoredFile file;
  EXPECT_FALSE(file.Write([&](tts::FileResource* f) { return voice.SaveDynamicWindows(f); }));
  EXPECT_EQ(file.Bytes(), "");
}

// The header and DSP sections as a file writes them, from text.
std::string Header(const std::string& before_dsp, const std::string& dsp_body) {
  return "<TRESK-HMM-VOICE>\n" + before_dsp + "<DSP>\n" + dsp_body + "</DSP>\n";
}

// Holds just the fields a header cannot do without here; the cases append the gamma stage and
// lambda themselves. Voice type 7 has four streams, which HeaderCases checks.
constexpr char kDspBody[] =
    "<VOICE-TYPE>\n7\n</VOICE-TYPE>\n<SAMPLE-RATE>\n16000\n</SAMPLE-RATE>\n"
    "<FRAME-PERIOD>\n80\n</FRAME-PERIOD>\n<FREQ-WARPING>\n0.42\n</FREQ-WARPING>\n";

TEST(HmmVoiceTest, HeaderCases) {
  // A message may also be expected of a load that succeeds: a missing gamma stage is logged but
  // accepted. Compression 7 is no known type at all, while 3 is a known one that does not match
  // this voice's 0, hence the different messages.
  struct {
    const char* what;
    std::string text;
    bool ok;
    const char* message;
  } const kCases[] = {
      {"no optional sections", Header("", kDspBody), true, "Opening tag \"MGC-GAMMA-STAGE\""},
      {"all optional sections",
       Header("<COMPRESSION>\n0\n</COMPRESSION>\n<CHECKSUM>\n42\n</CHECKSUM>\n"
              "<DESCRIPTION>\nsome\ntext\n</DESCRIPTION>\n<TIMESTAMP>\nnow\n</TIMESTAMP>\n",
              std::string(kDspBody) + "<MGC-GAMMA-STAGE>\n3\n</MGC-GAMMA-STAGE>\n"
                                      "<F0-BOX-COX-LAMBDA>\n0.5\n</F0-BOX-COX-LAMBDA>\n"),
       true, nullptr},
      {"lambda without gamma stage",
       Header("", std::string(kDspBody) + "<F0-BOX-COX-LAMBDA>\n0.5\n</F0-BOX-COX-LAMBDA>\n"),
       true, nullptr},
      {"compression 7", Header("<COMPRESSION>\n7\n</COMPRESSION>\n", kDspBody), false,
       "Invalid compression type"},
      {"wrong compression", Header("<COMPRESSION>\n3\n</COMPRESSION>\n", kDspBody), false,
       "Trying to load voice of wrong compression type."},
      {"open compression", Header("<COMPRESSION>\n0\n<CHECKSUM>\n", kDspBody), false,
       "Compression section not terminated correctly"},
      {"voice type 12",
       Header("", "<VOICE-TYPE>\n12\n</VOICE-TYPE>\n<SAMPLE-RATE>\n1\n</SAMPLE-RATE>\n"), false,
       "Unknown voice type: \"12\""},
      {"no DSP", "<TRESK-HMM-VOICE>\n<CHECKSUM>\n1\n</CHECKSUM>\n<X>\n", false,
       "Opening tag \"DSP\" not found"},
      {"broken checksum", Header("<CHECKSUM>\n1\n", kDspBody), false, "Closing tag"},
      {"no DSP end", "<TRESK-HMM-VOICE>\n<DSP>\n" + std::string(kDspBody), false,
       "Closing tag \"DSP\" not found"},
  };
  for (const auto& c : kCases) {
    // A new log for each case keeps a message of an earlier case from satisfying a later one.
    ScopedSonelLog log;
    StoredFile file;
    file.SetBytes(c.text);
    auto f = file.Open(ReadKind::kMemory);
    // Skips the opening <TRESK-HMM-VOICE> line, since LoadHeader expects to start after it.
    file_utils::getline(f.get());
    SectionVoice voice;
    EXPECT_EQ(voice.LoadHeader(f.get()), c.ok) << c.what << "\n" << log.Text();
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Has(c.message)) << c.what << "\n" << log.Text();
    }
    if (c.ok) {
      EXPECT_EQ(voice.voice_type(), 7);
      EXPECT_EQ(voice.sample_rate(), 16000u);
      EXPECT_EQ(voice.frame_period(), 80u);
      EXPECT_FLOAT_EQ(voice.frequency_warping(), 0.42f);
      // The streams are filled in without a separate InitModelTypes call, which shows that
      // LoadHeader made it.
      EXPECT_EQ(voice.model_types().size(), 4u);
    }
  }
}

TEST(HmmVoiceTest, SavedHeaderDropsDescriptionAndLambda) {
  StoredFile in;
  in.SetBytes(Header("<CHECKSUM>\n42\n</CHECKSUM>\n<DESCRIPTION>\nd\n</DESCRIPTION>\n",
                     std::string(kDspBody) + "<F0-BOX-COX-LAMBDA>\n1\n</F0-BOX-COX-LAMBDA>\n"));
  auto f = in.Open(ReadKind::kPlain);
  file_utils::getline(f.get());
  SectionVoice voice;
  ASSERT_TRUE(voice.LoadHeader(f.get()));
  EXPECT_EQ(voice.checksum(), 42u);
  // The input has no gamma stage, so the field keeps its initial 0.
  EXPECT_EQ(voice.gamma_stage(), 0u);
  StoredFile out;
  ASSERT_TRUE(out.Write([&](tts::FileResource* w) { return voice.SaveHeader(w); }));
  const std::string bytes = out.Bytes();
  // A length divisible by 4 keeps the pool block that follows in a compressed voice aligned, as
  // the padded MODELS line adds another 12 bytes.
  EXPECT_EQ(bytes.size() % 4, 0u);
  EXPECT_EQ(bytes.find("DESCRIPTION"), std::string::npos);
  EXPECT_EQ(bytes.find("LAMBDA"), std::string::npos);
  // The warping is written with three decimals. Both 0.42 and BuildVoice's 0.455 fit that form, so
  // they read back equal at tolerance 0.
  EXPECT_NE(bytes.find("<FREQ-WARPING>\n0.420\n</FREQ-WARPING>"), std::string::npos);
  EXPECT_NE(bytes.find("<COMPRESSION>\n0\n</COMPRESSION>"), std::string::npos);
  SectionVoice back;
  auto r = out.Open(ReadKind::kMapped);
  // No line is skipped here, because SaveHeader does not write the opening voice tag.
  ASSERT_TRUE(back.LoadHeader(r.get()));
  EXPECT_TRUE(back.IsEquivalent(voice, 0));
}

TEST(HmmVoiceTest, EquivalenceReportsTheFirstDifference) {
  SectionVoice a;
  BuildVoice(5, &a);
  struct {
    const char* message;
    void (*change)(SectionVoice*);
  } const kCases[] = {
      {"Checksum values differ", [](SectionVoice* v) { v->set_checksum(1); }},
      {"Voice types differ", [](SectionVoice* v) { v->set_voice_type(6); }},
      {"Sample rates differ", [](SectionVoice* v) { v->set_sample_rate(16000); }},
      {"Frame periods differ", [](SectionVoice* v) { v->set_frame_period(80); }},
      {"Frequency warping factors differ", [](SectionVoice* v) { v->set_frequency_warping(0.4f); }},
      {"Gamma stage factors differ", [](SectionVoice* v) { v->set_gamma_stage(0); }},
      {"Existance of mixed excitation differs",
       [](SectionVoice* v) {
         // Rebuilding the streams as type 0 clears the mixed-excitation flag. The type is then set
         // back to 5 without another rebuild, because the voice types are compared earlier and
         // would be reported instead.
         v->set_voice_type(0);
         v->InitModelTypes();
         v->set_voice_type(5);
       }},
      {"Dynamic window differs (second)",
       [](SectionVoice* v) { v->SetDynamicWindow(kModelMe, DynamicWindow::FromString("1 2")); }},
      {"Different sizes (4, 9)", [](SectionVoice* v) { v->SetGvModel(kModelMe, new gv::Model(9)); }},
      {"GV models differ (second)",
       [](SectionVoice* v) {
         // Has the same dimension, 4, as the model from BuildVoice, so the size check passes and
         // the contents are what differ.
         gv::Model* model = new gv::Model(4);
         v->SetGvModel(kModelMe, model);
       }},
      {"Adaptation regression class mappings differ!",
       [](SectionVoice* v) {
         v->mutable_regression_class_mapping()->Add("x", 1);
         // Adding an entry reopens the mapping's construction, so it is finalized again before
         // being compared.
         v->mutable_regression_class_mapping()->FinalizeConstruction();
       }},
  };
  for (const auto& c : kCases) {
    SectionVoice b;
    BuildVoice(5, &b);
    // Shows that the two voices match before the change, so the failure below can only come from
    // that change. The log is created afterwards and holds only the second comparison.
    ASSERT_TRUE(a.IsEquivalent(b, 0));
    c.change(&b);
    ScopedSonelLog log;
    EXPECT_FALSE(a.IsEquivalent(b, 0)) << c.message;
    EXPECT_TRUE(log.Has(c.message)) << c.message << "\n" << log.Text();
  }
}

TEST(HmmVoiceTest, CopySharesSectionsAndOwnsNone) {
  SectionVoice source;
  BuildVoice(8, &source);
  SectionVoice copy;
  // `source` is declared first and so destroyed last, which satisfies Copy's rule that the other
  // voice must outlive the copy.
  ASSERT_TRUE(copy.Copy(source));
  EXPECT_FALSE(copy.owns_data());
  EXPECT_EQ(copy.dynamic_window(kModelMcp), source.dynamic_window(kModelMcp));
  EXPECT_EQ(copy.gv_model(kModelLf0), source.gv_model(kModelLf0));
  EXPECT_TRUE(copy.regression_class_mapping() == source.regression_class_mapping());
  ScopedSonelLog log;
  // Every section is shared or equal, yet the voices are not equivalent, because the ownership
  // flag is part of the comparison.
  EXPECT_FALSE(copy.IsEquivalent(source, 0));
  EXPECT_TRUE(log.Has("Data owner differs"));
}

TEST(HmmVoiceTest, TruncatedVoiceFilesFail) {
  SectionVoice voice;
  BuildVoice(5, &voice);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return voice.Save(f); }));
  // Without its final newline the file still loads; every shorter cut fails.
  std::string bytes = file.Bytes();
  ASSERT_EQ(bytes.back(), '\n');
  // The closing tag is still complete without the newline, so this length would load. Dropping it
  // first makes every further cut damage a needed tag or section.
  bytes.pop_back();
  file.SetBytes(bytes);
  ScopedSonelLog quiet;
  testing_util::ExpectEveryTruncationFails(
      &file,
      [](tts::FileResource* f) {
        // Each cut gets a new voice, since a failed load keeps what it had read and could affect
        // the next attempt.
        SectionVoice loaded;
        return VoiceInfo().Load(f) == voiceinfo::HMM && loaded.Load(f, nullptr);
      },
      "voice sections");
}

TEST(HmmVoiceTest, LoadsFromPath) {
  SectionVoice voice;
  BuildVoice(0, &voice);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return voice.Save(f); }));
  auto f = file.Open(ReadKind::kPlain);
  EXPECT_TRUE(HmmVoice::IsValid(f.get()));

  file::ScratchDir dir;
  const std::string path = dir.Write("voice", file.Bytes());
  SectionVoice loaded;
  // The one-argument Load opens the file, reads its header line and then calls the override. It is
  // visible on SectionVoice only through the using-declaration, as the override would otherwise
  // hide it.
  EXPECT_TRUE(loaded.Load(path));
  EXPECT_TRUE(loaded.IsEquivalent(voice, 0));

  ScopedSonelLog log;
  // The failure of the last case is reported in the Android log rather than the engine logger, so
  // both are captured.
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(SectionVoice().Load(dir.path() + "/missing"));
  EXPECT_TRUE(log.Has("Failed to open \""));
  EXPECT_FALSE(SectionVoice().Load(dir.Write("headerless", file.Bytes().substr(16))));
  EXPECT_TRUE(log.Has("Invalid type. Voice header possibly missing"));
  // The header line is valid and the opening tag is there, but nothing follows, so the failure
  // comes from the voice's own Load and not from the header check.
  EXPECT_FALSE(SectionVoice().Load(dir.Write("bad", "VELARTO-VOICE2\r\n<TRESK-HMM-VOICE>\n")));
  EXPECT_NE(capture.Text().find("Error: !(Load(&fr))"), std::string::npos) << capture.Text();
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
