/*
 * Checks the protobuf file helpers against real files in a scratch directory, using descriptor
 * messages that ship with the protobuf library as samples. The file tests cover a round trip in
 * both formats and the exact status and text of each failure. The field tests build a message per
 * case and compare the first complaint, and the death tests cover mistakes in the field names
 * themselves.
 */
#include "speech/mirel3/util/proto_file_util.h"

#include <unistd.h>

#include <sstream>
#include <string>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/descriptor.pb.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"

namespace mirel {
namespace {

using google::protobuf::FileDescriptorProto;
using google::protobuf::UninterpretedOption;

class ProtoFileUtilTest : public ::testing::Test {
 protected:
  file::ScratchDir scratch_;
  // Members are initialised in the order they are declared, so scratch_ has to stay above this
  // line.
  const std::string dir_ = scratch_.path();
};

TEST_F(ProtoFileUtilTest, WritesAndReadsBothFormats) {
  FileDescriptorProto message;
  message.set_name("voice.proto");
  message.mutable_options()->set_java_package("com.example");
  const std::string binary = dir_ + "/m.pb", text = dir_ + "/m.pbtxt";
  ASSERT_TRUE(WriteProtoToFile(binary, message).ok());
  ASSERT_TRUE(WriteProtoToTextFile(text, message).ok());
  FileDescriptorProto back;
  ASSERT_TRUE(ReadProtoFromFile(binary, &back).ok());
  // Messages have no equality operator, so their serialised bytes are compared.
  EXPECT_EQ(back.SerializeAsString(), message.SerializeAsString());
  // Emptied so that the text comparison cannot pass on what the binary read left behind.
  back.Clear();
  ASSERT_TRUE(ReadProtoFromTextFile(text, &back).ok());
  EXPECT_EQ(back.SerializeAsString(), message.SerializeAsString());
  std::ostringstream printed;
  printed << message;
  EXPECT_EQ(printed.str(),
            "name: \"voice.proto\"\noptions {\n  java_package: "
            "\"com.example\"\n}\n");
}

TEST_F(ProtoFileUtilTest, FailuresNameTheFile) {
  const std::string missing = dir_ + "/missing.pb";
  const std::string garbage = dir_ + "/garbage";
  const std::string empty = dir_ + "/empty";
  // Chosen to be rejected by both the binary and the text parser.
  ASSERT_TRUE(file::SetContents(garbage, "\xff\xff{ not: proto", file::Defaults()));
  ASSERT_TRUE(file::SetContents(empty, "", file::Defaults()));
  // A sparse file one byte past the bound: measured, never read.
  const std::string large = dir_ + "/large.pbtxt";
  ASSERT_TRUE(file::SetContents(large, "", file::Defaults()));
  // The limit is 64 << 20 = 67108864 bytes, so the file is 67108865 bytes long, the smallest size
  // that must be refused.
  ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(kMaxProtoFileBytes) + 1), 0);
  struct Case {
    const char* what;
    Res res;
    int code;
    std::string message;
  };
  UninterpretedOption::NamePart name_part;  // has required fields
  FileDescriptorProto any;
  // The reads and writes happen while this table is being built, from top to bottom; the loop
  // afterwards just compares the results. The files above must therefore exist before it. The
  // "bad" rows end in an empty list because their type has no required fields at the top level,
  // whereas an empty file parses as bytes but leaves both required fields of name_part unset. The
  // "unwritable" rows fail because the parent directory "no" does not exist.
  const Case kCases[] = {
      {"missing, binary", ReadProtoFromFile(missing, &any), FILE_READ_ERROR,
       "unable to read file '" + missing + "'"},
      {"missing, text", ReadProtoFromTextFile(missing, &any), FILE_READ_ERROR,
       "unable to read file '" + missing + "'"},
      {"a device, binary", ReadProtoFromFile("/dev/zero", &any), FILE_READ_ERROR,
       "unable to read file '/dev/zero': not a regular file"},
      {"a directory, text", ReadProtoFromTextFile(dir_, &any), FILE_READ_ERROR,
       "unable to read file '" + dir_ + "': not a regular file"},
      {"too large, text", ReadProtoFromTextFile(large, &any), FILE_READ_ERROR,
       "unable to read file '" + large + "': larger than " +
           std::to_string(kMaxProtoFileBytes) + " bytes"},
      {"bad bytes", ReadProtoFromFile(garbage, &any), BAD_PROTO_FILE,
       "unable to parse contents of proto file '" + garbage + "': "},
      {"bad text", ReadProtoFromTextFile(garbage, &any), BAD_PROTO_FILE,
       "unable to parse contents of ascii proto file '" + garbage + "': "},
      {"required fields missing", ReadProtoFromFile(empty, &name_part),
       BAD_PROTO_FILE,
       "unable to parse contents of proto file '" + empty +
           "': name_part, is_extension"},
      {"unwritable, text", WriteProtoToTextFile(dir_ + "/no/dir", any),
       FILE_WRITE_ERROR, "unable to write ascii proto file: '" + dir_ +
                             "/no/dir'"},
      {"unwritable, binary", WriteProtoToFile(dir_ + "/no/dir", any),
       FILE_WRITE_ERROR, "unable to write binary proto file: '" + dir_ +
                             "/no/dir'"},
      {"unformattable binary", WriteProtoToFile(dir_ + "/np", name_part),
       BAD_PROTO_FILE, "unable to format contents of binary proto file: '" +
                           dir_ + "/np'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.res.code(), c.code);
    EXPECT_EQ(c.res.message(), c.message);
  }
}

TEST(CheckRequiredFieldsTest, ReportsTheFirstFieldThatIsMissing) {
  FileDescriptorProto message;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*prepare)(FileDescriptorProto*);
    const char* fields;
    std::string error;  // empty: success
  };
  // The rows with "name,options.java_package" show how far the walk gets. With options unset the
  // complaint is about options, and once mutable_options() has made it present, even though empty,
  // the complaint moves on to java_package. The repeated rows fail although an element was added,
  // since presence is not defined for them.
  const Case kCases[] = {
      {"unset", [](FileDescriptorProto*) {}, "name",
       "Required field name is not set"},
      {"empty string", [](FileDescriptorProto* m) { m->set_name(""); },
       "name", "Required field name cannot be an empty string"},
      {"set", [](FileDescriptorProto* m) { m->set_name("x"); }, "name", ""},
      {"repeated, even when set",
       [](FileDescriptorProto* m) { m->add_dependency("d"); }, "dependency",
       "Repeated field dependency canot be required"},
      {"unset sub-message names its component",
       [](FileDescriptorProto* m) { m->set_name("x"); },
       "name,options.java_package", "Required field options is not set"},
      {"unset field inside a sub-message",
       [](FileDescriptorProto* m) {
         m->set_name("x");
         m->mutable_options();
       },
       "name,options.java_package", "Required field java_package is not set"},
      {"all set",
       [](FileDescriptorProto* m) {
         m->set_name("x");
         m->mutable_options()->set_java_package("p");
         m->mutable_source_code_info()->add_location();
       },
       "name,options.java_package", ""},
      {"through a repeated sub-message",
       [](FileDescriptorProto* m) { m->add_message_type()->set_name("M"); },
       "message_type.name", "Repeated field message_type canot be required"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // One message serves all the rows, so it is cleared to keep fields set by an earlier row from
    // satisfying a later one.
    message.Clear();
    c.prepare(&message);
    const Res res = CheckRequiredFieldsAreSet(message, c.fields);
    if (c.error.empty()) {
      EXPECT_TRUE(res.ok()) << res;
    } else {
      EXPECT_EQ(res.code(), INITIALIZATION_ERROR);
      EXPECT_EQ(res.message(), c.error);
    }
  }
  // string_value is a bytes field, which shows that the rule against empty values is not limited
  // to strings.
  UninterpretedOption option;
  option.set_string_value("");
  EXPECT_EQ(CheckMessageField(option, "string_value").message(),
            std::string("Required field string_value cannot be an empty "
                        "string"));
}

TEST(CheckRequiredFieldsDeathTest, UnknownFieldNamesAreProgrammingErrors) {
  FileDescriptorProto message;
  EXPECT_DEATH(CheckMessageField(message, "nope"),
               "Check failed: field_desc != NULL Field nope not found");
  // name exists but is a string, so the check on its type fails before x is ever looked up.
  EXPECT_DEATH(CheckRequiredFieldsAreSet(message, "name.x"),
               "is not a sub message");
}

}  // namespace
}  // namespace mirel
