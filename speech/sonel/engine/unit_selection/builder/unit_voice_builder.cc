/*
 * Makes a unit-selection voice out of speech synthesized by an HMM voice. Words from the lexicon
 * are packed into prompts that cover its diphones; each prompt is spoken, resampled, marked with
 * pitchmarks and cut into diphones, and the diphones are then grouped into base types and models
 * and encoded as the voice's files. Init must succeed before anything is synthesized or assembled,
 * because those steps use the lexicon, the HMM voice and the attributes it loads. Recordings are
 * referred to by their index in one list throughout assembly, so the audio, the names and the
 * units must keep that order.
 */
#include "speech/sonel/engine/unit_selection/builder/unit_voice_builder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include <unistd.h>

#include "file/file.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_builder.h"
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/pulse_excitation.h"
#include "speech/sonel/engine/hmm/synthesizer_common/abstract_voice_factory.h"
#include "speech/sonel/engine/dsp/core/polyphase_resample.h"
#include "speech/sonel/engine/ling_arch/diphone_boundary_calculator.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_writer.h"
#include "speech/sonel/engine/unit_selection/cost_functions/cost_function_sets.h"
#include "speech/sonel/engine/unit_selection/cost_functions/distance_table.h"
#include "speech/sonel/engine/unit_selection/cost_functions/flexible_voice_data.h"
#include "speech/sonel/engine/unit_selection/cost_functions/mapped_voice.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"
#include "speech/sonel/engine/unit_selection/builder/mfcc.h"

namespace speech {
namespace sonel {
namespace unit_voice {

const char kCafName[] = "slt_unit.caf";
const char kConfigName[] = "slt_unit.config";
const char kDVoiceName[] = "slt_unit_d.voice";
const char kDIVoiceName[] = "slt_unit_di.voice";
const char kVelkorName[] = "slt_unit_di.velkor";
const char kFlexibleName[] = "slt_unit.flexible";

namespace {

constexpr int kOutputRate = 16000;
// Audio kept before the first and after the last unit.
constexpr double kEdgeMargin = 0.05;
// The most of an edge silence a unit keeps.
constexpr double kMaxEdgeSilence = 0.15;
// Unvoiced stretches: one pitchmark per 5 ms.
constexpr double kUnvoicedMarkSpacing = 0.005;
// The least distance of two pitchmarks, 2 ms.
constexpr int kMinMarkSpacing = kOutputRate / 500;
// The largest count of pitchmarks from a unit's start to its end that Assemble accepts; longer
// units are reported and left out.
constexpr int kMaxUnitMarks = 255;
// Bounds on the words of a packed prompt; a comma token is inserted on top of them, so a prompt of
// 14 words can hold 15 entries.
constexpr int kMinPromptWords = 4;
constexpr int kMaxPromptWords = 14;
// The delay of the compressed container's codec in samples: its decoded
// audio lags the input by this much, so the input is advanced by it and
// the pitchmarks stay on the decoded audio.
constexpr int kCodecDelay = 40;

// A small deterministic generator (the same numbers on every platform).
class Random {
 public:
  // The wrapping multiplication spreads neighbouring seeds over the 32-bit range, so seeds 1 and 2
  // start from very different states.
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [0, n).
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }

