/*
 * Checks the registry through classes registered at load and through one registered by hand. Typed
 * creation is tried with a right name, unknown names and a wrong kind, looking at the status, the
 * output pointer and the live object count. The last tests cover removing a name and the fatal
 * duplicate.
 */
#include "speech/mirel3/core/object_registry.h"

#include <string>
#include <typeinfo>

#include "gtest/gtest.h"
#include "speech/mirel3/core/copy_stream.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/output_stream.h"
#include "speech/mirel3/core/status_codes.h"

namespace mirel {
namespace {

// Raised and lowered by CountedOutputStream's constructor and destructor, so 0 means no instance
// is left.
int output_streams_alive = 0;

// An output stream that counts its live instances, to see that a wrong-kind
// creation leaves nothing behind.
class CountedOutputStream : public OutputStream {
 public:
  CountedOutputStream() { ++output_streams_alive; }
  ~CountedOutputStream() override { --output_streams_alive; }
};

REGISTER_CLASS(CountedOutputStream);

// Left out of REGISTER_CLASS so that a test can control when its name appears and disappears.
class UnloadedStream : public InputStream {};

TEST(ObjectRegistryTest, CreatesEachFrameworkStreamAsItsKind) {
  for (const char* name : {"CopyStream", "DataQueueStream"}) {
    InputStream* stream = nullptr;
    Res res = ObjectRegistry::Create<InputStream>(name, &stream);
    EXPECT_EQ(res.code(), 0) << name;
    ASSERT_NE(stream, nullptr) << name;
    EXPECT_EQ(stream->name(), "");
    EXPECT_EQ(stream->tee(), nullptr);
    EXPECT_EQ(stream->resource_manager(), nullptr);
    delete stream;
  }
  OutputStream* output = nullptr;
  EXPECT_EQ(ObjectRegistry::Create<OutputStream>("VectorOutputStream", &output).code(), 0);
  ASSERT_NE(output, nullptr);
  delete output;
}

TEST(ObjectRegistryTest, UnknownNamesAreStatusesAndNamesAreCaseSensitive) {
  for (const std::string name : {"NoSuchStream", "copystream", "CopyStream ", ""}) {
    // A non-null dummy that is never dereferenced; finding null afterwards proves that Create
    // wrote to the pointer.
    InputStream* stream = reinterpret_cast<InputStream*>(0x1);
    Res res = ObjectRegistry::Create<InputStream>(name, &stream);
    EXPECT_EQ(res.code(), UNREGISTERED_CLASS) << name;
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(std::string(res.message()),
              "Attempt to instantiate unregistered class '" + name +
                  "'.  Verify that this class is linked into the binary and registered using "
                  "the REGISTER_CLASS macro.");
  }
}

TEST(ObjectRegistryTest, WrongKindIsAMismatchNamingTheRequestedTypeAndDeletesTheObject) {
  // Registration stores only a factory, so nothing has been constructed yet.
  ASSERT_EQ(output_streams_alive, 0);
  InputStream* stream = reinterpret_cast<InputStream*>(0x1);
  Res res = ObjectRegistry::Create<InputStream>("CountedOutputStream", &stream);
  EXPECT_EQ(res.code(), CLASS_TYPE_MISMATCH);
  EXPECT_EQ(stream, nullptr);
  // Create had to build the object to test its type: the count went from 0 to 1 and back.
  EXPECT_EQ(output_streams_alive, 0);
  EXPECT_EQ(std::string(res.message()),
            std::string("Type mismatch when instantiating registered class ") +
                typeid(InputStream).name());

  res = ObjectRegistry::Create<InputStream>("VectorOutputStream", &stream);
  EXPECT_EQ(res.code(), CLASS_TYPE_MISMATCH);
}

TEST(ObjectRegistryTest, RegistrarRemovesItsNameWhenDestroyed) {
  ObjectRegistry* registry = ObjectRegistry::Instance::get();
  EXPECT_EQ(registry, ObjectRegistry::Instance::get());
  {
    // RegisterClass runs while the arguments are evaluated; the registrar ignores the result and
    // only removes the name when the block ends.
    ClassRegistrar<UnloadedStream> registrar(
        "UnloadedStream", registry->RegisterClass<UnloadedStream>("UnloadedStream"));
    EXPECT_TRUE(registry->IsRegistered("UnloadedStream"));
    EXPECT_FALSE(registry->RegisterClass<UnloadedStream>("UnloadedStream"));
  }
  EXPECT_FALSE(registry->IsRegistered("UnloadedStream"));
  EXPECT_EQ(registry->CreateObject("UnloadedStream"), nullptr);
}

TEST(ObjectRegistryDeathTest, DuplicateRegistrationStopsTheProcess) {
  // The macro defines a static local here, so registration runs when the statement executes, in
  // the death test's child process. The parentheses are escaped because the expected text is a
  // regular expression.
  EXPECT_EXIT(
      { REGISTER_CLASS(CopyStream); },
      ::testing::ExitedWithCode(1),
      "Check failed: mirel::ObjectRegistry::Instance::get\\(\\)->RegisterClass<CopyStream>\\( "
      "\"CopyStream\"\\)Duplicate class registration: CopyStream");
}

}  // namespace
}  // namespace mirel
