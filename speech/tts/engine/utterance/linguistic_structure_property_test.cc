// Random sequences of inserts and removals, applied both to a structure
// through the helper and to a plain tree model: after every step the links
// of the structure must be exactly those the model implies, and the
// structure must pass the integrity check.
#include <android/host_log_sink.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/structure_for_test.h"

namespace speech {
namespace tts {
namespace {

using testing::LinksOf;

// The model stores names and nesting only. Positions, parents and ranges follow from the order in
// the vectors, so there are no links in it that could go stale.
struct MSyllable {
  std::string name;
  std::vector<std::string> phonemes;
};
struct MWord {
  std::string id;
  std::vector<MSyllable> syllables;
};
struct MToken {
  std::string name;
  // Tokens from Start get their own position here, inserted ones keep -1. The value moves with its
  // token and is not renumbered: if a token is inserted before token 1, the old one then prints as
  // "2:1:".
  int say = -1;  // The token's parent (a say position), -1 for none.
  std::vector<MWord> words;
};
using Model = std::vector<MToken>;

// Positions of the flat lists in the model.
struct Flat {
  // The index into each vector is the position in the structure's flat list, the entry is the path
  // to that item in the model.
  std::vector<std::pair<int, int>> words;                 // (token, word)
  std::vector<std::vector<int>> syllables;                // (t, w, s)
  std::vector<std::vector<int>> phonemes;                 // (t, w, s, p)
};

// Walks the tree depth first, which gives the order the flat lists must have. If token 0 has no
// words and token 1 has one word with two syllables, words is {(1,0)} and syllables is {(1,0,0),
// (1,0,1)}. The result is a snapshot and no longer fits once the model changes.
Flat Flatten(const Model& model) {
  Flat flat;
  for (int t = 0; t < static_cast<int>(model.size()); ++t) {
    for (int w = 0; w < static_cast<int>(model[t].words.size()); ++w) {
      flat.words.push_back({t, w});
      const MWord& word = model[t].words[w];
      for (int s = 0; s < static_cast<int>(word.syllables.size()); ++s) {
        flat.syllables.push_back({t, w, s});
        for (int p = 0; p < static_cast<int>(word.syllables[s].phonemes.size()); ++p) {
          flat.phonemes.push_back({t, w, s, p});
        }
      }
    }
  }
  return flat;
}

// The links and names the model implies, in the form LinksOf prints.
struct Rendering {
  std::string tokens, words, syllables, phonemes, names;
};

// The last child is included in the range: first 2 and count 3 give "2,4". With count 0 the value
// of first is ignored, as an empty parent has no position to show.
std::string Range(int first, int count) {
  std::ostringstream out;
  if (count == 0) {
    out << "-1,-1";
  } else {
    out << first << "," << first + count - 1;
  }
  return out.str();
}

// Computes the links by counting alone, without using the helper's arithmetic, so an error there
// is not repeated here.
Rendering Render(const Model& model) {
  std::ostringstream tokens, words, syllables, phonemes, names;
  // Each counter holds the position of the next item to be visited on its level.
  int w_index = 0, s_index = 0, p_index = 0;
  for (int t = 0; t < static_cast<int>(model.size()); ++t) {
    const MToken& token = model[t];
    // The range has to be written before the loop over the words moves w_index on: at this point
    // it is the position of this token's first word. Tokens with 2 and 1 words give 0,1 and then
    // 2,2.
    tokens << t << ":" << token.say << ":"
           << Range(w_index, static_cast<int>(token.words.size())) << " ";
    names << token.name << " ";
    for (const MWord& word : token.words) {
      words << w_index << ":" << t << ":"
            << Range(s_index, static_cast<int>(word.syllables.size())) << " ";
      names << word.id << " ";
      for (const MSyllable& syllable : word.syllables) {
        syllables << s_index << ":" << w_index << ":"
                  << Range(p_index, static_cast<int>(syllable.phonemes.size())) << " ";
        names << syllable.name << " ";
        for (const std::string& phoneme : syllable.phonemes) {
          phonemes << p_index << ":" << s_index << ":-1,-1 ";
          names << phoneme << " ";
          ++p_index;
        }
        // Raised only after the phonemes are written, since they print s_index as their parent;
        // w_index below waits for the syllables in the same way.
        ++s_index;
      }
      ++w_index;
    }
  }
  return {tokens.str(), words.str(), syllables.str(), phonemes.str(), names.str()};
}

// The names show what the links cannot. If word 0 has no syllables, inserting before or after it
// gives the same links on each level, and only the order of the names tells the two apart.
Rendering Render(const LinguisticStructure& s) {
  // Names in tree order, as the model lists them.
  std::ostringstream tree;
  for (const Token& t : s.tokens()) {
    tree << t.name() << " ";
    // Each loop is also bounded by the list size and stops at a negative first child, so broken
    // links give a differing text and not a read outside the list. An item that no parent's range
    // reaches is missing from the names.
    for (int w = GetFirstChild(t); w >= 0 && w <= GetLastChild(t) && w < s.words_size(); ++w) {
      const Word& word = s.words(w);
      tree << word.id() << " ";
      for (int y = GetFirstChild(word); y >= 0 && y <= GetLastChild(word) && y < s.syllables_size(); ++y) {
        const Syllable& syllable = s.syllables(y);
        tree << syllable.name() << " ";
        for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable) && p < s.phonemes_size(); ++p) {
          tree << s.phonemes(p).name() << " ";
        }
      }
    }
  }
  return {LinksOf(s.tokens()), LinksOf(s.words()), LinksOf(s.syllables()),
          LinksOf(s.phonemes()), tree.str()};
}

// Keeps a structure and its model in step. Start has to come first and fills both; each Step then
// tries one random edit on the structure and repeats it on the model if it was accepted.
class Fuzzer {
 public:
  explicit Fuzzer(unsigned seed) : rng_(seed) {}

