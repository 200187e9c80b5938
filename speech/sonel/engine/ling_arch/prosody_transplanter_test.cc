/*
 * Runs ProsodyTransplanter on small built utterances and reads back the uf and morph values it
 * leaves on the specifications. Build makes the utterance, AddPaths, SetFloat or a reference
 * utterance supplies the input, and Get and Flag read the outcome. The synthetic F0 track stores
 * each frame's own time in milliseconds, so an expected F0 is also the time at which it was
 * sampled. Failing calls are judged by three things: the false result, the ERROR text and the
 * absence of new maps on the target. The log capture has to be alive before the call whose
 * messages are checked.
 */
#include "speech/sonel/engine/ling_arch/prosody_transplanter.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// Time order across a unit. The index k pairs a key with its test value in the tests below, so
// reordering the list changes what each expectation means.
const char* const kF0Keys[] = {"val_f0_first", "val_f0_leftmid", "val_f0_mid",
                               "val_f0_rightmid", "val_f0_last"};

// One word with one phoneme (and specification) per character of `phones`;
// each specification is named after its phoneme.
void Build(LinguisticUtterance* u, const std::string& phones) {
  UtteranceBuilder(u).Simple("p", {phones}, true);
  for (LinguisticItem* s = u->specifications()->head(); s != nullptr; s = s->next()) {
    std::string name;
    // The parent is used without a null check, so this loop suits utterances whose specifications
    // hang below phonemes. The bare specifications that other tests append to a reference must not
    // be passed through it.
    s->parent()->GetString("name", &name);
    s->set("name", name);
  }
}

// Callers rely on getting the existing map when the key is already present: one test erases a
// single key from a path_0 that AddPaths has filled.
TreeMap* Map(LinguisticItem* item, const std::string& key) { return item->features().add(key); }

void SetFloat(TreeMap* map, const std::string& key, float x) {
  Val* v = new Val;
  v->SetFloat(x);
  // Nothing here deletes the new Val; the map has to own it from this point.
  map->set_val(key, v);
}

// The float at "map.key" of `item`; NaN when absent.
float Get(const LinguisticItem* item, const std::string& path) {
  const TreeMap& features = item->features();
  // NaN compares unequal to everything, itself included, so a missing value fails an EXPECT_EQ or
  // EXPECT_NEAR instead of passing as a plausible 0.
  if (!features.dot_contains(path)) return std::nanf("");
  const Val* v = features.dot_val(path);
  return v->type() == Val::INT ? static_cast<float>(v->int_value()) : v->float_value();
}

bool Flag(const LinguisticItem* item, const std::string& path) {
  return item->features().flag(path);
}

// Unit-selection results: path_0 of specification i holds durations
// 0.1 * (i + 1) (halves 0.04 and 0.06 more) and F0 100 * i + 1 ... + 5.
void AddPaths(LinguisticUtterance* u) {
  // For i = 2 this gives val_duration_all 0.3, halves 2.04 and 2.06, and F0 201 to 205. The halves
  // sum to 4.1, so from the second specification on a mix-up of phone and diphone durations shows
  // in the result.
  int i = 0;
  for (LinguisticItem* s = u->specifications()->head(); s != nullptr; s = s->next(), ++i) {
    TreeMap* path = Map(s, "path_0");
    SetFloat(path, "val_duration_all", 0.1f * (i + 1));
    SetFloat(path, "val_duration_left", 0.04f + i);
    SetFloat(path, "val_duration_right", 0.06f + i);
    for (int k = 0; k < 5; ++k) {
      Val* v = new Val;
      v->SetInt(100 * i + k + 1);  // integers are read as floats
      path->set_val(kF0Keys[k], v);
    }
  }
}

