/*
 * Saves a small in-memory voice in each compression, then reads it back through both factories and
 * checks the class that results. SavedFixture produces the file bytes, which some tests edit to
 * damage or alter the header. Manufacture then follows the loading order: header line, factory,
 * Load from the position the factory restored. Refusals are recognised by a null voice together
 * with the logged message.
 */
#include "speech/sonel/engine/hmm/synthesizer_common/abstract_voice_factory.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ReadKind;
using sonel::testing_util::ScopedSonelLog;
using sonel::testing_util::StoredFile;
using testing_util::BuildFixtureVoice;

// The fixture saved with `compression`.
std::string SavedFixture(CompressionType compression) {
  // The standard voice is built in every case, since it is either saved itself or is the source
  // that CompressFrom converts.
  file::ScratchDir dir;
  StandardHmmVoice standard;
  EXPECT_TRUE(BuildFixtureVoice(dir, &standard));
  std::unique_ptr<HmmVoice> voice;
  switch (compression) {
    // Leaving voice null here makes the Save below fall back to the standard voice.
    case kCompressionStandard:
      break;
    case kCompression16Bit:
      voice.reset(new SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>);
      break;
    case kCompression8Bit:
      voice.reset(new SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>);
      break;
    case kCompressionLossless:
      voice.reset(new SpecializedHmmVoice<BinaryHmmVoiceTraits>);
      break;
  }
  if (voice != nullptr) {
    EXPECT_TRUE(voice->CompressFrom(standard));
  }
  StoredFile stored;
  EXPECT_TRUE(stored.Write(
      [&](tts::FileResource* file) { return (voice ? *voice : standard).Save(file); }));
  return stored.Bytes();
}

// Stores `bytes`, reads the header line, manufactures and loads the voice
// (mapped: `file` must outlive it); null when a step fails.
std::unique_ptr<HmmVoice> Manufacture(const std::string& bytes, bool embedded, StoredFile* stored,
                                      std::unique_ptr<tts::FileResource>* file) {
  stored->SetBytes(bytes);
  *file = stored->Open(ReadKind::kMapped);
  if (*file == nullptr) return nullptr;
  // Loading the voice info consumes the header line and leaves the file at the opening tag, where
  // the factory expects to start.
  const voiceinfo::Type type = VoiceInfo().Load(file->get());
  EXPECT_TRUE(type == voiceinfo::HMM || type == voiceinfo::COMPRESSED_HMM);
  std::unique_ptr<HmmVoice> voice(embedded ? ManufactureEmbeddedVoice(file->get())
                                           : ManufactureFullVoice(file->get()));
  // The factory seeks back after peeking at the compression, so Load reads the opening tag and
  // that section again. Without the seek it would start in the middle of the header.
  if (voice == nullptr || !voice->Load(file->get(), nullptr)) return nullptr;
  return voice;
}

// True when the voice has class Voice or one derived from it; a null voice gives false.
template <typename Voice>
bool Is(const HmmVoice* voice) {
  return dynamic_cast<const Voice*>(voice) != nullptr;
}

TEST(AbstractVoiceFactoryTest, EachCompressionGetsItsClass) {
  // Each row pairs a compression with one class check per factory. The checks are plain function
  // pointers because each is a different instantiation of Is.
  const struct {
    CompressionType compression;
    bool (*full)(const HmmVoice*);
    bool (*embedded)(const HmmVoice*);
  } kCases[] = {
      {kCompressionStandard, Is<SpecializedHmmVoice<StandardHmmVoiceTraits>>,
       Is<embedded::SpecializedHmmVoice<StandardHmmVoiceTraits>>},
      {kCompression16Bit, Is<SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>>,
       Is<embedded::SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>>},
      {kCompression8Bit, Is<SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>>,
       Is<embedded::SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>>},
      {kCompressionLossless, Is<SpecializedHmmVoice<BinaryHmmVoiceTraits>>,
       Is<embedded::SpecializedHmmVoice<BinaryHmmVoiceTraits>>},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.compression);
    const std::string bytes = SavedFixture(c.compression);
    for (bool embedded : {false, true}) {
      // Locals are destroyed in reverse order, so declaring stored and file before voice keeps the
      // mapped data alive until the voice is gone.
      StoredFile stored;
      std::unique_ptr<tts::FileResource> file;
      std::unique_ptr<HmmVoice> voice = Manufacture(bytes, embedded, &stored, &file);
      ASSERT_NE(voice, nullptr) << embedded;
      EXPECT_TRUE(embedded ? c.embedded(voice.get()) : c.full(voice.get()));
      EXPECT_EQ(voice->compression_type(), c.compression);
      EXPECT_EQ(voice->sample_rate(), 16000u);
    }
  }
}

