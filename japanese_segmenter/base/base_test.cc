/*
 * Exercises the base layer of the segmenter library: one-time calls, singletons, fingerprints,
 * file mapping, version comparison, flags and log output. The fingerprints are compared with a
 * second, plainer implementation written here, while the other tests use fixed expectations, with
 * real files in a scratch directory for the mapping. Singletons and flags are process-wide, so
 * their tests finalize or reset them before returning.
 */
#include <android/host_log_sink.h>
#include <pthread.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "japanese_segmenter/base/flags.h"
#include "japanese_segmenter/base/hash.h"
#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/base/mmap.h"
#include "japanese_segmenter/base/once.h"
#include "japanese_segmenter/base/version.h"

namespace ruzen {
namespace {

// Kept outside the function because CountRun takes no argument through which it could report.
int runs = 0;
void CountRun() { ++runs; }

TEST(OnceTest, RunsOnceUntilReset) {
  static once_t once = RUZEN_ONCE_INIT;
  runs = 0;
  CallOnce(&once, &CountRun);
  CallOnce(&once, &CountRun);
  EXPECT_EQ(runs, 1);
  ResetOnce(&once);
  CallOnce(&once, &CountRun);
  EXPECT_EQ(runs, 2);
  // A null once or a null function must be ignored, so the count stays at 2.
  CallOnce(nullptr, &CountRun);
  CallOnce(&once, nullptr);
  EXPECT_EQ(runs, 2);
}

// Allocated on the heap and never deleted, so a Tracked destructor that runs late in the process
// still has a list to append to.
std::vector<int>* destroyed = new std::vector<int>;
template <int N>
struct Tracked {
  // Records the type's number, which makes the order of destruction visible to the test.
  ~Tracked() { destroyed->push_back(N); }
};

TEST(SingletonTest, OneInstanceUntilFinalizedInReverseOrder) {
  Tracked<1>* first = Singleton<Tracked<1>>::get();
  EXPECT_EQ(first, Singleton<Tracked<1>>::get());
  Singleton<Tracked<2>>::get();
  // Clearing after both instances exist leaves only what Finalize destroys: 2, created last, and
  // then 1.
  destroyed->clear();
  SingletonFinalizer::Finalize();
  EXPECT_EQ(*destroyed, (std::vector<int>{2, 1}));
  // Made again on the next use.
  EXPECT_NE(Singleton<Tracked<1>>::get(), nullptr);
  // Destroys the instance made by the check above, so none outlives the test.
  SingletonFinalizer::Finalize();
}

// lookup2 from its definition: the input cut into 12-byte blocks of three
// little-endian words; the last, shorter block is padded with zeros, its
// third word shifted up one byte to make room for the length.
uint32_t Lookup2Oracle(const std::string& text, uint32_t seed) {
  auto mix = [](uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
  };
  auto word = [&](const std::string& block, int i) {
    uint32_t w = 0;
    // Starts at the highest byte and shifts it up, which gives a little-endian word: bytes 01 02
    // 03 04 become 0x04030201. The cast to uint8_t keeps a byte of 0x80 or more from being
    // sign-extended over the other bits.
    for (int j = 3; j >= 0; --j) w = w << 8 | static_cast<uint8_t>(block[4 * i + j]);
    return w;
  };
  uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = seed;
  size_t at = 0;
  for (; at + 12 <= text.size(); at += 12) {
    const std::string block = text.substr(at, 12);
    a += word(block, 0);
    b += word(block, 1);
    c += word(block, 2);
    mix(a, b, c);
  }
  std::string tail = text.substr(at);
  // The tail has at most 11 bytes, so its twelfth byte is always padding and the shift by 8 below
  // loses no input.
  tail.resize(12, '\0');
  a += word(tail, 0);
  b += word(tail, 1);
  c += static_cast<uint32_t>(text.size()) + (word(tail, 2) << 8);
  // Runs even when the tail is empty, so the length always gets mixed in.
  mix(a, b, c);
  return c;
}

TEST(HashTest, Fingerprint32MatchesTheDefinitionAtEveryTailLength) {
  std::string text;
  // Lengths 0 to 40 cover zero to three full blocks and every tail from 0 to 11 bytes.
  for (int length = 0; length <= 40; ++length) {
    for (uint32_t seed : {0u, 31331u, 0xFD12DEFFu, 0xFFFFFFFFu}) {
      EXPECT_EQ(Hash::Fingerprint32WithSeed(text, seed), Lookup2Oracle(text, seed))
          << "length " << length << " seed " << seed;
    }
    // Grows the text by one byte per round. The first 19 bytes run from 0x80 to 0xFE, which would
    // expose sign extension in the hash; later ones wrap round to small values.
    text.push_back(static_cast<char>(0x80 + length * 7));
  }
  EXPECT_EQ(Hash::Fingerprint32("key"), Hash::Fingerprint32WithSeed("key", 0xFD12DEFF));
}

TEST(HashTest, SixtyFourBitsJoinTwoSeeds) {
  for (const char* text : {"", "key", "value", "tokens", "freq_pos"}) {
    const uint64_t fp = Hash::FingerprintWithSeed(text, 12345);
    EXPECT_EQ(fp >> 32, Hash::Fingerprint32WithSeed(text, 12345));
    // The lower half uses the fixed seed 31331 whatever seed the caller passes, so only the upper
    // half depends on 12345.
    EXPECT_EQ(fp & 0xFFFFFFFF, Hash::Fingerprint32WithSeed(text, 31331));
    EXPECT_EQ(Hash::Fingerprint(text), Hash::FingerprintWithSeed(text, 28015));
  }
  EXPECT_NE(Hash::FingerprintWithSeed("key", 1), Hash::FingerprintWithSeed("key", 2));
}

TEST(MmapTest, MapsWholeFilesAndRefusesOtherModes) {
  file::ScratchDir dir;
  const std::string path = dir.Write("data", "abcdef");
  Mmap mmap;
  // None of these is exactly "r" or "r+"; a mode that merely begins with a valid one, such as
  // "r+x", must fail too.
  for (const char* mode : {"w", "", "rw", "r+x"}) {
    EXPECT_FALSE(mmap.Open(path.c_str(), mode)) << mode;
  }
  // The refused "w" must not have truncated the file.
  EXPECT_EQ(file::ReadFile(path), "abcdef");
  ASSERT_TRUE(mmap.Open(path.c_str(), "r"));
  EXPECT_EQ(std::string(mmap.begin(), mmap.size()), "abcdef");
  // Opens again without a Close in between, so Open has to cope with an existing mapping.
  ASSERT_TRUE(mmap.Open(path.c_str(), "r+"));
  // The write goes through the mapping, and the file must show it after Close, which a private
  // copy of the pages would not do.
  mmap.begin()[0] = 'X';
  mmap.Close();
  EXPECT_EQ(file::ReadFile(path), "Xbcdef");
  EXPECT_FALSE(mmap.Open(dir.Path("missing").c_str(), "r"));
  EXPECT_FALSE(mmap.Open(dir.path().c_str(), "r"));
  ASSERT_TRUE(mmap.Open(dir.Write("empty", "").c_str(), "r"));
  EXPECT_EQ(mmap.size(), 0u);
}

TEST(VersionTest, OlderVersions) {
  // The flag tells whether a is older than b. Parts compare as numbers, so 1.10 is newer than 1.9
  // although it sorts earlier as text. A version that runs out of parts first is older, and
  // "Unknown" is older than nothing and newer than nothing.
  struct Case {
    const char* a;
    const char* b;
    bool older;
  } cases[] = {
      {"1.2.3.4", "1.2.3.4", false}, {"1.2.3.4", "1.2.3.5", true},
      {"1.2.3.5", "1.2.3.4", false}, {"1.10.0.0", "1.9.0.0", false},
      {"1.9.0.0", "1.10.0.0", true}, {"1.2", "1.2.0", true},
      {"Unknown", "1.0.0.0", false}, {"1.0.0.0", "Unknown", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Version::CompareVersion(c.a, c.b), c.older) << c.a << " " << c.b;
  }
  const std::string version = Version::GetRuzenVersion();
  // Three dots mean four parts.
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
}

TEST(FlagsTest, SetFlagParsesByType) {
  // These defaults hold only while no earlier test leaves a flag changed.
  EXPECT_TRUE(FLAGS_colored_log);
  EXPECT_FALSE(FLAGS_logtostderr);
  EXPECT_EQ(FLAGS_v, 0);
  EXPECT_FALSE(ruzen_flags::SetFlag("no_such_flag", "1"));
  EXPECT_TRUE(ruzen_flags::SetFlag("logtostderr", "yes"));
  EXPECT_TRUE(FLAGS_logtostderr);
  EXPECT_TRUE(ruzen_flags::SetFlag("logtostderr", "f"));
  EXPECT_FALSE(FLAGS_logtostderr);
  EXPECT_TRUE(ruzen_flags::SetFlag("logtostderr", ""));
  EXPECT_TRUE(FLAGS_logtostderr);
  EXPECT_FALSE(ruzen_flags::SetFlag("logtostderr", "maybe"));
  EXPECT_TRUE(ruzen_flags::SetFlag("v", "3"));
  EXPECT_EQ(FLAGS_v, 3);
  EXPECT_FALSE(ruzen_flags::SetFlag("v", "3x"));
  // The number fits 64 bits but not the flag's int32_t, so it is rejected and the flag keeps 3.
  EXPECT_FALSE(ruzen_flags::SetFlag("v", "99999999999"));
  EXPECT_EQ(FLAGS_v, 3);
  // Puts the defaults back for whatever runs next in the process.
  ruzen_flags::SetFlag("v", "0");
  ruzen_flags::SetFlag("logtostderr", "false");
}

// A finished statement goes to the Android log with its severity and the
// library's tag, one line each, and leaves its stream empty.
TEST(LoggingTest, TheFinalizerSendsTheLineAndEmptiesTheStream) {
  android_host::ScopedLogCapture log;
  std::ostringstream stream;
  // Severities stay at 6 or below, because a higher one would end the test process. The empty text
  // must still produce a line holding just the line end.
  const struct {
    int severity;
    const char* text;
  } kCases[] = {{2, "verbose"}, {4, "two words"}, {6, "an error"}, {5, ""}};
  for (const auto& c : kCases) {
    stream << c.text;
    { LogFinalizer finalizer(c.severity, &stream); }
    // The finalizer's own block has closed by now, so its destructor has already sent the text and
    // emptied the stream.
    EXPECT_EQ(stream.str(), "") << c.text;
  }
  const std::vector<android_host::LogLine> lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].priority, kCases[i].severity);
    EXPECT_EQ(lines[i].tag, "ruzen");
    EXPECT_EQ(lines[i].text, std::string(kCases[i].text) + "\n");
  }
}

// Above severity 6 the line is written and the process ends with -1.
TEST(LoggingDeathTest, TheFinalizerEndsTheProcessAboveSix) {
  // An exit status keeps only its low eight bits, so -1 is seen as 255. The pattern is matched
  // against the child's standard error, where the log line has to appear.
  EXPECT_EXIT(
      {
        std::ostringstream stream;
        stream << "the end";
        LogFinalizer finalizer(7, &stream);
      },
      ::testing::ExitedWithCode(255), "the end");
}

// The header is the calling thread's id and a blank.
TEST(LoggingTest, TheHeaderIsTheThreadId) {
  // Reads the id of whichever thread calls it, which is why the new thread calls it for itself.
  auto expected = [] { return std::to_string(static_cast<unsigned long>(pthread_self())) + " "; };
  EXPECT_EQ(GetLogMessageHeader(), expected());
  std::string other, other_expected;
  std::thread thread([&] {
    other = GetLogMessageHeader();
    other_expected = expected();
  });
  // The join must come before the strings are read, since the other thread writes them.
  thread.join();
  EXPECT_EQ(other, other_expected);
  EXPECT_NE(other, GetLogMessageHeader());
}

}  // namespace
}  // namespace ruzen
