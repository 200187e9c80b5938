/*
 * Checks that whole HMM voices survive saving, loading and compression, and that unusable ones are
 * refused. A small fixture voice is built in a scratch directory, saved into a StoredFile and read
 * back through LoadVoice, copied or mapped. The compressed kinds share the template
 * CheckCompression, which takes the comparison of the decoded pdfs as a callback. Where a refusal
 * is recognized by its log text, the ScopedSonelLog is made before the call that logs.
 */
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::kAllKinds;
using sonel::testing_util::KindName;
using sonel::testing_util::ReadKind;
using sonel::testing_util::ScopedSonelLog;
using sonel::testing_util::StoredFile;
using testing_util::BuildFixtureVoice;
using testing_util::FixtureTrees;

typedef SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>> Quantized16Voice;
typedef SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>> Quantized8Voice;
typedef SpecializedHmmVoice<BinaryHmmVoiceTraits> LosslessVoice;

// Reads the voice header line and the voice; the voice may point into the
// returned file, which must outlive it. Null when either fails.
std::unique_ptr<tts::FileResource> LoadVoice(const StoredFile& stored, ReadKind kind,
                                             HmmVoice* voice) {
  // The order matters: VoiceInfo consumes the voice header line, which leaves the file on the
  // "<TRESK-HMM-VOICE>" line where the voice's own Load must start.
  std::unique_ptr<tts::FileResource> file = stored.Open(kind);
  if (file == nullptr) return nullptr;
  const voiceinfo::Type type = VoiceInfo().Load(file.get());
  // Both header types are let through here; whether the storage fits the class of `voice` is left
  // to its Load, which refuses a wrong compression type.
  if ((type != voiceinfo::HMM && type != voiceinfo::COMPRESSED_HMM) ||
      !voice->Load(file.get(), nullptr)) {
    return nullptr;
  }
  return file;
}

// Save writes the voice header line as well, so the stored bytes are a whole file that LoadVoice
// can read back.
bool SaveVoice(const HmmVoice& voice, StoredFile* stored) {
  return stored->Write([&](tts::FileResource* file) { return voice.Save(file); });
}

// Saves the fixture, loads it once per way of reading and saves each loaded voice again. The tree
// lookups and the second save cover what IsEquivalent leaves out, since it does not compare trees.
TEST(SpecializedHmmVoiceTest, StandardVoiceRoundTripsEveryWay) {
  file::ScratchDir dir;
  StandardHmmVoice voice;
  ASSERT_TRUE(BuildFixtureVoice(dir, &voice));
  StoredFile stored;
  ASSERT_TRUE(SaveVoice(voice, &stored));
  const std::string bytes = stored.Bytes();
  EXPECT_EQ(bytes.compare(0, 16, "VELARTO-VOICE2\r\n"), 0);
  for (ReadKind kind : kAllKinds) {
    SCOPED_TRACE(KindName(kind));
    StandardHmmVoice loaded;
    auto file = LoadVoice(stored, kind, &loaded);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(loaded.IsEquivalent(voice, 0));
    EXPECT_EQ(loaded.checksum(), 4242u);
    EXPECT_EQ(loaded.GetCepstralOrder(), 5);
    EXPECT_NE(loaded.vocoder_data(), nullptr);
    StoredFile again;
    ASSERT_TRUE(SaveVoice(loaded, &again));
    // Byte equality is stricter than IsEquivalent: it also fails if the trees or the header text
    // change on the way through a load and a save.
    EXPECT_EQ(again.Bytes(), bytes);
    // Labels reach the leaves of the hand-made trees.
    unsigned int pdf = 0;
    const RegularDecisionTreeSet* mcp = loaded.trees().Find(kModelMcp);
    ASSERT_NE(mcp, nullptr);
    // The two labels differ only in the phone between "-" and "+", so they take different
    // branches: "a" ends at pdf 2 and "e" at pdf 1. Pdf numbers start at 1.
    EXPECT_TRUE(mcp->FindPdfId(loaded.trees(), "x^y-a+b=c", 0, pdf, nullptr));
    EXPECT_EQ(pdf, 2u);
    EXPECT_TRUE(mcp->FindPdfId(loaded.trees(), "x^y-e+b=c", 0, pdf, nullptr));
    EXPECT_EQ(pdf, 1u);
  }
  // An embedded voice reads the same file.
  embedded::SpecializedHmmVoice<StandardHmmVoiceTraits> embedded_voice;
  auto file = LoadVoice(stored, ReadKind::kPlain, &embedded_voice);
  EXPECT_NE(file, nullptr);
  // Equal storage is not enough: the embedded voice is another class than `voice`, so it neither
  // compares equal to it nor can be made from it, though both read the same file.
  EXPECT_FALSE(embedded_voice.IsEquivalent(voice, 0));
  EXPECT_FALSE(embedded_voice.CompressFrom(voice));
}

