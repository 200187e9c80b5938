// PhoneMapping: the phone table of the linguistic attributes, a value
// table (BidirectionalMap<short>) that always holds "sil".
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_PHONE_MAPPING_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_PHONE_MAPPING_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/bidirectional_map.h"

namespace speech {
namespace sonel {

// The phone table: after setting the list it adds "sil", so the table always
// holds it (at the end unless the list already had it).
class PhoneMapping : public BidirectionalMap<short> {
 public:
  explicit PhoneMapping(const std::string& table_name) : BidirectionalMap<short>(table_name) {}
  void Set(const std::vector<std::string>& names) override {
    BidirectionalMap<short>::Set(names);
    Add("sil");
  }
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_PHONE_MAPPING_H_
