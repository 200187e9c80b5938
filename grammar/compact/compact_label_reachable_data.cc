/*
 * Keeps the logging of the reachability data template in ordinary functions, so its instantiations
 * share one copy of each message.
 */
#include "grammar/compact/compact_label_reachable_data.h"

namespace nlp_fst {
namespace grm_utils {
namespace internal {

void LogNoRelabelingData() { LOG(ERROR) << "CompactLabelReachableData: no relabeling data"; }

void LogBadReachabilityData(const char* what, const std::string& source) {
  LOG(ERROR) << "CompactLabelReachableData::Read: " << what << ": " << source;
}

}  // namespace internal
}  // namespace grm_utils
}  // namespace nlp_fst