// Faults that a voice file may hold, each made from the fixture's bytes.
TEST(SpecializedHmmVoiceTest, LoadRefusesBadVoices) {
  file::ScratchDir dir;
  StandardHmmVoice voice;
  ASSERT_TRUE(BuildFixtureVoice(dir, &voice));
  StoredFile stored;
  ASSERT_TRUE(SaveVoice(voice, &stored));
  const std::string good = stored.Bytes();
  // Returns a copy of the good bytes with the first occurrence of `from` replaced, so each case
  // carries a single fault. A text that is no longer in the file fails the test here instead of
  // leaving a case that tests nothing.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string bytes = good;
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
  };
  // N = 4 after "<MODELS>\n": the first int32 of the pool block.
  std::string four_states = good;
  // The tag has 8 characters and its newline is the ninth, so adding 9 gives the offset of the
  // first byte of the pool block.
  const size_t models = good.find("<MODELS>\n") + 9;
  const int32_t four = 4;
  // Copied bytewise because the offset follows text of varying length and need not be aligned for
  // an int32.
  memcpy(&four_states[models], &four, 4);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"wrong first tag", replace("<TRESK-HMM-VOICE>", "<TRESK-HMM-VOICX>"),
       "Not a Tresk HMM voice file. Expecting <TRESK-HMM-VOICE> found <TRESK-HMM-VOICX>"},
      {"compression of another class", replace("<COMPRESSION>\n0", "<COMPRESSION>\n3"),
       "Trying to load voice of wrong compression type."},
      {"sample rate", replace("<SAMPLE-RATE>\n16000", "<SAMPLE-RATE>\n48001"),
       "Invalid sampling rate: 48001 Hz"},
      {"frame period", replace("<FRAME-PERIOD>\n80", "<FRAME-PERIOD>\n0 "),
       "Invalid frame period: 0"},
      {"leaf beyond its state's pdfs", replace("\"mcp_s2_2\"", "\"mcp_s2_3\""),
       "names pdf 3, but its state has 2 pdfs"},
      {"leaf zero", replace("\"lf0_s3_1\"", "\"lf0_s3_0\""), "names pdf 0, but its state has 1"},
      {"duration leaf beyond the pool", replace("\"dur_s2_2\"", "\"dur_s2_9\""),
       "names pdf 9, but its state has 2 pdfs"},
      {"four states", four_states, "Failed to load models"},
      {"no models tag", replace("<MODELS>", "<MODELX>"), "Opening tag \"MODELS\" not found"},
      {"no closing tag", replace("</TRESK-HMM-VOICE>", "</TRESK-HMM-VOICX>"),
       "Closing tag \"TRESK-HMM-VOICE\" is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stored.SetBytes(c.bytes);
    ScopedSonelLog log;
    StandardHmmVoice loaded;
    // LoadVoice gives null for a failure of either the header line or the voice, so only the
    // message below shows that the intended check refused the file.
    EXPECT_EQ(LoadVoice(stored, ReadKind::kPlain, &loaded), nullptr);
    EXPECT_TRUE(log.Has(c.message)) << log.Text();
  }
}

// Changes the pools in memory and calls CheckModels directly. A file with four states already
// fails while its models are read, as the "four states" case above shows, and so does not reach
// this message.
TEST(SpecializedHmmVoiceTest, StateCountOtherThanThreeOrFiveIsRefused) {
  file::ScratchDir dir;
  StandardHmmVoice voice;
  ASSERT_TRUE(BuildFixtureVoice(dir, &voice));
  StandardPdfPools* pools = voice.mutable_pools();
  // Duration and cepstra have the same state type and can share the loop; F0 has its own and is
  // resized separately. All three must agree on 4, and UpdateDimensions must follow, so that the
  // state count is the only thing to refuse.
  for (auto* states : {pools->mutable_duration()->mutable_states(),
                       pools->mutable_cepstra()->mutable_states()}) {
    states->resize(4);
  }
  pools->mutable_f0()->mutable_states()->resize(4);
  pools->UpdateDimensions(4, false);
  ScopedSonelLog log;
  EXPECT_FALSE(voice.CheckModels());
  EXPECT_TRUE(log.Has("Unsupported number of HMM states: 4 (3 or 5 expected)")) << log.Text();
}

