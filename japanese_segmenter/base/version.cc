/*
 * Supplies the library's version numbers and orders version texts. The dotted version text is
 * assembled from the same constants that the numeric getters return, so the two agree. Comparison
 * splits both texts at the dots and lets the first differing number decide.
 */
#include "japanese_segmenter/base/version.h"

#include <cstdlib>
#include <vector>

namespace ruzen {
namespace {

constexpr int kMajor = 1;
constexpr int kMinor = 0;
constexpr int kBuildNumber = 0;
constexpr int kRevision = 0;

// Keeps empty fields: "1..2" gives "1", "" and "2", and an empty text gives one empty field.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    fields.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return fields;
    start = dot + 1;
  }
}

}  // namespace

std::string Version::GetRuzenVersion() {
  return std::to_string(kMajor) + "." + std::to_string(kMinor) + "." +
         std::to_string(kBuildNumber) + "." + std::to_string(kRevision);
}
int Version::GetRuzenVersionMajor() { return kMajor; }
int Version::GetRuzenVersionMinor() { return kMinor; }
int Version::GetRuzenVersionBuildNumber() { return kBuildNumber; }
int Version::GetRuzenVersionRevision() { return kRevision; }
std::string Version::GetRuzenNaclDictionaryUrl() { return "https://localhost/ruzen/dictionary"; }

bool Version::CompareVersion(const std::string& lhs, const std::string& rhs) {
  if (lhs == rhs) return false;
  if (lhs.find("Unknown") != std::string::npos || rhs.find("Unknown") != std::string::npos) {
    return false;
  }
  const std::vector<std::string> a = Fields(lhs);
  const std::vector<std::string> b = Fields(rhs);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // Numeric comparison puts "1.9" before "1.10". A field without leading digits counts as 0.
    const long x = std::strtol(a[i].c_str(), nullptr, 10);
    const long y = std::strtol(b[i].c_str(), nullptr, 10);
    if (x != y) return x < y;
  }
  // With all shared fields equal, "1.0" is older than "1.0.0", while "1.0" and "1.00" are neither
  // older nor newer.
  return a.size() < b.size();
}

}  // namespace ruzen
