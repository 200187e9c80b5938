/*
 * Decides which voice speaks each part of a request and has the parts spoken in order. SpeakRouted
 * picks a voice for each say with ChooseVoice, then SplitByScript writes Cyrillic and Greek in
 * Latin letters, cuts the text where the script needs another voice and joins neighbours of one
 * voice into runs. A run of the engine's own voice goes straight to SpeakRequest; the others go
 * through SpeakElsewhere, which borrows an engine cached by RoutedVoices and brings its audio and
 * marks to the main engine's rate and sample count. The main engine's `cancelled` flag and
 * `delivered` count are shared by all runs.
 */
#include "api/script_router.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "api/engine.h"
#include "i18n/utf/utf.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/dsp/core/polyphase_resample.h"

namespace speech {
namespace tts {
namespace {

// The code points of well-formed UTF-8 (ttsengine_speak has checked it).
std::vector<char32_t> Decode(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t k = 0; k < text.size();) {
    Rune rune;
    // chartorune returns the bytes it used, at least 1, so the loop ends at the text's size and a
    // zero byte inside the text does not stop it.
    k += chartorune(&rune, text.c_str() + k);
    out.push_back(static_cast<char32_t>(rune));
  }
  return out;
}

void Append(char32_t c, std::string* out) {
  char bytes[UTFmax];
  const Rune rune = static_cast<Rune>(c);
  out->append(bytes, runetochar(bytes, &rune));
}

// --- Cyrillic ---

// The lower-case letter of a Cyrillic capital (U+0400..U+042F), else c.
char32_t CyrillicLower(char32_t c) {
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  // Ѐ..Џ lie 0x50 below their small letters: Ё U+0401 gives ё U+0451.
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  // Here a capital is taken to be even with its small letter next to it. For Romanize this matters
  // for Ґ (U+0490 to U+0491) alone: no other letter of the range has a Latin form, and those are
  // written back from the original code point.
  if (c >= 0x0460 && c <= 0x04FF && c % 2 == 0) return c + 1;
  return c;
}

// The Latin of a lower-case Cyrillic letter, or null when it has none here.
const char* CyrillicLatin(char32_t c) {
  // Indexed from а (U+0430). The hard and soft signs are empty strings, not null, so they vanish
  // from the text, while a null leaves the Cyrillic letter standing.
  static const char* const kRussian[32] = {
      "a", "b", "v",  "g",  "d",    "e", "zh", "z",  "i",  "y", "k",  "l", "m",  "n",  "o",  "p",
      "r", "s", "t",  "u",  "f",    "kh", "ts", "ch", "sh", "shch", "", "y", "", "e", "yu", "ya"};
  if (c >= 0x0430 && c <= 0x044F) return kRussian[c - 0x0430];
  switch (c) {
    case 0x0451: return "e";   // ё (ë without its diaeresis)
    case 0x0452: return "dj";  // ђ
    case 0x0453: return "gj";  // ѓ
    case 0x0454: return "ye";  // є
    case 0x0455: return "dz";  // ѕ
    case 0x0456: return "i";   // і
    case 0x0457: return "yi";  // ї
    case 0x0458: return "j";   // ј
    case 0x0459: return "lj";  // љ
    case 0x045A: return "nj";  // њ
    case 0x045B: return "c";   // ћ
    case 0x045C: return "kj";  // ќ
    case 0x045E: return "w";   // ў
    case 0x045F: return "dz";  // џ
    case 0x0491: return "g";   // ґ
    default: return nullptr;
  }
}

// The letters after which е is written "ye": the Russian vowels, й, and the signs ъ and ь. Expects
// a letter that went through CyrillicLower.
bool IsCyrillicVowelOrSign(char32_t lower) {
  switch (lower) {
    case 0x0430: case 0x0435: case 0x0451: case 0x0438: case 0x043E: case 0x0443:
    case 0x044B: case 0x044D: case 0x044E: case 0x044F: case 0x0439: case 0x044A: case 0x044C:
      return true;
    default:
      return false;
  }
}

// --- Greek ---

struct GreekLetter {
  // 0 stands for anything ReadGreek does not know. GreekLatin gives null for it and none of the
  // letter pairs match it, so a missing neighbour needs no check of its own.
  char32_t base = 0;  // lower case, no accent
  bool upper = false;
  bool diaeresis = false;
};

GreekLetter ReadGreek(char32_t c) {
  GreekLetter letter;
  struct Accented {
    char32_t from, base;
    bool upper, diaeresis;
  };
  // Looked up before the ranges below, because ς (U+03C2) lies inside the small letters and has to
  // become σ. The accent is dropped, but the diaeresis is kept: it tells Romanize that two vowels
  // are not read as a pair.
  static const Accented kAccented[] = {
      {0x0386, 0x03B1, true, false},  {0x0388, 0x03B5, true, false},
      {0x0389, 0x03B7, true, false},  {0x038A, 0x03B9, true, false},
      {0x038C, 0x03BF, true, false},  {0x038E, 0x03C5, true, false},
      {0x038F, 0x03C9, true, false},  {0x0390, 0x03B9, false, true},
      {0x03AA, 0x03B9, true, true},   {0x03AB, 0x03C5, true, true},
      {0x03AC, 0x03B1, false, false}, {0x03AD, 0x03B5, false, false},
      {0x03AE, 0x03B7, false, false}, {0x03AF, 0x03B9, false, false},
      {0x03B0, 0x03C5, false, true},  {0x03CA, 0x03B9, false, true},
      {0x03CB, 0x03C5, false, true},  {0x03CC, 0x03BF, false, false},
      {0x03CD, 0x03C5, false, false}, {0x03CE, 0x03C9, false, false},
      {0x03C2, 0x03C3, false, false},
  };
  for (const Accented& a : kAccented) {
    if (a.from == c) return {a.base, a.upper, a.diaeresis};
  }
  // U+03A2 is unassigned: the gap in the capitals sits where the small letters have ς.
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return {c + 0x20, true, false};
  if (c >= 0x03B1 && c <= 0x03C9) return {c, false, false};
  return letter;
}

const char* GreekLatin(char32_t base) {
  // Indexed from α (U+03B1); "s" stands twice, for ς and σ.
  static const char* const kLetters[25] = {"a", "v", "g", "d",  "e", "z", "i", "th", "i",
                                           "k", "l", "m", "n",  "x", "o", "p", "r",  "s",
                                           "s", "t", "y", "f", "ch", "ps", "o"};
  return base >= 0x03B1 && base <= 0x03C9 ? kLetters[base - 0x03B1] : nullptr;
}

// Before these, αυ ευ ηυ are written av ev iv (vowels and voiced
// consonants); before anything else af ef if.
bool VoicedAfterUpsilon(char32_t base) {
  switch (base) {
    case 0x03B1: case 0x03B5: case 0x03B7: case 0x03B9: case 0x03BF: case 0x03C5: case 0x03C9:
    case 0x03B2: case 0x03B3: case 0x03B4: case 0x03B6: case 0x03BB: case 0x03BC: case 0x03BD:
    case 0x03C1:
      return true;
    // The end of a word comes here too, as base 0, so a final αυ is written "af".
    default:
      return false;
  }
}

// Writes `latin` with the case of its letter: a capital gives a capital
// first letter, all of it in capitals when the next letter is a capital
// too.
void AppendCased(const std::string& latin, bool upper, bool next_upper, std::string* out) {
  // `latin` must be lower-case ASCII for the arithmetic to hold. Щ gives "Shch" before a small
  // letter and "SHCH" before a capital; an empty string writes nothing.
  for (size_t k = 0; k < latin.size(); ++k) {
    const char c = latin[k];
    out->push_back(upper && (k == 0 || next_upper) ? static_cast<char>(c - 'a' + 'A') : c);
  }
}

bool IsCyrillicUpper(char32_t c) { return c >= 0x0400 && c <= 0x042F; }

}  // namespace

Script ScriptOf(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Script::kLatin;
  // Digits, spaces and ASCII punctuation belong to no script, so they stay with the text around
  // them instead of forcing a change of voice.
  if (c < 0x00C0) return Script::kCommon;
  if (c <= 0x024F) return c == 0x00D7 || c == 0x00F7 ? Script::kCommon : Script::kLatin;
  if (c >= 0x1E00 && c <= 0x1EFF) return Script::kLatin;
  if ((c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF)) {
    // The Greek question mark and the raised dot are punctuation, though they sit in the Greek
    // block.
    return c == 0x037E || c == 0x0387 ? Script::kCommon : Script::kGreek;
  }
  if (c >= 0x0400 && c <= 0x052F) return Script::kCyrillic;
  // The CJK punctuation and the full-width forms count as Japanese as well, so 。 goes to a voice
  // that reads Japanese. The ideographic space alone is common.
  if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF9F)) {
    return c == 0x3000 ? Script::kCommon : Script::kJapanese;
  }
  return Script::kCommon;
}

