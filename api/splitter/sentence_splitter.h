// SplitSentences and SentenceSplitter: cut a text into the sentences a host
// sends to the controller one request each, so that the first audio of a
// long text waits only for its first sentence and the engine holds one
// sentence at a time.
//
// A sentence ends at '.', '!' or '?' (any run of them, then any closing
// quotes or brackets) followed by white space and an upper-case letter
// (possibly after opening quotes or brackets), and at a blank line. A
// full-width '。', '！' or '？' (any run, then any closing '」', '』' or '）')
// ends a sentence by itself, outside '「', '『' and '（' brackets. It never
// ends inside a token: numbers ("3.5"), URLs and addresses ("example.com",
// "a.b@c.org") hold no white space after their dots. A period never ends a
// sentence after an abbreviation of the table in the source (case ignored),
// a single letter (an initial, "J. Smith"), or single letters with periods
// between them ("U.S.", "e.g."). Anything not certain stays inside its
// sentence: cutting too seldom costs latency, cutting wrongly costs prosody.
//
// With a bound on the bytes of a sentence, a longer one is cut into pieces
// of at most that many bytes, each as long as the bound allows: after its
// last clause mark within the bound (',', ';' or ':' before white space, a
// dash between spaces, '—', '–', or a full-width '、', '，', '；', '：'), else
// between words: at its last white space, or at the last word start that
// the word-start function gives (text without spaces: Japanese; see
// WordStarts), whichever is last; else (a word longer than the bound, or
// text without spaces and without a word-start function) at the last
// character boundary within it.
#ifndef TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_
#define TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace speech {
namespace tts {

// The longest sentence a host sends as one request, in bytes (about 250
// English words, 500 Japanese characters): above the sentences people
// write (the longest of the license texts in Debian's
// /usr/share/common-licenses, as the splitter cuts them, has 967 bytes), so
// that a sentence is spoken whole, with its own prosody, and below what
// makes a request's memory (which grows with its speech, about 22 KB a byte
// of text) large: a text without any sentence mark, cut in pieces of this
// size, peaks at 72.6 MiB in English, against 39.5 MiB for one short
// sentence (tts_cli_benchmark), and at 80 MiB in Japanese (m001, 48 kHz).
// A macro too, for texts that state it.
#define TTS_LONGEST_SENTENCE_BYTES 1500
constexpr size_t kLongestSentenceBytes = TTS_LONGEST_SENTENCE_BYTES;

// The byte offsets in `text` at which the words of a language's analysis
// of it start, in increasing order (0 may be left out). A long sentence of
// text without spaces is cut only at one of them: word_starts/word_starts.h
// makes the function of a controller's Japanese tokenizer.
using WordStarts = std::function<std::vector<size_t>(std::string_view text)>;

// Cuts a text that arrives in pieces (standard input, as it is typed or
// piped). It hands out a sentence as soon as what follows decides where it
// ends, so the sentences are the same however the text is cut into pieces;
// the text it holds is the current sentence and what arrived after it.
class SentenceSplitter {
 public:
  // `max_bytes`: the largest sentence handed out, 0 for no bound (a bound
  // below 4 is taken as 4, the longest character). `word_starts` (may be
  // null): where a long sentence may be cut between words without spaces.
  // The splitter then looks kWordLookaheadBytes past the bound before it
  // cuts, so that the analysis sees the word that crosses the bound whole,
  // and takes the last word start within the bound at which the analyses
  // of the text before it and of the text after it agree with the whole's.
  explicit SentenceSplitter(size_t max_bytes = 0, WordStarts word_starts = nullptr);
  static constexpr size_t kWordLookaheadBytes = 96;

  // Appends the next piece of the text.
  void Add(const std::string& text);
  // The input paused with nothing more waiting: a sentence mark that only
  // white space with a line end follows then ends its sentence (a line that
  // ends a sentence is spoken before the next one comes), unless the rules
  // above keep the sentence going after it (an abbreviation).
  void Pause();
  // The end of the text: what is left becomes the last sentences.
  void Finish();
  // The next sentence decided, trimmed of surrounding white space and never
  // empty; false when none is (yet).
  bool Next(std::string* sentence);

 private:
  enum class Step { kWait, kOn, kCut };
  void Scan();
  Step Look(size_t* next);
  bool Partial(size_t at) const;
  void CutLong(size_t end);
  size_t LastWordStart(size_t end) const;
  void Emit(size_t end);

  size_t max_bytes_;
  WordStarts word_starts_;
  bool finished_ = false;
  bool paused_ = false;
  // The text from the current sentence on; begin_ is where that sentence
  // starts, scan_ the next byte the rules look at.
  std::string text_;
  size_t begin_ = 0;
  size_t scan_ = 0;
  // Set by a cut: where the next sentence starts.
  size_t cut_end_ = 0;
  size_t cut_next_ = 0;
  int brackets_ = 0;  // open full-width brackets
  std::deque<std::string> ready_;
};

// The sentences of a whole `text` in order, each trimmed of surrounding
// white space and of at most `max_bytes` bytes (0: no bound), long ones cut
// between the words of `word_starts` (may be null); empty ones are dropped,
// so a blank text gives none. Concatenated with single spaces they hold
// every non-space character of the text in order.
std::vector<std::string> SplitSentences(const std::string& text, size_t max_bytes = 0,
                                        const WordStarts& word_starts = nullptr);

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_