// An F0 track with a frame every millisecond from 0 to 2 s whose value is
// the time in milliseconds, and -1 in the frames listed.
void FillMillisecondTrack(const std::vector<int>& negative, Track* f0) {
  // 2001 frames make both 0 s and 2 s valid sample times. Frame 333 is 0.333 s and holds 333.
  f0->resize(2001, 1);
  f0->FillTime(0.001f, 0);
  for (int f = 0; f < f0->num_frames(); ++f) f0->set_value(f, 0, static_cast<float>(f));
  // Written after the ramp so that -1 replaces the time value. The listed frames must lie between
  // 0 and 2000.
  for (int f : negative) f0->set_value(f, 0, -1.0f);
}

TEST(ProsodyTransplanterTest, TransplantChoosesTheDirection) {
  const ProsodyTransplanter transplanter;
  {
    LinguisticUtterance empty;
    const ScopedSonelLog log;
    EXPECT_FALSE(transplanter.Transplant(&empty, true, "all"));
    EXPECT_TRUE(log.Has("Specification is empty!"));
  }
  {
    // Build adds no path_0, so the call takes the branch for utterances without unit selection,
    // and with phone units that branch refuses.
    LinguisticUtterance u;
    Build(&u, "ab");
    const ScopedSonelLog log;
    EXPECT_FALSE(transplanter.Transplant(&u, true, "all"));
    EXPECT_TRUE(log.Has("Transplant prosody for phones voice doesn't exist"));
  }
  // Diphone predictions become unit-selection targets.
  LinguisticUtterance u;
  Build(&u, "ab");
  for (LinguisticItem* s = u.specifications()->head(); s != nullptr; s = s->next()) {
    TreeMap* uf = Map(s, "uf");
    // A predicted duration of 0.2 has to come back as two halves of 0.1 each. The F0 points 110 to
    // 114 are all different, so swapped keys would be noticed.
    SetFloat(uf, "duration", 0.2f);
    const char* points[] = {"f0_first", "f0_leftmid", "f0_mid", "f0_rightmid", "f0_last"};
    for (int k = 0; k < 5; ++k) SetFloat(uf, points[k], 110.0f + k);
  }
  ASSERT_TRUE(transplanter.Transplant(&u, false, "all"));
  // Checking the last specification shows that the loop over the utterance reached the end, not
  // just the head.
  const LinguisticItem* s = u.specifications()->tail();
  EXPECT_FLOAT_EQ(Get(s, "uf.val_duration_left"), 0.1f);
  EXPECT_FLOAT_EQ(Get(s, "uf.val_duration_right"), 0.1f);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Get(s, std::string("uf.") + kF0Keys[k]), 110.0f + k);
  EXPECT_EQ(*s->features().dot_val("uf.name")->string_value(), "b");
  // This direction must leave morph alone, even though copycat_type is "all".
  EXPECT_FALSE(s->features().contains("morph"));
}

TEST(ProsodyTransplanterTest, SelectedUnitsBecomeTargets) {
  // Both unit kinds run through the same copycat types. An unknown or empty type still succeeds
  // and still copies the targets, but leaves both flags false.
  struct Case {
    bool phone_units;
    const char* copycat_type;
    bool f0, duration;
  } cases[] = {
      {true, "all", true, true},      {true, "dur", false, true},
      {true, "f0", true, false},      {true, "other", false, false},
      {false, "all", true, true},     {false, "dur", false, true},
      {false, "f0", true, false},     {false, "", false, false},
  };
  const ProsodyTransplanter transplanter;
  for (const Case& c : cases) {
    const std::string what = std::string(c.phone_units ? "phone " : "diphone ") + c.copycat_type;
    LinguisticUtterance u;
    Build(&u, "abc");
    AddPaths(&u);
    // Earlier flags are replaced.
    Val* on = new Val;
    on->SetBool(true);
    // With "dur" or "other" the first specification is expected to end with f0 false, which holds
    // only if the call overwrites this true instead of leaving it.
    Map(u.specifications()->head(), "morph")->set_val("f0", on);
    ASSERT_TRUE(transplanter.Transplant(&u, c.phone_units, c.copycat_type)) << what;
    int i = 0;
    for (const LinguisticItem* s = u.specifications()->head(); s != nullptr; s = s->next(), ++i) {
      // The diphone value is (0.04 + i) + (0.06 + i) = 0.1 + 2i, so 0.1, 2.1 and 4.1; phones give
      // 0.1, 0.2 and 0.3.
      const float duration = c.phone_units ? 0.1f * (i + 1) : 0.1f + 2 * i;
      EXPECT_FLOAT_EQ(Get(s, "uf.val_duration"), duration) << what << " " << i;
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Get(s, std::string("uf.") + kF0Keys[k]), 100.0f * i + k + 1) << what;
      }
      EXPECT_EQ(Flag(s, "morph.f0"), c.f0) << what << " " << i;
      EXPECT_EQ(Flag(s, "morph.duration"), c.duration) << what << " " << i;
      // The key itself must exist, so a false flag is a stored false and not just an absent entry.
      EXPECT_TRUE(s->features().dot_contains("morph.f0")) << what;
    }
  }
}

