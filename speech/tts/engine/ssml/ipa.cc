/*
 * Converts a pronunciation, written in IPA or as phoneme names with stress digits, to the lexicon
 * form: phonemes separated by spaces, a stress digit on vowels and " . " between syllables. Each
 * of the two public functions scans its input from left to right into a list of sounds, and both
 * hand that list to Syllabified, which settles missing stress and syllable breaks. Unknown input,
 * or input without a vowel, makes them return false with a reason and leave the pronunciation
 * untouched. Apart from constant tables they share no state.
 */
#include "speech/tts/engine/ssml/ipa.h"

#include <cstring>
#include <vector>

namespace speech {
namespace tts {
namespace {

// IPA symbols, longest first where one begins another, and the phoneme
// each becomes.
struct IpaRow {
  const char* ipa;
  const char* phoneme;
  bool vowel;
};
// The search takes the first row that matches, so order matters: if "e" stood before "eɪ", the
// diphthong would come out as two vowels, eh and ih. Likewise the tied "t͡ʃ" must precede "t", or
// its tie bar would be dropped as a diacritic and give t sh.
const IpaRow kIpa[] = {
    // Diphthongs and long vowels.
    {"eɪ", "ey", true}, {"aɪ", "ay", true}, {"ɔɪ", "oy", true}, {"aʊ", "aw", true},
    {"oʊ", "ow", true}, {"əʊ", "ow", true}, {"ɑː", "aa", true}, {"ɔː", "ao", true},
    {"iː", "iy", true}, {"uː", "uw", true}, {"ɜː", "er", true}, {"ɪə", "ih", true},
    // Vowels.
    {"ɑ", "aa", true}, {"ɒ", "aa", true}, {"a", "aa", true}, {"æ", "ae", true},
    {"ʌ", "ah", true}, {"ɐ", "ah", true}, {"ə", "ax", true}, {"ɚ", "er", true},
    {"ɝ", "er", true}, {"ɜ", "er", true}, {"ɔ", "ao", true}, {"o", "ow", true},
    {"ɛ", "eh", true}, {"e", "eh", true}, {"ɪ", "ih", true}, {"ᵻ", "ih", true},
    {"i", "iy", true}, {"ʊ", "uh", true}, {"u", "uw", true},
    // Affricates, then consonants.
    {"t͡ʃ", "ch", false}, {"tʃ", "ch", false}, {"d͡ʒ", "jh", false}, {"dʒ", "jh", false},
    {"p", "p", false}, {"b", "b", false}, {"t", "t", false}, {"d", "d", false},
    {"k", "k", false}, {"ɡ", "g", false}, {"g", "g", false}, {"f", "f", false},
    {"v", "v", false}, {"θ", "th", false}, {"ð", "dh", false}, {"s", "s", false},
    {"z", "z", false}, {"ʃ", "sh", false}, {"ʒ", "zh", false}, {"h", "hh", false},
    {"m", "m", false}, {"n", "n", false}, {"ŋ", "ng", false}, {"l", "l", false},
    {"ɫ", "l", false}, {"ɹ", "r", false}, {"r", "r", false}, {"ɾ", "t", false},
    {"j", "y", false}, {"w", "w", false}, {"ʍ", "w", false},
};
const char kPrimary[] = "ˈ";
const char kSecondary[] = "ˌ";
const char kLength[] = "ː";

struct Sound {
  std::string phoneme;
  bool vowel = false;
  int stress = -1;          // for a vowel: 0, 1 or 2; -1 not given
  bool syllable_start = false;  // a mark stands before it
};

// Compares bytes, not characters. Near the end of the text the shorter remainder simply does not
// match; at must not exceed the text's size.
bool StartsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// The sounds as a lexicon pronunciation: syllables divided where marked,
// and between two vowels before the consonant that precedes the second;
// stress 0 on unmarked vowels, 1 on the first when none is marked.
std::string Syllabified(std::vector<Sound> sounds) {
  // Only stress 1 or 2 counts as marked here. An explicit 0 does not, but it is also not replaced
  // below, since only -1 is filled in.
  bool any_stress = false;
  for (const Sound& sound : sounds) any_stress = any_stress || (sound.vowel && sound.stress > 0);
  bool first_vowel = true;
  for (Sound& sound : sounds) {
    if (!sound.vowel) continue;
    if (sound.stress < 0) sound.stress = !any_stress && first_vowel ? 1 : 0;
    first_vowel = false;
  }
  // Where each syllable begins.
  std::vector<bool> starts(sounds.size(), false);
  // The last vowel of the current syllable, or -1 while it has none; last_start is the index where
  // that syllable begins.
  int last_vowel = -1;
  int last_start = 0;
  for (size_t i = 0; i < sounds.size(); ++i) {
    // A mark counts only once the current syllable has a vowel, so no syllable is left without
    // one. A mark before the first sound is therefore ignored.
    if (sounds[i].syllable_start && i > 0 && last_vowel >= 0) {
      starts[i] = true;
      last_start = static_cast<int>(i);
      last_vowel = -1;
    }
    if (!sounds[i].vowel) continue;
    // For ae k t er the second vowel is at 3 and the first at 0, so the break goes to 2: "ae k . t
    // er". Adjacent vowels leave no consonant between them, and the break falls right before the
    // second.
    if (last_vowel >= 0 && last_vowel >= last_start) {
      // Two vowels in one syllable: divide before the consonant that
      // precedes this one, or right before it.
      const int at = static_cast<int>(i) - 1 > last_vowel ? static_cast<int>(i) - 1
                                                         : static_cast<int>(i);
      starts[at] = true;
      last_start = at;
    }
    last_vowel = static_cast<int>(i);
  }
  std::string out;
  for (size_t i = 0; i < sounds.size(); ++i) {
    if (!out.empty()) out += starts[i] ? " . " : " ";
    out += sounds[i].phoneme;
    if (sounds[i].vowel) out += std::to_string(sounds[i].stress);
  }
  return out;
}

}  // namespace

// For "həˈloʊ" the mark goes to l and the stress waits for oʊ; the unmarked ə gets 0, giving "hh
// ax0 . l ow1". The dropped argument may be null; otherwise it collects the diacritics that were
// ignored.
bool IpaToLexicon(const std::string& ipa, std::string* pronunciation, std::string* reason,
                  std::string* dropped) {
  std::vector<Sound> sounds;
  int stress = -1;
  bool mark = false;
  size_t i = 0;
  while (i < ipa.size()) {
    const char c = ipa[i];
    // Spaces, slashes and brackets are skipped without starting a syllable.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '[' || c == ']') {
      ++i;
      continue;
    }
    if (c == '.') {
      mark = true;
      ++i;
      continue;
    }
    if (StartsWith(ipa, i, kPrimary) || StartsWith(ipa, i, kSecondary)) {
      stress = StartsWith(ipa, i, kPrimary) ? 1 : 2;
      mark = true;
      // Serves both stress marks, as each is two bytes long in UTF-8.
      i += std::strlen(kPrimary);
      continue;
    }
    // Reached only when the table row before it did not include the length mark, as after "e"; the
    // length is then ignored.
    if (StartsWith(ipa, i, kLength)) {
      i += std::strlen(kLength);
      continue;
    }
    // A combining diacritic: U+0300 to U+036F, 0xCC 0x80 to 0xCD 0xAF.
    const unsigned char lead = static_cast<unsigned char>(c);
    // After 0xCC any second byte is in the range, but 0xCD continues past the diacritics, so its
    // second byte needs the upper limit.
    if ((lead == 0xCC || lead == 0xCD) && i + 1 < ipa.size() &&
        (lead == 0xCC || static_cast<unsigned char>(ipa[i + 1]) <= 0xAF)) {
      const std::string mark_text = ipa.substr(i, 2);
      // A diacritic that occurs several times is listed once.
      if (dropped != nullptr && dropped->find(mark_text) == std::string::npos) {
        *dropped += (dropped->empty() ? "" : " ") + mark_text;
      }
      i += 2;
      continue;
    }
    const IpaRow* found = nullptr;
    for (const IpaRow& row : kIpa) {
      if (StartsWith(ipa, i, row.ipa)) {
        found = &row;
        break;
      }
    }
    if (found == nullptr) {
      // Extends over the UTF-8 continuation bytes, so the message quotes a whole character rather
      // than a broken piece.
      size_t n = 1;
      while (i + n < ipa.size() && (static_cast<unsigned char>(ipa[i + n]) & 0xC0) == 0x80) ++n;
      *reason = "the IPA symbol \"" + ipa.substr(i, n) + "\" is not known for English";
      return false;
    }
    Sound sound;
    sound.phoneme = found->phoneme;
    sound.vowel = found->vowel;
    // The mark is used up by the next sound of either kind, while the stress passes over
    // consonants until a vowel takes it.
    sound.syllable_start = mark;
    mark = false;
    if (sound.vowel) {
      sound.stress = stress;
      stress = -1;
    }
    sounds.push_back(sound);
    i += std::strlen(found->ipa);
  }
  bool vowel = false;
  // Also turns away empty input and input made only of marks.
  for (const Sound& sound : sounds) vowel = vowel || sound.vowel;
  if (!vowel) {
    *reason = "no vowel";
    return false;
  }
  *pronunciation = Syllabified(sounds);
  return true;
}

// Names are not checked against a table; the stress digit alone makes a phoneme a vowel. Vowels
// thus arrive with their stress given, and Syllabified only has breaks to add: "hh ax0 . l ow1"
// comes back unchanged.
bool EnginePhonemesToLexicon(const std::string& phonemes, std::string* pronunciation,
                             std::string* reason) {
  std::vector<Sound> sounds;
  bool mark = false;
  size_t i = 0;
  while (i < phonemes.size()) {
    const char c = phonemes[i];
    // A bar separates phonemes like a space and does not divide syllables; only a dot does.
    if (c == ' ' || c == '|') {
      ++i;
      continue;
    }
    if (c == '.') {
      mark = true;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < phonemes.size() && phonemes[end] >= 'a' && phonemes[end] <= 'z') ++end;
    if (end == i) {
      *reason = std::string("a phoneme is lower-case letters, optionally followed by a stress "
                            "digit, not \"") + phonemes.substr(i, 1) + "\"";
      return false;
    }
    Sound sound;
    sound.phoneme = phonemes.substr(i, end - i);
    sound.syllable_start = mark;
    mark = false;
    if (end < phonemes.size() && phonemes[end] >= '0' && phonemes[end] <= '2') {
      sound.vowel = true;
      sound.stress = phonemes[end] - '0';
      ++end;
    }
    // A phoneme must end at a separator or the end of input. In "ax3" the digit is out of range
    // and was not consumed, so it is caught here and quoted with the name.
    if (end < phonemes.size() && phonemes[end] != ' ' && phonemes[end] != '.' &&
        phonemes[end] != '|') {
      *reason = "\"" + phonemes.substr(i, end - i + 1) + "\" is not a phoneme";
      return false;
    }
    sounds.push_back(sound);
    i = end;
  }
  bool vowel = false;
  for (const Sound& sound : sounds) vowel = vowel || sound.vowel;
  if (!vowel) {
    *reason = "no phoneme with a stress digit (a vowel)";
    return false;
  }
  *pronunciation = Syllabified(sounds);
  return true;
}

}  // namespace tts
}  // namespace speech
