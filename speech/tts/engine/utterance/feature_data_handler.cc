/*
 * Reads feature values through one cursor per value type, kept in positions_, so calls for
 * different types can be mixed freely. GetVal advances the cursor of its type, and SanityCheck
 * afterwards compares each cursor with the number of values held.
 */
#include "speech/tts/engine/utterance/feature_data_handler.h"

#include <string>

#include "speech/portable/compat/logging.h"
#include "strings/numbers.h"

namespace speech {
namespace tts {

namespace {

int ValueCount(const FeatureData& data, int type) {
  switch (type) {
    case BOOL:
      return data.bool_features_size();
    case INT:
      return data.int_features_size();
    case STRING:
      return data.string_features_size();
    case FLOAT:
      return data.float_features_size();
  }
  return 0;
}

struct TypeNames {
  LinguisticFeatureValType type;
  const char* unused;
  const char* out_of_bounds;
};

// SanityCheck stops at the first mismatch, so this order decides which error is logged.
constexpr TypeNames kCheckOrder[] = {
    {BOOL, "Unused boolean feature", "Out of bounds boolean feature"},
    {INT, "Unused int feature", "Out of bounds int feature"},
    {STRING, "Unused string feature", "Out of bounds string feature"},
    {FLOAT, "Unused float feature", "Out of bounds float feature"},
};

}  // namespace

FeatureDataHandler::FeatureDataHandler(const FeatureData* data)
    : data_(data != nullptr ? data : &FeatureData::default_instance()) {}

std::string FeatureDataHandler::GetVal(LinguisticFeatureValType type) {
  const int t = static_cast<int>(type);
  // Checked before t is used as an index, since positions_ has four elements.
  if (t < 0 || t >= 4 || !LinguisticFeatureValType_IsValid(t)) {
    LOG(ERROR) << "Unknown feature value type " << t;
    return "";
  }
  int& position = positions_[t];
  // Returning before the increment keeps the cursor from passing the count, however often an
  // exhausted type is asked for.
  if (position >= ValueCount(*data_, type)) return "";
  const int i = position++;
  switch (type) {
    case BOOL:
      return data_->bool_features(i) ? "1" : "0";
    case INT:
      last_int_ = data_->int_features(i);
      return std::to_string(last_int_);
    case STRING:
      return data_->string_features(i);
    case FLOAT:
      last_float_ = data_->float_features(i);
      return SimpleFtoa(last_float_);
  }
  return "";
}

bool FeatureDataHandler::SanityCheck() const {
  for (const TypeNames& names : kCheckOrder) {
    const int position = positions_[names.type];
    const int size = ValueCount(*data_, names.type);
    // With three INT values and two GetVal(INT) calls the cursor is 2, below 3, and the check
    // fails.
    if (position < size) {
      LOG(ERROR) << names.unused;
      return false;
    }
    // GetVal stops at the count, so this is met only if the data has lost values since they were
    // read.
    if (position > size) {
      LOG(ERROR) << names.out_of_bounds;
      return false;
    }
  }
  return true;
}

}  // namespace tts
}  // namespace speech