TEST(ProsodyTransplanterTest, MissingUnitValuesFailBeforeAnyWrite) {
  struct Case {
    const char* what;
    bool phone_units;
    const char* remove;  // from the last specification's path_0; "" removes path_0
    const char* error;
  } cases[] = {
      {"phone duration", true, "val_duration_all", "Feature 'val_duration_all' not defined!"},
      {"diphone half", false, "val_duration_right", "Feature 'val_duration_right' not defined!"},
      {"an F0 point", true, "val_f0_mid", "Feature 'val_f0_mid' not defined!"},
      {"the whole map", false, "", "Feature 'path_0' not defined!"},
  };
  const ProsodyTransplanter transplanter;
  for (const Case& c : cases) {
    LinguisticUtterance u;
    Build(&u, "abc");
    AddPaths(&u);
    // The damage is done to the last specification on purpose. Code that read and wrote one
    // specification at a time would already have put uf on the first two before failing, and the
    // loop below would catch it. The head keeps its path_0, so Transplant still chooses the
    // unit-selection direction.
    LinguisticItem* last = u.specifications()->tail();
    if (std::string(c.remove).empty()) {
      last->features().Erase("path_0");
    } else {
      Map(last, "path_0")->Erase(c.remove);
    }
    const ScopedSonelLog log;
    EXPECT_FALSE(transplanter.Transplant(&u, c.phone_units, "all")) << c.what;
    EXPECT_TRUE(log.Has(c.error)) << c.what << ": " << log.Text();
    for (const LinguisticItem* s = u.specifications()->head(); s != nullptr; s = s->next()) {
      EXPECT_FALSE(s->contains("uf")) << c.what;
      EXPECT_FALSE(s->contains("morph")) << c.what;
    }
  }
  // A prediction without its duration.
  LinguisticUtterance u;
  Build(&u, "ab");
  // An empty uf gets past the check for the map, so the failure reported is the missing duration
  // inside it.
  Map(u.specifications()->head(), "uf");
  const ScopedSonelLog log;
  EXPECT_FALSE(transplanter.Transplant(&u, false, "all"));
  EXPECT_TRUE(log.Has("Feature 'duration' not defined!"));
}