// Compresses the fixture into `Voice`, saves it and loads it mapped and
// copied; the decoded pdfs are checked by `check`.
template <typename Voice>
void CheckCompression(CompressionType type,
                      const std::function<void(const Voice&, const StandardHmmVoice&)>& check) {
  // The fixture is built twice: `source` is compressed and then destroyed, while `reference` stays
  // as the uncompressed truth for the checks at the end.
  file::ScratchDir dir;
  std::unique_ptr<StandardHmmVoice> source(new StandardHmmVoice);
  ASSERT_TRUE(BuildFixtureVoice(dir, source.get()));
  StandardHmmVoice reference;
  ASSERT_TRUE(BuildFixtureVoice(dir, &reference));
  Voice compact;
  ASSERT_TRUE(compact.CompressFrom(*source));
  // The compressed voice owns its windows and GV models.
  source.reset();
  StoredFile stored;
  ASSERT_TRUE(SaveVoice(compact, &stored));
  const std::string bytes = stored.Bytes();
  EXPECT_EQ(bytes.compare(0, 16, "VELARTO-VOICE3\r\n"), 0);
  // The header must name the storage kind, for example "<COMPRESSION>" followed by 3 for the
  // lossless voice, because Load compares it with the class. The checksum 4242 is the fixture's
  // and must pass through compression unchanged.
  EXPECT_NE(bytes.find("<COMPRESSION>\n" + std::to_string(type)), std::string::npos);
  EXPECT_NE(bytes.find("<CHECKSUM>\n4242"), std::string::npos);
  Voice mapped, copied;
  // The returned files are kept in variables because the mapped voice reads its pools from the
  // file's memory; dropping mapped_file would leave `mapped` pointing at released bytes.
  auto mapped_file = LoadVoice(stored, ReadKind::kMapped, &mapped);
  auto copied_file = LoadVoice(stored, ReadKind::kPlain, &copied);
  ASSERT_NE(mapped_file, nullptr);
  ASSERT_NE(copied_file, nullptr);
  // A mapped load refers into the file, whereas the plain load below owns a copy, as `compact`
  // does. That is why `copied` equals `compact`, but `mapped` and `copied` differ in ownership
  // even though they hold the same values.
  EXPECT_FALSE(mapped.pools().cepstra().owns_data());
  EXPECT_TRUE(copied.IsEquivalent(compact, 0));
  {
    ScopedSonelLog log;
    EXPECT_FALSE(mapped.IsEquivalent(copied, 0));
    EXPECT_TRUE(log.Has("Memory owner mismatch!")) << log.Text();
  }
  // The qualified name calls the base comparison without virtual dispatch, so it can be applied to
  // a voice of another class.
  EXPECT_TRUE(mapped.HmmVoice::IsEquivalent(reference, 0) == false);  // compression differs
  check(mapped, reference);
  // The compact trees answer as the text trees.
  for (const char* label : {"x^y-a+b=c", "x^y-e+b=c"}) {
    // The compact trees are searched through a query object made from their own query data, and it
    // must be initialized with the label before the search. The text trees take the label alone,
    // hence the null query below.
    FastSpecQuery_by_Ulbrim query(mapped.trees().query_data());
    ASSERT_TRUE(query.Initialize(label));
    unsigned short compact_pdf = 0;
    unsigned int pdf = 0;
    ASSERT_TRUE(mapped.trees().Find(kModelMcp)->FindPdfId(mapped.trees(), label, 0, compact_pdf,
                                                          &query));
    ASSERT_TRUE(reference.trees().Find(kModelMcp)->FindPdfId(reference.trees(), label, 0, pdf,
                                                             nullptr));
    EXPECT_EQ(compact_pdf, pdf) << label;
  }
}

TEST(SpecializedHmmVoiceTest, LosslessCompressionKeepsEveryBit) {
  // Compares raw bytes, 8 per dimension for a 4-byte mean and a 4-byte variance. A float
  // comparison would let some changes pass, such as 0.0 turning into -0.0.
  CheckCompression<LosslessVoice>(
      kCompressionLossless, [](const LosslessVoice& voice, const StandardHmmVoice& reference) {
        const auto& cepstra = reference.pools().cepstra();
        for (uint32_t s = 0; s < cepstra.num_states(); ++s) {
          for (uint32_t j = 0; j < cepstra.num_pdfs(s); ++j) {
            EXPECT_EQ(memcmp(voice.pools().cepstra().pdf(s, j), cepstra.pdf(s, j).data(),
                             8 * cepstra.dimension()),
                      0);
            // F0 is read with the state and pdf numbers of the cepstral pool, so the fixture needs
            // at least as many F0 pdfs in each state.
            EXPECT_EQ(voice.pools().f0().voiced(s, j), reference.pools().f0().pdf(s, j).voiced);
          }
        }
      });
}