bool LanguageReads(const std::string& language, Script script) {
  // Takes "ja" and "ja-JP" but not a longer primary tag that merely starts with "ja".
  const bool japanese = language.compare(0, 2, "ja") == 0 &&
                        (language.size() == 2 || language[2] == '-');
  switch (script) {
    case Script::kCommon:
    case Script::kLatin:
      return true;
    case Script::kJapanese:
      return japanese;
    case Script::kCyrillic:
    // No voice is taken to read these two scripts, so their text has to pass through Romanize
    // before it is cut.
    case Script::kGreek:
      return false;
  }
  return false;
}

std::string Romanize(const std::string& text) {
  bool any = false;
  // In UTF-8 the lead bytes CE and CF cover U+0380..U+03FF, and D0..D4 cover U+0400..U+053F.
  // Continuation bytes stay below C0, so a text without these bytes has nothing to convert and
  // returns unchanged.
  for (unsigned char c : text) any |= c == 0xCE || c == 0xCF || (c >= 0xD0 && c <= 0xD4);
  if (!any) return text;
  const std::vector<char32_t> in = Decode(text);
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < in.size(); ++k) {
    const char32_t c = in[k];
    const Script script = ScriptOf(c);
    if (script == Script::kCyrillic) {
      const char32_t lower = CyrillicLower(c);
      const char* latin = CyrillicLatin(lower);
      if (latin == nullptr) {
        // A letter without a Latin form keeps its place and its case.
        Append(c, &out);
        continue;
      }
      std::string written = latin;
      // е, ё: "ye" at a word's start and after a vowel or a sign.
      if (lower == 0x0435 || lower == 0x0451) {
        // моет becomes "moyet" and ель becomes "yel", but нет stays "net". The neighbour is read
        // from the input, not from the Latin already written.
        const bool after = k > 0 && ScriptOf(in[k - 1]) == Script::kCyrillic &&
                           IsCyrillicVowelOrSign(CyrillicLower(in[k - 1]));
        const bool initial = k == 0 || ScriptOf(in[k - 1]) != Script::kCyrillic;
        if (after || initial) written = "ye";
      }
      const bool next_upper = k + 1 < in.size() && IsCyrillicUpper(in[k + 1]);
      AppendCased(written, c != lower, next_upper, &out);
    } else if (script == Script::kGreek) {
      const GreekLetter letter = ReadGreek(c);
      const char* latin = GreekLatin(letter.base);
      if (latin == nullptr) {
        Append(c, &out);
        continue;
      }
      // Two letters ahead are needed: `next` may form a pair with this one, and `after` then
      // decides between v and f and gives the case. Past the end both are empty letters.
      const GreekLetter next = k + 1 < in.size() ? ReadGreek(in[k + 1]) : GreekLetter();
      const GreekLetter after = k + 2 < in.size() ? ReadGreek(in[k + 2]) : GreekLetter();
      std::string written = latin;
      size_t used = 1;
      const char32_t a = letter.base, b = next.base;
      // αύριο becomes "avrio" (ρ is voiced) and αυτός becomes "aftos". In αϋπνία the diaeresis
      // keeps the vowels apart, which gives "aypnia".
      if ((a == 0x03B1 || a == 0x03B5 || a == 0x03B7) && b == 0x03C5 && !next.diaeresis) {
        written = std::string(a == 0x03B7 ? "i" : latin) + (VoicedAfterUpsilon(after.base) ? "v" : "f");
        used = 2;
      } else if (a == 0x03BF && b == 0x03C5 && !next.diaeresis) {
        written = "ou";
        used = 2;
      } else if (a == 0x03B3 && (b == 0x03B3 || b == 0x03BE || b == 0x03C7)) {
        // One letter is used, so the second one is written in the next turn: άγγελος becomes
        // "angelos".
        written = "n";  // γγ ng, γξ nx, γχ nch
      }
      // After a pair, the letter that follows the pair decides the case: Ουρανός gives "Ouranos"
      // and ΟΥΡΑ gives "OURA".
      AppendCased(written, letter.upper, (used == 2 ? after : next).upper, &out);
      k += used - 1;
    } else {
      Append(c, &out);
    }
  }
  return out;
}

