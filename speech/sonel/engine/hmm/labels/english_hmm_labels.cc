/*
 * Gives each specification item of an English utterance the full-context label of the phoneme it
 * lies under. AddEnglishHmmLabels copies the engine-core words, syllables and phonemes into a
 * module-system utterance, has the English labeller build labels from the copy, and maps them back
 * to the engine-core items. Two parallel vectors filled during the copy make that mapping
 * possible: one holds the source item of each copied phoneme, the other whether its word is a
 * silence. Labels are written only after every specification has found one, so a failure leaves
 * the utterance unchanged.
 */
#include "speech/sonel/engine/hmm/labels/english_hmm_labels.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hmm/labels/hmm_label_generator.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel2/arch/item.pb.h"

namespace speech {
namespace sonel {

const char kEnglishHmmLabelLayout[] = "HTS_TTS_ENG";
const char kLeadingPauseLabelName[] = "hmm_leading_pause_label";

namespace {

const char kSilence[] = "sil";

// A missing key reads as the empty string, and a value that is not a string is converted with
// ToString.
std::string StringOf(const LinguisticItem& item, const char* key) {
  const Val* value = item.GetVal(key);
  if (value == nullptr) return std::string();
  const std::string* text = value->string_value();
  return text != nullptr ? *text : value->ToString();
}

// The lexical stress of a syllable ("0", "1", "2", or an integer; "sil"
// and anything else read as 0).
int StressOf(const LinguisticItem& syllable) {
  const Val* value = syllable.GetVal("stress");
  if (value == nullptr) return 0;
  if (value->type() == Val::INT) return static_cast<int>(value->int_value());
  const std::string* text = value->string_value();
  return text != nullptr ? std::atoi(text->c_str()) : 0;
}

// The module-system form of `utterance`'s words, syllables and phonemes,
// which the English labeller reads; *phonemes receives the engine-core
// phoneme of each module-system phoneme, *pause whether it lies in a pause
// word.
bool ToModuleUtterance(const LinguisticUtterance& utterance, UtteranceP* utt,
                       std::vector<const LinguisticItem*>* phonemes, std::vector<bool>* pause) {
  for (const LinguisticItem* word = utterance.words()->head(); word != nullptr;
       word = word->next()) {
    Word* word2 = utt->add_words();
    const std::string name = StringOf(*word, "name");
    word2->set_id(name);
    if (word->contains("spelling")) word2->set_spelling(StringOf(*word, "spelling"));
    const bool silence = name == kSilence;
    const LinguisticItem* first = word->first_daughter();
    const LinguisticItem* last = word->last_daughter();
    // A word without syllables stays in the copy with no daughter links set, and adds no phonemes.
    if (first == nullptr || last == nullptr) continue;
    // Links are indices: the size before adding is the first daughter, the size minus one
    // afterwards the last. With 3 syllables present, a word of two gets 3 and 4.
    word2->set_first_daughter(utt->syllables_size());
    // The loop ends after copying the last daughter, so that one is included; a null item means
    // the sibling chain never reached it.
    for (const LinguisticItem* syllable = first;; syllable = syllable->next()) {
      if (syllable == nullptr) {
        SONEL_ERROR("The syllables of word \"%s\" end before its last syllable", name.c_str());
        return false;
      }
      Syllable* syllable2 = utt->add_syllables();
      syllable2->set_parent(utt->words_size() - 1);
      syllable2->set_stress(StressOf(*syllable));
      const LinguisticItem* first_phoneme = syllable->first_daughter();
      const LinguisticItem* last_phoneme = syllable->last_daughter();
      if (first_phoneme == nullptr || last_phoneme == nullptr) {
        SONEL_ERROR("A syllable of word \"%s\" has no phonemes", name.c_str());
        return false;
      }
      syllable2->set_first_daughter(utt->phonemes_size());
      for (const LinguisticItem* phoneme = first_phoneme;; phoneme = phoneme->next()) {
        if (phoneme == nullptr) {
          SONEL_ERROR("The phonemes of word \"%s\" end before its syllable's last phoneme",
                      name.c_str());
          return false;
        }
        Phoneme* phoneme2 = utt->add_phonemes();
        phoneme2->set_parent(utt->syllables_size() - 1);
        phoneme2->set_name(StringOf(*phoneme, "name"));
        // Both vectors grow with every added phoneme, so one index serves them and the copy alike.
        phonemes->push_back(phoneme);
        pause->push_back(silence);
        if (phoneme == last_phoneme) break;
      }
      syllable2->set_last_daughter(utt->phonemes_size() - 1);
      if (syllable == last) break;
    }
    word2->set_last_daughter(utt->syllables_size() - 1);
  }
  return true;
}

}  // namespace

bool AddEnglishHmmLabels(const TreeMap& /*params*/, LinguisticUtterance* utterance) {
  UtteranceP utt;
  std::vector<const LinguisticItem*> phonemes;
  std::vector<bool> pause;
  if (!ToModuleUtterance(*utterance, &utt, &phonemes, &pause)) return false;
  std::vector<std::string> labels;
  std::vector<int> phoneme_of_label;
  std::string error;
  if (!hmm::MakeEnglishFullContextLabels(utt, &labels, &phoneme_of_label, &error)) {
    SONEL_ERROR("No English labels: %s", error.c_str());
    return false;
  }
  // The label of each phoneme: its own, or for a pause phoneme the pause
  // segment after the last spoken phone before it (the leading pause when
  // there is none); that segment is always a pause, since a pause word
  // ends its phrase.
  std::vector<int> own(phonemes.size(), -1);
  // Inverts phoneme_of_label; a phoneme without a label of its own keeps -1.
  for (size_t i = 0; i < labels.size(); ++i) {
    if (phoneme_of_label[i] >= 0) own[phoneme_of_label[i]] = static_cast<int>(i);
  }
  std::map<const LinguisticItem*, int> label_of;
  // Starting at -1 makes last_spoken + 1 the first label for pauses before any speech. With
  // phonemes sil, a, sil and phoneme_of_label -1, 1, -1, the phonemes get labels 0, 1 and 2.
  int last_spoken = -1;
  for (size_t p = 0; p < phonemes.size(); ++p) {
    if (!pause[p] && own[p] >= 0) {
      last_spoken = own[p];
      label_of[phonemes[p]] = own[p];
    } else {
      // Successive pause phonemes share one label, because last_spoken does not move here.
      label_of[phonemes[p]] = last_spoken + 1;
    }
  }
  std::vector<std::pair<LinguisticItem*, int>> assigned;
  bool leading_pause_labelled = false;
  for (LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    const auto it = label_of.find(spec->parent());
    if (it == label_of.end()) {
      SONEL_ERROR("Specification %d (\"%s\") lies under no phoneme of the words", spec->Index(),
                  StringOf(*spec, "name").c_str());
      return false;
    }
    // The index is one past the end when a pause phoneme follows the phoneme of the last label.
    if (it->second >= static_cast<int>(labels.size())) {
      SONEL_ERROR("No pause label for specification %d", spec->Index());
      return false;
    }
    assigned.emplace_back(spec, it->second);
    if (it->second == 0) leading_pause_labelled = true;
  }
  for (const auto& entry : assigned) {
    entry.first->set(HmmLabelGenerator::kHmmLabelName, labels[entry.second]);
  }
  // The first label is the leading pause segment (see above).
  LinguisticItem* first = utterance->specifications()->head();
  // When no specification took label 0 and it belongs to no phoneme, the first specification
  // carries it under a separate key, since its ordinary key already holds its own label.
  if (first != nullptr && !leading_pause_labelled && !labels.empty() &&
      phoneme_of_label[0] < 0) {
    first->set(kLeadingPauseLabelName, labels[0]);
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
