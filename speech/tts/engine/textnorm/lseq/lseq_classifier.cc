/*
 * Turns the ranker's tagging, one A or L per character, into edits of the utterance. Run visits
 * the tokens from last to first; an EXL token goes through SplitLongToken, then each piece through
 * PredictTagging and ClassifyToken, while a telephone part goes through PredictTagging and
 * ClassifyTelephonePart. PredictTagging finds the cut, and the two Classify methods apply it. Run
 * needs a Setup that returned true, because the case converter and the tagging pattern do not
 * exist before that.
 */
#include "speech/tts/engine/textnorm/lseq/lseq_classifier.h"

#include <vector>

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"

namespace speech {
namespace tts {
namespace {

const char kAbstractionRule[] = "ABSTRACTIFY";
// Admits at most one change of tag: AAL and LLA match, ALA does not. Each order has its own pair
// of groups.
const char kTaggingPattern[] = "(A+)(L*)|(L+)(A*)";

}  // namespace

LseqClassifier::LseqClassifier()
    : GrmAlgorithm("lseq_classifier"), ranker_(new LinearLseqRanker(kAbstractionRule)) {}

LseqClassifier::~LseqClassifier() = default;

bool LseqClassifier::Setup(const CompactRankerModel& model, const Phonology& phonology,
                           const Lexicon* lexicon, const GrmManager* grm) {
  // The rule name and the grammar have to be set before Init, which checks that the grammar has
  // the rule.
  set_required_fst_name(kAbstractionRule);
  set_grm(grm);
  if (!Init()) return false;
  ranker_->Setup(grm, lexicon);
  if (!ranker_->LoadModel(model)) {
    LOG(ERROR) << "Failed to load model for LinearLseqRanker.";
    return false;
  }
  converter_ = std::make_unique<Utf8CaseConverter>(phonology.language());
  tagging_pattern_ = std::make_unique<RE2>(kTaggingPattern);
  lexicon_ = lexicon;
  return true;
}

bool LseqClassifier::PredictTagging(const std::string& word, std::string* tagging,
                                    std::string* first, std::string* second) const {
  ranker_->PredictTagging(word, tagging);
  if (tagging->empty()) return false;
  const std::vector<std::string> chars = UnicodeUtils::Utf8StringToVector(word);
  // The tags are counted against characters, not bytes, since the cut below uses a tag position as
  // an index into `chars`.
  if (tagging->size() != chars.size()) {
    LOG(ERROR) << "Mismatching tagging size: " << word << " vs. " << *tagging;
    return false;
  }
  std::string third, fourth;
  if (!RE2::FullMatch(*tagging, *tagging_pattern_, first, second, &third, &fourth)) {
    LOG(ERROR) << "Unknown tagging format: " << *tagging;
    return false;
  }
  // For a tagging that starts with L the first pair of groups is empty and the match sits in the
  // second pair.
  if (first->empty() && second->empty()) {
    *first = third;
    *second = fourth;
  }
  // Up to here `first` holds tags, and only its length matters. For "abc" tagged AAL it is "AA",
  // so the cut is at 2 and the results are "ab" and "c".
  const size_t split = first->size();
  first->clear();
  second->clear();
  for (size_t i = 0; i < chars.size(); ++i) (i < split ? first : second)->append(chars[i]);
  return true;
}

void LseqClassifier::ClassifyToken(int index, const std::string& tagging,
                                   const std::string& first, const std::string& second,
                                   LinguisticStructureHelper* helper) const {
  if (tagging.empty()) return;
  LinguisticStructure* structure = helper->mutable_structure();
  // Done for every non-empty tagging, so a token read wholly as a word loses letters set earlier
  // but is otherwise left alone.
  structure->mutable_tokens(index)->clear_letters();
  const bool has_letters = tagging.find('L') != std::string::npos;
  const bool has_word = tagging.find('A') != std::string::npos;
  if (!has_letters) return;
  auto make_letters = [](Token* token) {
    token->set_letters(token->name());
    token->clear_spelling();
    token->set_type(Token::SEMIOTIC_CLASS);
  };
  if (!has_word) {
    make_letters(structure->mutable_tokens(index));
    return;
  }
  // Inserted before any pointer to the first token is taken, as an insertion may move the tokens.
  Token* added = helper->InsertTokenAfter(index);
  if (added == nullptr) return;
  Token* token = structure->mutable_tokens(index);
  token->set_name(first);
  added->set_name(second);
  const bool letters_first = tagging[0] == 'L';
  Token* letters = letters_first ? token : added;
  Token* word = letters_first ? added : token;
  make_letters(letters);
  if (lexicon_ != nullptr) SetTokenType(*lexicon_, *converter_, word);
  // End indexes are inclusive and count bytes. With an end of 9 and a second part of 3 bytes, the
  // new token covers 7 to 9 and the first one ends at 6.
  if (token->has_end_index()) {
    const uint32_t end = token->end_index();
    const uint32_t second_size = static_cast<uint32_t>(second.size());
    added->set_end_index(end);
    added->set_start_index(end - second_size + 1);
    token->set_end_index(end - second_size);
  }
}

// A part that the lexicon knows or that contains a digit is left as it came in, which from Run
// means lower case.
void LseqClassifier::ClassifyTelephonePart(const std::string& tagging, const std::string& first,
                                           const std::string& /*second*/,
                                           std::string* part) const {
  if (lexicon_ != nullptr && lexicon_->ContainsSpelling(*part)) return;
  for (char c : *part) {
    if (c >= '0' && c <= '9') return;
  }
  const int split = static_cast<int>(first.size());
  // The two calls get opposite cases: for LLA the first two characters go to upper case and the
  // rest to lower case; for a tagging of one kind the second range is empty.
  ConvertCase(0, split, tagging[0] == 'A', part);
  ConvertCase(split, static_cast<int>(part->size()), tagging[0] == 'L', part);
}

void LseqClassifier::ConvertCase(int pos, int end, bool lower, std::string* text) const {
  if (pos < 0) return;
  const int size = static_cast<int>(text->size());
  // Positions past the end are pulled back to it, so a range beyond the text becomes empty and is
  // ignored.
  if (pos > size) pos = size;
  if (end > size) end = size;
  if (end <= pos) return;
  const std::string piece = text->substr(pos, end - pos);
  text->replace(pos, end - pos, lower ? converter_->ToLower(piece) : converter_->ToUpper(piece));
}

namespace {

// The UTF-8 characters of `text` [begin, end) joined.
std::string Join(const std::vector<std::string>& chars, size_t begin, size_t end) {
  std::string text;
  for (size_t i = begin; i < end; ++i) text += chars[i];
  return text;
}

}  // namespace

int LseqClassifier::SplitLongToken(int index, LinguisticStructureHelper* helper) const {
  const Token& token = helper->structure().tokens(index);
  const std::vector<std::string> spelling = UnicodeUtils::Utf8StringToVector(token.spelling());
  if (spelling.size() <= static_cast<size_t>(kMaxWordCharacters)) return 1;
  const std::vector<std::string> name = UnicodeUtils::Utf8StringToVector(token.name());
  // The name is cut where the spelling is when both have as many
  // characters; else each piece is named by its spelling.
  const bool same = name.size() == spelling.size();
  // Rounded up, so 130 characters give 193 / 64 = 3 pieces. The cuts at 130 * k / 3 fall at 43 and
  // 86, for lengths 43, 43 and 44.
  const size_t count = (spelling.size() + kMaxWordCharacters - 1) / kMaxWordCharacters;
  // A copy, because the first piece overwrites the token that `token` refers to, and each piece
  // starts from the original's fields.
  const Token original = token;
  uint32_t start = original.start_index();
  for (size_t k = 0; k < count; ++k) {
    const size_t begin = spelling.size() * k / count;
    const size_t end = spelling.size() * (k + 1) / count;
    Token* piece = k == 0 ? helper->mutable_structure()->mutable_tokens(index)
                          : helper->InsertTokenAfter(index + static_cast<int>(k) - 1);
    if (piece == nullptr) return static_cast<int>(k);
    *piece = original;
    piece->set_spelling(Join(spelling, begin, end));
    piece->set_name(same ? Join(name, begin, end) : piece->spelling());
    // Byte ranges follow the names, so they can be divided only when the name was cut too. The
    // last piece takes the original end instead of a computed one.
    if (original.has_end_index() && same) {
      const uint32_t size = static_cast<uint32_t>(piece->name().size());
      piece->set_start_index(start);
      piece->set_end_index(k + 1 == count ? original.end_index() : start + size - 1);
      start += size;
    }
  }
  return static_cast<int>(count);
}

bool LseqClassifier::Run(Utterance* utterance, bool /*diagnostics*/) const {
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  // Backwards, so that tokens inserted after position i do not shift those still to be visited.
  for (int i = utterance->linguistic().tokens_size() - 1; i >= 0; --i) {
    const Token& token = utterance->linguistic().tokens(i);
    std::string tagging, first, second;
    if (token.type() == Token::EXL && !token.spelling().empty()) {
      // Pieces from the last, so that tokens a classification inserts after
      // a piece leave the earlier pieces where they are.
      for (int k = SplitLongToken(i, &helper) - 1; k >= 0; --k) {
        const std::string spelling = utterance->linguistic().tokens(i + k).spelling();
        tagging.clear();
        if (PredictTagging(spelling, &tagging, &first, &second)) {
          ClassifyToken(i + k, tagging, first, second, &helper);
        }
      }
    } else if (token.type() == Token::SEMIOTIC_CLASS && token.has_telephone()) {
      Telephone* telephone = utterance->mutable_linguistic()->mutable_tokens(i)->mutable_telephone();
      for (std::string& part : *telephone->mutable_number_part()) {
        if (UnicodeUtils::Utf8StringToVector(part).size() >
            static_cast<size_t>(kMaxWordCharacters)) {
          continue;
        }
        // The ranker sees the part in lower case. If no tagging is found, the part keeps its
        // original case, since it is assigned only on success.
        std::string lower = converter_->ToLower(part);
        tagging.clear();
        first.clear();
        second.clear();
        if (PredictTagging(lower, &tagging, &first, &second)) {
          ClassifyTelephonePart(tagging, first, second, &lower);
          part = lower;
        }
      }
    }
  }
  return true;
}

}  // namespace tts
}  // namespace speech
