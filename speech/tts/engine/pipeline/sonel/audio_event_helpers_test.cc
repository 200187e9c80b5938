/*
 * Checks the audio conversions byte by byte, then CopySpecifications over a table of cases. Each
 * case builds a three-phoneme utterance and a message of chosen size, copies, and compares compact
 * text forms of the resulting specifications and phonemes. Failing cases are compared in the same
 * way, which pins down what stays in the message after an error. A last test reads the count that
 * is logged at verbosity 1.
 */
#include "speech/tts/engine/pipeline/sonel/audio_event_helpers.h"

#include <android/host_log_sink.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"

namespace speech {
namespace tts {
namespace {

using sonel::LinguisticItem;
using sonel::LinguisticUtterance;
using sonel::UtteranceP;
using sonel::testing_util::UtteranceBuilder;

TEST(AudioBufferTest, SamplesAsLittleEndianBytes) {
  const std::vector<short> samples = {0x0102, -2, 0};
  AudioBuffer buffer;
  SetAudioBuffer(samples.data(), 3, 8000, &buffer);
  // 0x0102 becomes 02 01, and -2, which is 0xfffe, becomes fe ff. The length 6 is given because
  // the text contains zero bytes.
  EXPECT_EQ(buffer.samples(), std::string("\x02\x01\xfe\xff\x00\x00", 6));
  EXPECT_EQ(buffer.sample_rate(), 8000);

  const std::vector<short> many(1024, 7);
  SetAudioBuffer(many.data(), 1024, 16000, &buffer);
  // The buffer is reused, so 2048 also shows that the six earlier bytes were replaced and not
  // added to.
  EXPECT_EQ(buffer.samples().size(), 2048u);

  // The pointer is valid here, so the count of 0 alone empties the samples, while the new rate is
  // still taken.
  SetAudioBuffer(many.data(), 0, 22050, &buffer);
  EXPECT_TRUE(buffer.has_samples());
  EXPECT_EQ(buffer.samples(), "");
  EXPECT_EQ(buffer.sample_rate(), 22050);
}

TEST(AudioBufferTest, WaveRoundTrip) {
  sonel::WaveData data;
  // Includes both ends of the 16-bit range, so a lost sign or a clipped value would show.
  const int16_t samples[] = {1, -1, 32767, -32768};
  data.Set(4, 11025, samples);
  sonel::Wave wave(&data);
  AudioBuffer buffer;
  WaveToAudioBuffer(&wave, &buffer);
  EXPECT_EQ(buffer.samples().size(), 8u);
  EXPECT_EQ(buffer.sample_rate(), 11025);

  // Makes 9 bytes, which still read back as 4 samples.
  buffer.mutable_samples()->push_back('\x05');  // an odd last byte is ignored
  sonel::Wave back;
  AudioBufferToWave(buffer, &back);
  EXPECT_TRUE(back.owns_data());
  EXPECT_EQ(back.samples(), data.samples());
  EXPECT_EQ(back.sample_rate(), 11025);

  AudioBuffer empty;
  WaveToAudioBuffer(nullptr, &empty);
  EXPECT_TRUE(empty.has_samples());
  EXPECT_EQ(empty.samples(), "");
}

// A message with `phonemes` phonemes and `specs` specifications, each
// specification's end set to 9.
UtteranceP Message(int phonemes, int specs) {
  UtteranceP message;
  for (int i = 0; i < phonemes; ++i) message.add_phonemes();
  // None of the utterances built in the table has an end of 9, so a 9.00 in a result means that
  // the copy left that field alone.
  for (int i = 0; i < specs; ++i) message.add_specifications()->set_end(9.0f);
  return message;
}

// One row: how the utterance and message are built, which flags are passed, and what the message
// must hold afterwards, also when the copy fails.
struct CopyCase {
  const char* what;
  bool diphones;  // the first phoneme without a specification
  bool diagnostics, timing;
  int message_phonemes, message_specs;
  bool ok;
  // Per message specification: "parent:end:diagnostics", "-" for unset.
  std::vector<std::string> specs;
  // Per message phoneme: "first..last", "-" for none.
  std::vector<std::string> phonemes;
};

std::string Describe(const sonel::Specification& s) {
  // Four characters of the printed number are kept, so 0.1 reads "0.10" and 9 reads "9.00".
  return (s.has_parent() ? std::to_string(s.parent()) : "-") + ":" +
         (s.has_end() ? std::to_string(s.end()).substr(0, 4) : "-") + ":" +
         (s.has_sonel1_diagnostics() ? s.sonel1_diagnostics() : "-");
}

std::string Describe(const sonel::Phoneme& p) {
  // Judges by the first daughter alone; the copy sets or clears both together.
  if (!p.has_first_daughter()) return "-";
  return std::to_string(p.first_daughter()) + ".." + std::to_string(p.last_daughter());
}

TEST(CopySpecificationsTest, Cases) {
  // In the first row the message has one phoneme for three in the utterance, yet the result is
  // true, because with both flags off the copy returns before it looks at either. In the two
  // failing rows, specifications 0 and 1 are done before 2 fails, so their entries and daughter
  // links remain.
  const CopyCase kCases[] = {
      {"both off: untouched", false, false, false, 1, 0, true, {}, {"-"}},
      {"timing", false, false, true, 3, 0, true,
       {"0:0.10:-", "1:-:-", "2:0.30:-"}, {"0..0", "1..1", "2..2"}},
      {"diagnostics", false, true, false, 3, 0, true,
       {"0:-:end 0.100000 ; ", "1:-:", "2:-:end 0.300000 ; "}, {"0..0", "1..1", "2..2"}},
      {"extra message specifications stay", false, false, true, 3, 4, true,
       {"0:0.10:-", "1:9.00:-", "2:0.30:-", "-:9.00:-"}, {"0..0", "1..1", "2..2"}},
      {"too few message phonemes", false, false, true, 2, 0, false,
       {"0:0.10:-", "1:-:-"}, {"0..0", "1..1"}},
      {"diphones: each specification to its own phoneme", true, false, true, 3, 0, true,
       {"1:-:-", "2:0.30:-"}, {"-", "0..0", "1..1"}},
      {"a specification without a phoneme", false, false, true, 3, 0, false,
       {"0:0.10:-", "1:-:-"}, {"0..0", "1..1", "-"}},
  };
  for (const CopyCase& c : kCases) {
    // Phonemes a, b, c; specification ends 0.1, none, 0.3 (one per phoneme,
    // or none on the first with diphones).
    LinguisticUtterance u;
    UtteranceBuilder b(&u);
    b.Phrase("p");
    b.Token("abc");
    b.Word("abc");
    b.Syllable("1");
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      b.Phoneme(names[i]);
      // Leaves two specifications for three phonemes, so specification 0 belongs to phoneme 1 and
      // specification 1 to phoneme 2.
      if (c.diphones && i == 0) continue;
      LinguisticItem* spec = b.Spec();
      // Here i counts phonemes, so it is b that lacks an end, with or without diphones.
      if (i != 1) spec->set("end", i == 0 ? 0.1f : 0.3f);
    }
    // Tells the two failing rows apart: with three message phonemes the last specification loses
    // its parent, while with two the message is simply too short for it.
    if (c.message_phonemes == 3 && !c.ok) u.specifications()->tail()->set_parent(nullptr);
    UtteranceP message = Message(c.message_phonemes, c.message_specs);
    if (c.diphones) {
      // What a one-to-one copy would have left wrong.
      message.mutable_phonemes(0)->set_first_daughter(0);
      message.mutable_phonemes(0)->set_last_daughter(0);
    }
    // Serialized in advance so that the row with both flags off can be compared as a whole, beyond
    // the fields Describe prints.
    const std::string before = message.SerializeAsString();
    android_host::ScopedLogCapture log;
    EXPECT_EQ(CopySpecifications(u, c.diagnostics, c.timing, &message), c.ok) << c.what;
    if (!c.diagnostics && !c.timing) {
      EXPECT_EQ(message.SerializeAsString(), before) << c.what;
    }
    std::vector<std::string> specs, phonemes;
    for (const auto& s : message.specifications()) specs.push_back(Describe(s));
    for (const auto& p : message.phonemes()) phonemes.push_back(Describe(p));
    EXPECT_EQ(specs, c.specs) << c.what;
    EXPECT_EQ(phonemes, c.phonemes) << c.what;
    if (!c.ok) {
      // Both failing rows stop at the third specification, which counts as #2 from zero.
      EXPECT_NE(log.Text().find("Non-existing phoneme for specification #2"), std::string::npos)
          << c.what << log.Text();
    }
  }
}

TEST(CopySpecificationsTest, CountsEveryEntryAtVerbosity) {
  LinguisticUtterance u;
  UtteranceBuilder(&u).Simple("p", {"ab"}, true);
  // The word "ab" gives two specifications, while the message starts with five, so the 5 expected
  // in the log is the size of the message and not the number copied.
  UtteranceP message = Message(2, 5);
  const int32_t verbosity = compat::FLAGS_v;
  // The flag is global, so it is put back right after the copy. The check in between is an EXPECT,
  // which does not leave the test before that happens.
  compat::FLAGS_v = 1;
  android_host::ScopedLogCapture log;
  EXPECT_TRUE(CopySpecifications(u, true, true, &message));
  compat::FLAGS_v = verbosity;
  EXPECT_NE(log.Text().find("Copied 5 specification entries."), std::string::npos) << log.Text();
}

}  // namespace
}  // namespace tts
}  // namespace speech
