/*
 * Checks the voice header from both sides: literal file contents go through Load, and saved
 * headers are compared byte for byte and then loaded again. The tests also pin the file position
 * after a read, because the voice data starts right behind the header line. Error lines are
 * observed through a scoped log.
 */
#include "speech/sonel/engine/synthesizer/voice_info.h"

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::OpenText;
using testing_util::ScopedSonelLog;

// One file content with the type Load must give and whether it must log the header error; `what`
// labels the row in failure messages.
struct HeaderCase {
  const char* what;
  std::string content;
  voiceinfo::Type type;
  bool logs_error;
};

TEST(VoiceInfoTest, LoadsHeaderLines) {
  // The rows "unknown digit" and "two digits" both give UNKNOWN, but the first has the right shape
  // and stays silent, while the second fails the length check and logs.
  const HeaderCase kCases[] = {
      {"CR LF", "VELARTO-VOICE1\r\nrest", voiceinfo::MEMORY_MAPPED, false},
      {"LF alone", "VELARTO-VOICE1\nrest", voiceinfo::MEMORY_MAPPED, false},
      {"no line end", "VELARTO-VOICE2", voiceinfo::HMM, false},
      {"compressed HMM", "VELARTO-VOICE3\r\n", voiceinfo::COMPRESSED_HMM, false},
      {"ASCII", "VELARTO-VOICE0\r\n", voiceinfo::ASCII, false},
      {"unknown digit", "VELARTO-VOICE7\r\n", voiceinfo::UNKNOWN, false},
      {"two digits", "VELARTO-VOICE12\r\n", voiceinfo::UNKNOWN, true},
      {"other prefix", "VELARTO-VOICX2\r\n", voiceinfo::UNKNOWN, true},
      {"not a header", "<TRESK-HMM-VOICE>\n", voiceinfo::UNKNOWN, true},
      {"empty file", "", voiceinfo::UNKNOWN, false},
  };
  file::ScratchDir dir;
  for (const HeaderCase& c : kCases) {
    for (bool memory : {false, true}) {
      // A fresh log for each pass keeps an error of one row from counting for the next.
      ScopedSonelLog log;
      auto file = OpenText(dir, "voice", c.content, memory);
      ASSERT_NE(file, nullptr);
      // Starting from HMM shows that Load overwrites the old type even when it ends in UNKNOWN.
      VoiceInfo info(voiceinfo::HMM);
      EXPECT_EQ(info.Load(file.get()), c.type) << c.what;
      EXPECT_EQ(info.type(), c.type) << c.what;
      EXPECT_EQ(log.Has("Invalid voice header"), c.logs_error) << c.what << "\n" << log.Text();
    }
  }
}

TEST(VoiceInfoTest, HeaderLineEndsWhereTheDataBegins) {
  file::ScratchDir dir;
  auto file = OpenText(dir, "voice", "VELARTO-VOICE2\r\n<TRESK-HMM-VOICE>\n");
  VoiceInfo info;
  EXPECT_EQ(info.Load(file.get()), voiceinfo::HMM);
  // 13 prefix characters, one digit and CR LF make 16, so the next read starts at '<'.
  EXPECT_EQ(file->Tell(), 16);
}

TEST(VoiceInfoTest, SavedTypesLoadBack) {
  file::ScratchDir dir;
  for (voiceinfo::Type type : {voiceinfo::ASCII, voiceinfo::MEMORY_MAPPED, voiceinfo::HMM,
                               voiceinfo::COMPRESSED_HMM}) {
    const std::string path = dir.path() + "/saved";
    {
      // The inner block destroys the writer before the same path is opened for reading.
      std::unique_ptr<tts::FileResource> out(
          tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
      ASSERT_NE(out, nullptr);
      ASSERT_TRUE(VoiceInfo(type).Save(out.get()));
    }
    std::unique_ptr<tts::FileResource> in(
        tts::SimpleFileResource::Open(path, tts::FileResource::READ));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->length(), 16);
    std::string bytes;
    in->ReadToString(&bytes, -1);
    EXPECT_EQ(bytes, std::string("VELARTO-VOICE") + static_cast<char>('0' + type) + "\r\n");
    // ReadToString has moved the position away from the start, so this passes because GetVoiceType
    // seeks to 0 before it loads.
    EXPECT_EQ(GetVoiceType(in.get()), type);
    EXPECT_EQ(in->Tell(), 0);
    // Needs no seek of its own, since GetVoiceType has left the file at 0.
    EXPECT_EQ(VoiceInfo().Load(in.get()), type);
  }
}

TEST(VoiceInfoTest, NamesTypes) {
  EXPECT_STREQ(VoiceInfo(voiceinfo::ASCII).ToString(), "ASCII");
  EXPECT_STREQ(VoiceInfo(voiceinfo::MEMORY_MAPPED).ToString(), "Memory mapped");
  EXPECT_STREQ(VoiceInfo(voiceinfo::HMM).ToString(), "HMM");
  EXPECT_STREQ(VoiceInfo(voiceinfo::COMPRESSED_HMM).ToString(), "Compressed HMM");
  EXPECT_STREQ(VoiceInfo().ToString(), "Unknown");
  EXPECT_EQ(VoiceInfo().CharToType('3'), voiceinfo::COMPRESSED_HMM);
  // 4 is the number of UNKNOWN, yet '4' lies outside the accepted digits and gets there through
  // the fallback.
  EXPECT_EQ(VoiceInfo().CharToType('4'), voiceinfo::UNKNOWN);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