// The header line's type is only checked to be an HMM one; the compression
// section alone picks the class.
TEST(AbstractVoiceFactoryTest, CompressionSectionOutranksTheHeaderLine) {
  std::string bytes = SavedFixture(kCompression16Bit);
  // Pins the 14-character prefix, so that index 13 is certain to be the version digit changed
  // next.
  ASSERT_EQ(bytes.compare(0, 14, "VELARTO-VOICE3"), 0);
  // The header line now carries another version while the compression section still says 16-bit;
  // the class must follow the section.
  bytes[13] = '2';
  StoredFile stored;
  std::unique_ptr<tts::FileResource> file;
  std::unique_ptr<HmmVoice> voice = Manufacture(bytes, false, &stored, &file);
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(Is<SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>>(voice.get()));
}

TEST(AbstractVoiceFactoryTest, NoCompressionSectionMeansStandard) {
  std::string bytes = SavedFixture(kCompressionStandard);
  const std::string section = "<COMPRESSION>\n0\n</COMPRESSION>";
  const size_t at = bytes.find(section);
  ASSERT_NE(at, std::string::npos);
  // With the section gone, the token after the opening tag is not <COMPRESSION>, so the factory
  // keeps its default of 0, the standard class, and still seeks back for Load.
  bytes.erase(at, section.size());
  StoredFile stored;
  std::unique_ptr<tts::FileResource> file;
  std::unique_ptr<HmmVoice> voice = Manufacture(bytes, true, &stored, &file);
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(Is<embedded::SpecializedHmmVoice<StandardHmmVoiceTraits>>(voice.get()));
}

TEST(AbstractVoiceFactoryTest, RefusesBadHeaders) {
  const std::string good = SavedFixture(kCompressionStandard);
  // Returns the good bytes with the first occurrence of from replaced. A missing from is reported,
  // as the case would otherwise run on an undamaged file.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string bytes = good;
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
  };
  // Both numeric cases meet the same check: the value is compared as unsigned, so -1 turns into a
  // huge number and exceeds 3 just as 7 does.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"opening tag", replace("<TRESK-HMM-VOICE>", "<TRESK-HMM-VOICES>"),
       "Invalid opening tag in HMM voice"},
      {"compression 7", replace("<COMPRESSION>\n0", "<COMPRESSION>\n7"),
       "Invalid compression type: 7"},
      {"compression -1", replace("<COMPRESSION>\n0", "<COMPRESSION>\n-1"),
       "Invalid compression type: -1"},
      {"closing tag", replace("</COMPRESSION>", "</COMPRESSIO>"),
       "Closing tag \"COMPRESSION\" not found"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool embedded : {false, true}) {
      ScopedSonelLog log;
      StoredFile stored;
      std::unique_ptr<tts::FileResource> file;
      EXPECT_EQ(Manufacture(c.bytes, embedded, &stored, &file), nullptr);
      // Manufacture also returns null when Load fails, so the message and the source file name in
      // the log prove that the factory itself refused the file.
      EXPECT_TRUE(log.Has(c.message)) << log.Text();
      EXPECT_TRUE(log.Has("[abstract_voice_factory-inl.h:")) << log.Text();
    }
  }
  ScopedSonelLog log;
  // A null file is refused before anything is read from it.
  EXPECT_EQ(ManufactureFullVoice(nullptr), nullptr);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