namespace {

std::string Lower(const std::string& text) {
  std::string out = text;
  // std::tolower is undefined for negative values other than EOF, which a plain char holding a
  // UTF-8 byte can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A tag without a hyphen is returned whole, since find then gives npos.
std::string Primary(const std::string& tag) { return Lower(tag.substr(0, tag.find('-'))); }

}  // namespace

std::string InstalledLanguage(const std::string& tag, const std::vector<std::string>& installed) {
  if (tag.empty()) return "";
  // The full tag is tried on the whole list before the primary language, so "en-GB" finds itself
  // even when "en-US" stands first, and "en-AU" gets the first English entry. The result has the
  // list's own spelling, which ChooseVoice compares with ==.
  for (const std::string& language : installed) {
    if (Lower(language) == Lower(tag)) return language;
  }
  for (const std::string& language : installed) {
    if (Primary(language) == Primary(tag)) return language;
  }
  return "";
}

namespace {

// A part of one say, and the language of the voice that reads it: empty
// for the engine's own; kInherit for text that any voice reads (it goes
// with the run it stands in).
constexpr char kInherit[] = "\x01";

struct Piece {
  std::string language;
  std::string text;
};

// The language whose voice reads `script`, for a voice of `voice_language`.
std::string Reader(Script script, const std::string& voice_language,
                   const std::vector<std::string>& installed) {
  if (script == Script::kCommon) return kInherit;
  // The say's own voice goes first, so Latin text does not change voice; otherwise the first
  // language in the list that reads the script takes it.
  if (LanguageReads(voice_language, script)) return "";
  for (const std::string& language : installed) {
    if (LanguageReads(language, script)) return language;
  }
  // When nothing installed reads the script, the text stays with the say's own voice rather than
  // being dropped.
  return "";
}

std::vector<Piece> Cut(const std::string& text, const std::string& voice_language,
                       const std::vector<std::string>& installed) {
  std::vector<Piece> pieces;
  std::string pending;  // common characters before the first letter
  const std::vector<char32_t> in = Decode(text);
  // For an en-US voice with ja-JP installed, "Hello 東京 2024" becomes "Hello " for the own voice
  // and "東京 2024" for ja-JP: spaces and digits stay with the piece before them.
  for (char32_t c : in) {
    const std::string reader = Reader(ScriptOf(c), voice_language, installed);
    if (reader == kInherit) {
      if (pieces.empty()) {
        Append(c, &pending);
      } else {
        Append(c, &pieces.back().text);
      }
      continue;
    }
    if (pieces.empty() || pieces.back().language != reader) pieces.push_back({reader, ""});
    // Characters before the first letter go to that letter's voice, so an opening quote or number
    // is not spoken by another one.
    if (!pending.empty()) {
      pieces.back().text = std::move(pending);
      pending.clear();
    }
    Append(c, &pieces.back().text);
  }
  // Text without a letter, even an empty one, still gives one piece, so its say is not lost.
  if (pieces.empty()) pieces.push_back({kInherit, pending});
  return pieces;
}

// A text cut where a Cyrillic or Greek letter stands alone (no letter
// before or after it): such a letter is read by its name, as a letters
// say; the rest is text.
struct Segment {
  std::string text;
  bool letter = false;
};

bool IsLetter(char32_t c) { return ScriptOf(c) != Script::kCommon; }

std::vector<Segment> LoneLetters(const std::string& text) {
  bool any = false;
  for (unsigned char c : text) any |= c == 0xCE || c == 0xCF || (c >= 0xD0 && c <= 0xD4);
  // An empty text also returns here, as one segment.
  if (!any) return {{text, false}};
  const std::vector<char32_t> in = Decode(text);
  std::vector<Segment> segments;
  for (size_t k = 0; k < in.size(); ++k) {
    const Script script = ScriptOf(in[k]);
    // Digits, spaces and punctuation are no letters: in "план Б готов" the Б stands alone, and so
    // it does in "5Б". Letters of other scripts beside it do prevent this.
    const bool alone = (script == Script::kCyrillic || script == Script::kGreek) &&
                       (k == 0 || !IsLetter(in[k - 1])) &&
                       (k + 1 == in.size() || !IsLetter(in[k + 1]));
    if (alone) {
      segments.push_back({"", true});
      Append(in[k], &segments.back().text);
      continue;
    }
    if (segments.empty() || segments.back().letter) segments.push_back({"", false});
    Append(in[k], &segments.back().text);
  }
  return segments;
}

}  // namespace

std::vector<RequestRun> SplitByScript(const SsmlRequest& request,
                                      const std::string& voice_language,
                                      const std::vector<std::string>& installed,
                                      const std::vector<Speaker>* speakers) {
  const Sentence& sentence = request.sentence;
  std::vector<RequestRun> runs;
  // Where each say's first part went: run, say of the run.
  std::vector<std::pair<size_t, int>> first(sentence.say_size());
  bool routed = false;
  for (int k = 0; k < sentence.say_size(); ++k) {
    const Say& say = sentence.say(k);
    // Without a speaker for this say, the engine's own voice (the empty name) reads it.
    const bool asked = speakers != nullptr && k < static_cast<int>(speakers->size());
    const Speaker speaker = asked ? (*speakers)[k] : Speaker{"", voice_language};
    std::vector<Piece> pieces;
    // Pieces that are a letter alone, said by its name.
    std::vector<bool> letters;
    if (say.has_text()) {
      for (const Segment& segment : LoneLetters(say.text())) {
        if (segment.letter) {
          pieces.push_back({kInherit, segment.text});
          letters.resize(pieces.size(), false);
          letters.back() = true;
          // Also set when one voice reads everything: the shortcut below copies the request and
          // romanizes its text, which would lose the letters say made here.
          routed = true;  // the say changes
          continue;
        }
        // Romanizing goes first, so Cyrillic and Greek reach Cut as Latin and stay in the same
        // piece as the Latin text beside them.
        for (Piece& piece : Cut(Romanize(segment.text), speaker.language, installed)) {
          pieces.push_back(std::move(piece));
        }
      }
      letters.resize(pieces.size(), false);
    } else {
      // A say without text is not cut; its single piece carries the whole say over.
      pieces.push_back({kInherit, ""});
      letters.push_back(false);
    }
    for (size_t p = 0; p < pieces.size(); ++p) {
      std::string voice = pieces[p].language;
      // The two cases go in this order: an empty language becomes the say's voice, while kInherit
      // takes the voice of the run before, or the say's voice when there is no run yet.
      if (voice.empty()) voice = speaker.voice;  // what the say's voice reads
      if (voice == kInherit) voice = runs.empty() ? speaker.voice : runs.back().voice;
      routed |= !voice.empty();
      // Pieces of one voice share a run even across says, so the voice changes as seldom as the
      // text allows.
      if (runs.empty() || runs.back().voice != voice) {
        runs.emplace_back();
        runs.back().voice = voice;
      }
      SsmlRequest& run = runs.back().request;
      // Taken before add_say, so the count is the index the new say will get.
      if (p == 0) first[k] = {runs.size() - 1, run.sentence.say_size()};
      Say* part = run.sentence.add_say();
      *part = say;
      if (letters[p]) {
        part->clear_text();
        part->set_letters(pieces[p].text);
      } else if (say.has_text()) {
        part->set_text(pieces[p].text);
      }
      // The say's pause belongs after its last piece; a copy on every piece would put silence
      // inside the sentence.
      if (p + 1 < pieces.size()) part->clear_pause();
      // Volumes run parallel to the says, so each part repeats the volume of its say, and a say
      // beyond the list gets 1. An empty list stays empty.
      if (!request.volume.empty()) {
        run.volume.push_back(k < static_cast<int>(request.volume.size()) ? request.volume[k] : 1.0f);
      }
      if (k < static_cast<int>(request.voices.size())) run.voices.push_back(request.voices[k]);
    }
  }
  // A request without says ends here as well, so the code below can count on at least one run.
  if (runs.empty() || !routed) {
    // The voice reads it all: one run, romanized.
    RequestRun run;
    run.request = request;
    for (int k = 0; k < run.request.sentence.say_size(); ++k) {
      Say* say = run.request.sentence.mutable_say(k);
      if (say->has_text()) say->set_text(Romanize(say->text()));
    }
    return {std::move(run)};
  }
  for (RequestRun& run : runs) {
    Sentence& part = run.request.sentence;
    const Sentence& whole = sentence;
    // The request's own fields beside its says.
    Sentence fields = whole;
    fields.clear_say();
    Sentence says;
    // Assigning `fields` overwrites the whole message, so the run's says are set aside first and
    // swapped back after it.
    says.mutable_say()->Swap(part.mutable_say());
    part = fields;
    part.mutable_say()->Swap(says.mutable_say());
  }
  for (const SsmlMark& mark : request.marks) {
    if (mark.say < static_cast<int>(first.size())) {
      // If say 2 became the first say of run 1, its mark moves to run 1 at index 0.
      runs[first[mark.say].first].request.marks.push_back({mark.name, first[mark.say].second});
    } else {
      // A mark behind the last say goes to the end of the last run, with an index one past its
      // says.
      RequestRun& last = runs.back();
      last.request.marks.push_back({mark.name, last.request.sentence.say_size()});
    }
  }
  return runs;
}

const Voice* ChooseVoice(const SsmlVoice& wish, const std::vector<Voice>& installed,
                         const Voice& own) {
  // A matching name settles the choice regardless of language and gender. An unknown name is
  // ignored, and the other wishes decide.
  if (!wish.name.empty()) {
    for (const Voice& voice : installed) {
      if (Lower(voice.name) == Lower(wish.name)) return &voice;
    }
  }
  std::vector<std::string> languages;
  for (const Voice& voice : installed) {
    if (std::find(languages.begin(), languages.end(), voice.language) == languages.end()) {
      languages.push_back(voice.language);
    }
  }
  // An empty or uninstalled language gives an empty string, and the own voice's language takes its
  // place.
  std::string language = InstalledLanguage(wish.language, languages);
  if (language.empty()) language = own.language;
  std::vector<const Voice*> candidates;
  for (const Voice& voice : installed) {
    if (voice.language == language) candidates.push_back(&voice);
  }
  if (!wish.gender.empty()) {
    std::vector<const Voice*> of_gender;
    for (const Voice* voice : candidates) {
      if (Lower(voice->gender) == Lower(wish.gender)) of_gender.push_back(voice);
    }
    // The gender narrows the choice only if a voice of that language has it; language weighs more.
    if (!of_gender.empty()) candidates = of_gender;
  }
  if (candidates.empty()) return &own;
  // The engine's own voice wins among equals, before the default one, which avoids opening another
  // engine. The result points into `installed` or at `own`, so it must not outlive them.
  for (const Voice* voice : candidates) {
    if (voice->name == own.name) return &own;
  }
  for (const Voice* voice : candidates) {
    if (voice->is_default) return voice;
  }
  return candidates.front();
}

void RoutedVoices::Init(const std::string& data_dir, std::vector<Voice> voices) {
  data_dir_ = data_dir;
  voices_ = std::move(voices);
  languages_.clear();
  // Each language once, in the order of the voices. That order matters: the first one that reads a
  // script is chosen.
  for (const Voice& voice : voices_) {
    if (std::find(languages_.begin(), languages_.end(), voice.language) == languages_.end()) {
      languages_.push_back(voice.language);
    }
  }
}

// The key may be a language or a voice's name; SpeakRouted passes either. The engine returned
// stays owned by `open_`, and the caller must not close it.
ttsengine* RoutedVoices::Get(const std::string& language, std::string* error) {
  const auto open = open_.find(language);
  if (open != open_.end()) return open->second.get();
  // A failure is kept with its message, so a voice that cannot be opened is not tried again for
  // each run.
  const auto failed = failed_.find(language);
  if (failed != failed_.end()) {
    *error = failed->second;
    return nullptr;
  }
  char buffer[512];
  ttsengine* engine = ttsengine_open(language.c_str(), data_dir_.empty() ? nullptr : data_dir_.c_str(),
                                     buffer, sizeof buffer);
  if (engine == nullptr) {
    failed_[language] = *error = buffer;
    return nullptr;
  }
  open_[language].reset(engine);
  return engine;
}

namespace {

// A run in another voice, on its way to the caller at the engine's rate.
struct Forward {
  ttsengine* engine;
  ttsengine_audio_fn audio;
  void* user;
  sonel::sigmod::PolyphaseResample resample{false};
  bool resampling = false;
  std::vector<short> in, out;
  uint64_t start;     // the run's first sample in the engine's output
  double ratio;       // the engine's rate over the other voice's

