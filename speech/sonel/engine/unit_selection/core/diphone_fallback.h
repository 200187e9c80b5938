// speech::sonel::DiphoneFallback: the replacement diphones to try, in order
// of preference, for a target diphone that the voice has no base type for,
// made from the configuration's "phoneme_fallback_map" (a phone name to the
// list of its replacement phones). The target costs hold one each and use
// it only for diphone voices.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_DIPHONE_FALLBACK_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_DIPHONE_FALLBACK_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {

class DiphoneFallback {
 public:
  static constexpr char kDiphoneKey[] = "phoneme_fallback_map";

  // `config` is not owned and must outlive this object.
  explicit DiphoneFallback(const TreeMap* config) : config_(config) {}

  // False when the configuration lacks "unit_type" or the fallback map
  // (both flags stay false); else ready, diphone when "unit_type" is
  // "diphone".
  bool Init();
  bool diphone() const { return diphone_; }
  bool ready() const { return ready_; }

  // Appends `phone`, then its replacements in their order.
  void PhoneAlternatives(const std::string& phone, std::vector<std::string>* out) const;
  // *out becomes every left alternative joined by "-" to every right one,
  // the given diphone first; false after "Current unit is not a diphone
  // (%s)" for a name that is not two phones joined by "-".
  bool Alternatives(const std::string& diphone, std::vector<std::string>* out) const;

 private:
  const TreeMap* config_;
  bool diphone_ = false;
  bool ready_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_DIPHONE_FALLBACK_H_
