// SSML's share of speaking: reading a 2,000-word SSML document (sentences
// of 12 words, every fourth with a prosody, a break, a say-as or a mark)
// into its requests (BM_ReadSsml), beside the baseline of speaking those
// requests on the default English definition (BM_SpeakSsmlDocument, whole
// requests, as tts_cli sends them). The reader's time over the speaking
// time is its share. The costs that once grew with the square of the
// input, each beside its plain baseline: 320,000 words each in a <w>
// element (BM_ReadWordsInElements) against the same words in plain text
// (BM_ReadPlainWords), and 300 words of alternating <prosody volume>
// spoken and delivered (BM_DeliverAlternatingVolume) against the same
// words at one volume (argument 0). The first request of a 1 MB document
// pulled from an SsmlStream after its check (BM_FirstRequestOfADocument)
// beside the first sentence of the same text as plain text
// (BM_FirstSentenceOfAText).
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/controller/english/english_speech.h"
#include "speech/tts/engine/ssml/speaking_controls.h"
#include "speech/tts/engine/ssml/ssml_reader.h"
#include "api/splitter/sentence_splitter.h"

namespace speech {
namespace tts {
namespace {

std::string Document(int words) {
  static const char* const kWords[] = {"the",    "city",   "council", "met",     "on",
                                       "a",      "cold",   "morning", "to",      "discuss",
                                       "the",    "new",    "budget",  "which",   "had",
                                       "been",   "delayed", "for",    "several", "months"};
  constexpr int kCount = sizeof(kWords) / sizeof(kWords[0]);
  std::string ssml = "<speak xml:lang=\"en-US\"><p>";
  for (int i = 0; i < words; i += 12) {
    const int kind = (i / 12) % 4;
    ssml += "<s>";
    for (int k = 0; k < 12 && i + k < words; ++k) {
      std::string word = kWords[(i + k) % kCount];
      if (k == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      if (k == 6 && kind == 0) word = "<prosody rate=\"120%\" pitch=\"+1st\">" + word + "</prosody>";
      if (k == 6 && kind == 1) word = "<break time=\"200ms\"/>" + word;
      if (k == 6 && kind == 2) word = "<say-as interpret-as=\"cardinal\">12</say-as>";
      if (k == 6 && kind == 3) word = "<mark name=\"m" + std::to_string(i) + "\"/>" + word;
      ssml += (k > 0 ? " " : "") + word;
    }
    ssml += ".</s>\n";
  }
  return ssml + "</p></speak>";
}

SsmlDocument Read(const std::string& ssml) {
  SsmlDocument document;
  ReadSsml(ssml, [](const std::string& text) { return SplitSentences(text); }, &document);
  return document;
}

void BM_ReadSsml(benchmark::State& state) {
  const std::string ssml = Document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SsmlDocument document = Read(ssml);
    for (SsmlRequest& request : document.requests) ApplyControls({1.2, 1.1, 1.0}, &request.sentence);
    benchmark::DoNotOptimize(document.requests.size());
  }
}
BENCHMARK(BM_ReadSsml)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SpeakSsmlDocument(benchmark::State& state) {
  // Loaded once, kept to the end of the process.
  static TtsController* const controller = new TtsController;
  static const bool loaded = controller->Init(DefaultEnglishDefinition(), EnglishDataDirectory());
  if (!loaded) return state.SkipWithError("no English definition or data");
  const SsmlDocument document = Read(Document(static_cast<int>(state.range(0))));
  SessionParams session;
  for (auto _ : state) {
    for (const SsmlRequest& request : document.requests) {
      std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> read(
          controller->SyncSetupBuffered(request.sentence, session),
          &TtsController::SyncFinalizeBuffered);
      while (true) {
        TtsControllerEvent event;
        const ReadStatus status = controller->SyncReadBuffered(read.get(), &event);
        if (status == READ_STATUS_END_OF_STREAM) break;
        if (status != READ_STATUS_SUCCESS) return state.SkipWithError("request failed");
      }
    }
  }
  state.counters["requests"] = static_cast<double>(document.requests.size());
}
BENCHMARK(BM_SpeakSsmlDocument)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string Words(int words, bool elements) {
  std::string ssml = "<speak>";
  for (int i = 0; i < words; ++i) ssml += elements ? "<w>word</w> " : "word ";
  return ssml + "</speak>";
}

void ReadWords(benchmark::State& state, bool elements) {
  const std::string ssml = Words(static_cast<int>(state.range(0)), elements);
  for (auto _ : state) benchmark::DoNotOptimize(Read(ssml).requests.size());
}
void BM_ReadWordsInElements(benchmark::State& state) { ReadWords(state, true); }
void BM_ReadPlainWords(benchmark::State& state) { ReadWords(state, false); }
BENCHMARK(BM_ReadWordsInElements)->Arg(320000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainWords)->Arg(320000)->Unit(benchmark::kMillisecond);

// Argument: 1 alternating volumes, 0 one volume.
void BM_DeliverAlternatingVolume(benchmark::State& state) {
  static TtsController* const controller = new TtsController;
  static const bool loaded = controller->Init(DefaultEnglishDefinition(), EnglishDataDirectory());
  if (!loaded) return state.SkipWithError("no English definition or data");
  std::string ssml = "<speak><s>";
  for (int i = 0; i < 300; ++i) {
    ssml += state.range(0) == 1 && i % 2 == 1 ? "<prosody volume=\"soft\">word</prosody> "
                                              : "<prosody volume=\"medium\">word</prosody> ";
  }
  const SsmlDocument document = Read(ssml + "</s></speak>");
  SessionParams session;
  session.set_time_pointing(true);
  for (auto _ : state) {
    for (const SsmlRequest& request : document.requests) {
      RequestAudio audio(request.marks, request.volume, 1.0, 0, nullptr,
                         [](std::string*, int) { return true; });
      std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> read(
          controller->SyncSetupBuffered(request.sentence, session),
          &TtsController::SyncFinalizeBuffered);
      while (true) {
        TtsControllerEvent event;
        const ReadStatus status = controller->SyncReadBuffered(read.get(), &event);
        if (status == READ_STATUS_END_OF_STREAM) break;
        if (status != READ_STATUS_SUCCESS) return state.SkipWithError("request failed");
        audio.Event(event);
      }
      audio.Finish();
    }
  }
}
BENCHMARK(BM_DeliverAlternatingVolume)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string Sentences(size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "This is one more sentence of the text. ";
  return text;
}

void BM_FirstRequestOfADocument(benchmark::State& state) {
  const std::string ssml = "<speak>" + Sentences(1 << 20) + "</speak>";
  for (auto _ : state) {
    SsmlDocument checked;
    CheckSsml(ssml, kLongestSentenceBytes, &checked);
    SsmlStream stream(ssml, [](const std::string& text) { return SplitSentences(text, kLongestSentenceBytes); },
                      kLongestSentenceBytes);
    SsmlRequest request;
    benchmark::DoNotOptimize(stream.Next(&request));
  }
}
BENCHMARK(BM_FirstRequestOfADocument)->Unit(benchmark::kMillisecond);

void BM_FirstSentenceOfAText(benchmark::State& state) {
  const std::string text = Sentences(1 << 20);
  for (auto _ : state) {
    SentenceSplitter splitter(kLongestSentenceBytes);
    splitter.Add(text);
    splitter.Finish();
    std::string sentence;
    benchmark::DoNotOptimize(splitter.Next(&sentence));
  }
}
BENCHMARK(BM_FirstSentenceOfAText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