 private:
  uint32_t state_;
};

template <typename T>
void Shuffle(std::vector<T>* v, Random* random) {
  // Swaps from the back, drawing from the i entries not yet placed. A list of n entries uses n - 1
  // draws, and a list of one or none uses no draw. The result depends only on the list and the
  // generator's state, whereas the order std::shuffle gives differs between library
  // implementations.
  for (size_t i = v->size(); i > 1; --i) std::swap((*v)[i - 1], (*v)[random->Below(i)]);
}

std::string Diphone(const std::string& a, const std::string& b) { return a + "-" + b; }

// The diphone types of a word alone in a phrase, pause edges included.
std::vector<std::string> WordDiphones(const LexiconWord& word) {
  // Needs at least one phone, because the first and last are read unconditionally;
  // ReadLexiconWords drops words without phones. A word of n phones gives n + 1 diphones: "k ae t"
  // gives sil-k, k-ae, ae-t and t-sil. The pause edges are thus the first and last entries, which
  // MakePrompts relies on when it counts inner diphones.
  std::vector<std::string> out;
  out.push_back(Diphone("sil", word.phones.front()));
  for (size_t i = 1; i < word.phones.size(); ++i) {
    out.push_back(Diphone(word.phones[i - 1], word.phones[i]));
  }
  out.push_back(Diphone(word.phones.back(), "sil"));
  return out;
}

// Adds the quotes without escaping, so the text must not contain a quote itself.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Four significant digits without trailing zeros: 0.7 is written as "0.7" and 1 as "1".
std::string FormatFloat(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.4g", v);
  return buffer;
}

// ---- The English phone classes ----

struct PhoneSet {
  // The key under which the list is written to the configuration, followed by its entries
  // separated by spaces. The same pair of strings serves for phone classes, value tables and the
  // fallback map.
  const char* name;
  const char* phones;
};

// Phones of the build's English phonology, silence "sil".
const char kAllPhones[] =
    "sil b ch d dh f g hh jh k l m n ng p r s sh t th v w y z zh "
    "aa ae ah ao aw ax ay eh er ey ih iy ow oy uh uw";
// The vowels, the consonants and "sil" together are exactly the phones of kAllPhones, so a phone
// added to one list has to be added to the matching one too.
const char kVowels[] = "aa ae ah ao aw ax ay eh er ey ih iy ow oy uh uw";
const char kConsonants[] = "b ch d dh f g hh jh k l m n ng p r s sh t th v w y z zh";

// Manner, place, height, vowel position, rounding, voicing and the
// diphthong targets of General American English.
const PhoneSet kPhoneSets[] = {
    {"vowel", kVowels},
    {"consonant", kConsonants},
    {"silence", "sil"},
    {"stop", "b d g k p t"},
    {"fricative", "dh f hh s sh th v z zh"},
    {"affricate", "ch jh"},
    {"nasal", "m n ng"},
    {"approximant", "r w y"},
    {"lateral", "l"},
    {"obstruent", "b d g k p t dh f hh s sh th v z zh ch jh"},
    {"sonorant", "m n ng r w y l aa ae ah ao aw ax ay eh er ey ih iy ow oy uh uw"},
    {"voiced", "b d dh g jh l m n ng r v w y z zh aa ae ah ao aw ax ay eh er ey ih iy ow oy uh uw"},
    {"unvoiced", "ch f hh k p s sh t th"},
    {"labial", "b m p f v w"},
    {"dental", "dh th"},
    {"alveolar", "d l n r s t z"},
    {"postalveolar", "ch jh sh zh"},
    {"palatal", "y"},
    {"velar", "g k ng"},
    {"glottal", "hh"},
    {"close", "iy uw"},
    {"nearclose", "ih uh"},
    {"closemid", "ey ow"},
    {"mid", "ax er"},
    {"openmid", "eh ao ah oy"},
    {"nearopen", "ae"},
    {"open", "aa aw ay"},
    {"front", "iy ih ey eh ae"},
    {"nearfront", "-"},
    {"central", "ax er ah ay aw"},
    {"nearback", "-"},
    {"back", "uw uh ow ao aa oy"},
    {"rounded", "uw uh ow ao oy aw w"},
    {"unrounded",
     "iy ih ey eh ae aa ah ax er ay b ch d dh f g hh jh k l m n ng p r s sh t th v y z zh"},
    {"diphthong", "aw ay ey ow oy"},
    {"target_nearclose", "aw ay ey ow oy"},
    {"target_front", "ay ey oy"},
    {"target_back", "aw ow"},
    {"target_rounded", "aw ow"},
    {"target_unrounded", "ay ey oy"},
    {"long", "iy uw aa ao er aw ay ey ow oy"},
    {"short", "ih uh eh ae ah ax"},
};

// Written under three keys by EnglishAttributesText; only the features table also gets "sil" added
// to it.
const char kFunctionWords[] =
    "a an the of to and in on at by for with from as is are was were be been it its this "
    "that these those he she we they you i me him her us them my your his our their or but "
    "if so not no do does did has have had will would can could shall should may might must";

// The value tables of the coded features.
const PhoneSet kFeatureTables[] = {
    {"stress", "0 1 2 sil"},
    {"phrasing", "sil mid p-final s-final s-final-q"},
    {"sonorant_pollution", "0 v m n ng r w y l"},
    {"height", "sil none close nearclose closemid mid openmid nearopen open"},
    {"vpos", "sil none front nearfront central nearback back"},
    {"rounding", "sil rounded unrounded"},
    {"voicing", "sil voiced unvoiced"},
    {"poa", "sil none labial dental alveolar postalveolar palatal velar glottal"},
    {"manner", "sil none stop fricative approximant lateral nasal affricate"},
};

// Splits at white space, so runs of blanks make no empty entries and an empty text gives an empty
// list.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// "b d" becomes { "b" "d" }. EnglishAttributesText inserts text relative to the closing brace, so
// the brace must stay the last character.
std::string List(const char* text) {
  std::string out = "{";
  for (const std::string& w : Words(text)) out += " " + Quote(w);
  return out + " }";
}

// The context features of a diphone target: the 21 coded features and the
// phone positions.
const char kSpecificationLayout[] =
    "specification.left.segment.prev { \"manner\" \"name\" \"poa\" \"tar_height\" "
    "\"tar_rounding\" \"tar_vpos\" \"voicing\" } ;\n"
    "specification.left.segment.this { \"phrasing\" \"stress\" \"word_type\" } ;\n"
    "specification.joint.segment.this { \"phon_pos\" } ;\n"
    "specification.right.segment.next { \"height\" \"manner\" \"name\" \"poa\" \"rounding\" "
    "\"voicing\" \"vpos\" } ;\n"
    "specification.right.segment.this { \"phrasing\" \"sonorant_pollution\" \"stress\" "
    "\"word_type\" } ;\n";

// Replacement phones for a diphone the voice lacks: the nearest phones of
// the same class, every one a phone of the voice.
const PhoneSet kFallbacks[] = {
    {"aa", "ao ah"}, {"ae", "eh aa"}, {"ah", "ax aa"}, {"ao", "aa ow"}, {"aw", "aa ow"},
    {"ax", "ah ih"}, {"ay", "aa ey"}, {"eh", "ae ih"}, {"er", "ax r"},  {"ey", "eh iy"},
    {"ih", "iy ax"}, {"iy", "ih ey"}, {"ow", "ao uw"}, {"oy", "ao ow"}, {"uh", "uw ax"},
    {"uw", "uh ow"}, {"b", "p d"},    {"ch", "sh t"},  {"d", "t b"},    {"dh", "th d"},
    {"f", "th v"},   {"g", "k d"},    {"hh", "f"},     {"jh", "ch d"},  {"k", "g t"},
    {"l", "r"},      {"m", "n"},      {"n", "m ng"},   {"ng", "n"},     {"p", "b t"},
    {"r", "l"},      {"s", "z sh"},   {"sh", "s ch"},  {"t", "d k"},    {"th", "f dh"},
    {"v", "f dh"},   {"w", "uw"},     {"y", "iy"},     {"z", "s"},      {"zh", "sh z"},
};

// ---- Small helpers ----

bool ParseConfig(const std::string& text, TreeMap* map) {
  // Each line is parsed by itself, so a setting cannot run over two lines. Empty lines and lines
  // starting with "#" are skipped. The first line that does not parse ends the reading, and the
  // map then still holds the settings of the lines before it.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (!TreeMap::StringToTreeMap(line, map, nullptr)) return false;
  }
  return true;
}

std::string StringFeature(const TreeMap& map, const std::string& key) {
  // A missing feature gives an empty string, so callers can store one value per key without a
  // separate test. A string value is returned as it stands, and other kinds in their printed form.
  const Val* val = map.contains(key) ? map.GetVal(key) : nullptr;
  if (val == nullptr) return std::string();
  return val->string_value() != nullptr ? *val->string_value() : val->ToString();
}

// The nearest pitchmark to `sample`.
int Nearest(const std::vector<int32_t>& marks, double sample) {
  // Returns an index, found by binary search, so the marks must be in ascending order. A sample
  // past either end gets the mark at that end, and an empty list gives -1. A tie goes to the
  // earlier mark: with marks 80 and 160, sample 120 gives index 0 and sample 121 gives index 1.
  auto it = std::lower_bound(marks.begin(), marks.end(), sample,
                             [](int32_t m, double s) { return m < s; });
  if (it == marks.end()) return static_cast<int>(marks.size()) - 1;
  if (it == marks.begin()) return 0;
  const int i = static_cast<int>(it - marks.begin());
  return (marks[i] - sample) < (sample - marks[i - 1]) ? i : i - 1;
}

}  // namespace

// The order of this list is a contract: Synthesize stores one value per key in this order, and
// Assemble pairs values with keys by index. The list is built on the first call, which the
// language makes safe when several synthesis threads arrive together, and it stays allocated until
// the program ends.
const std::vector<std::string>& UnitFeatureKeys() {
  static const std::vector<std::string>* keys = [] {
    auto* k = new std::vector<std::string>;
    for (int i = 0; i < kModelFeatureCount; ++i) k->push_back(kModelFeatureCodes[i].key);
    k->push_back(kPhonPosFeature);
    return k;
  }();
  return *keys;
}

// ---- Lexicon and prompts ----

bool ReadLexiconWords(const std::string& path, std::vector<LexiconWord>* words,
                      std::string* error) {
  std::string text;
  if (!file::ReadToolInput(path, &text, error)) {
    *error = "cannot read " + *error;
    return false;
  }
  std::istringstream in(text);
  words->clear();
  for (std::string line; std::getline(in, line);) {
    // An entry starts with exactly these nine characters, so the spelling begins at position 9;
    // other lines are passed over.
    if (line.compare(0, 9, "w { id: \"") != 0) continue;
    const size_t end = line.find('"', 9);
    // The first match is used, so an entry with several pronunciations contributes its first. The
    // pattern is five characters long, hence the offset v + 5 below.
    const size_t v = line.find(" v: \"");
    if (end == std::string::npos || v == std::string::npos) continue;
    const std::string spelling = line.substr(9, end - 9);
    // Spellings with capitals, digits, hyphens or apostrophes are left out; the test admits just
    // the letters a to z.
    if (spelling.empty() ||
        !std::all_of(spelling.begin(), spelling.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      continue;
    }
    const size_t v_end = line.find('"', v + 5);
    if (v_end == std::string::npos) continue;
    LexiconWord word;
    word.spelling = spelling;
    int syllables = 1;
    // Stress digits are removed and "." counts syllables: "k ae1 . t ax0" gives the phones k, ae,
    // t, ax and two syllables.
    for (std::string phone : Words(line.substr(v + 5, v_end - v - 5).c_str())) {
      if (phone == ".") {
        ++syllables;
        continue;
      }
      while (!phone.empty() && phone.back() >= '0' && phone.back() <= '9') phone.pop_back();
      word.phones.push_back(phone);
    }
    // Leaves out the silence entry and words of more than four syllables. It also guarantees the
    // non-empty phone list that WordDiphones needs.
    if (word.phones.empty() || word.phones == std::vector<std::string>{"sil"} || syllables > 4) {
      continue;
    }
    words->push_back(std::move(word));
  }
  if (words->empty()) {
    *error = "no words in " + path;
    return false;
  }
  return true;
}

std::set<std::string> LexiconDiphoneTypes(const std::vector<LexiconWord>& words) {
  // The types of words spoken alone: inner diphones and pause edges. Diphones that arise between
  // two neighbouring words of a sentence are not in the set, unless some word contains them as
  // well.
  std::set<std::string> types;
  for (const LexiconWord& word : words) {
    for (const std::string& d : WordDiphones(word)) types.insert(d);
  }
  return types;
}

std::vector<Prompt> TextPrompts(const std::vector<std::string>& sentences,
                                const std::vector<LexiconWord>& words) {
  // A sentence is taken whole or not at all, because one unknown word would make the later
  // synthesis fail. "Hello, world." becomes the entries hello, "," and world when both words are
  // known.
  std::set<std::string> known;
  for (const LexiconWord& word : words) known.insert(word.spelling);
  std::vector<Prompt> prompts;
  for (const std::string& sentence : sentences) {
    Prompt prompt;
    bool ok = true;
    for (std::string word : Words(sentence.c_str())) {
      bool comma = false;
      // Full stops and commas are stripped from the end of a word; any other mark stays and must
      // be part of a known spelling. A token made of commas alone ends up empty, and an empty
      // spelling is unknown, so its sentence is dropped.
      while (!word.empty() && (word.back() == '.' || word.back() == ',')) {
        comma = comma || word.back() == ',';
        word.pop_back();
      }
      std::transform(word.begin(), word.end(), word.begin(),
                     [](char c) { return static_cast<char>(std::tolower(c)); });
      if (!known.count(word)) {
        ok = false;
        break;
      }
      prompt.words.push_back(word);
      if (comma) prompt.words.push_back(",");
    }
    if (!ok || prompt.words.empty()) continue;
    // A comma needs words after it, so one at the very end is removed.
    if (prompt.words.back() == ",") prompt.words.pop_back();
    prompts.push_back(std::move(prompt));
  }
  return prompts;
}

// Collects words in order of need and packs them into prompts until the bound `sentences` is
// reached: first words that cover each diphone type, then words that raise rare types to
// `instances`, then the given text prompts, then random words. All random choices come from one
// generator, so the same arguments give the same prompts, and one extra draw anywhere changes
// every choice after it.
std::vector<Prompt> MakePrompts(const std::vector<LexiconWord>& words, int sentences,
                                int instances, uint32_t seed, const std::vector<Prompt>& text) {
  // The later draws index `words` directly, so an empty list has to end here.
  if (words.empty() || sentences <= 0) return {};
  Random random(seed);
  std::vector<std::vector<std::string>> diphones(words.size());
  std::map<std::string, std::vector<int>> holders;  // diphone -> words
  for (size_t w = 0; w < words.size(); ++w) {
    diphones[w] = WordDiphones(words[w]);
    for (const std::string& d : diphones[w]) holders[d].push_back(static_cast<int>(w));
  }
  // Pass 1: a greedy cover, the word with most new types first (lazy
  // re-evaluation; ties by word order, so shorter lists do not depend on
  // hashing).
  std::set<std::string> covered;
  // Counts distinct new types, so a diphone that occurs twice in a word is worth one.
  auto gain = [&](int w) {
    std::set<std::string> fresh;
    for (const std::string& d : diphones[w]) {
      if (!covered.count(d)) fresh.insert(d);
    }
    return static_cast<int>(fresh.size());
  };
  // Pairs compare by gain and then by the negated index, so among equal gains the heap yields the
  // lowest word index first.
  std::vector<std::pair<int, int>> heap;  // (gain, -word)
  for (size_t w = 0; w < words.size(); ++w) heap.emplace_back(gain(w), -static_cast<int>(w));
  std::make_heap(heap.begin(), heap.end());
  std::vector<int> chosen;
  std::vector<int> uses(words.size(), 0);
  // Gains only shrink as the cover grows, so a stored gain is an upper bound. If the top entry's
  // fresh gain still equals the stored one, no other word can do better and it is chosen;
  // otherwise it goes back with the lower value. A word stored with 5 that now brings 3 thus gives
  // way to one stored with 4. When the largest stored gain is 0, every type is covered.
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end());
    auto top = heap.back();
    heap.pop_back();
    if (top.first == 0) break;
    const int w = -top.second;
    const int g = gain(w);
    if (g < top.first) {
      heap.emplace_back(g, top.second);
      std::push_heap(heap.begin(), heap.end());
      continue;
    }
    chosen.push_back(w);
    ++uses[w];
    for (const std::string& d : diphones[w]) covered.insert(d);
  }
  std::vector<int> first_pass = chosen;
  // Further passes: words holding the diphones seen fewer than `instances`
  // times (inside words), a different word each time when there is one.
  std::map<std::string, int> count;
  // Starts after the first diphone and stops before the last, since those are the word's pause
  // edges and are spoken only where the word stands beside a pause.
  for (int w : chosen) {
    for (size_t i = 1; i + 1 < diphones[w].size(); ++i) ++count[diphones[w][i]];
  }
  std::vector<int> more;
  // After the cover each inner type has at least one word, and every pass adds another word for
  // each type still short, so instances - 1 passes are enough: 3 instances take two passes. A word
  // also raises the counts of its other diphones, which can spare them a word of their own.
  for (int pass = 1; pass < instances; ++pass) {
    for (const auto& h : holders) {
      if (h.first.compare(0, 4, "sil-") == 0 ||
          (h.first.size() > 4 && h.first.compare(h.first.size() - 4, 4, "-sil") == 0)) {
        continue;
      }
      if (count[h.first] >= instances) continue;
      const std::vector<int>& list = h.second;
      int w = list[random.Below(static_cast<uint32_t>(list.size()))];
      // Looks for a word not used before, with at most eight new draws. A type held by one word,
      // or by used words alone, therefore keeps the word it has, and the loop ends.
      for (size_t tries = 0; tries < list.size() && uses[w] > 0 && tries < 8; ++tries) {
        w = list[random.Below(static_cast<uint32_t>(list.size()))];
      }
      more.push_back(w);
      ++uses[w];
      for (size_t i = 1; i + 1 < diphones[w].size(); ++i) ++count[diphones[w][i]];
    }
  }
  // Fillers: common short words, so that prompts reach their lengths.
  std::vector<int> fillers;
  // Words of up to four phones. If the lexicon has none, all words serve, so that the draw from
  // this list has something to pick.
  for (size_t w = 0; w < words.size(); ++w) {
    if (words[w].phones.size() <= 4) fillers.push_back(static_cast<int>(w));
  }
  if (fillers.empty()) {
    for (size_t w = 0; w < words.size(); ++w) fillers.push_back(static_cast<int>(w));
  }
  // The prompts: the cover first (its words in shuffled order, each prompt
  // starting and ending with cover words, so that their pause edges are
  // spoken), then the further words.
  std::vector<Prompt> prompts;
  // Takes its list by value, so the shuffle leaves the caller's list alone. Each listed word is
  // used once, in shuffled order, and fillers complete just the last prompt when the list runs out
  // inside it. Words still waiting when the bound on prompts is reached are not spoken.
  auto pack = [&](std::vector<int> list) {
    Shuffle(&list, &random);
    size_t i = 0;
    while (i < list.size() && static_cast<int>(prompts.size()) < sentences) {
      // 4 plus a draw from 0 to 10, so 4 to 14 words.
      const int n = kMinPromptWords +
                    static_cast<int>(random.Below(kMaxPromptWords - kMinPromptWords + 1));
      Prompt prompt;
      for (int k = 0; k < n; ++k) {
        if (i < list.size()) {
          prompt.words.push_back(words[list[i++]].spelling);
        } else {
          prompt.words.push_back(
              words[fillers[random.Below(static_cast<uint32_t>(fillers.size()))]].spelling);
        }
      }
      // A comma in about a third of the longer prompts, a question in one
      // of six.
      if (n >= 6 && random.Below(3) == 0) {
        // The draw leaves at least two words on each side of the comma: with n = 6 the position is
        // 2, 3 or 4.
        const int at = 2 + static_cast<int>(random.Below(static_cast<uint32_t>(n - 3)));
        prompt.words.insert(prompt.words.begin() + at, ",");
      }
      prompt.question = random.Below(6) == 0;
      prompts.push_back(std::move(prompt));
    }
  };
  pack(first_pass);
  pack(more);
  // The text prompts come after both packed lists, so with a small bound some or all of them are
  // left out.
  for (size_t i = 0; i < text.size() && static_cast<int>(prompts.size()) < sentences; ++i) {
    prompts.push_back(text[i]);
  }
  // Then prompts of random words, up to the bound.
  while (static_cast<int>(prompts.size()) < sentences) {
    // Each round has 200 words and room for at least one more prompt, so every call of pack adds a
    // prompt and the loop ends.
    std::vector<int> list;
    for (int k = 0; k < 200; ++k) {
      list.push_back(static_cast<int>(random.Below(static_cast<uint32_t>(words.size()))));
    }
    pack(list);
  }
  return prompts;
}

