/*
 * Moves messages between memory and plain files, and checks that named fields are set. Both
 * readers go through ReadWith, which does the bounded read and words the failures, and differ just
 * in the parser they pass. The required-field checks take a comma-separated list, split it into
 * dotted paths and walk each path one component at a time, recursing into sub-messages. Bad data
 * comes back as a status, while a field name the type lacks ends the process through CHECK.
 */
#include "speech/mirel3/util/proto_file_util.h"

#include "file/file.h"
#include "google/protobuf/descriptor.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace mirel {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The pieces of `text` between the separators (empty pieces included).
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  // There is one more piece than there are separators, so "a,b.c" split at the comma gives "a" and
  // "b.c", and an empty text gives one empty piece. The result is therefore never empty, and
  // callers may use its first element unchecked.
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos;
       start = end + 1) {
    pieces.push_back(text.substr(start, end - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Reads the file and parses it with `parse`; `kind` names the format in the
// parse failure ("proto file", "ascii proto file").
template <typename Parse>
Res ReadWith(const std::string& path, Message* message, const char* kind,
             Parse parse) {
  std::string contents;
  file::BoundedReadError error;
  if (!file::ReadBoundedFile(path, kMaxProtoFileBytes, &contents, &error)) {
    std::string why;
    switch (error) {
      case file::BoundedReadError::kNotRegular:
        why = ": not a regular file";
        break;
      case file::BoundedReadError::kTooLarge:
        why = ": larger than " + std::to_string(kMaxProtoFileBytes) + " bytes";
        break;
      // Other read errors, such as a missing file, add no explanation to the message.
      default:
        break;
    }
    return Res(FILE_READ_ERROR, "unable to read file '" + path + "'" + why);
  }
  if (!parse(contents, message)) {
    // InitializationErrorString lists the required fields that are missing, so it is empty when
    // the input itself was malformed and the type has none.
    return Res(BAD_PROTO_FILE, "unable to parse contents of " +
                                   std::string(kind) + " '" + path +
                                   "': " + message->InitializationErrorString());
  }
  return Res();
}

}  // namespace

Res ReadProtoFromFile(const std::string& path, Message* message) {
  return ReadWith(path, message, "proto file",
                  [](const std::string& contents, Message* out) {
                    return out->ParseFromString(contents);
                  });
}

Res ReadProtoFromTextFile(const std::string& path, Message* message) {
  return ReadWith(path, message, "ascii proto file",
                  [](const std::string& contents, Message* out) {
                    return google::protobuf::TextFormat::ParseFromString(
                        contents, out);
                  });
}

Res WriteProtoToTextFile(const std::string& path, const Message& message) {
  std::string text;
  if (!google::protobuf::TextFormat::PrintToString(message, &text)) {
    return Res(BAD_PROTO_FILE,
               "unable to format contents of ascii proto file '" + path + "'");
  }
  if (!file::SetContents(path, text, file::Defaults())) {
    return Res(FILE_WRITE_ERROR,
               "unable to write ascii proto file: '" + path + "'");
  }
  return Res();
}

Res WriteProtoToFile(const std::string& path, const Message& message) {
  std::string bytes;
  // The library treats serialising a message with missing required fields
  // as a fatal error; here it is a failure like any other.
  if (!message.IsInitialized() || !message.SerializeToString(&bytes)) {
    return Res(BAD_PROTO_FILE,
               "unable to format contents of binary proto file: '" + path +
                   "'");
  }
  if (!file::SetContents(path, bytes, file::Defaults())) {
    return Res(FILE_WRITE_ERROR,
               "unable to write binary proto file: '" + path + "'");
  }
  return Res();
}

std::ostream& operator<<(std::ostream& out, const Message& message) {
  std::string text;
  google::protobuf::TextFormat::PrintToString(message, &text);
  return out << text;
}

Res CheckMessageField(const Message& message, const std::string& name) {
  const FieldDescriptor* field_desc =
      message.GetDescriptor()->FindFieldByName(name);
  // Must come before the reflection calls below, which need a valid descriptor.
  CHECK(field_desc != NULL) << " Field " << name << " not found";
  const Reflection* reflection = message.GetReflection();
  // HasField may not be called on a repeated field, so this case has to be turned away first.
  if (field_desc->is_repeated()) {
    return Res(INITIALIZATION_ERROR,
               "Repeated field " + name + " canot be required");
  }
  if (!reflection->HasField(message, field_desc)) {
    return Res(INITIALIZATION_ERROR, "Required field " + name + " is not set");
  }
  // Bytes fields share this C++ type with strings, so they are checked for emptiness too. Other
  // types pass as soon as they are present.
  if (field_desc->cpp_type() == FieldDescriptor::CPPTYPE_STRING &&
      reflection->GetString(message, field_desc).empty()) {
    return Res(INITIALIZATION_ERROR,
               "Required field " + name + " cannot be an empty string");
  }
  return Res();
}

Res CheckRequiredFieldsAreSet(const Message& message,
                              const std::string& fields) {
  // An empty list is not "nothing to check": it splits into one empty name, which no message has,
  // and is fatal.
  return CheckRequiredFieldsAreSet(message, SplitAt(fields, ','));
}

Res CheckRequiredFieldsAreSet(const Message& message,
                              const std::vector<std::string>& fields) {
  for (const std::string& path : fields) {
    // A path without a dot is checked directly. Otherwise the first name must be a message field
    // that is itself set.
    const std::vector<std::string> names = SplitAt(path, '.');
    Res res;
    if (names.size() == 1) {
      res = CheckMessageField(message, names[0]);
    } else {
      const std::string& name = names[0];
      const FieldDescriptor* field_desc =
          message.GetDescriptor()->FindFieldByName(name);
      CHECK(field_desc != NULL) << " No field " << name << " found";
      CHECK_EQ(field_desc->cpp_type(), FieldDescriptor::CPPTYPE_MESSAGE)
          << " Field " << name << " is not a sub message";
      // A repeated field has no single sub-message to look into.
      res = CheckMessageField(message, name);
      if (res.ok()) {
        // Joins what follows the first name again for the recursive call: "a.b.c" has the names a,
        // b and c, so rest becomes "b.c" and is checked inside a. Each call removes one component,
        // so the recursion ends.
        std::string rest = names[1];
        for (size_t i = 2; i < names.size(); ++i) rest += "." + names[i];
        res = CheckRequiredFieldsAreSet(
            message.GetReflection()->GetMessage(message, field_desc),
            std::vector<std::string>{rest});
      }
    }
    // Stops at the first failure, so the order of the list decides which field is reported. The
    // message holds the failing component alone, not its whole path.
    if (!res.ok()) return res;
  }
  return Res();
}

}  // namespace mirel
