// Input rows of the Japanese accent labeller: each word of an utterance
// becomes a seed (surface, reading, accent type, POS string), a map of named
// features computed from it, and a fixed list of columns, one CRF row per
// word. Two feature sets: ALFeaturesForRuzen (18 columns, for the POS strings
// of the engine's own dictionary; the one the accent stage uses) and
// ALFeaturesFromUniDic (30 columns, for UniDic feature strings of 26 fields).
// Each also writes the feature-template text its models are trained with; a
// model is only accepted when its stored template equals it byte for byte.
//
// The feature sets are stateless and reentrant.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_ACCENT_LABELER_FEATURES_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_ACCENT_LABELER_FEATURES_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace japanese {

// What the features of one word are computed from; "*" marks a missing part.
struct ALFeaturesSeed {
  // The token's surface when the word is its token's first word.
  std::string orth = "*";
  // The pronunciation part of the word id ("きょー" of "きょー_1"), the
  // whole id when it has no accent part, "*" for "sil".
  std::string pron = "*";
  // The accent part of the word id in decimal.
  std::string accent_type = "*";
  // The token's user_features (the dictionary's POS string) when the token
  // has exactly one word.
  std::string pos = "*";
};

// The named features of one word; a name never set reads "*".
class ALFeatureMap {
 public:
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }
  const std::string& Get(const std::string& name) const;

 private:
  std::unordered_map<std::string, std::string> values_;
};

class ALFeaturesInterface {
 public:
  virtual ~ALFeaturesInterface() = default;
  // Replaces *columns with the word's row; false when the seed cannot be
  // turned into one.
  virtual bool ExtractFeatures(const ALFeaturesSeed& seed,
                               std::vector<std::string>* columns) const = 0;
  // The template text (one template per line, each ending in "\n").
  virtual std::string CreateTemplate() const = 0;

  // The seed of word `index` of the utterance; false, after an ERROR line,
  // when the utterance has no such word or the word's parent link names no
  // token.
  static bool GetFeaturesSeed(const Utterance& utterance, int index, ALFeaturesSeed* seed);

  // The template lines both sets share, for rows of `columns` columns:
  // unigrams of columns 1.. at rows -2..2 and bigrams of neighbouring rows
  // -2..1 (column 0, the surface, is used by none).
  static std::string CommonTemplate(int columns);
  // Fills the surface and POS features (kCRF_orth, kCRF_pos, kCRF_IsNumber,
  // kCRF_IsCounterSuffix, kCRF_CounterSuffixType).
  static void SetOrthAndPosFeatures(const std::string& orth, const std::string& pos,
                                    ALFeatureMap* features);
  // Fills the reading and mora features; an accent type that is not a
  // number logs an error and stops after kCRF_HasSpecialSound.
  static void SetPronAndMoraFeatures(const std::string& pron, const std::string& accent_type,
                                     ALFeatureMap* features);
};

// Columns: orth, pron, aType1, pos (up to three POS fields), IsNumber,
// IsCounterSuffix, Nmora, RelAType, Two, HasSpecialSound, "*" (the
// counter-suffix type is computed but not written), Mora1..Mora7.
class ALFeaturesForRuzen : public ALFeaturesInterface {
 public:
  static constexpr int kColumns = 18;
  bool ExtractFeatures(const ALFeaturesSeed& seed,
                       std::vector<std::string>* columns) const override;
  std::string CreateTemplate() const override;
};

// Columns over the UniDic feature fields f[0..25] (pos1-4, cType, cForm,
// lForm, lemma, orth, pron, orthBase, pronBase, goshu, iType, iForm, fType,
// fForm, kana, kanaBase, form, formBase, iConType, fConType, aType,
// aConType, aModType): orth, pron, POS, f[4], f[5], f[7], f[12], f[13],
// f[25], f[24], f[25], Nmora, IsNumber, IsCounterSuffix, RelAType,
// CounterSuffixType, Two, HasSpecialSound, Mora1..Mora7, aType1, the verb,
// adjective and noun combination types of f[24], the accent type after the
// modification rule of f[25].
class ALFeaturesFromUniDic : public ALFeaturesInterface {
 public:
  static constexpr int kColumns = 30;
  static constexpr int kFields = 26;
  bool ExtractFeatures(const ALFeaturesSeed& seed,
                       std::vector<std::string>* columns) const override;
  std::string CreateTemplate() const override;
  // The first four fields up to the first "*", joined with "-"; empty (and
  // an error logged) with fewer than four fields.
  static std::string GetPOS(const std::vector<std::string>& fields);
};

}  // namespace japanese
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_ACCENT_LABELER_FEATURES_H_
