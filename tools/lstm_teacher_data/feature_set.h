// The English input features of the LSTM voice, as a FeatureSet of phone
// units for the specification step, made from the phonology's phone set
// and the lexicon:
//
//  - for the phone and two neighbours on each side (s_position -2 .. 2):
//    one question per phone name of the phonology and per pause name
//    ("sil", "pau"), then its classes: vowel, voiced, rounded, schwa and
//    one question per place, manner, height, position and length value
//    that some phone of the phonology has;
//  - the stress of the phone's syllable and of two syllables on each side,
//    the phones of the neighbouring syllables, the syllables of the
//    neighbouring words;
//  - positions and counts: phones before and after in the syllable, the
//    syllable's phones, syllables before and after in the phrase, the
//    word's syllables, words before and after in the phrase, the phrase's
//    words, the sentence's words and phrases;
//  - the counts that place a syllable in its phrase and sentence (as the
//    HMM teacher's trees ask them: "count < k" for a few thresholds k each,
//    kThermometers): syllables and words before and after in the phrase,
//    the syllables and words of the phrase and of its neighbours, stressed
//    syllables before and after and the distance to the previous and next
//    one, pauses before and after in the sentence, the sentence's
//    syllables, words and phrases;
//  - the teacher's word classes (EnglishWordClass of the full-context
//    labels: "in", "to", "det", "md", "cc", "wp", "pps", "aux") of the word
//    and its neighbours, one question per class asking whether the word's
//    id is one of the class's (function_words).
//
// Questions give one input each (1 or 0), integers their logistic
// (NeuralNetworkUtils), which no longer tells counts above 5 apart: hence
// the thresholds.
#ifndef TOOLS_LSTM_TEACHER_DATA_FEATURE_SET_H_
#define TOOLS_LSTM_TEACHER_DATA_FEATURE_SET_H_

#include <map>
#include <set>
#include <string>

#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/public/lexicon.pb.h"

namespace lstm_teacher_data {

// The English word classes of the HMM teacher's labels, each with the ids of
// the lexicon's words whose spelling (or id, for a word without one) is of
// that class; "content" words are left out.
using FunctionWords = std::map<std::string, std::set<std::string>>;
FunctionWords EnglishFunctionWords(const speech::tts::LexiconProto& lexicon);

// The feature set; the word-class questions are those of `function_words`
// (a class without ids asks nothing).
speech::tts::FeatureSet EnglishLstmFeatureSet(const speech::tts::PhonologyDefinitions& phonology,
                                              const FunctionWords& function_words);

}  // namespace lstm_teacher_data

#endif  // TOOLS_LSTM_TEACHER_DATA_FEATURE_SET_H_