  static int Audio(const int16_t* samples, size_t count, void* user) {
    Forward* f = static_cast<Forward*>(user);
    if (f->engine->cancelled.load()) return 1;
    const int16_t* data = samples;
    size_t size = count;
    if (f->resampling) {
      f->in.assign(samples, samples + count);
      if (!f->resample.ProcessWave(f->in, &f->out)) return 1;
      data = f->out.data();
      size = f->out.size();
    }
    // The resampler may have no output yet for a short chunk; the caller does not get empty ones.
    if (size == 0) return 0;
    // Checked again because a cancel can arrive during the resampling.
    if (f->engine->cancelled.load()) return 1;
    f->engine->delivered += size;
    if (f->audio(data, size, f->user) != 0) {
      // Setting the main engine's flag, not only stopping this voice, keeps SpeakRouted from
      // starting the runs that follow.
      f->engine->cancelled.store(true);
      return 1;
    }
    return 0;
  }

  static void Mark(const char* name, uint64_t sample, void* user) {
    Forward* f = static_cast<Forward*>(user);
    // Rounded to the nearest sample. From 48000 to 16000 Hz, sample 4800 of a run that starts at
    // 8000 lands at 8000 + 1600 = 9600.
    const uint64_t at = f->start + static_cast<uint64_t>(sample * f->ratio + 0.5);
    // Through the speak call's edge trimmer, which places it in its output.
    if (f->engine->edges != nullptr) {
      f->engine->edges->Mark(name, at);
      return;
    }
    if (f->engine->mark == nullptr || f->engine->cancelled.load()) return;
    f->engine->mark(name, at, f->engine->mark_user);
  }
};

RequestEnd SpeakElsewhere(ttsengine* engine, ttsengine* other, const SsmlRequest& run,
                          ttsengine_audio_fn audio, void* user) {
  Forward forward{engine, audio, user};
  // Must be read before the run's first audio, since Forward::Audio raises `delivered`.
  forward.start = engine->delivered;
  forward.ratio = static_cast<double>(engine->voice.sample_rate) / other->voice.sample_rate;
  if (other->voice.sample_rate != engine->voice.sample_rate) {
    forward.resampling = true;
    if (!forward.resample.Initialize() ||
        !forward.resample.SetSamplingRates(other->voice.sample_rate, engine->voice.sample_rate)) {
      engine->last_error = "cannot resample the voice " + other->voice.name + " from " +
                           std::to_string(other->voice.sample_rate) + " to " +
                           std::to_string(engine->voice.sample_rate) + " Hz";
      return RequestEnd::kFailed;
    }
  }
  // Copied for every run, because the other engine is kept between requests and the controls may
  // have changed since.
  other->rate = engine->rate;
  // A voice that cannot change its pitch speaks at its own instead of failing the request.
  other->pitch = other->pitch_unsupported.empty() ? engine->pitch : 1.0;
  other->volume = engine->volume;
  other->pitch_range = engine->pitch_range;
  other->mark = &Forward::Mark;
  other->mark_user = &forward;
  other->delivered = 0;
  {
    // The check and the registration share one lock with ttsengine_cancel: a cancel either came
    // before and is seen here, or comes later and finds `routed`. The other engine's flag may
    // still be set from an earlier stop, so it is cleared.
    std::lock_guard<std::mutex> lock(engine->cancel_mutex);
    if (engine->cancelled.load()) return RequestEnd::kStopped;
    other->cancelled.store(false);
    engine->routed = other;
  }
  const RequestEnd end = SpeakRequest(other, run.sentence, &Forward::Audio, &forward, &run);
  {
    std::lock_guard<std::mutex> lock(engine->cancel_mutex);
    engine->routed = nullptr;
  }
  // `mark_user` points at `forward`, which ends with this function.
  other->mark = nullptr;
  // The caller reads the error from the engine it opened, not from the borrowed one.
  if (end == RequestEnd::kFailed) engine->last_error = other->last_error;
  return end;
}

}  // namespace

RequestEnd SpeakRouted(ttsengine* engine, const SsmlRequest& request, ttsengine_audio_fn audio,
                       void* user, bool ssml, const std::string& language) {
  const std::vector<std::string>& installed = engine->routed_voices.languages();
  // The voice each say asks for: its SSML voice wish, the document's
  // language for one that names none.
  std::vector<Speaker> speakers(request.sentence.say_size());
  for (int k = 0; k < request.sentence.say_size(); ++k) {
    SsmlVoice wish = k < static_cast<int>(request.voices.size()) ? request.voices[k] : SsmlVoice();
    if (wish.language.empty()) wish.language = language;
    const Voice* chosen = ChooseVoice(wish, engine->routed_voices.voices(), engine->voice);
    // The own voice becomes the empty name, the form in which SplitByScript recognizes text that
    // needs no routing.
    speakers[k] = {chosen->name == engine->voice.name ? "" : chosen->name, chosen->language};
  }
  std::vector<RequestRun> runs =
      SplitByScript(request, engine->voice.language, installed, &speakers);
  for (const RequestRun& run : runs) {
    if (engine->cancelled.load()) return RequestEnd::kStopped;
    const std::string& speaker = run.voice;
    ttsengine* other = nullptr;
    // A run's voice is a name when a say asked for it and a language when the script did, so it is
    // compared with both.
    if (!speaker.empty() && speaker != engine->voice.language && speaker != engine->voice.name) {
      std::string error;
      other = engine->routed_voices.Get(speaker, &error);
      if (other == nullptr) {
        // Not a failure of the request: `other` stays null, and the engine's own voice speaks the
        // run as well as it can.
        LOG(WARNING) << "no voice reads the " << speaker << " text, spoken by "
                     << engine->voice.name << ": " << error;
      }
    }
    const RequestEnd end =
        other != nullptr ? SpeakElsewhere(engine, other, run.request, audio, user)
                         : SpeakRequest(engine, run.request.sentence, audio, user,
                                        ssml || runs.size() > 1 ? &run.request : nullptr);
    // A stop or a failure ends the request here, so later runs are not spoken.
    if (end != RequestEnd::kSpoken) return end;
  }
  return RequestEnd::kSpoken;
}

}  // namespace tts
}  // namespace speech
