/*
 * Drives an EdgeTrimmer with made-up alternating-sign signals and checks the output's length, its
 * first loud sample and where marks land. Trim turns each Request into the messages the trimmer
 * reads, feeds its runs in and gathers what the callbacks deliver in an Output. The expected
 * numbers are worked out by hand from the trimmer's margins and levels, so a change to those
 * constants means recomputing them.
 */
#include "speech/tts/engine/controller/edge_trimmer.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

// At 1 kHz a sample is a millisecond: the margins are 10 samples before the
// first word, 80 after the last timed one, 20 after the last one by level.
constexpr int kRate = 1000;

// A run of `count` samples of amplitude `level`, alternating in sign.
struct Run {
  int count;
  // What counts is the place among the trimmer's thresholds: 2000 is above kLoudLevel, while 100
  // and 40 are only above kQuietLevel.
  int level;
};

struct Request {
  std::vector<Run> runs;
  // Says: "" a word, else a pause of that many seconds.
  std::vector<double> says = {0};
  // Specification ends (seconds) of a timed utterance: silence, a word,
  // silence; none when empty.
  std::vector<double> timing;
};

// Order matters: {0.3, 0} asks for a 0.3 s pause before the words, {0, 0.5} for 0.5 s after them.
Sentence Says(const std::vector<double>& says) {
  Sentence sentence;
  for (double pause : says) {
    if (pause > 0) {
      sentence.add_say()->set_pause(static_cast<float>(pause));
    } else {
      sentence.add_say()->set_text("word");
    }
  }
  return sentence;
}

TtsControllerEvent Timing(const std::vector<double>& ends) {
  TtsControllerEvent event;
  sonel::UtteranceP* u = event.mutable_utterance();
  for (size_t k = 0; k < ends.size(); ++k) {
    sonel::Specification* spec = u->add_specifications();
    // Ends of 0.2, 0.35 and 0.55 make the word span samples 200 to 350 at kRate.
    spec->set_name(k == 0 || k + 1 == ends.size() ? "pau" : "w");
    spec->set_end(static_cast<float>(ends[k]));
  }
  return event;
}

struct Output {
  std::vector<int16_t> samples;
  std::vector<std::pair<std::string, uint64_t>> marks;
  // The first and last sample above 1000, or -1.
  long FirstLoud() const {
    for (size_t k = 0; k < samples.size(); ++k) {
      if (std::abs(samples[k]) > 1000) return static_cast<long>(k);
    }
    return -1;
  }
  long LastLoud() const {
    for (size_t k = samples.size(); k > 0; --k) {
      if (std::abs(samples[k - 1]) > 1000) return static_cast<long>(k - 1);
    }
    return -1;
  }
};

// A `mark_at` of 0 means no mark; other values count samples over all the requests together.
Output Trim(const std::vector<Request>& requests, bool keep, uint64_t mark_at = 0) {
  Output output;
  EdgeTrimmer trimmer(
      keep,
      [&output](const int16_t* samples, size_t count) {
        output.samples.insert(output.samples.end(), samples, samples + count);
        return true;
      },
      [&output](const std::string& name, uint64_t sample) {
        // Before the audio that follows it.
        EXPECT_GE(sample, output.samples.size()) << name;
        output.marks.emplace_back(name, sample);
      });
  // Not reset between requests, since Mark counts from the speech's start: a second plain request
  // begins at 500.
  uint64_t made = 0;
  for (const Request& request : requests) {
    trimmer.BeginRequest(Says(request.says));
    if (!request.timing.empty()) trimmer.Event(Timing(request.timing));
    for (const Run& run : request.runs) {
      for (int k = 0; k < run.count; ++k, ++made) {
        if (mark_at > 0 && made == mark_at) trimmer.Mark("m", made);
        const int16_t sample = static_cast<int16_t>(k % 2 == 0 ? run.level : -run.level);
        // One sample per call lets a mark fall between two samples and makes the trimmer carry its
        // state across calls.
        EXPECT_TRUE(trimmer.Add(&sample, 1, kRate));
      }
    }
    EXPECT_TRUE(trimmer.EndRequest());
  }
  // Called once, after all requests: it drops held silence, which until then may still turn out to
  // be a pause between two requests.
  EXPECT_TRUE(trimmer.Finish());
  return output;
}