// ---- The attributes ----

std::string EnglishAttributesText() {
  // Writes one setting per line, the form ParseConfig reads. Init parses this text for the
  // linguistic builder and Assemble appends the same text to the voice's configuration, so the
  // features stored with the units and the tables shipped with the voice come from one source.
  std::string text = "unit_type \"diphone\" ;\n";
  text += std::string("phone_defs.all ") + List(kAllPhones) + " ;\n";
  for (const PhoneSet& set : kPhoneSets) {
    text += std::string("phone_defs.") + set.name + " " + List(set.phones) + " ;\n";
  }
  text += std::string("phone_defs.word_type ") + List(kFunctionWords) + " ;\n";
  text += std::string("word_type.function ") + List(kFunctionWords) + " ;\n";
  text += std::string("features.word_type ") + List(kFunctionWords) + " ;\n";
  // The line just added ends in a brace, a blank, a semicolon and a newline, four characters, so
  // the new entry lands directly before the closing brace. This must follow the features.word_type
  // line at once; after any other line it would extend the wrong list.
  text.insert(text.size() - 4, " \"sil\"");
  for (const PhoneSet& table : kFeatureTables) {
    text += std::string("features.") + table.name + " " + List(table.phones) + " ;\n";
  }
  text += "stress true ;\n";
  text += kSpecificationLayout;
  return text;
}

// ---- Set-up ----

UnitVoiceBuilder::UnitVoiceBuilder() = default;
UnitVoiceBuilder::~UnitVoiceBuilder() = default;

// Loads everything the other methods share, in order of dependence: the lexicon is created with
// the phonology, the HMM voice is read from the file opened just before, and the linguistic
// builder takes the parsed configuration and the attributes. Each failure sets `error` and returns
// at once, so after false some members are set and others are not, and the object should not be
// used for synthesis.
bool UnitVoiceBuilder::Init(const BuilderOptions& options, std::string* error) {
  options_ = options;
  const std::string en = options.data_dir + "/en-US/";
  if (!ReadLexiconWords(en + "lexicon.textproto", &words_, error)) return false;
  // The engine's loaders read these by name: each must be a file whose
  // reading ends.
  for (const char* name : {"lexicon.lex06", "hmm/slt.voice"}) {
    if (!file::CheckToolInput(en + name, error)) {
      *error = "cannot read " + *error;
      return false;
    }
  }
  std::string definitions;
  if (!file::ReadToolInput(en + "phonology.textproto", &definitions, nullptr) ||
      !phonology_.Setup(definitions)) {
    *error = "cannot read the English phonology " + en + "phonology.textproto";
    return false;
  }
  lexicon_.reset(tts::Lexicon::Create(phonology_, en + "lexicon.lex06"));
  if (lexicon_ == nullptr) {
    *error = "cannot load " + en + "lexicon.lex06";
    return false;
  }
  // The voice configuration of the default definition: the phone set, then
  // the voice's own file.
  std::string phones, config;
  if (!file::ReadToolInput(en + "hmm/english_hmm_phones.params", &phones, nullptr) ||
      !file::ReadToolInput(en + "hmm/slt.config", &config, nullptr)) {
    *error = "cannot read the slt configuration in " + en + "hmm";
    return false;
  }
  hmm_config_text_ = phones + "\n" + config;
  TreeMap check;
  // A trial parse into a map that is thrown away. Synthesize parses the same text for every prompt
  // and ignores the result, which is sound because a bad text has been refused here.
  if (!ParseConfig(hmm_config_text_, &check)) {
    *error = "cannot parse the slt configuration";
    return false;
  }
  voice_file_.reset(tts::SimpleFileResource::Open(en + "hmm/slt.voice", tts::FileResource::READ));
  // The kind of voice is tested before a voice object is made, so a file of another kind gets its
  // own message.
  if (voice_file_ == nullptr || VoiceInfo().Load(voice_file_.get()) != voiceinfo::HMM) {
    *error = "no HMM voice at " + en + "hmm/slt.voice";
    return false;
  }
  voice_.reset(hmm::ManufactureFullVoice(voice_file_.get()));
  if (voice_ == nullptr || !voice_->Load(voice_file_.get(), nullptr)) {
    *error = "cannot load " + en + "hmm/slt.voice";
    return false;
  }
  if (!ParseConfig(EnglishAttributesText(), &unit_config_) || !attributes_.Init(unit_config_)) {
    *error = "cannot set up the English attributes";
    return false;
  }
  // Comes last because it is given the configuration and the attributes that the step above fills.
  builder_ = std::make_unique<LinguisticBuilder>(unit_config_, attributes_);
  return true;
}

// ---- Synthesis ----