  // A random consistent start, built the way the writing stages do.
  void Start() {
    testing::Shape shape(Pick(0, 4));
    for (auto& token : shape) {
      token.resize(Pick(0, 3));
      for (auto& word : token) {
        word.resize(Pick(0, 3));
        for (int& phonemes : word) phonemes = Pick(0, 3);
      }
    }
    structure_ = testing::BuildStructure(shape);
    model_.clear();
    for (int t = 0; t < static_cast<int>(shape.size()); ++t) {
      // Gives the tokens a parent that the model records too, so that an edit which disturbs it is
      // noticed.
      SetParent(structure_.mutable_tokens(t), t);
    }
    // Read the names back from the built structure in tree order.
    int w_index = 0, s_index = 0, p_index = 0;
    // The running indices go through the flat lists once, in the order the shape nests them, which
    // relies on the builder laying the lists out in tree order.
    for (int t = 0; t < static_cast<int>(shape.size()); ++t) {
      MToken token{structure_.tokens(t).name(), t, {}};
      for (const auto& word_shape : shape[t]) {
        MWord word{structure_.words(w_index++).id(), {}};
        for (int phonemes : word_shape) {
          MSyllable syllable{structure_.syllables(s_index++).name(), {}};
          for (int p = 0; p < phonemes; ++p) {
            syllable.phonemes.push_back(structure_.phonemes(p_index++).name());
          }
          word.syllables.push_back(syllable);
        }
        token.words.push_back(word);
      }
      model_.push_back(token);
    }
  }

