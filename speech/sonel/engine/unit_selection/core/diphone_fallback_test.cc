/*
 * Checks the order of fallback candidates and the refusal of malformed names or incomplete
 * configurations. Each test parses a small configuration text into a map that outlives the
 * fallback object pointing at it.
 */
#include "speech/sonel/engine/unit_selection/core/diphone_fallback.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using Names = std::vector<std::string>;

// The caller owns the returned map. A parse failure is recorded by EXPECT_TRUE, but the map is
// returned all the same.
TreeMap* Config(const std::string& text) {
  auto* config = new TreeMap;
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, config, nullptr)) << text;
  return config;
}

TEST(DiphoneFallbackTest, TheOrderedReplacements) {
  std::unique_ptr<TreeMap> config(Config(
      "unit_type \"diphone\" ; phoneme_fallback_map.a { \"x\" } ; "
      "phoneme_fallback_map.b { \"y\" \"z\" } ;"));
  DiphoneFallback fallback(config.get());
  ASSERT_TRUE(fallback.Init());
  EXPECT_TRUE(fallback.ready());
  EXPECT_TRUE(fallback.diphone());
  struct Case {
    const char* diphone;
    Names expected;
  };
  const Case cases[] = {
      {"a-b", {"a-b", "a-y", "a-z", "x-b", "x-y", "x-z"}},
      {"c-d", {"c-d"}},
      {"c-a", {"c-a", "c-x"}},
  };
  for (const Case& c : cases) {
    // Seven leftover names, more than any case produces, show that Alternatives replaces the old
    // contents.
    Names out = {"left", "over", "from", "before", "x", "y", "z"};
    ASSERT_TRUE(fallback.Alternatives(c.diphone, &out));
    EXPECT_EQ(out, c.expected) << c.diphone;
  }
  // PhoneAlternatives, in contrast, appends, so the earlier entry stays in front.
  Names phones = {"kept"};
  fallback.PhoneAlternatives("b", &phones);
  EXPECT_EQ(phones, (Names{"kept", "b", "y", "z"}));
}

TEST(DiphoneFallbackTest, FailuresAndFlags) {
  ScopedSonelLog log;
  std::unique_ptr<TreeMap> config(
      Config("unit_type \"phone\" ; phoneme_fallback_map.a { \"x\" } ;"));
  DiphoneFallback phone(config.get());
  // A phone voice still initialises; only the diphone flag stays false.
  ASSERT_TRUE(phone.Init());
  EXPECT_FALSE(phone.diphone());
  Names out;
  for (const char* name : {"sil", "a-b-c", "-a", "a-"}) {
    // Cleared for each name, so the message found belongs to this call and not to an earlier one.
    log.Reset();
    EXPECT_FALSE(phone.Alternatives(name, &out)) << name;
    EXPECT_TRUE(log.Has(std::string("Current unit is not a diphone (") + name + ")")) << name;
  }
  std::unique_ptr<TreeMap> no_map(Config("unit_type \"diphone\" ;"));
  DiphoneFallback missing(no_map.get());
  EXPECT_FALSE(missing.Init());
  EXPECT_FALSE(missing.ready());
  EXPECT_FALSE(missing.diphone());
  std::unique_ptr<TreeMap> no_type(Config("phoneme_fallback_map.a { \"x\" } ;"));
  EXPECT_FALSE(DiphoneFallback(no_type.get()).Init());
}

}  // namespace
}  // namespace sonel
}  // namespace speech