TEST(EdgeTrimmerTest, Cases) {
  const Request plain = {{{200, 0}, {100, 2000}, {200, 0}}};
  struct Case {
    const char* what;
    std::vector<Request> requests;
    bool keep;
    // In the timed case noise of 40 would pass for a word by level alone; the timing puts the word
    // at samples 200 to 350, so 190 to 430 come out, 240 samples.
    size_t size;      // output samples
    long first_loud;  // its first sample above 1000
  } cases[] = {
      {"the silences by level: 10 ms before, 20 ms after", {plain}, false, 10 + 100 + 20, 10},
      {"a quiet end of the word stays, then 20 ms",
       {{{{200, 0}, {100, 2000}, {50, 100}, {200, 0}}}}, false, 10 + 100 + 50 + 20, 10},
      {"timed: the silence's noise is cut, 80 ms after the word",
       {{{{200, 40}, {150, 2000}, {200, 40}}, {0}, {0.2, 0.35, 0.55}}}, false, 10 + 150 + 80,
       10},
      {"the pause between two requests stays whole", {plain, plain}, false,
       10 + 100 + 400 + 100 + 20, 10},
      {"a requested leading pause is kept, completed with zeros",
       {{plain.runs, {0.3, 0}}}, false, 300 + 100 + 20, 300},
      {"a requested trailing pause is kept, completed with zeros",
       {{plain.runs, {0, 0.5}}}, false, 10 + 100 + 500, 10},
      {"a pause-only request before the words leads them",
       {{{{300, 0}}, {0.3}}, plain}, false, 300 + 100 + 20, 300},
      {"no word: nothing", {{{{300, 0}}}}, false, 0, -1},
      {"kept edges: everything", {plain, plain}, true, 1000, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Output output = Trim(c.requests, c.keep);
    EXPECT_EQ(output.samples.size(), c.size);
    EXPECT_EQ(output.FirstLoud(), c.first_loud);
  }
}

TEST(EdgeTrimmerTest, MarksLandWhereTheirSamplesGo) {
  const Request plain = {{{200, 0}, {100, 2000}, {200, 0}}};
  struct Case {
    const char* what;
    std::vector<Request> requests;
    uint64_t made;    // the mark's made position
    // Output starts at made sample 190, so a mark at 250 lands at 60, and one at 450 lands at 260
    // if the silence stays. When that silence is dropped, the mark moves to the output's end, 130.
    uint64_t sample;  // its output position
  } cases[] = {
      {"at the first word: after the margin", {plain}, 200, 10},
      {"in the leading silence: at most the margin", {plain}, 50, 10},
      {"in the word", {plain}, 250, 60},
      {"in the dropped silence: at the end", {plain}, 450, 130},
      {"in the pause between requests: where it stays", {plain, plain}, 450, 260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Output output = Trim(c.requests, false, c.made);
    ASSERT_EQ(output.marks.size(), 1u);
    EXPECT_EQ(output.marks[0].second, c.sample);
  }
}

TEST(EdgeTrimmerTest, AStoppedOutputStopsTheTrimmer) {
  EdgeTrimmer trimmer(false, [](const int16_t*, size_t) { return false; });
  trimmer.BeginRequest(Says({0}));
  const std::vector<int16_t> loud(10, 2000);
  // Ten samples are far fewer than kChunkSamples, so this also needs Add to hand loud audio out
  // before a full chunk has gathered.
  EXPECT_FALSE(trimmer.Add(loud.data(), loud.size(), kRate));
}

}  // namespace
}  // namespace tts
}  // namespace speech
