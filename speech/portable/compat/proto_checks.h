// Soft checks that also print the protobuf message concerned, in its one-line
// text form:
//   SOFT_CHECK_MSG(params.has_path(), params, false);
//     -> "ERROR: Error: (!(params.has_path())). proto message: type: FILE"
//   SOFT_CHECK_EQ_MSG(a, b, params, false);
//     -> "ERROR: condition failed: a (1) == b (2). proto message: ..."
#ifndef SPEECH_PORTABLE_COMPAT_PROTO_CHECKS_H_
#define SPEECH_PORTABLE_COMPAT_PROTO_CHECKS_H_

#include <string>

#include "google/protobuf/message.h"
#include "speech/portable/compat/logging.h"

namespace compat {

// The message in single-line text format, with UTF-8 text left unescaped and
// repeated numbers in short form.
std::string OneLineText(const google::protobuf::Message& message);

}  // namespace compat

#define SOFT_CHECK_MSG(expr, message, failure)                          \
  do {                                                                  \
    if (!(expr)) {                                                      \
      LOG(ERROR) << "Error: (!(" #expr ")). proto message: "            \
                 << ::compat::OneLineText(message);                     \
      ::compat::BreakpointOnError();                                    \
      return failure;                                                   \
    }                                                                   \
  } while (false)

#define COMPAT_SOFT_CHECK_OP_MSG(op, a, b, message, failure)                 \
  do {                                                                       \
    const auto& compat_soft_a = (a);                                         \
    const auto& compat_soft_b = (b);                                         \
    if (!(compat_soft_a op compat_soft_b)) {                                 \
      LOG(ERROR) << ::compat::internal::ComparisonFailure(                   \
                        #a, compat_soft_a, #op, #b, compat_soft_b)           \
                 << ". proto message: " << ::compat::OneLineText(message);   \
      ::compat::BreakpointOnError();                                         \
      return failure;                                                        \
    }                                                                        \
  } while (false)

#define SOFT_CHECK_EQ_MSG(a, b, m, f) COMPAT_SOFT_CHECK_OP_MSG(==, a, b, m, f)
#define SOFT_CHECK_NE_MSG(a, b, m, f) COMPAT_SOFT_CHECK_OP_MSG(!=, a, b, m, f)
#define SOFT_CHECK_LT_MSG(a, b, m, f) COMPAT_SOFT_CHECK_OP_MSG(<, a, b, m, f)
#define SOFT_CHECK_LE_MSG(a, b, m, f) COMPAT_SOFT_CHECK_OP_MSG(<=, a, b, m, f)
#define SOFT_CHECK_GT_MSG(a, b, m, f) COMPAT_SOFT_CHECK_OP_MSG(>, a, b, m, f)
#define SOFT_CHECK_GE_MSG(a, b, m, f) COMPAT_SOFT_CHECK_OP_MSG(>=, a, b, m, f)

#endif  // SPEECH_PORTABLE_COMPAT_PROTO_CHECKS_H_