  // One random edit on both sides; returns a description of it.
  std::string Step() {
    LinguisticStructureHelper helper(&structure_);
    // Taken before the edit, so the position i handed to the helper and the path found through
    // flat mean the same item.
    const Flat flat = Flatten(model_);
    const int tokens = static_cast<int>(model_.size());
    const int words = static_cast<int>(flat.words.size());
    const int syllables = static_cast<int>(flat.syllables.size());
    const int phonemes = static_cast<int>(flat.phonemes.size());
    const int op = Pick(0, 13);
    std::ostringstream what;
    // Set in each case from the model's state before the edit, and independent of what the helper
    // returns.
    bool expect_ok = false;
    bool ok = false;
    // Runs after the switch, when the variables of the chosen case are gone. The lambdas therefore
    // copy i, k, p, after and the returned pointers, and refer only to things that live as long as
    // Step, such as flat.
    std::function<void()> apply_model;
    switch (op) {
      case 0:
      case 1: {  // Token before / after.
        const bool after = op == 1;
        // Reaches one step further out than the other cases, because "after -1" is valid and means
        // position 0. Refused are after -2, which gives p = -1, and before tokens + 1.
        const int i = Pick(-2, tokens + 1);
        const int p = after ? i + 1 : i;
        what << (after ? "InsertTokenAfter(" : "InsertTokenBefore(") << i << ")";
        expect_ok = p >= 0 && p <= tokens;
        Token* token = after ? helper.InsertTokenAfter(i) : helper.InsertTokenBefore(i);
        ok = token != nullptr;
        if (ok) token->set_name(Fresh("T"));
        apply_model = [&, p, token] {
          model_.insert(model_.begin() + p, MToken{token->name(), -1, {}});
        };
        break;
      }
      case 2:
      case 3: {  // Word before / after.
        const bool after = op == 3;
        const int i = Pick(-1, words);
        what << (after ? "InsertWordAfter(" : "InsertWordBefore(") << i << ")";
        // Unlike tokens, a word needs an existing neighbour to take its parent from, so a position
        // equal to the size is refused here and not treated as an append.
        expect_ok = i >= 0 && i < words;
        Word* word = after ? helper.InsertWordAfter(i) : helper.InsertWordBefore(i);
        ok = word != nullptr;
        if (ok) word->set_id(Fresh("W"));
        apply_model = [&, i, after, word] {
          auto [t, w] = flat.words[i];
          auto& list = model_[t].words;
          list.insert(list.begin() + w + (after ? 1 : 0), MWord{word->id(), {}});
        };
        break;
      }
      case 4: {  // First word.
        const int k = Pick(-1, tokens);
        what << "InsertFirstWord(" << k << ")";
        // Only a token without words takes a first word; with words present, the calls next to a
        // sibling are the ones to use.
        expect_ok = k >= 0 && k < tokens && model_[k].words.empty();
        Word* word = helper.InsertFirstWord(k);
        ok = word != nullptr;
        if (ok) word->set_id(Fresh("W"));
        apply_model = [&, k, word] { model_[k].words.push_back(MWord{word->id(), {}}); };
        break;
      }
      case 5:
      case 6: {  // Syllable before / after.
        const bool after = op == 6;
        const int i = Pick(-1, syllables);
        what << (after ? "InsertSyllableAfter(" : "InsertSyllableBefore(") << i << ")";
        // The neighbour must have a phoneme, as its range gives the place for the one that comes
        // with the new syllable. Neighbours without any do occur: Start draws counts of 0, and
        // RemovePhoneme can take the last one.
        expect_ok = i >= 0 && i < syllables && !SyllableAt(flat, i).phonemes.empty();
        Syllable* syllable =
            after ? helper.InsertSyllableAfter(i) : helper.InsertSyllableBefore(i);
        ok = syllable != nullptr;
        // Done right after the edit, while the returned pointer is still good; the model needs the
        // phoneme's name later.
        const std::string phoneme = ok ? NameNewSyllable(syllable) : "";
        apply_model = [&, i, after, syllable, phoneme] {
          const auto& at = flat.syllables[i];
          auto& list = model_[at[0]].words[at[1]].syllables;
          list.insert(list.begin() + at[2] + (after ? 1 : 0),
                      MSyllable{syllable->name(), {phoneme}});
        };
        break;
      }
      case 7: {  // First syllable.
        const int k = Pick(-1, words);
        what << "InsertFirstSyllable(" << k << ")";
        expect_ok = k >= 0 && k < words && WordAt(flat, k).syllables.empty();
        // For any word but the first, the word before it in the flat list, even one of another
        // token, must end in a syllable with phonemes, as the new items go right behind those.
        // With two words that have no syllables, k = 1 is refused and k = 0 accepted; after that k
        // = 1 is accepted as well.
        if (expect_ok && k > 0) {
          const MWord& previous = WordAt(flat, k - 1);
          expect_ok = !previous.syllables.empty() &&
                      !previous.syllables.back().phonemes.empty();
        }
        Syllable* syllable = helper.InsertFirstSyllable(k);
        ok = syllable != nullptr;
        const std::string phoneme = ok ? NameNewSyllable(syllable) : "";
        apply_model = [&, k, syllable, phoneme] {
          auto [t, w] = flat.words[k];
          model_[t].words[w].syllables.push_back(MSyllable{syllable->name(), {phoneme}});
        };
        break;
      }
      case 8:
      case 9: {  // Phoneme before / after.
        const bool after = op == 9;
        const int i = Pick(-1, phonemes);
        what << (after ? "InsertPhonemeAfter(" : "InsertPhonemeBefore(") << i << ")";
        // No condition on the syllable is needed: a phoneme at i already proves that its parent
        // has a child range.
        expect_ok = i >= 0 && i < phonemes;
        Phoneme* phoneme = after ? helper.InsertPhonemeAfter(i) : helper.InsertPhonemeBefore(i);
        ok = phoneme != nullptr;
        if (ok) phoneme->set_name(Fresh("P"));
        apply_model = [&, i, after, phoneme] {
          const auto& at = flat.phonemes[i];
          auto& list = model_[at[0]].words[at[1]].syllables[at[2]].phonemes;
          list.insert(list.begin() + at[3] + (after ? 1 : 0), phoneme->name());
        };
        break;
      }
      case 10: {
        const int i = Pick(-1, tokens);
        what << "RemoveToken(" << i << ")";
        expect_ok = i >= 0 && i < tokens;
        ok = helper.RemoveToken(i);
        // Erasing the token drops its words, syllables and phonemes with it, which is what the
        // helper has to do across the flat lists.
        apply_model = [&, i] { model_.erase(model_.begin() + i); };
        break;
      }
      case 11: {
        const int i = Pick(-1, words);
        what << "RemoveWord(" << i << ")";
        // The only word of a token may go, which leaves the token without words.
        expect_ok = i >= 0 && i < words;
        ok = helper.RemoveWord(i);
        apply_model = [&, i] {
          auto [t, w] = flat.words[i];
          model_[t].words.erase(model_[t].words.begin() + w);
        };
        break;
      }
      case 12: {
        const int i = Pick(-1, syllables);
        what << "RemoveSyllable(" << i << ")";
        if (i >= 0 && i < syllables) {
          const auto& at = flat.syllables[i];
          // A word's only syllable cannot be removed. Out of range, expect_ok keeps its initial
          // false.
          expect_ok = model_[at[0]].words[at[1]].syllables.size() > 1;
        }
        ok = helper.RemoveSyllable(i);
        apply_model = [&, i] {
          const auto& at = flat.syllables[i];
          auto& list = model_[at[0]].words[at[1]].syllables;
          list.erase(list.begin() + at[2]);
        };
        break;
      }
      default: {
        const int i = Pick(-1, phonemes);
        what << "RemovePhoneme(" << i << ")";
        // Here the last one may go: the syllable stays, without phonemes.
        expect_ok = i >= 0 && i < phonemes;
        ok = helper.RemovePhoneme(i);
        apply_model = [&, i] {
          const auto& at = flat.phonemes[i];
          auto& list = model_[at[0]].words[at[1]].syllables[at[2]].phonemes;
          list.erase(list.begin() + at[3]);
        };
        break;
      }
    }
    EXPECT_EQ(ok, expect_ok) << what.str();
    // Both must hold: had the helper accepted a position such as -1, the lambda would index flat
    // outside its bounds.
    if (ok && expect_ok) apply_model();
    return what.str();
  }

