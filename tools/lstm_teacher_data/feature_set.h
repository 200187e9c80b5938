// The English input features of the LSTM voice, as a FeatureSet of phone
// units for the specification step, made from the phonology's phone set:
//
//  - for the phone and two neighbours on each side (s_position -2 .. 2):
//    one question per phone name of the phonology and per pause name
//    ("sil", "pau"), then its classes: vowel, voiced, rounded, schwa and
//    one question per place, manner, height, position and length value
//    that some phone of the phonology has;
//  - the stress of the phone's syllable and of its neighbouring syllables;
//  - positions and counts: phones before and after in the syllable, the
//    syllable's phones, syllables before and after in the phrase, the
//    word's syllables, words before and after in the phrase, the phrase's
//    words, the sentence's words and phrases.
//
// Questions give one input each (1 or 0), integers their logistic
// (NeuralNetworkUtils).
#ifndef TOOLS_LSTM_TEACHER_DATA_FEATURE_SET_H_
#define TOOLS_LSTM_TEACHER_DATA_FEATURE_SET_H_

#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/features.pb.h"

namespace lstm_teacher_data {

speech::tts::FeatureSet EnglishLstmFeatureSet(const speech::tts::PhonologyDefinitions& phonology);

}  // namespace lstm_teacher_data

#endif  // TOOLS_LSTM_TEACHER_DATA_FEATURE_SET_H_
