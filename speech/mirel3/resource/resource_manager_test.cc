/*
 * Exercises a keyed store of typed values: what it accepts and owns, how a lookup moves through
 * aliases, its own entries and a parent, when loaders run, and how prefetchers get started.
 * Counted tallies its live instances so that ownership can be checked by counting, and its value
 * tells which entry a lookup found. Locals are destroyed in reverse order, so parents, alias
 * targets, captured counters and prefetched values are declared before the managers that point at
 * them.
 */
#include "speech/mirel3/resource/resource_manager.h"

#include <android/host_log_sink.h>

#include <atomic>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "gtest/gtest.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_prefetcher.h"
#include "speech/portable/compat/logging.h"

namespace mirel {
namespace {

int values_alive = 0;

// A stored value that counts its live instances.
struct Counted {
  explicit Counted(int v) : value(v) { ++values_alive; }
  ~Counted() { --values_alive; }
  int value;
};

TEST(ResourceManagerTest, StoresAndFindsTypedValuesAndOwnsThem) {
  // The tally is shared by the tests of this process, so a Counted leaked by an earlier one stops
  // this test here rather than skewing its counts.
  ASSERT_EQ(values_alive, 0);
  {
    ResourceManager manager;
    ASSERT_EQ(manager.Set<Counted>("a", new Counted(1)).code(), 0);
    ASSERT_EQ(manager.Set<std::string>("b", new std::string("text")).code(), 0);
    const Counted* a = nullptr;
    const std::string* b = nullptr;
    ASSERT_EQ(manager.Get<Counted>("a", &a).code(), 0);
    // The free function Get must find the same entry as the member function.
    ASSERT_EQ(Get<std::string>(manager, "b", &b).code(), 0);
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(*b, "text");
    // Two entries are stored but one is counted, since the string does not touch the tally. It
    // drops to 0 once the manager's destructor has deleted the Counted.
    EXPECT_EQ(values_alive, 1);
  }
  EXPECT_EQ(values_alive, 0);
}

TEST(ResourceManagerTest, SetRefusesBadEntriesWithTheirTexts) {
  ResourceManager manager;
  auto* first = new Counted(1);
  ASSERT_EQ(manager.Set<Counted>("a", first).code(), 0);
  // Lives on the stack, so a manager that wrongly kept it would end up deleting memory that did
  // not come from new. The refused calls must leave it with the test.
  Counted second(2);
  struct Case {
    const char* what;
    std::string name;
    const Counted* value;
    int code;
    std::string message;
  } cases[] = {
      {"empty name", "", &second, INITIALIZATION_ERROR, "resource name is empty or missing"},
      {"null value", "c", nullptr, INITIALIZATION_ERROR, "resource 'c' has no value"},
      {"duplicate", "a", &second, DUPLICATE_RESOURCE, "Duplicate definition for resource 'a'"},
  };
  for (const Case& c : cases) {
    Res res = manager.Set<Counted>(c.name, c.value);
    EXPECT_EQ(res.code(), c.code) << c.what;
    // The message is copied into a std::string so that the text is compared, not a pointer.
    EXPECT_EQ(std::string(res.message()), c.message) << c.what;
  }
  const Counted* a = nullptr;
  ASSERT_EQ(manager.Get<Counted>("a", &a).code(), 0);
  EXPECT_EQ(a, first);  // the first value stays; the second was never taken
}

TEST(ResourceManagerTest, LogsWhatItStoresWhenVerbose) {
  ResourceManager manager;
  android_host::ScopedLogCapture capture;
  // The flag is a global of the whole process. Setting it back to 0 both silences the second Set
  // and keeps later tests quiet.
  compat::FLAGS_v = 1;
  manager.Set<Counted>("a", new Counted(1));
  compat::FLAGS_v = 0;
  manager.Set<Counted>("b", new Counted(2));
  // An exact match, so it also proves that storing b logged nothing. The leading "INFO: " is the
  // severity prefix that LogMessage puts before the text.
  EXPECT_EQ(capture.Text(), std::string("INFO: storing a of type ") + typeid(Counted).name());
}

TEST(ResourceManagerTest, LookupGoesToTheParentOnlyForUndefinedNames) {
  ResourceManager global;
  global.Set<Counted>("shared", new Counted(1));
  global.Set<Counted>("both", new Counted(2));
  global.Set<Counted>("typed", new Counted(3));
  ResourceManager session;
  session.set_parent(&global);
  session.Set<Counted>("both", new Counted(20));
  // The parent holds a Counted under this name, yet the session's string hides it: a name that is
  // defined with another type ends the lookup instead of passing it on.
  session.Set<std::string>("typed", new std::string("other type"));

  const Counted* value = nullptr;
  ASSERT_EQ(session.Get<Counted>("shared", &value).code(), 0);
  EXPECT_EQ(value->value, 1);
  ASSERT_EQ(session.Get<Counted>("both", &value).code(), 0);
  EXPECT_EQ(value->value, 20);

  // Cleared because the previous lookup left it pointing at the 20; the check below then shows
  // that a failed Get does not write to it.
  value = nullptr;
  Res res = session.Get<Counted>("typed", &value);
  EXPECT_EQ(res.code(), RESOURCE_TYPE_MISMATCH);
  EXPECT_EQ(value, nullptr);
  // The text names the requested type first and the stored type as the expected one.
  EXPECT_EQ(std::string(res.message()),
            std::string("Resource type mismatch for resource typed of type ") +
                typeid(Counted).name() + "(expected " + typeid(std::string).name() + ")");

  res = session.Get<Counted>("nowhere", &value);
  EXPECT_EQ(res.code(), RESOURCE_NOT_DEFINED);
  EXPECT_EQ(std::string(res.message()), "Resource 'nowhere' not defined");
}

TEST(ResourceManagerTest, AliasesAreConsultedFirstAndMayNameAnotherManager) {
  ResourceManager voices;
  voices.Set<Counted>("voice_en", new Counted(7));
  ResourceManager global;
  global.Set<Counted>("voice", new Counted(1));
  ResourceManager session;
  session.set_parent(&global);
  // The session has no entry of its own called voice, and its parent has one worth 1. Getting 7
  // shows that the alias is followed before the parent is asked.
  session.AddAlias("voice", &voices, "voice_en");
  session.AddAlias("missing", &voices, "voice_fr");

  const Counted* value = nullptr;
  ASSERT_EQ(session.Get<Counted>("voice", &value).code(), 0);
  EXPECT_EQ(value->value, 7);
  // An alias whose target is undefined in the other manager gives the ordinary not-defined status.
  EXPECT_EQ(session.Get<Counted>("missing", &value).code(), RESOURCE_NOT_DEFINED);
  // The alias belongs to the session, so asking the parent directly still finds its own entry.
  ASSERT_EQ(global.Get<Counted>("voice", &value).code(), 0);
  EXPECT_EQ(value->value, 1);
}

TEST(ResourceManagerTest, LoaderRunsOnceAndAFailureIsKept) {
  // Atomic because the loader of "lazy" may run on whichever reader thread gets there first.
  std::atomic<int> runs{0};
  ResourceManager manager;
  manager.Set<Counted>("broken", new Counted(1), [&runs] {
    ++runs;
    return Res(FILE_READ_ERROR, "cannot read");
  });
  manager.Set<Counted>("lazy", new Counted(2), [&runs] {
    ++runs;
    return Res(0);
  });
  const Counted* value = nullptr;
  for (int i = 0; i < 3; ++i) {
    Res res = manager.Get<Counted>("broken", &value);
    EXPECT_EQ(res.code(), FILE_READ_ERROR);
    EXPECT_STREQ(res.message(), "cannot read");
  }
  EXPECT_EQ(value, nullptr);
  // Three lookups, one run: the loader's status is remembered and returned again, without a retry.
  EXPECT_EQ(runs, 1);

  // Four threads race for the first lookup of "lazy". Each must see a loaded value, and the count
  // may rise just from 1 to 2.
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&manager] {
      const Counted* lazy = nullptr;
      EXPECT_EQ(manager.Get<Counted>("lazy", &lazy).code(), 0);
      EXPECT_EQ(lazy->value, 2);
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(runs, 2);
}

TEST(ResourceManagerTest, HolderNeverLookedUpRunsItsLoaderWhenDestroyed) {
  // Declared outside the block because the loader writes to it while the manager is being
  // destroyed.
  int runs = 0;
  {
    ResourceManager manager;
    manager.Set<Counted>("unused", new Counted(1), [&runs] {
      ++runs;
      return Res(0);
    });
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

std::atomic<int> prefetched{0};

// Records what it prefetched; registered for the "Counted" type word.
class CountedRegisteredResourcePrefetcher : public RegisteredResourcePrefetcher {
 public:
  void Prefetch(InterruptedCallback* callback) const override {
    // The cast back from a void pointer is unchecked, so the value given to Create for the word
    // "Counted" must really be a Counted.
    if (!callback->IsInterrupted()) prefetched += static_cast<const Counted*>(value())->value;
  }
};

REGISTER_CLASS(CountedRegisteredResourcePrefetcher);

TEST(ResourceManagerTest, PrefetchersOfTheManagerAndItsParentRunOnItsPool) {
  Counted global_value(10);
  Counted session_value(1);
  ResourceManager global;
  ResourceManager session;
  session.set_parent(&global);
  EXPECT_EQ(session.StartPrefetching().code(), 0);  // nothing to do

  ResourcePrefetcher* prefetcher = nullptr;
  ASSERT_EQ(RegisteredResourcePrefetcher::Create("Counted", &global_value, &prefetcher).code(), 0);
  global.AddPrefetcher(prefetcher);
  ASSERT_EQ(RegisteredResourcePrefetcher::Create("Counted", &session_value, &prefetcher).code(),
            0);
  session.AddPrefetcher(prefetcher);
  std::vector<const ResourcePrefetcher*> collected;
  session.CollectPrefetchers(&collected);
  // One from the session and one from its parent.
  EXPECT_EQ(collected.size(), 2u);

  // The prefetchers add 10 and 1 from a pool thread, so the loop below waits for exactly 11. If
  // either did not run, the test would hang rather than fail.
  prefetched = 0;
  ASSERT_EQ(session.StartPrefetching().code(), 0);
  while (prefetched != 11) std::this_thread::yield();
}

TEST(ResourceManagerTest, UnregisteredPrefetcherWordIsUnregisteredClass) {
  Counted value(1);
  ResourcePrefetcher* prefetcher = nullptr;
  // The failure must name the full class name that was looked up, not just the type word, and must
  // leave the output pointer null.
  Res res = RegisteredResourcePrefetcher::Create("VoiceParams", &value, &prefetcher);
  EXPECT_EQ(res.code(), UNREGISTERED_CLASS);
  EXPECT_NE(std::string(res.message()).find("'VoiceParamsRegisteredResourcePrefetcher'"),
            std::string::npos);
  EXPECT_EQ(prefetcher, nullptr);
}

}  // namespace
}  // namespace mirel