  const Model& model() const { return model_; }
  const LinguisticStructure& structure() const { return structure_; }

 private:
  int Pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng_);
  }
  // One counter serves all prefixes, so no two generated names are equal.
  std::string Fresh(const char* prefix) { return prefix + std::to_string(next_name_++); }

  // i must lie inside flat.words; callers test the range first in the same && expression. The
  // reference points into model_ and does not outlast the next change to it.
  const MWord& WordAt(const Flat& flat, int i) const {
    return model_[flat.words[i].first].words[flat.words[i].second];
  }
  const MSyllable& SyllableAt(const Flat& flat, int i) const {
    const auto& at = flat.syllables[i];
    return model_[at[0]].words[at[1]].syllables[at[2]];
  }
  // Names a new syllable and the phoneme that came with it; returns the
  // phoneme's name.
  std::string NameNewSyllable(Syllable* syllable) {
    syllable->set_name(Fresh("S"));
    // Finds the phoneme through the new syllable's own link, which tests that link as well.
    const int p = GetFirstChild(*syllable);
    EXPECT_GE(p, 0);
    EXPECT_LT(p, structure_.phonemes_size());
    // The EXPECTs above record a failure but do not stop, so the bad position has to be caught
    // before it is used.
    if (p < 0 || p >= structure_.phonemes_size()) return "";
    Phoneme* phoneme = structure_.mutable_phonemes(p);
    // The link must hold in both directions.
    EXPECT_EQ(GetParent(*phoneme), GetOwnIndex(*syllable));
    phoneme->set_name(Fresh("P"));
    return phoneme->name();
  }

  std::mt19937 rng_;
  int next_name_ = 0;
  LinguisticStructure structure_;
  Model model_;
};