// Values are compared as floats within a few units in the last place, not bit for bit as in the
// lossless case, because they come back through a codebook.
template <typename Voice>
void CheckQuantized(const Voice& voice, const StandardHmmVoice& reference) {
  // Fewer distinct values than codewords: every value has its own codeword.
  const auto& cepstra = reference.pools().cepstra();
  for (uint32_t s = 0; s < cepstra.num_states(); ++s) {
    for (uint32_t j = 0; j < cepstra.num_pdfs(s); ++j) {
      for (uint32_t d = 0; d < cepstra.dimension(); ++d) {
        const OneDimPdf got = voice.pools().cepstra().Get(s, j, d);
        EXPECT_FLOAT_EQ(got.mean, cepstra.pdf(s, j)[d].mean);
        EXPECT_FLOAT_EQ(got.variance, cepstra.pdf(s, j)[d].variance);
      }
      EXPECT_EQ(voice.pools().f0().voiced(s, j), reference.pools().f0().pdf(s, j).voiced);
    }
  }
}

TEST(SpecializedHmmVoiceTest, QuantizedCompressionDecodesToTheSource) {
  CheckCompression<Quantized16Voice>(kCompression16Bit, CheckQuantized<Quantized16Voice>);
  CheckCompression<Quantized8Voice>(kCompression8Bit, CheckQuantized<Quantized8Voice>);
}

TEST(SpecializedHmmVoiceTest, SmallPoolsStillGetWholeCodebooks) {
  StandardPdfPool source;
  source.set_dimension(2);
  source.mutable_states()->assign(4, std::vector<std::vector<OneDimPdf>>(5));
  // The value is raised before it is used, so pdf number n gets mean n and variance n / 8 in both
  // dimensions. With 4 states of 5 pdfs the last one holds 20 and 2.5, which makes 20 distinct
  // values for 256 codewords.
  float value = 0;
  for (auto& state : *source.mutable_states()) {
    for (auto& pdf : state) pdf.assign(2, {value += 1, value / 8});
  }
  ScopedSonelLog log;
  QuantizedPdfPool<uint16_t> pool;
  // Having fewer values than clusters is logged for the means and for the variances, yet the
  // compression succeeds.
  ASSERT_TRUE(CompressPool(source, &pool));
  EXPECT_TRUE(log.Has("means: Too many clusters (256) for the dataset of size 20")) << log.Text();
  EXPECT_TRUE(log.Has("vars: Too many clusters (256) for the dataset of size 20"));
  // Codes of 2 + 2 x 4 + 2 x 2 x 20 = 90 bytes, padded to 92, then the codebooks.
  EXPECT_EQ(pool.EstimateSize(), 92 + 2048 * 2u);
  // State 3, pdf 4 is the last pdf, so a wrong state offset in the codes would show here.
  EXPECT_FLOAT_EQ(pool.Get(3, 4, 1).mean, source.pdf(3, 4)[1].mean);
}

TEST(SpecializedHmmVoiceTest, CompressionRefusesWhatItCannotMake) {
  file::ScratchDir dir;
  StandardHmmVoice source;
  // The second question pattern, "a^*", has no leading star. The standard voice accepts it as
  // text, but the compact trees cannot express it, so the source is valid and only its compression
  // fails.
  ASSERT_TRUE(BuildFixtureVoice(dir, &source, FixtureTrees("\"*-a+*\",\"a^*\"")));
  {
    ScopedSonelLog log;
    LosslessVoice compact;
    EXPECT_FALSE(compact.CompressFrom(source));
    EXPECT_TRUE(log.Has("is not of the form *text*")) << log.Text();
  }
  {
    StandardHmmVoice standard;
    // A standard voice is not a possible target, because compression does not copy trees into one.
    EXPECT_FALSE(standard.CompressFrom(source));
    StandardHmmVoice good;
    LosslessVoice lossless, twice;
    ASSERT_TRUE(BuildFixtureVoice(dir, &good));
    ASSERT_TRUE(lossless.CompressFrom(good));
    ScopedSonelLog log;
    // The source must hold uncompressed pools, so an already compressed voice is refused even when
    // the target has the same class.
    EXPECT_FALSE(twice.CompressFrom(lossless));
    EXPECT_TRUE(log.Has("Only standard voices can be compressed"));
  }
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
