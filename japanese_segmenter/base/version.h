// Version constants of the tokenizer library.
#ifndef JAPANESE_SEGMENTER_BASE_VERSION_H_
#define JAPANESE_SEGMENTER_BASE_VERSION_H_

#include <string>

namespace ruzen {

class Version {
 public:
  // Four dot-separated numbers.
  static std::string GetRuzenVersion();
  static int GetRuzenVersionMajor();
  static int GetRuzenVersionMinor();
  static int GetRuzenVersionBuildNumber();
  static int GetRuzenVersionRevision();
  static int GetRuzenBuildType() { return 1; }
  static std::string GetRuzenNaclDictionaryVersion() { return "5"; }
  static std::string GetRuzenNaclDictionaryUrl();
  // True when version a is older than b. Equal texts, or either holding
  // "Unknown", are not; otherwise the "."-separated fields compare as
  // numbers from the left, and the one that runs out of fields first is
  // the older.
  static bool CompareVersion(const std::string& lhs, const std::string& rhs);
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_VERSION_H_
