/*
 * Turns each word's id, a reading with an accent number, into syllables and phonemes appended to
 * the utterance. Run makes two passes: AddSyllables cuts the reading into moras and stores each as
 * a syllable's name, then AddPhonemes looks that name up in the mora table, so the order is fixed.
 * LoadPhonemesTable supplies the table and InitPronounce derives the splitter and patterns from
 * it; without that, AddSyllables finds no splitter and fails. After setup the passes only read the
 * members and write the utterance.
 */
#include "speech/tts/engine/textnorm/pronounce/japanese_pronounce.h"

#include <set>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

namespace speech {
namespace tts {
namespace {

const char kSilence[] = "sil";
const char kLongVowelMark[] = "ー";

// Each expression tests the end of the mora before a long-vowel mark; the
// replacement is the table mora the mark then stands for.
const char* const kLongVowelRules[][2] = {
    {"[あかさたなはまやらわがざだばぱぁゃゎ]$", "あー"},
    {"[いゐきしちにひみりぎじぢびぴぃ]$", "いー"},
    {"[うくすつぬふむゆるゔぐずづぶぷぅゅ]$", "うー"},
    {"[えゑけせてねへめれげぜでべぺぇ]$", "えー"},
    {"[おこそとのほもよろをごぞどぼぽぉょ]$", "おー"},
    {"ん$", "ん"},
};

// High (1) or low (0) pitch of mora j under `accent`.
Stress MoraStress(int accent, int j) {
  // Accent 1 gives high, low, low. Accent 3 over four moras gives low, high, high, low: the pitch
  // falls after mora number 3, index 2. Accent 0 reaches the last return: low, then high to the
  // end.
  if (accent == 1) return j == 0 ? PRIMARY : UNSTRESSED;
  if (j == 0) return UNSTRESSED;
  if (accent > 1) return j < accent ? PRIMARY : UNSTRESSED;
  return PRIMARY;
}

}  // namespace

JapanesePronounce::JapanesePronounce() : Pronounce("japanese_pronounce") {}

JapanesePronounce::~JapanesePronounce() = default;

bool JapanesePronounce::LoadPhonemesTable(FileResource* file, PhonemesTable* table) {
  table->clear();
  while (!file->eof()) {
    const std::string line = sonel::file_utils::getline(file);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = sonel::string_utils::SplitString(line, '\t');
    if (fields.size() < 2 || fields[1].empty()) {
      LOG(ERROR) << "Malformed line[" << line
                 << "]. The format should be \"hiragana <tab> space separated phonemes\"";
      return false;
    }
    // The first line of a repeated mora wins, so the order of the file matters.
    if (table->count(fields[0]) == 0) {
      (*table)[fields[0]] = sonel::string_utils::SplitString(fields[1], ' ');
    }
  }
  return true;
}

bool JapanesePronounce::InitPronounce(const Phonology* phonology, const PhonemesTable& table) {
  table_ = table;
  long_vowel_rules_.clear();
  for (const auto& rule : kLongVowelRules) {
    long_vowel_rules_.emplace_back(std::make_unique<RE2>(rule[0]), rule[1]);
  }
  // The greedy first group leaves only the last underscore and digits as the accent: "a_1_2" reads
  // as "a_1" with accent 2.
  word_id_pattern_ = std::make_unique<RE2>("(\\S+)_(\\d+)$");
  if (table_.empty()) LOG(ERROR) << "Please load phonemes map table before calling Init.";
  std::set<std::string> moras;
  for (const auto& entry : table_) {
    // Moras with the mark stay in table_ for the phoneme lookup but are kept from the splitter:
    // the replacement step compares whole moras with the mark, so it must arrive as a mora of its
    // own.
    if (entry.first.find(kLongVowelMark) == std::string::npos) moras.insert(entry.first);
  }
  splitter_ = std::make_unique<japanese::ChunkSplitter>(moras);
  Pronounce::InitPronounce(phonology, nullptr, nullptr);
  return true;
}

bool JapanesePronounce::Run(Utterance* utterance, bool /*diagnostics*/) const {
  return AddSyllables(utterance) && AddPhonemes(utterance);
}

void JapanesePronounce::ReplaceLongVowelWithPreviousVowel(std::vector<std::string>* moras) const {
  // The rule matched by the last ordinary mora, or -1 for none. A mark does not reset it, so "か",
  // "ー", "ー" becomes "か", "あー", "あー". After a mora no rule matches, such as "っ", a mark becomes
  // silence.
  int rule = -1;
  for (std::string& mora : *moras) {
    if (mora == kLongVowelMark) {
      mora = rule >= 0 ? long_vowel_rules_[rule].second : kSilence;
      continue;
    }
    rule = -1;
    for (size_t r = 0; r < long_vowel_rules_.size(); ++r) {
      // The rules test only the last character, so "きゃ" takes the row of "ゃ" and a following mark
      // becomes "あー".
      if (RE2::PartialMatch(mora, *long_vowel_rules_[r].first)) {
        rule = static_cast<int>(r);
        break;
      }
    }
  }
}

bool JapanesePronounce::AddSyllables(Utterance* utterance) const {
  if (splitter_ == nullptr) {
    LOG(ERROR) << "Failed to allocate splitter. Need to initialize before calling this function.";
    return false;
  }
  LinguisticStructure* structure = utterance->mutable_linguistic();
  LinguisticStructureHelper helper(structure);
  for (int i = 0; i < structure->words_size(); ++i) {
    Word* word = structure->mutable_words(i);
    const std::string id = word->id();
    std::vector<std::string> moras;
    int accent = 0;
    if (id == kSilence) {
      moras.push_back(kSilence);
      accent = -1;
    } else {
      std::string reading;
      if (!RE2::PartialMatch(id, *word_id_pattern_, &reading, &accent)) {
        // An id without an accent suffix, or with a number too large for int, gets here and must
        // pass as a bare reading. The failed match may have written to its outputs, so reading and
        // accent are both set again below.
        if (!japanese::TTSUtils::IsValidPron(id)) {
          LOG(ERROR) << "Found malformed word id:[" << id << "].";
          return false;
        }
        reading = id;
        accent = 0;
      }
      moras = splitter_->Split(reading);
      ReplaceLongVowelWithPreviousVowel(&moras);
    }
    if (!id.empty() && moras.empty()) {
      LOG(ERROR) << "Could not find moras for word:[" << id << "].";
      return false;
    }
    // Child links are an inclusive range of indexes into the utterance's syllable list. With 5
    // syllables present and 3 moras, they are 5 and 7; with no moras, the last is one below the
    // first.
    const int first = structure->syllables_size();
    word->mutable_links()->set_first_child(first);
    word->mutable_links()->set_last_child(first - 1 + static_cast<int>(moras.size()));
    for (size_t j = 0; j < moras.size(); ++j) {
      Syllable* syllable = helper.AppendSyllableWithoutLinks();
      syllable->mutable_links()->set_parent(i);
      syllable->set_name(moras[j]);
      // A silent mora has no pitch, whether it is the whole word or stands for a leading
      // long-vowel mark.
      syllable->set_stress(moras[j] == kSilence ? UNSPECIFIED_STRESS
                                                : MoraStress(accent, static_cast<int>(j)));
    }
    word->set_pitch_accent(accent);
  }
  return true;
}

bool JapanesePronounce::SplitToPhonemes(const std::string& mora,
                                        std::vector<std::string>* phonemes) const {
  const auto found = table_.find(mora);
  if (found == table_.end()) {
    LOG(ERROR) << "Could not find phonemes for mora:[" << mora << "].";
    return false;
  }
  *phonemes = found->second;
  return true;
}

bool JapanesePronounce::AddPhonemes(Utterance* utterance) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  LinguisticStructureHelper helper(structure);
  // Covers every syllable in the utterance, in order, so that each one's phonemes lie side by side
  // and an inclusive first and last index can describe them.
  for (int i = 0; i < structure->syllables_size(); ++i) {
    const std::string name = structure->syllables(i).name();
    std::vector<std::string> phonemes;
    // An empty phoneme list is refused as well, since it would leave a syllable whose last child
    // comes before its first.
    if (!SplitToPhonemes(name, &phonemes) || phonemes.empty()) {
      LOG(ERROR) << "Failed to split a syllable to phonemes:[" << name << "]";
      return false;
    }
    const int first = structure->phonemes_size();
    Syllable* syllable = structure->mutable_syllables(i);
    syllable->mutable_links()->set_first_child(first);
    syllable->mutable_links()->set_last_child(first - 1 + static_cast<int>(phonemes.size()));
    for (const std::string& name : phonemes) {
      Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
      phoneme->mutable_links()->set_parent(i);
      phoneme->set_name(name);
    }
  }
  return true;
}

}  // namespace tts
}  // namespace speech