TEST(ProsodyTransplanterTest, CopyCatPhones) {
  LinguisticUtterance u;
  Build(&u, "abc");
  LinguisticUtterance reference;
  Build(&reference, "abc");
  const float ends[] = {0.3f, 0.5f, 0.9f};
  int i = 0;
  for (LinguisticItem* p = reference.phonemes()->head(); p != nullptr; p = p->next()) {
    // Phone mode needs no "start": each phoneme begins where the one before it ended, here 0.3 for
    // the second.
    p->set("end", ends[i++]);
  }
  Track f0;
  FillMillisecondTrack({}, &f0);
  const ProsodyTransplanter transplanter;
  ASSERT_TRUE(transplanter.CopyCat(&u, f0, reference, "phone"));
  // The five points lie at sixths of the interval. For 0.3 to 0.5 the step is 0.0333, giving
  // 333.3, 366.7, 400, 433.3 and 466.7 ms, rounded to the nearest frame. The edge specifications
  // use 0.035 s instead: the last runs from 0.5 to 0.535, although its phoneme ends at 0.9.
  struct Expected {
    float duration;
    // The nearest milliseconds of the five sample times; -1 where the time
    // lies half-way between two frames.
    float f0[5];
  } expected[] = {
      {0.035f, {6, 12, -1, 23, 29}},         // 0 to 0.035
      {0.2f, {333, 367, 400, 433, 467}},     // 0.3 to 0.5
      {0.035f, {506, 512, -1, 523, 529}},    // 0.5 to 0.535
  };
  i = 0;
  for (const LinguisticItem* s = u.specifications()->head(); s != nullptr; s = s->next(), ++i) {
    EXPECT_NEAR(Get(s, "uf.val_duration"), expected[i].duration, 1e-6) << i;
    for (int k = 0; k < 5; ++k) {
      // At a tie such as 17.5 ms, float rounding decides which frame is nearest, so the test pins
      // neither.
      if (expected[i].f0[k] < 0) continue;
      EXPECT_EQ(Get(s, std::string("uf.") + kF0Keys[k]), expected[i].f0[k]) << i << " " << k;
    }
  }
}

TEST(ProsodyTransplanterTest, CopyCatDiphones) {
  // Two units between three reference phonemes 0-0.2, 0.2-0.5, 0.5-0.8;
  // the joint of the first unit (0.2 s) is unvoiced.
  LinguisticUtterance u;
  Build(&u, "ab");
  LinguisticUtterance reference;
  UtteranceBuilder(&reference).Simple("p", {"xyz"}, false);
  // The reference needs as many specifications as the target.
  for (int k = 0; k < 2; ++k) reference.specifications()->Append();
  // The phoneme middles are 0.1, 0.35 and 0.65, so the units run from 0.1 to 0.35 and from 0.35 to
  // 0.65, with joints at 0.2 and 0.5.
  const float starts[] = {0.0f, 0.2f, 0.5f};
  const float ends[] = {0.2f, 0.5f, 0.8f};
  int i = 0;
  for (LinguisticItem* p = reference.phonemes()->head(); p != nullptr; p = p->next(), ++i) {
    p->set("start", starts[i]);
    p->set("end", ends[i]);
  }
  Track f0;
  // Frame 200 is the joint at 0.2 s, the sample time of the first unit's val_f0_mid.
  FillMillisecondTrack({200}, &f0);
  const ProsodyTransplanter transplanter;
  ASSERT_TRUE(transplanter.CopyCat(&u, f0, reference, "diphone"));
  const LinguisticItem* first = u.specifications()->head();
  EXPECT_FLOAT_EQ(Get(first, "uf.val_duration_left"), 0.1f);
  EXPECT_FLOAT_EQ(Get(first, "uf.val_duration_right"), 0.15f);
  EXPECT_FLOAT_EQ(Get(first, "uf.val_duration"), 0.25f);
  // val_mid and val_end are absolute times in the reference, unlike the durations above, which are
  // lengths.
  EXPECT_FLOAT_EQ(Get(first, "uf.val_mid"), 0.2f);
  EXPECT_FLOAT_EQ(Get(first, "uf.val_end"), 0.35f);
  // This 100 is the real track value at 0.1 s; the 100 expected for val_f0_mid below is the
  // replacement for a negative F0.
  EXPECT_EQ(Get(first, "uf.val_f0_start"), 100.0f);
  // Each half is sampled at its thirds: 0.1 + 0.1/3 gives 133 and 0.1 + 0.2/3 gives 167, while the
  // right half of 0.15 s gives 250 and 300.
  EXPECT_EQ(Get(first, "uf.val_f0_first"), 133.0f);
  EXPECT_EQ(Get(first, "uf.val_f0_leftmid"), 167.0f);
  EXPECT_EQ(Get(first, "uf.val_f0_mid"), 100.0f);  // the unvoiced joint
  EXPECT_EQ(Get(first, "uf.val_f0_rightmid"), 250.0f);
  EXPECT_EQ(Get(first, "uf.val_f0_last"), 300.0f);
  const LinguisticItem* second = u.specifications()->tail();
  EXPECT_FLOAT_EQ(Get(second, "uf.val_mid"), 0.5f);
  EXPECT_EQ(Get(second, "uf.val_f0_start"), 350.0f);
  EXPECT_EQ(Get(second, "uf.val_f0_mid"), 500.0f);
  EXPECT_EQ(Get(second, "uf.val_f0_leftmid"), 450.0f);
  EXPECT_EQ(Get(second, "uf.val_f0_last"), 600.0f);
}

