/*
 * Gathers a feature seed for the words between the two framing silences, has the borrowed labeller
 * label them in one batch, then writes the accents and phrase starts back word by word. Seeds and
 * labels share an index one below the word's, so the writing loop relies on the count check before
 * it. No word is touched until labelling has succeeded.
 */
#include "speech/tts/engine/textnorm/japanese/accent_modifier.h"

#include <cstdio>
#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {
namespace {

const char kSil[] = "sil";

void NoteFailure(const std::string& note, Utterance* utterance) {
  TextnormDiagnostics* diagnostics = utterance->mutable_diagnostics()->mutable_textnorm();
  StreamDiagnostics* stream = diagnostics->add_stream_diagnostics();
  stream->set_component("JapaneseAccentModifier");
  stream->add_operation()->set_code_diagnostic(note);
}

}  // namespace

bool AccentModifier::Run(Utterance* utterance) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  const int n = structure->words_size();
  if (n < 2 || structure->words(0).id() != kSil || structure->words(n - 1).id() != kSil) {
    LOG(ERROR) << "Utterance should begin and end with " << kSil << "."
               << utterance->ShortDebugString();
    return false;
  }
  // With n == 3 one word stands between the silences and with n == 2 none, so no labelling is
  // needed.
  if (n <= 3) return true;
  std::vector<japanese::ALFeaturesSeed> seeds(n - 2);
  for (int i = 1; i + 1 < n; ++i) {
    if (!japanese::ALFeaturesInterface::GetFeaturesSeed(*utterance, i, &seeds[i - 1])) {
      return false;
    }
  }
  std::vector<std::string> labels;
  // A null labeller takes the same path as a labeller that fails.
  const bool ran = labeler_ != nullptr && labeler_->Run(seeds, &labels);
  if (!ran || labels.size() != seeds.size()) {
    LOG(WARNING) << "Failed to estimate accent modification [" << utterance->ShortDebugString()
                 << "]";
    ++failed_runs_;
    NoteFailure(ran ? "accent labels: " + std::to_string(labels.size()) + " for " +
                          std::to_string(seeds.size()) + " words; accents left unchanged"
                    : "accent labelling failed; accents left unchanged",
                utterance);
    return true;
  }
  for (int i = 1; i + 1 < n; ++i) {
    Word* word = structure->mutable_words(i);
    // An inner silence has a seed and a label too; its label is passed over, which keeps the later
    // ones aligned.
    if (word->id() == kSil) continue;
    const std::string& label = labels[i - 1];
    std::string boundary;
    int accent = 0;
    if (!japanese::TTSUtils::GetAccentBoundaryAndAccent(label, &boundary, &accent)) {
      LOG(ERROR) << "Malformed accent type [" << label << "]";
      return false;
    }
    std::string pron;
    int old_accent = 0;
    // An id that does not split is taken whole as the pronunciation. With label "B-1", "てんき_0"
    // becomes "てんき_1" and starts a phrase.
    if (!japanese::TTSUtils::GetPronunciationAndAccent(word->id(), &pron, &old_accent)) {
      pron = word->id();
    }
    word->set_id(pron + "_" + std::to_string(accent));
    word->set_pitch_accent_phrase_start(boundary == "B");
  }
  return true;
}

}  // namespace tts
}  // namespace speech
