// A synthetic sequence task for the trainer's tests and benchmark: each
// token has a word column ("w0" ... "w9") and a noise column; its tag
// depends on its word, on the previous tag and on the next word:
//   word below w3                  -> X
//   else, first token              -> Y
//   else, after X                  -> Y when the next word is even (or
//                                     there is none), Z when it is odd
//   else                           -> the other of Y and Z than the
//                                     previous tag (X counts as Z)
// The templates below can express it: the word, its neighbours, the
// transitions and the transitions given the next word.
#ifndef TOOLS_CRF_TRAINER_SYNTHETIC_TASK_H_
#define TOOLS_CRF_TRAINER_SYNTHETIC_TASK_H_

#include <random>
#include <string>
#include <vector>

namespace crfpp_tts {
namespace synthetic {

constexpr char kTemplates[] =
    "# synthetic task\n"
    "U00:%x[0,0]\n"
    "U01:%x[1,0]\n"
    "U02:%x[-1,0]\n"
    "U03:%x[0,1]\n"
    "\n"
    "B\n"
    "B01:%x[1,0]\n";

struct Token {
  std::string word;
  std::string noise;
  std::string tag;
};
using Sentence = std::vector<Token>;

inline std::vector<Sentence> Make(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Sentence> sentences;
  for (size_t s = 0; s < count; ++s) {
    const size_t n = 5 + rng() % 8;
    std::vector<int> words(n);
    for (int& w : words) w = static_cast<int>(rng() % 10);
    Sentence sentence;
    for (size_t i = 0; i < n; ++i) {
      std::string tag;
      if (words[i] < 3) {
        tag = "X";
      } else if (i == 0) {
        tag = "Y";
      } else if (sentence[i - 1].tag == "X") {
        tag = (i + 1 == n || words[i + 1] % 2 == 0) ? "Y" : "Z";
      } else {
        tag = sentence[i - 1].tag == "Y" ? "Z" : "Y";
      }
      sentence.push_back({"w" + std::to_string(words[i]), "n" + std::to_string(rng() % 5), tag});
    }
    sentences.push_back(sentence);
  }
  return sentences;
}

// The training file: "word noise tag" rows, a blank line after each
// sentence.
inline std::string TrainingText(const std::vector<Sentence>& sentences) {
  std::string text;
  for (const Sentence& sentence : sentences) {
    for (const Token& t : sentence) text += t.word + "\t" + t.noise + "\t" + t.tag + "\n";
    text += "\n";
  }
  return text;
}

}  // namespace synthetic
}  // namespace crfpp_tts

#endif  // TOOLS_CRF_TRAINER_SYNTHETIC_TASK_H_