TEST(ProsodyTransplanterTest, CopyCatRefusals) {
  const ProsodyTransplanter transplanter;
  Track f0;
  FillMillisecondTrack({}, &f0);
  struct Case {
    const char* what;
    const char* unit_type;
    int reference_specs;     // specifications of the reference
    // A diphone needs the phoneme after it too, so three phonemes are too few for three diphones
    // but enough for three phones. The case without start times therefore uses four phonemes, to
    // get past the count check.
    const char* reference;   // its phonemes
    bool times;              // whether the reference phonemes carry end times
    bool empty_track;
    const char* error;
  } cases[] = {
      {"different lengths", "phone", 2, "abc", true, false,
       "The same utterance length must be chosen: target length = 3 original length = 2"},
      {"too few phonemes for phones", "phone", 3, "ab", true, false,
       "The reference utterance has 2 phonemes for 3 specifications"},
      {"too few phonemes for diphones", "diphone", 3, "abc", true, false,
       "The reference utterance has 3 phonemes for 3 specifications"},
      {"no times", "phone", 3, "abc", false, false, "Feature 'end' not defined!"},
      {"no start times", "diphone", 3, "abcd", true, false, "Feature 'start' not defined!"},
      {"no F0 frames", "phone", 3, "abc", true, true, "The F0 track has no frames"},
  };
  for (const Case& c : cases) {
    LinguisticUtterance u;
    Build(&u, "abc");
    LinguisticUtterance reference;
    UtteranceBuilder(&reference).Simple("p", {c.reference}, false);
    // These specifications carry no data; they exist for the length comparison alone.
    for (int k = 0; k < c.reference_specs; ++k) reference.specifications()->Append();
    if (c.times) {
      float t = 0.1f;
      for (LinguisticItem* p = reference.phonemes()->head(); p != nullptr; p = p->next()) {
        // No "start" is ever set, which is what the diphone case with missing start times depends
        // on.
        p->set("end", t);
        t += 0.1f;
      }
    }
    const Track empty;
    const ScopedSonelLog log;
    EXPECT_FALSE(transplanter.CopyCat(&u, c.empty_track ? empty : f0, reference, c.unit_type))
        << c.what;
    EXPECT_TRUE(log.Has(c.error)) << c.what << ": " << log.Text();
    for (const LinguisticItem* s = u.specifications()->head(); s != nullptr; s = s->next()) {
      EXPECT_FALSE(s->contains("uf")) << c.what;
    }
  }
  // Another unit type changes nothing.
  LinguisticUtterance u;
  Build(&u, "ab");
  LinguisticUtterance reference;
  Build(&reference, "ab");
  // The lengths agree here, so the result depends on the unit type alone: success, with nothing
  // written.
  EXPECT_TRUE(transplanter.CopyCat(&u, f0, reference, "halfphone"));
  EXPECT_FALSE(u.specifications()->head()->contains("uf"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
