/*
 * Stores feature values by type and answers questions about them. AnswerQuestion walks down a
 * tree: a question without nf combines the answers of its sub-questions by recursion, while one
 * with nf gets its left value from value_of, takes the right one from a second feature or from the
 * question's own fields, and compares the two. The answer is written only on success, so after a
 * false return *answer still holds what the caller put there.
 */
#include "speech/tts/engine/utterance/features/feature_rules.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

bool AppendFeatureValue(const FeatureValue& val, FeatureData* data) {
  switch (val.type) {
    case BOOL:
      data->add_bool_features(val.bool_value);
      return true;
    case INT:
      data->add_int_features(val.int_value);
      return true;
    case STRING:
      data->add_string_features(val.string_value);
      return true;
    case FLOAT:
      data->add_float_features(val.float_value);
      return true;
  }
  LOG(ERROR) << "Unsupported value type.";
  return false;
}

bool AnswerQuestion(const Question& question, const FeatureValueFn& value_of,
                    const char* after_lhs_type, bool* answer) {
  if (!question.has_nf()) {
    if (question.q_size() == 0) {
      LOG(ERROR) << "Neither nf nor q is specified in the question.";
      return false;
    }
    const Question::Conjunction conj = question.conj();
    // Starts at the value that changes nothing, true for AND and false for OR, so the first
    // sub-answer decides. OR over false and true goes false, false, true.
    bool result = conj == Question::AND;
    for (const Question& sub : question.q()) {
      bool sub_answer = false;
      // A failing sub-question fails the whole question, even where the others have already
      // settled the result.
      if (!AnswerQuestion(sub, value_of, after_lhs_type, &sub_answer)) {
        return false;
      }
      if (conj == Question::AND) {
        result = result && sub_answer;
      } else if (conj == Question::OR) {
        result = result || sub_answer;
      } else {
        LOG(ERROR) << "Unsupported question conjunction type.";
        return false;
      }
    }
    *answer = result;
    return true;
  }
  const Question::Comparison comp = question.comp();
  // Checked before the left type is known, so an unknown operator fails a BOOL question too,
  // although the comparison there does not use it.
  if (comp != Question::EQ && comp != Question::LT) {
    LOG(ERROR) << "Unsupported question operator type";
    return false;
  }
  if (question.q_size() > 0) {
    LOG(ERROR) << "nf and q in Question are exclusive.";
    return false;
  }
  FeatureValue left;
  if (!value_of(question.nf(), &left)) {
    LOG(ERROR) << "Question missing required LHS: "
               << question.ShortDebugString();
    return false;
  }
  FeatureValue right;
  if (question.has_rhs()) {
    if (!value_of(question.rhs(), &right)) return false;
    if (left.type != right.type) {
      LOG(ERROR) << "Types of features specified in nf lhs ("
                 << LinguisticFeatureValType_Name(left.type) << after_lhs_type
                 << "and rhs (" << LinguisticFeatureValType_Name(right.type)
                 << ") are different.";
      return false;
    }
  } else {
    // The left type decides below which of the three is compared, so all are copied and right.type
    // is never read on this path. A field the question leaves unset takes part with its default.
    right.int_value = question.ival();
    right.string_value = question.sval();
    right.float_value = question.fval();
  }
  const bool less = comp == Question::LT;
  switch (left.type) {
    case BOOL:
      // Without a right-hand side the answer is the feature itself; `bval`
      // does not take part, and LT compares like EQ.
      *answer = question.has_rhs() ? left.bool_value == right.bool_value
                                   : left.bool_value;
      return true;
    case INT:
      *answer = less ? left.int_value < right.int_value
                     : left.int_value == right.int_value;
      return true;
    case STRING:
      if (less) {
        LOG(ERROR) << "Only EQ comparison is supported for string type.";
        return false;
      }
      *answer = left.string_value == right.string_value;
      return true;
    // LT compares exactly while EQ goes through FloatsNearlyEqual, so a value just below the other
    // may satisfy both.
    case FLOAT:
      *answer = less ? left.float_value < right.float_value
                     : FloatsNearlyEqual(left.float_value, right.float_value);
      return true;
  }
  LOG(ERROR) << "Navigation type " << LinguisticFeatureValType_Name(left.type)
             << " is not supported in questions.";
  return false;
}

// The results are string literals, so callers may keep the pointer and must not free it.
const char* ProminenceTypeCode(ProminenceType type) {
  switch (type) {
    case STANDARD:
      return "st";
    case CONTRASTIVE_FIRST:
      return "c1";
    case CONTRASTIVE_SECOND:
      return "c2";
    default:
      return "na";
  }
}

}  // namespace tts
}  // namespace speech