// Each seed gives its own start and its own sequence of edits, so the seed in a failure message is
// enough to repeat that sequence.
TEST(LinguisticStructurePropertyTest, RandomEditsKeepTheLinksOfTheModel) {
  constexpr int kSequences = 150;
  constexpr int kSteps = 250;
  int edits_done = 0;
  for (int seed = 1; seed <= kSequences; ++seed) {
    Fuzzer fuzzer(seed);
    fuzzer.Start();
    std::vector<std::string> history;
    for (int step = 0; step < kSteps; ++step) {
      // The bytes also cover fields that neither links nor names show.
      const std::string before = fuzzer.structure().SerializeAsString();
      const Rendering model_before = Render(fuzzer.model());
      {
        // Refused edits explain themselves in the log; keep it quiet here.
        android_host::ScopedLogCapture quiet;
        history.push_back(fuzzer.Step());
      }
      const Rendering expected = Render(fuzzer.model());
      const Rendering actual = Render(fuzzer.structure());
      // An accepted edit adds or drops at least one name, so equal renderings mean that the model
      // was not touched and the edit was refused.
      if (expected.names == model_before.names &&
          expected.tokens == model_before.tokens &&
          expected.syllables == model_before.syllables &&
          expected.phonemes == model_before.phonemes &&
          expected.words == model_before.words) {
        // A refused edit changes nothing at all.
        ASSERT_EQ(fuzzer.structure().SerializeAsString(), before)
            << "seed " << seed << " step " << step << ": " << history.back();
      } else {
        ++edits_done;
      }
      // Stops at the first difference: from there on the two sides differ, and later mismatches
      // would say nothing new.
      ASSERT_EQ(actual.tokens, expected.tokens) << "seed " << seed << " after " << history.back();
      ASSERT_EQ(actual.words, expected.words) << "seed " << seed << " after " << history.back();
      ASSERT_EQ(actual.syllables, expected.syllables) << "seed " << seed << " after " << history.back();
      ASSERT_EQ(actual.phonemes, expected.phonemes) << "seed " << seed << " after " << history.back();
      ASSERT_EQ(actual.names, expected.names) << "seed " << seed << " after " << history.back();
      android_host::ScopedLogCapture capture;
      // The const structure makes this helper read-only, so the check cannot alter what the next
      // step starts from.
      ASSERT_TRUE(LinguisticStructureHelper(fuzzer.structure()).CheckIntegrity())
          << "seed " << seed << " after " << history.back() << "\n" << capture.Text();
    }
  }
  // The sequences must actually edit, not only be refused.
  EXPECT_GT(edits_done, kSequences * kSteps / 3);
}

}  // namespace
}  // namespace tts
}  // namespace speech