bool UnitVoiceBuilder::Synthesize(const Prompt& prompt, int index, Recording* r,
                                  std::string* error, bool segment) const {
  // The number is the prompt's index: prompt 7 is named slt_unit_00007. Prompts that fail later
  // leave gaps in the names.
  char name[32];
  std::snprintf(name, sizeof(name), "slt_unit_%05d", index);
  r->name = name;
  UtteranceP utt;
  std::vector<std::string> labels;
  std::vector<int> phoneme_of_label;
  // Two analyses of the same words run side by side: the labels drive the HMM voice, and the
  // linguistic builder supplies the features of the units. They describe the same diphones only if
  // their phones agree, which is checked further down.
  if (!hmm::UtteranceFromWords(*lexicon_, prompt.words, &utt, error) ||
      !hmm::MakeEnglishFullContextLabels(utt, &labels, &phoneme_of_label, error)) {
    return false;
  }
  // The builder's utterance of the same words: a pause phrase wherever the
  // labels have a pause, the words' pronunciations from their syllables.
  std::string wl;
  bool in_pause = false;
  int spoken = 0;
  const int last_word = utt.words_size() - 1;
  for (int w = 0; w <= last_word; ++w) {
    const Word& word = utt.words(w);
    if (word.id() == "sil") {
      // Consecutive silences make one pause entry, since in_pause stays set until the next spoken
      // word.
      if (!in_pause) wl += "/ WORDID name \"sil\" ; pron \"sil\" ; / PHRASE name \"sil\" ;\n";
      in_pause = true;
      continue;
    }
    std::string pron;
    // The daughter indices are inclusive at both ends, for the phonemes below as well.
    for (int s = static_cast<int>(word.first_daughter()); s <= static_cast<int>(word.last_daughter()); ++s) {
      const Syllable& syllable = utt.syllables(s);
      if (!pron.empty()) pron += " . ";
      bool stressed = false;
      for (int p = static_cast<int>(syllable.first_daughter());
           p <= static_cast<int>(syllable.last_daughter()); ++p) {
        const Phoneme& phoneme = utt.phonemes(p);
        if (p > static_cast<int>(syllable.first_daughter())) pron += " ";
        pron += phoneme.name();
        // The stress digit goes after the first vowel of the syllable, so "k ae t" with stress 1
        // is written "k ae1 t". A syllable without a vowel gets it after its last phone.
        if (phoneme.vowel() && !stressed) {
          pron += std::to_string(syllable.stress());
          stressed = true;
        }
      }
      if (!stressed) pron += std::to_string(syllable.stress());
    }
    std::string spelling = word.spelling();
    std::transform(spelling.begin(), spelling.end(), spelling.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    wl += "/ WORDID name " + Quote(spelling) + " ; pron " + Quote(pron) + " ; ";
    // A question's last word (the one before the closing pause).
    if (prompt.question && w + 1 == last_word && utt.words(last_word).id() == "sil") {
      wl += "question true ; ";
    }
    // A phrase opens at the first spoken word, even without a pause before it, and at the first
    // word after each pause. For silence, "the", "cat", silence, the phrase mark thus stands with
    // "the" and not with "cat".
    if (in_pause || spoken == 0) wl += "/ PHRASE name \"p\" ;";
    wl += "\n";
    in_pause = false;
    ++spoken;
  }
  std::unique_ptr<LinguisticUtterance> built(builder_->WLStringToWordIds(wl, false));
  if (built == nullptr || !builder_->WordIdsToUtterance(built.get())) {
    *error = "the linguistic builder refused " + r->name;
    return false;
  }
  r->phones.clear();
  r->labels = labels;
  // A label that belongs to no phoneme has a negative index and counts as silence.
  for (size_t i = 0; i < labels.size(); ++i) {
    r->phones.push_back(phoneme_of_label[i] < 0 ? "sil" : utt.phonemes(phoneme_of_label[i]).name());
  }
  {
    size_t i = 0;
    // Walks both phone lists together and stops at the first difference. The lists match only if
    // both are used up, so a differing name and a missing or extra phone are all refused. Without
    // this, features would be attached to the wrong diphones.
    const LinguisticItem* p = built->phonemes()->head();
    for (; p != nullptr && i < r->phones.size(); p = p->next(), ++i) {
      std::string n;
      if (!p->GetString("name", &n) || n != r->phones[i]) break;
    }
    if (p != nullptr || i != r->phones.size()) {
      *error = r->name + ": the builder's phones differ from the labels";
      return false;
    }
  }
  // The features of every diphone; the utterance is not kept.
  r->features.assign(r->phones.size(), {});
  {
    // Starts at 1 because diphone i joins phones i - 1 and i: four phones have diphones 1 to 3.
    // The entry at index 0 stays empty.
    size_t i = 1;
    for (const LinguisticItem* spec = built->specifications()->head();
         spec != nullptr && i < r->phones.size(); spec = spec->next(), ++i) {
      const Val* mf = spec->GetVal("mf");
      if (mf == nullptr || mf->feats() == nullptr) {
        *error = r->name + ": a specification without features";
        return false;
      }
      // A feature that is absent adds an empty string, which keeps value k in step with key k.
      for (const std::string& key : UnitFeatureKeys()) {
        r->features[i].push_back(StringFeature(*mf->feats(), key));
      }
    }
    if (i != r->phones.size()) {
      *error = r->name + ": fewer specifications than diphones";
      return false;
    }
  }
  // The HMM road: the labels as specifications, the voice's buffered
  // synthesis, its models' state durations and its F0.
  TreeMap config;
  // Every call has its own configuration, utterance and synthesis state, while the voice is shared
  // by the threads of SynthesizeAll. The configuration and the utterance are declared before the
  // state that is given pointers to them, so they are destroyed after it.
  ParseConfig(hmm_config_text_, &config);
  LinguisticUtterance spoken_utterance;
  hmm::LabelsToUtterance(labels, &spoken_utterance);
  hmm::HmmVoice* voice = voice_.get();
  std::unique_ptr<SynthesisState> state(
      voice->CreateSynthesisState(&config, nullptr, &spoken_utterance));
  auto* hmm_state = dynamic_cast<HmmSynthesisState*>(state.get());
  if (hmm_state == nullptr || hmm_state->context == nullptr ||
      hmm_state->utterance_hmm == nullptr) {
    *error = r->name + ": the HMM synthesis did not start";
    return false;
  }
  r->rate = static_cast<int>(voice->sample_rate());
  r->frame_period = static_cast<int>(voice->frame_period());
  r->f0 = hmm_state->context->f0;
  r->state_frames.clear();
  // Copies the durations, in frames, state by state; Segment derives all phone times from them.
  for (const hmm::MultiSpaceModel* model : hmm_state->utterance_hmm->models) {
    std::vector<int> frames;
    for (uint32_t s = 0; s < model->num_states(); ++s) {
      frames.push_back(static_cast<int>(model->state(s).duration));
    }
    r->state_frames.push_back(std::move(frames));
  }
  // Segment indexes the durations by phone, so there must be exactly one model per phone.
  if (r->state_frames.size() != r->phones.size()) {
    *error = r->name + ": the synthesis has " + std::to_string(r->state_frames.size()) +
             " models for " + std::to_string(r->phones.size()) + " phones";
    return false;
  }
  r->wave.clear();
  std::vector<int16_t> buffer(8192);
  while (!hmm_state->finished() && !hmm_state->failed()) {
    const int n = voice->GenerateBuffer(nullptr, buffer.data(),
                                        static_cast<unsigned>(buffer.size()), state.get());
    // A zero or negative count adds nothing: the maximum keeps the end of the range from lying
    // before its start.
    r->wave.insert(r->wave.end(), buffer.begin(), buffer.begin() + std::max(n, 0));
    // A call that yields nothing while the synthesis is unfinished would otherwise repeat forever;
    // it is reported as a failure below.
    if (n <= 0 && !hmm_state->finished()) break;
  }
  if (!hmm_state->finished()) {
    *error = r->name + ": the HMM synthesis failed";
    return false;
  }
  // With `segment` false the recording keeps the wave at the voice's own rate, the labels, the
  // features, the F0 and the state durations, but has no 16 kHz samples, pitchmarks or diphone
  // times.
  return !segment || Segment(r, error);
}

// Model time T (seconds from the first frame) is output time T - one frame:
// buffered synthesis starts with the second frame.
bool UnitVoiceBuilder::Segment(Recording* r, std::string* error) const {
  // Frame length in seconds; a period of 240 samples at 48000 Hz, for example, gives 0.005.
  const double frame = static_cast<double>(r->frame_period) / r->rate;
  const size_t n = r->phones.size();
  if (n < 2) {
    *error = r->name + ": fewer than two phones";
    return false;
  }
  // Phone times and the diphone boundary inside each phone.
  std::vector<double> start(n), end(n), boundary(n);
  // Time runs on over all phones. For each phone only the boundaries between its states go into
  // `states`, because its start and end are passed separately. States of 2, 3 and 5 frames of 5 ms
  // from time 0 give the boundaries 0.010 and 0.025 and the end 0.050.
  double t = 0;
  for (size_t i = 0; i < n; ++i) {
    start[i] = t;
    std::vector<float> states;
    for (size_t s = 0; s < r->state_frames[i].size(); ++s) {
      t += r->state_frames[i][s] * frame;
      if (s + 1 < r->state_frames[i].size()) states.push_back(static_cast<float>(t));
    }
    end[i] = t;
    float b = 0;
    if (!DiphoneBoundaryCalculator::Run(static_cast<float>(start[i]), static_cast<float>(end[i]),
                                        true, states, &b)) {
      *error = r->name + ": inconsistent state boundaries in phone " + std::to_string(i);
      return false;
    }
    boundary[i] = b;
  }
  // Over-long edge silences: a unit keeps at most kMaxEdgeSilence of them.
  if (r->phones.front() == "sil") boundary[0] = std::max(boundary[0], end[0] - kMaxEdgeSilence);
  if (r->phones.back() == "sil") {
    boundary[n - 1] = std::min(boundary[n - 1], start[n - 1] + kMaxEdgeSilence);
  }
  // Resampling to 16 kHz.
  sigmod::PolyphaseResample resampler(r->rate, kOutputRate, false);
  std::vector<short> in(r->wave.begin(), r->wave.end()), out;
  if (!resampler.Initialize() || !resampler.ProcessWave(in, &out)) {
    *error = r->name + ": resampling failed";
    return false;
  }
  // Output time of model time T: T - frame; the cut keeps kEdgeMargin.
  const double first = boundary[0] - frame - kEdgeMargin;
  const double last = boundary[n - 1] - frame + kEdgeMargin;
  // The range is rounded outwards and clamped to the audio. A boundary at 0.25 with 5 ms frames
  // starts the cut at 0.25 - 0.005 - 0.05 = 0.195 s, about sample 3120. A boundary close to the
  // start would give a negative position, which becomes 0.
  const int64_t cut = std::max<int64_t>(0, static_cast<int64_t>(std::floor(first * kOutputRate)));
  const int64_t stop =
      std::min<int64_t>(static_cast<int64_t>(out.size()),
                        static_cast<int64_t>(std::ceil(last * kOutputRate)) + 1);
  if (stop <= cut) {
    *error = r->name + ": no audio";
    return false;
  }
  r->samples.assign(out.begin() + cut, out.begin() + stop);
  // Stored in seconds from the rounded sample position, not from the wished time, so that F0At can
  // later convert recording times back to model times exactly.
  r->cut = static_cast<double>(cut) / kOutputRate;
  const double shift = frame + r->cut;  // model time = recording time + shift
  // Pitchmarks: the pulses of the pulse excitation over the F0 track in
  // voiced frames, one mark per 5 ms in unvoiced ones.
  r->pitchmarks.clear();
  r->voicing.clear();
  // Runs at the voice's own rate and frame period, so the marks come out on that scale and `add`
  // converts them to the 16 kHz recording.
  hmm::dsp::PulseTrainExcitation pulses(r->rate, r->frame_period);
  std::vector<float> excitation(r->frame_period);
  const double scale = static_cast<double>(kOutputRate) / r->rate;
  double next_unvoiced = 0;
  // Takes a position in samples of the voice's rate from the model's start. At 48000 Hz with a
  // shift of 0.2 s, sample 12000 becomes 12000 / 3 - 3200 = 800. Positions outside the cut are
  // dropped, and so are positions not beyond the last mark, because Nearest needs ascending marks.
  auto add = [&](double model_sample, bool voiced) {
    const int64_t at = static_cast<int64_t>(
        std::llround(model_sample * scale - shift * kOutputRate));
    if (at < 0 || at >= static_cast<int64_t>(r->samples.size())) return;
    if (!r->pitchmarks.empty() && at <= r->pitchmarks.back()) return;
    // Marks are at least kMinMarkSpacing apart (PSOLA refuses a unit with
    // closer ones): a pulse right after an unvoiced mark takes its place,
    // an unvoiced mark right after a pulse is left out.
    if (!r->pitchmarks.empty() && at - r->pitchmarks.back() < kMinMarkSpacing) {
      // With a least distance of 32 samples, a pulse at 820 after an unvoiced mark at 800 replaces
      // it, while an unvoiced mark at 820 after a pulse at 800 is dropped.
      if (!voiced) return;
      if (r->voicing.back() == 0) {
        r->pitchmarks.pop_back();
        r->voicing.pop_back();
      }
    }
    r->pitchmarks.push_back(static_cast<int32_t>(at));
    r->voicing.push_back(voiced ? 1 : 0);
  };
  for (size_t f = 0; f < r->f0.size(); ++f) {
    const float f0 = r->f0[f];
    // The excitation's rule: a frame is a pulse train when it and the frame
    // before it are voiced (the first frame: when it is voiced); otherwise
    // it is noise.
    const bool pulsing = f0 > 0 && std::isfinite(f0) && pulses.period() != 0;
    // Must come after the period has been read above, because generating moves the excitation on
    // to this frame and the rule needs the state left by the one before. It also runs for unvoiced
    // frames, so that the state stays in step with the F0 track.
    pulses.Generate(f0, excitation.data());
    const double frame_start = static_cast<double>(f) * r->frame_period;
    if (pulsing) {
      for (int i = 0; i < r->frame_period; ++i) {
        // In a pulse train the positive samples are the pulses, so each becomes a voiced mark.
        if (excitation[i] > 0) add(frame_start + i, true);
      }
      // The 5 ms grid starts afresh at the end of a voiced frame.
      next_unvoiced = frame_start + r->frame_period;
    } else {
      const double spacing = kUnvoicedMarkSpacing * r->rate;
      // The position carries over from one unvoiced frame to the next, so the spacing stays even
      // when the frame period is not a multiple of it. A 10 ms frame gets two marks.
      if (next_unvoiced < frame_start) next_unvoiced = frame_start;
      for (; next_unvoiced < frame_start + r->frame_period; next_unvoiced += spacing) {
        add(next_unvoiced, false);
      }
    }
  }
  // Three is the least that can hold a unit: Assemble needs one mark before the unit's start, the
  // start itself and a later end.
  if (r->pitchmarks.size() < 3) {
    *error = r->name + ": too few pitchmarks";
    return false;
  }
  // Diphone i (phones i - 1 and i): boundary i - 1 to boundary i, mid at
  // the phone boundary, each on its nearest pitchmark.
  r->diphone_start.assign(n, 0);
  r->diphone_mid.assign(n, 0);
  r->diphone_end.assign(n, 0);
  // Converts a model time to a recording time and snaps it to a mark, returned in seconds.
  // Assemble multiplies by the rate again and finds the same mark, since the rounding error is far
  // smaller than the distance between marks.
  auto on_mark = [&](double model_time) {
    const int k = Nearest(r->pitchmarks, (model_time - shift) * kOutputRate);
    return static_cast<double>(r->pitchmarks[k]) / kOutputRate;
  };
  // The end of diphone i and the start of diphone i + 1 come from the same boundary and so fall on
  // the same mark; neighbouring units meet without gap or overlap.
  for (size_t i = 1; i < n; ++i) {
    r->diphone_start[i] = on_mark(boundary[i - 1]);
    r->diphone_mid[i] = on_mark(start[i]);
    r->diphone_end[i] = on_mark(boundary[i]);
  }
  return true;
}

bool UnitVoiceBuilder::SynthesizeAll(const std::vector<Prompt>& prompts,
                                     std::vector<Recording>* recordings,
                                     std::string* error) const {
  // Every prompt has its own slot in these three vectors, which are not resized while the threads
  // run, so no lock is needed. The flags are of type char because vector<bool> packs several flags
  // into one byte, and writes to neighbouring ones would then collide.
  std::vector<Recording> all(prompts.size());
  std::vector<std::string> errors(prompts.size());
  std::vector<char> ok(prompts.size(), 0);
  std::atomic<size_t> next(0);
  auto work = [&]() {
    // The atomic counter gives each index to one thread. A slow prompt holds up just the thread
    // that speaks it.
    for (size_t i = next++; i < prompts.size(); i = next++) {
      ok[i] = Synthesize(prompts[i], static_cast<int>(i), &all[i], &errors[i]);
      // Only the 16 kHz form is kept.
      std::vector<int16_t>().swap(all[i].wave);
    }
  };
  // The calling thread works too: 4 threads start three more, and a count of 0 or less means one.
  const int threads = std::max(1, options_.threads);
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  recordings->clear();
  // Collects in prompt order, so the list does not depend on which thread finished first. A
  // dropped prompt closes the gap: if prompt 1 fails, prompt 2 becomes recording 1 but keeps the
  // name slt_unit_00002.
  for (size_t i = 0; i < prompts.size(); ++i) {
    if (ok[i]) {
      recordings->push_back(std::move(all[i]));
    } else {
      std::fprintf(stderr, "build_unit_voice: prompt %zu dropped: %s\n", i, errors[i].c_str());
    }
  }
  if (recordings->empty()) {
    *error = "no prompt was spoken";
    return false;
  }
  return true;
}

// ---- Assembly ----

namespace {

// The working record of one diphone occurrence during assembly. It is addressed in two ways: by
// its position in the unit list, in order of recording and time, and by its id, in the order of
// the finished voice. Times are in seconds from the start of the cut recording.
struct UnitInfo {
  int recording = 0;
  int diphone = 0;  // phone index of the right phone
  std::string name;
  std::string model_name;
  std::string label;  // the HMM label of the right phone
  std::map<std::string, std::string> features;
  // start_pm is an index into the recording's pitchmarks and the other two are counts from it. The
  // middle mark is start_pm + to_mid - 1 and the end mark is start_pm + to_end: marks 10, 14 and
  // 20 are stored as 10, 5 and 10.
  int start_pm = 0, to_mid = 0, to_end = 0;
  double start = 0, mid = 0, end = 0;
  float f0_first = 0, f0_last = 0, f0_leftmid = 0, f0_rightmid = 0, f0_mid = 0;
  std::vector<float> mfc_first, mfc_last;
  // Stays -1 for the first unit of a recording and for one whose left neighbour was refused, which
  // keeps it out of the join statistics.
  int prev = -1;  // index into the unit list
  int id = -1;
};

// Adds the cut and one frame to get from recording time to model time, the reverse of the shift in
// Segment. With 5 ms frames and a cut of 0.195 s, time 0.102 is model time 0.302 and so frame 60;
// an offset of -1 gives frame 59. Outside the F0 track the result is 0.
float F0At(const Recording& r, double recording_time, int offset) {
  const double frame = static_cast<double>(r.frame_period) / r.rate;
  const double model = recording_time + r.cut + frame;
  const int64_t f = static_cast<int64_t>(std::floor(model / frame)) + offset;
  if (f < 0 || f >= static_cast<int64_t>(r.f0.size())) return 0.0f;
  return r.f0[f];
}

// The Euclidean distance from coefficient `from` onwards. Joins start at 0, while the phone
// distances start at 1 and so ignore c0. From 1, the vectors (1, 2, 3) and (1, 5, 7) are 5 apart.
float Distance(const std::vector<float>& a, const std::vector<float>& b, int from) {
  double d = 0;
  for (size_t i = from; i < a.size() && i < b.size(); ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return static_cast<float>(std::sqrt(d));
}

// The deviation divides by n, not n - 1: the values 1 and 3 give mean 2 and deviation 1. An empty
// list gives 0 for both, and a single value has deviation 0. Rounding can make the variance of
// nearly equal values slightly negative, hence the bound at 0 before the root.
void MeanStd(const std::vector<float>& v, float* mean, float* std) {
  double s = 0, s2 = 0;
  for (float x : v) {
    s += x;
    s2 += static_cast<double>(x) * x;
  }
  const double m = v.empty() ? 0 : s / v.size();
  *mean = static_cast<float>(m);
  *std = static_cast<float>(v.size() < 2 ? 0 : std::sqrt(std::max(0.0, s2 / v.size() - m * m)));
}

// An empty string stands for a failed save, and Assemble tests for that.
std::string MappedBytes(MappedVoice<DVoiceTraits>* voice) {
  std::string bytes;
  tts::StringFileResource file(&bytes);
  return voice->SaveMemoryMapped(&file) ? bytes : std::string();
}
std::string MappedBytes(MappedVoice<DIVoiceTraits>* voice) {
  std::string bytes;
  tts::StringFileResource file(&bytes);
  return voice->SaveMemoryMapped(&file) ? bytes : std::string();
}

}  // namespace

// Works in passes over one unit list: it collects the units and audio of each recording, sorts the
// units into base types and models, gathers statistics, fills the flexible voice, writes the
// configuration and converts everything to the output forms. The outputs in `files` are filled one
// after another, so after false some may already be set.
bool UnitVoiceBuilder::Assemble(const std::vector<Recording>& recordings, VoiceFiles* files,
                                std::string* error) const {
  MfccAnalyzer mfcc;
  std::vector<UnitInfo> units;
  std::vector<CompositeAudioRecording> audio;
  for (size_t ri = 0; ri < recordings.size(); ++ri) {
    const Recording& r = recordings[ri];
    int prev = -1;
    for (size_t i = 1; i < r.phones.size(); ++i) {
      UnitInfo u;
      u.recording = static_cast<int>(ri);
      u.diphone = static_cast<int>(i);
      u.name = Diphone(r.phones[i - 1], r.phones[i]);
      u.label = i < r.labels.size() ? r.labels[i] : std::string();
      // Recovers the pitchmark indices from the snapped times of Segment.
      const int s = Nearest(r.pitchmarks, r.diphone_start[i] * kOutputRate);
      const int m = Nearest(r.pitchmarks, r.diphone_mid[i] * kOutputRate);
      const int e = Nearest(r.pitchmarks, r.diphone_end[i] * kOutputRate);
      // A unit's audio begins one pitchmark before its first frame centre, so mark s - 1 must
      // exist, and there must be at least one mark between start and end. A refused unit also
      // breaks the chain of neighbours, so that no join is measured across the gap.
      if (s < 1 || e - s < 1 || e >= static_cast<int>(r.pitchmarks.size())) {
        prev = -1;  // no unit: the next one starts a new run
        continue;
      }
      if (e - s > kMaxUnitMarks) {
        // The record keeps 8-bit counts: such a unit is refused.
        std::fprintf(stderr, "build_unit_voice: %s: unit %s refused: %d pitchmarks, more than %d\n",
                     r.name.c_str(), u.name.c_str(), e - s, kMaxUnitMarks);
        prev = -1;
        continue;
      }
      u.start_pm = s;
      u.to_end = e - s;
      // Keeps the middle mark inside the unit. With s = 10 and e = 20, m = 14 gives 5, m = 10
      // gives 1, and m = 20 would give 11 but is held at 10, which places the middle on mark 19.
      u.to_mid = std::min(std::max(m - s + 1, 1), u.to_end);
      u.start = r.pitchmarks[s] / static_cast<double>(kOutputRate);
      u.end = r.pitchmarks[e] / static_cast<double>(kOutputRate);
      u.mid = r.pitchmarks[s + u.to_mid - 1] / static_cast<double>(kOutputRate);
      u.f0_first = F0At(r, u.start, 0);
      // The end mark already belongs to the next unit, so the frame before it is taken.
      u.f0_last = F0At(r, u.end, -1);
      u.f0_mid = F0At(r, u.mid, 0);
      u.f0_leftmid = F0At(r, 0.5 * (u.start + u.mid), 0);
      u.f0_rightmid = F0At(r, 0.5 * (u.mid + u.end), 0);
      // MFC of the 25 ms after the start and before the end.
      u.mfc_first = mfcc.Frame(r.samples, r.pitchmarks[s]);
      // May reach back before the unit's own start when the unit is shorter than 25 ms; before the
      // start of the recording the analyzer supplies zeros.
      u.mfc_last = mfcc.Frame(r.samples, r.pitchmarks[e] - kMfccFrameLength);
      const std::vector<std::string>& keys = UnitFeatureKeys();
      for (size_t k = 0; k < keys.size() && k < r.features[i].size(); ++k) {
        u.features[keys[k]] = r.features[i][k];
      }
      // The map is sorted by key, so equal features give the same string, in the form "a=1;b=2".
      // That string is the identity of the model: units with the same diphone name and the same
      // string share one.
      for (const auto& f : u.features) {
        if (!u.model_name.empty()) u.model_name += ";";
        u.model_name += f.first + "=" + f.second;
      }
      u.prev = prev;
      prev = static_cast<int>(units.size());
      units.push_back(std::move(u));
    }
    CompositeAudioRecording rec;
    rec.name = r.name;
    rec.samples = r.samples;
    // Input sample 800 moves to 760, and the codec's delay of 40 brings it back to 800, where its
    // pitchmark is. Zeros at the end restore the length. The cepstra above were taken from the
    // unshifted samples.
    if (options_.coding >= kWaveCodingIsacFirst && options_.coding <= kWaveCodingIsacLast) {
      rec.samples.erase(rec.samples.begin(),
                        rec.samples.begin() + std::min<size_t>(kCodecDelay, rec.samples.size()));
      rec.samples.resize(r.samples.size(), 0);
    }
    rec.pitchmarks = r.pitchmarks;
    rec.voicing = r.voicing;
    audio.push_back(std::move(rec));
  }
  if (units.empty()) {
    *error = "no units";
    return false;
  }
  // Base types by name, models by name inside them; unit ids follow that
  // order so that every model's units are consecutive.
  std::map<std::string, std::map<std::string, std::vector<int>>> grouped;
  // The inner lists receive units in list order, so within a model they stay in order of recording
  // and time.
  for (size_t i = 0; i < units.size(); ++i) {
    grouped[units[i].name][units[i].model_name].push_back(static_cast<int>(i));
  }
  std::vector<int> order;
  for (const auto& b : grouped) {
    for (const auto& m : b.second) order.insert(order.end(), m.second.begin(), m.second.end());
  }
  for (size_t id = 0; id < order.size(); ++id) units[order[id]].id = static_cast<int>(id);
  // Numbers the models by walking `grouped` from start to end. The loops that allocate the models
  // and collect their labels walk it in the same way; if one of them changed its order, units
  // would point at the wrong models.
  std::vector<int> model_of(units.size());
  {
    int m = 0;
    for (const auto& b : grouped) {
      for (const auto& group : b.second) {
        for (int i : group.second) model_of[i] = m;
        ++m;
      }
    }
  }

  // Global statistics, for base types without enough units or joins.
  std::vector<std::vector<float>> coefficient(kMfccCoefficients);
  std::vector<float> all_dmfc, all_df0;
  for (const UnitInfo& u : units) {
    for (int c = 0; c < kMfccCoefficients; ++c) coefficient[c].push_back(u.mfc_first[c]);
    // Measures only joins that occurred in speech: the end of a unit's left neighbour against its
    // own start. They show how large a difference a natural join has.
    if (u.prev >= 0) {
      all_dmfc.push_back(Distance(units[u.prev].mfc_last, u.mfc_first, 0));
      all_df0.push_back(std::fabs(units[u.prev].f0_last - u.f0_first));
    }
  }
  std::vector<float> global_std(kMfccCoefficients);
  for (int c = 0; c < kMfccCoefficients; ++c) {
    float mean;
    MeanStd(coefficient[c], &mean, &global_std[c]);
  }
  float dmfc_avg, dmfc_std, df0_avg, df0_std;
  MeanStd(all_dmfc, &dmfc_avg, &dmfc_std);
  MeanStd(all_df0, &df0_avg, &df0_std);

  FlexibleVoiceBlocks flexible;
  // Units refer to their recording by its position in this list, and the encoded audio has the
  // same order.
  for (const Recording& r : recordings) flexible.data.mutable_filenames()->push_back(r.name);
  // What every unit carries, in this order.
  *flexible.data.mutable_save_acoustic_strings() = {
      "val_f0_first",      "val_f0_last",        "val_f0_leftmid",  "val_f0_rightmid",
      "val_f0_mid",        "val_duration_left",  "val_duration_right", "frame_mfc_first",
      "frame_mfc_last"};
  int model_count = 0;
  for (const auto& b : grouped) model_count += static_cast<int>(b.second.size());
  if (!flexible.models.Reserve(model_count) ||
      !flexible.units.Reserve(static_cast<int>(units.size()))) {
    *error = "cannot allocate the voice";
    return false;
  }
  std::vector<std::pair<std::string, std::string>> phon_pos_pairs;
  for (const auto& b : grouped) {
    FlexibleBaseType* base = flexible.base_types.AllocateNew(-1, b.first);
    std::vector<int> members;
    for (const auto& m : b.second) members.insert(members.end(), m.second.begin(), m.second.end());
    std::vector<float> stdv(kMfccCoefficients);
    for (int c = 0; c < kMfccCoefficients; ++c) {
      std::vector<float> v;
      for (int i : members) v.push_back(units[i].mfc_first[c]);
      float mean;
      MeanStd(v, &mean, &stdv[c]);
      // One unit has no spread, and a nearly constant coefficient has hardly any. Both take the
      // global deviation, and the stored value is at least 0.001 in every case.
      if (members.size() < 2 || stdv[c] <= 1e-3f) stdv[c] = std::max(global_std[c], 1e-3f);
    }
    std::vector<float> dmfc, df0;
    for (int i : members) {
      const UnitInfo& u = units[i];
      if (u.prev < 0) continue;
      dmfc.push_back(Distance(units[u.prev].mfc_last, u.mfc_first, 0));
      df0.push_back(std::fabs(units[u.prev].f0_last - u.f0_first));
    }
    float a, s, fa, fs;
    MeanStd(dmfc, &a, &s);
    MeanStd(df0, &fa, &fs);
    // The two lists grow together, so one test serves both. With fewer than two natural joins all
    // four figures come from the whole voice.
    if (dmfc.size() < 2) {
      a = dmfc_avg;
      s = dmfc_std;
      fa = df0_avg;
      fs = df0_std;
    }
    base->characterisations.set_ac("frame_mfcstdv_first", AcousticCharacterisation::FromFrame(stdv));
    base->characterisations.set_ac("val_dmfcavg_first", AcousticCharacterisation::FromVal(a));
    base->characterisations.set_ac("val_dmfcstdv_first", AcousticCharacterisation::FromVal(s));
    base->characterisations.set_ac("val_df0avg_first", AcousticCharacterisation::FromVal(fa));
    base->characterisations.set_ac("val_df0stdv_first", AcousticCharacterisation::FromVal(fs));
    for (const auto& m : b.second) {
      FlexibleModel* model = flexible.models.AllocateNew();
      if (model == nullptr || !model->set_base_type_id(base->id())) {
        *error = "cannot allocate model of " + b.first;
        return false;
      }
      std::vector<int32_t> ids;
      // The ids of one model are consecutive, because ids were given out in this same grouped
      // order.
      for (int i : m.second) ids.push_back(units[i].id);
      model->set_unit_ids(ids);
      model->set_model_name(m.first);
      TreeMap::ModelNameToTreeMap(m.first, model->features());
    }
  }
  // Allocates in the order of the ids, so the unit's position in the voice is its id, the number
  // used by the models and by prev_unit_id.
  for (int id = 0; id < static_cast<int>(order.size()); ++id) {
    const UnitInfo& u = units[order[id]];
    FlexibleUnit* unit = flexible.units.AllocateNew();
    if (unit == nullptr) {
      *error = "cannot allocate a unit";
      return false;
    }
    unit->set_filename_index(static_cast<uint16_t>(u.recording));
    unit->set_start_pm(static_cast<uint16_t>(u.start_pm));
    if (!unit->set_num_pm_to_mid(static_cast<uint16_t>(u.to_mid)) ||
        !unit->set_num_pm_to_end(static_cast<uint16_t>(u.to_end))) {
      *error = "a unit of more than 255 pitchmarks";
      return false;
    }
    const int model_id = model_of[order[id]];
    unit->set_model_id(static_cast<uint32_t>(model_id));
    // Translates the neighbour from its position in the unit list to its id; the two orders
    // differ, so the position itself would name another unit.
    unit->set_prev_unit_id(u.prev < 0 ? -1 : units[u.prev].id);
    unit->start = static_cast<float>(u.start);
    unit->mid = static_cast<float>(u.mid);
    unit->end = static_cast<float>(u.end);
    Characterisations& c = unit->characterisations;
    c.set_ac("val_f0_first", AcousticCharacterisation::FromVal(u.f0_first));
    c.set_ac("val_f0_last", AcousticCharacterisation::FromVal(u.f0_last));
    c.set_ac("val_f0_leftmid", AcousticCharacterisation::FromVal(u.f0_leftmid));
    c.set_ac("val_f0_rightmid", AcousticCharacterisation::FromVal(u.f0_rightmid));
    c.set_ac("val_f0_mid", AcousticCharacterisation::FromVal(u.f0_mid));
    c.set_ac("val_duration_left", AcousticCharacterisation::FromVal(static_cast<float>(u.mid - u.start)));
    c.set_ac("val_duration_right", AcousticCharacterisation::FromVal(static_cast<float>(u.end - u.mid)));
    c.set_ac("frame_mfc_first", AcousticCharacterisation::FromFrame(u.mfc_first));
    c.set_ac("frame_mfc_last", AcousticCharacterisation::FromFrame(u.mfc_last));
    // Kept for the phone position weights in the configuration below.
    phon_pos_pairs.emplace_back(u.features.at("joint+segment+this+phon_pos"), u.name);
  }

  // Distances between the phones' mean MFC (c1 ... c12).
  const std::vector<std::string> phones = Words(kAllPhones);
  std::map<std::string, std::vector<double>> sums;
  std::map<std::string, int> counts;
  // The first frame of a phone finds an empty vector, which is widened to 13 zeros before the sum.
  auto accumulate = [&](const std::string& phone, const std::vector<float>& v) {
    std::vector<double>& s = sums[phone];
    s.resize(kMfccCoefficients, 0.0);
    for (int c = 0; c < kMfccCoefficients; ++c) s[c] += v[c];
    ++counts[phone];
  };
  for (const UnitInfo& u : units) {
    const Recording& r = recordings[u.recording];
    // A unit starts inside its left phone and ends inside its right one, so each of its two frames
    // is credited to the phone it was taken from.
    accumulate(r.phones[u.diphone - 1], u.mfc_first);
    accumulate(r.phones[u.diphone], u.mfc_last);
  }
  auto table = std::make_unique<DistanceTables>();
  auto all = std::make_unique<DistanceTable>();
  all->Init(static_cast<unsigned>(phones.size()), "all");
  std::map<std::pair<std::string, std::string>, float> phone_distance;
  for (size_t i = 0; i < phones.size(); ++i) {
    for (size_t j = i + 1; j < phones.size(); ++j) {
      float d = 0;
      // A phone without any frame has no mean, so its distances stay 0.
      if (counts[phones[i]] > 0 && counts[phones[j]] > 0) {
        std::vector<float> a(kMfccCoefficients), b(kMfccCoefficients);
        for (int c = 0; c < kMfccCoefficients; ++c) {
          a[c] = static_cast<float>(sums[phones[i]][c] / counts[phones[i]]);
          b[c] = static_cast<float>(sums[phones[j]][c] / counts[phones[j]]);
        }
        // Rounded to tenths and capped: 3.14 becomes 3.1, and anything above 25.5 becomes 25.5.
        d = std::min(25.5f, std::round(Distance(a, b, 1) * 10.0f) / 10.0f);
      }
      all->SetDistance(static_cast<unsigned>(i), static_cast<unsigned>(j), d);
      // Stored both ways round, so lookups need not order the pair. A phone paired with itself has
      // no entry, and the averaging below skips it.
      phone_distance[{phones[i], phones[j]}] = d;
      phone_distance[{phones[j], phones[i]}] = d;
    }
  }
  (*table)["all"] = std::move(all);

  // The configuration.
  std::string config = "# The English unit-selection voice made from slt's own speech.\n";
  config += "synthesis_method \"unit_selection\" ;\ntarget_cost_method \"manhattan\" ;\n";
  config += "cost_function_set \"D\" ;\nprosody_method \"none\" ;\n";
  config += "target_distance_scale 1 ;\nunit_scoring true ;\nn_best 1 ;\n";
  config += "num_search_units 50 ;\nhard_prune_search_units true ;\n";
  config += "join_function.join_add 0 ;\n"
            "join_function.unit.f0.scale 1 ;\njoin_function.unit.f0.sub.f0 1 ;\n"
            "join_function.unit.f0.sub.obstruent_f0 0.2 ;\n"
            "join_function.unit.mfc.scale 1 ;\njoin_function.unit.mfc.sub.mfc 1 ;\n"
            "join_function.unit.mfc.sub.obstruent_mfc 0.5 ;\n"
            "join_function.unit.htkz.scale 0 ;\njoin_function.unit.duration.scale 0.5 ;\n";
  for (const std::string& manner : Words("sil none stop fricative approximant lateral nasal affricate")) {
    config += "join_function.base_type." + manner + " 1 ;\n";
  }
  const std::string model = "target_function.model.";
  // Read by index together with kModelScaleKeys, so it needs one value for each of the
  // kModelScales keys.
  const char* const kScales[] = {"2", "1", "1", "2", "1"};
  for (int i = 0; i < kModelScales; ++i) {
    config += model + kModelScaleKeys[i] + ".scale " + kScales[i] + " ;\n";
  }
  // Table weights: the mean phone distance between two values, relative to
  // the largest, in tenths.
  for (int i = 0; i < kModelTables; ++i) {
    const std::string key = kModelTableKeys[i];
    config += model + key + ".scale 1 ;\n" + model + key + ".sub.default 1 ;\n";
    // Replaces the last part of the key by "name": "x+y+height" becomes "x+y+name", the phone in
    // the same position as the feature.
    const std::string name_key = key.substr(0, key.rfind('+')) + "+name";
    // Phrasing is not a property of a phone, so no phone distances apply and the default weight of
    // 1 stays.
    if (key.find("phrasing") != std::string::npos) continue;
    std::map<std::string, std::set<std::string>> members;  // value -> phones
    for (const UnitInfo& u : units) {
      auto value = u.features.find(key);
      auto phone = u.features.find(name_key);
      if (value != u.features.end() && phone != u.features.end()) {
        members[value->second].insert(phone->second);
      }
    }
    std::map<std::pair<std::string, std::string>, double> cells;
    double largest = 0;
    for (const auto& x : members) {
      for (const auto& y : members) {
        // Takes each pair of different values once, in string order; both directions are written
        // out below.
        if (x.first >= y.first) continue;
        double sum = 0;
        int count = 0;
        for (const std::string& p : x.second) {
          for (const std::string& q : y.second) {
            auto d = phone_distance.find({p, q});
            if (d != phone_distance.end()) {
              sum += d->second;
              ++count;
            }
          }
        }
        if (count == 0) continue;
        cells[{x.first, y.first}] = sum / count;
        largest = std::max(largest, sum / count);
      }
    }
    for (const auto& cell : cells) {
      // With a largest mean of 4.0, a mean of 2.9 gives 7.25, rounded to 7, and so the weight 0.7.
      // If all the means are 0 there is nothing to compare, and every pair gets 1.
      const double w = largest > 0 ? std::round(10.0 * cell.second / largest) / 10.0 : 1.0;
      config += model + key + ".sub." + cell.first.first + "_" + cell.first.second + " " +
                FormatFloat(w) + " ;\n" + model + key + ".sub." + cell.first.second + "_" +
                cell.first.first + " " + FormatFloat(w) + " ;\n";
    }
  }
  // Phone positions: a target pair is free on a candidate of the same pair.
  const std::string pp = model + "joint+segment+this+phon_pos";
  config += pp + ".scale 2 ;\n" + pp + ".sub.default 1 ;\n";
  {
    std::set<std::string> seen;
    for (const auto& p : phon_pos_pairs) {
      // One line per distinct position, since several units share the same one; empty positions
      // get none.
      if (p.first.empty() || !seen.insert(p.first).second) continue;
      config += pp + ".sub." + p.first + "%" + p.first + " 0 ;\n";
    }
  }
  config += "target_function.unit.f0.scale 1 ;\ntarget_function.unit.vowel_f0.scale 1 ;\n"
            "target_function.unit.sonorant_f0.scale 0.5 ;\n"
            "target_function.unit.threshold_df0.scale 10 ;\n"
            "target_function.unit.dur.scale 1 ;\ntarget_function.unit.vowel_dur.scale 1 ;\n"
            "target_function.unit.threshold_ddur.scale 0.02 ;\n";
  config += EnglishAttributesText();
  // The fallback map, checked against the voice: a replacement phone is
  // kept only when the voice has units of it.
  int dropped = 0;
  for (const PhoneSet& f : kFallbacks) {
    std::string list;
    for (const std::string& phone : Words(f.phones)) {
      // The counts cover every phone that is the left or right half of some unit. A fallback entry
      // that loses all its replacements is not written at all.
      if (counts[phone] == 0) {
        ++dropped;
        continue;
      }
      list += " " + Quote(phone);
    }
    if (!list.empty()) {
      config += std::string("phoneme_fallback_map.") + f.name + " {" + list + " } ;\n";
    }
  }
  if (dropped > 0) {
    std::fprintf(stderr, "build_unit_voice: %d replacement phone(s) without units left out of "
                 "the fallback map\n", dropped);
  }
  TreeMap parsed;
  LinguisticAttributes check;
  // Parses the finished text as a whole before it is handed out, so a malformed line stops the
  // build here.
  if (!ParseConfig(config, &parsed) || !check.Init(parsed)) {
    *error = "the configuration does not read back";
    return false;
  }
  files->config = config;

  // The synthesis forms.
  flexible.data.SetDistanceTableMap(std::move(table));
  MappedVoice<DVoiceTraits> d;
  MappedVoice<DIVoiceTraits> di;
  // Both forms are converted from the same flexible voice, so their units and models are numbered
  // alike. The distance tables have to be moved into it first, as is done above.
  if (!d.FromFlexible(flexible, attributes_) || !di.FromFlexible(flexible, attributes_)) {
    *error = "FromFlexible failed";
    return false;
  }
  files->d_voice = MappedBytes(&d);
  files->di_voice = MappedBytes(&di);
  if (files->d_voice.empty() || files->di_voice.empty()) {
    *error = "SaveMemoryMapped failed";
    return false;
  }
  // The Velkor data: model m (the m-th of the grouped order) is scored
  // with the HMM model of its first unit.
  {
    // The cast only looks at the voice's type; voice_ remains the owner.
    const auto* standard = dynamic_cast<const StandardVelkorHmmModels::Voice*>(voice_.get());
    if (standard == nullptr) {
      *error = "the HMM voice is not a standard voice";
      return false;
    }
    std::map<int32_t, std::string> model_labels;
    int m = 0;
    // Counts the models in the grouped order once more, so that label m belongs to model m of the
    // voice. The label is that of the right phone of the model's first unit.
    for (const auto& b : grouped) {
      for (const auto& group : b.second) model_labels[m++] = units[group.second.front()].label;
    }
    VelkorData velkor;
    std::string reason;
    if (!BuildVelkorData(*standard, model_labels, {0, 2, 3}, &velkor, &reason) ||
        !WriteVelkorData(velkor, &files->velkor, &reason)) {
      *error = "the Velkor data cannot be built: " + reason;
      return false;
    }
  }
  CompositeAudioOptions caf;
  caf.coding = options_.coding;
  if (!EncodeCompositeAudio(caf, audio, &files->caf)) {
    *error = "the composite audio cannot be written";
    return false;
  }
  files->flexible.clear();
  if (options_.keep_flexible) {
    // Recording names resolve through the composite audio, read from a
    // private temporary copy.
    char path[] = "/tmp/build_unit_voice_XXXXXX";
    const int fd = mkstemp(path);
    // A short write counts as a failure, just like a file that could not be made.
    bool ok = fd >= 0 && write(fd, files->caf.data(), files->caf.size()) ==
                             static_cast<ssize_t>(files->caf.size());
    // Closed before the file is opened again by its name.
    if (fd >= 0) close(fd);
    CompositeAudio caf_index;
    std::unique_ptr<tts::FileResource> caf_file;
    if (ok) {
      caf_file.reset(tts::SimpleFileResource::Open(path, tts::FileResource::READ));
      ok = caf_file != nullptr && caf_index.LoadIndex(caf_file.get());
    }
    if (ok) {
      flexible.data.set_audio_collection(&caf_index);
      tts::StringFileResource out(&files->flexible);
      ok = VoiceInfo(voiceinfo::ASCII).Save(&out) && flexible.Save(&out);
      // The collection is a local object, so the pointer to it is taken back before it goes out of
      // scope.
      flexible.data.set_audio_collection(nullptr);
    }
    caf_file.reset();
    // Runs on success and failure alike, after the reader has been closed, so the temporary copy
    // does not stay behind.
    if (fd >= 0) unlink(path);
    if (!ok) {
      *error = "the flexible voice cannot be written";
      return false;
    }
  }
  return true;
}

// ---- Files ----

bool WriteVoiceFiles(const std::string& dir, const VoiceFiles& files, std::string* error) {
  // The result of making the directories is ignored on purpose of the next test: what counts is
  // that the directory exists afterwards, including when it was there before.
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  if (!file::IsDirectory(dir)) {
    *error = "cannot make " + dir;
    return false;
  }
  const std::pair<const char*, const std::string*> outputs[] = {
      {kCafName, &files.caf},
      {kDVoiceName, &files.d_voice},
      {kDIVoiceName, &files.di_voice},
      {kVelkorName, &files.velkor},
      {kConfigName, &files.config},
      {kFlexibleName, &files.flexible},
  };
  // All or none: an output that fails leaves the earlier voice whole.
  file::ReplacementSet set;
  for (const auto& o : outputs) {
    // An empty output is not added, so without keep_flexible an earlier flexible file in the
    // directory is left as it is.
    if (!o.second->empty()) set.Add(dir + "/" + o.first, *o.second);
  }
  if (set.Commit()) return true;
  *error = "cannot write " + set.failed() + " (no output was changed)";
  return false;
}

bool DescribeVoice(const std::string& dir, const std::set<std::string>& types,
                   VoiceCounts* counts, std::string* error) {
  *counts = VoiceCounts();
  for (const char* name : {kDVoiceName, kCafName}) {
    if (!file::CheckToolInput(dir + "/" + name, error)) {
      *error = "cannot read " + *error;
      return false;
    }
  }
  std::unique_ptr<tts::FileResource> file(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
  if (!file->Get(dir + "/" + kDVoiceName, tts::FileResource::READ,
                 tts::FileResource::DEFAULT_HINT)) {
    *error = "cannot open " + dir + "/" + kDVoiceName;
    return false;
  }
  // Declared after the file it is loaded from, so it is destroyed before that file.
  MappedVoice<DVoiceTraits> voice;
  if (!voice.LoadMemoryMapped(file.get())) {
    *error = dir + "/" + kDVoiceName + " does not load";
    return false;
  }
  std::unique_ptr<tts::FileResource> caf_file(
      tts::SimpleFileResource::Open(dir + "/" + kCafName, tts::FileResource::READ));
  CompositeAudio caf;
  if (caf_file == nullptr || !caf.LoadIndex(caf_file.get())) {
    *error = dir + "/" + kCafName + " does not load";
    return false;
  }
  counts->recordings = caf.size();
  for (int i = 0; i < caf.size(); ++i) {
    const CompositeAudioValueVersion3* r = caf.CheckedRecord(i, "DescribeVoice");
    // A record that cannot be had counts as one without pitchmarks and adds no time. The time of a
    // recording is that of its last pitchmark, not its full length: a last mark at 48000 with a
    // rate of 16000 adds 3 seconds.
    const int64_t n = r == nullptr ? 0 : CompositeAudio::PitchmarkCount(*r);
    if (n > 0) counts->seconds += static_cast<double>(caf.GetPitchmark(i, n - 1)) / caf.sample_rate();
  }
  counts->base_types = static_cast<int>(voice.base_types().size());
  counts->models = static_cast<int>(voice.models().size());
  counts->units = static_cast<int>(voice.units().size());
  std::map<std::string, int> units_of;
  for (uint32_t m = 0; m < voice.models().size(); ++m) {
    const IOModelD& model = voice.models().at(m);
    const IOBaseTypeD& base = voice.base_types().at(model.head.base_type_id);
    // The name is a field of fixed size that may be filled to its last byte without a terminator,
    // so its length is bounded. A base type's units are the sum over its models.
    units_of[std::string(base.name, strnlen(base.name, kBaseTypeNameBytes))] +=
        model.head.unit_count;
  }
  counts->types = static_cast<int>(types.size());
  // Coverage is measured against the given types alone; diphones of the voice outside that set are
  // not counted here. A type with 2 units counts as covered, and one with 3 counts in both
  // figures.
  for (const std::string& t : types) {
    auto found = units_of.find(t);
    if (found == units_of.end() || found->second == 0) continue;
    ++counts->covered;
    if (found->second >= 3) ++counts->three_or_more;
  }
  return true;
}

}  // namespace unit_voice
}  // namespace sonel
}  // namespace speech
