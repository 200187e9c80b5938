/*
 * Turns model bytes into protobuf messages of two packages, turns messages back into bytes, and
 * prints a summary of them. Reading settles on binary before it tries text, and the text writer
 * has to respect that order, so it reads its own output back both ways before handing it out.
 * Unknown fields tie the two halves together: a binary parse keeps them, HasUnknownFields finds
 * them at any depth, and both the package fit and the refusal of text rest on that answer. The
 * description works on the parsed messages alone and changes nothing.
 */
#include "speech/tts/engine/neural_network/lstm_model_file.h"

#include <memory>
#include <sstream>
#include <utility>

#include "google/protobuf/io/tokenizer.h"
#include "google/protobuf/text_format.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Keeps the first text-format error instead of logging every one: a file of
// one package is expected to fail under the other.
class FirstError : public google::protobuf::io::ErrorCollector {
 public:
  void AddError(int line, int column, const std::string& message) override {
    if (!text_.empty()) return;
    std::ostringstream out;
    out << "line " << line + 1 << ", column " << column + 1 << ": " << message;
    text_ = out.str();
  }
  // A warning does not fail the parse, so it must not take the one slot kept for an error.
  void AddWarning(int, int, const std::string&) override {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// `error` is written only on failure and may be null; on success it keeps whatever the caller had
// in it.
bool ParseText(const std::string& bytes, Message* model, std::string* error) {
  FirstError errors;
  google::protobuf::TextFormat::Parser parser;
  // Without a collector the parser logs its errors, so this one is set even when the caller wants
  // no error text.
  parser.RecordErrorsTo(&errors);
  if (parser.ParseFromString(bytes, model)) return true;
  if (error != nullptr) *error = errors.text();
  return false;
}

// The kind of a layer: the names of the kind extensions it carries, an
// output layer's own kinds in brackets, "unknown fields" when the layer holds
// some the package does not define; "feed-forward" without any.
std::string LayerKind(const Message& layer) {
  // ListFields returns only the fields that are set, in order of number. Kinds therefore print in
  // number order, however the file lists them.
  std::vector<const FieldDescriptor*> fields;
  layer.GetReflection()->ListFields(layer, &fields);
  std::string kind;
  for (const FieldDescriptor* field : fields) {
    if (!field->is_extension()) continue;
    if (!kind.empty()) kind += " + ";
    // GetMessage below is valid only for a singular message field, and the kind's name is that of
    // the message the extension is declared in. An extension that lacks either is printed by its
    // number instead.
    const bool is_kind = field->extension_scope() != nullptr &&
                         field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
                         !field->is_repeated();
    if (!is_kind) {
      kind += "extension " + std::to_string(field->number());
      continue;
    }
    kind += field->extension_scope()->name();
    const Message& spec = layer.GetReflection()->GetMessage(layer, field);
    std::vector<const FieldDescriptor*> inner;
    spec.GetReflection()->ListFields(spec, &inner);
    // One level down the same naming is applied to the extensions of the kind's own message, which
    // gives "OutputLayerSpec (CepstralAnalysisOutputLayerSpec)".
    std::string sub;
    for (const FieldDescriptor* f : inner) {
      if (!f->is_extension()) continue;
      if (!sub.empty()) sub += " + ";
      sub += f->extension_scope() != nullptr ? f->extension_scope()->name()
                                             : "extension " + std::to_string(f->number());
    }
    if (!sub.empty()) kind += " (" + sub + ")";
  }
  // Looks at the layer itself only: unknown fields inside a known kind's message do not show here,
  // though HasUnknownFields would find them.
  if (!layer.GetReflection()->GetUnknownFields(layer).empty()) {
    if (!kind.empty()) kind += " + ";
    kind += "unknown fields";
  }
  return kind.empty() ? "feed-forward" : kind;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The two SerializedModel classes are unrelated types, so one body serves both through equal
// accessor names. A field used here must exist in both packages.
template <typename Model>
std::string Describe(const Model& model) {
  std::ostringstream out;
  const auto& net = model.neural_network();
  out << "layers: " << net.layer_size() << "\n";
  for (const auto& layer : net.layer()) {
    // ActivationType_Name of the layer's own package, found by its enum.
    out << "  " << Quoted(layer.name()) << ": " << LayerKind(layer) << ", "
        << layer.num_units() << " units, " << ActivationType_Name(layer.activation()) << "\n";
  }
  out << "connections: " << net.connection_size() << "\n";
  for (const auto& connection : net.connection()) {
    out << "  " << Quoted(connection.from()) << " -> " << Quoted(connection.to())
        << (connection.constant_weights() ? " (constant weights)" : "") << "\n";
  }
  // An unset bias prints its default with a mark, which tells "true (not set)" from a true written
  // in the file.
  out << "bias: " << (net.bias() ? "true" : "false") << (net.has_bias() ? "" : " (not set)")
      << "\n";
  out << "matrices: " << model.parameters().weight_matrix_size() << "\n";
  for (const auto& matrix : model.parameters().weight_matrix()) {
    // The row count is that of the first column and the others are compared with it: columns of 2
    // and 1 values print as "2 x 2 (columns of unequal length)", and a matrix without columns as
    // "0 x 0".
    const int columns = matrix.column_vector_size();
    const int rows = columns > 0 ? matrix.column_vector(0).value_size() : 0;
    bool ragged = false;
    for (const auto& column : matrix.column_vector()) ragged |= column.value_size() != rows;
    out << "  " << Quoted(matrix.name()) << ": " << rows << " x " << columns
        << (ragged ? " (columns of unequal length)" : "") << "\n";
  }
  out << "input statistics: " << model.input_mean_std_dev().mean_size() << " means, "
      << model.input_mean_std_dev().std_dev_size() << " standard deviations\n";
  out << "output statistics: " << model.output_mean_std_dev().mean_size() << " means, "
      << model.output_mean_std_dev().std_dev_size() << " standard deviations\n";
  std::string tables;
  // Goes by presence, not by size: a table that is set but holds nothing is still listed, with 0
  // bytes.
  const auto add_table = [&tables](bool present, const char* name, const std::string& text) {
    if (!present) return;
    if (!tables.empty()) tables += ", ";
    tables += std::string(name) + " (" + std::to_string(text.size()) + " bytes)";
  };
  add_table(model.has_input_symbol_table(), "input", model.input_symbol_table());
  add_table(model.has_output_symbol_table(), "output", model.output_symbol_table());
  add_table(model.has_secondary_output_symbol_table(), "secondary output",
            model.secondary_output_symbol_table());
  out << "symbol tables: " << (tables.empty() ? "none" : tables) << "\n";
  return out.str();
}

}  // namespace

const char* LstmPackageName(LstmPackage package) {
  return package == LstmPackage::kLstm ? "lstm" : "lstm_portable";
}

bool LstmPackageFromName(const std::string& name, LstmPackage* package) {
  if (name == "lstm") {
    *package = LstmPackage::kLstm;
  } else if (name == "lstm_portable") {
    *package = LstmPackage::kLstmPortable;
  } else {
    // `package` is left as it was.
    return false;
  }
  return true;
}

// A binary success ends the search, so text is tried only on bytes that are no binary model. When
// both fail, `encoding` is not written and the text error is dropped.
bool ParseLstmModel(const std::string& bytes, Message* model, LstmModelEncoding* encoding) {
  if (model->ParseFromString(bytes)) {
    if (encoding != nullptr) *encoding = LstmModelEncoding::kBinary;
    return true;
  }
  // Text parsing starts from a cleared message: nothing of the failed
  // binary parse remains.
  if (ParseText(bytes, model, nullptr)) {
    if (encoding != nullptr) *encoding = LstmModelEncoding::kText;
    return true;
  }
  return false;
}

bool HasUnknownFields(const Message& message) {
  const Reflection* reflection = message.GetReflection();
  if (!reflection->GetUnknownFields(message).empty()) return true;
  std::vector<const FieldDescriptor*> fields;
  reflection->ListFields(message, &fields);
  for (const FieldDescriptor* field : fields) {
    // Scalars cannot hold unknown fields. An enum number the package lacks is stored among the
    // unknown fields of the message around it, so the check above catches it.
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (field->is_repeated()) {
      const int size = reflection->FieldSize(message, field);
      for (int i = 0; i < size; ++i) {
        if (HasUnknownFields(reflection->GetRepeatedMessage(message, field, i))) return true;
      }
    } else if (HasUnknownFields(reflection->GetMessage(message, field))) {
      return true;
    }
  }
  return false;
}

// The flag is tested first because a failed parse can leave a partly filled message. Each call
// walks the whole message again; nothing is cached.
bool LstmModelFile::FitsPackage(LstmPackage package) const {
  return package == LstmPackage::kLstm ? parsed_lstm && !HasUnknownFields(lstm)
                                       : parsed_portable && !HasUnknownFields(portable);
}

std::vector<LstmPackage> LstmModelFile::Packages() const {
  std::vector<LstmPackage> packages;
  for (LstmPackage package : {LstmPackage::kLstm, LstmPackage::kLstmPortable}) {
    if (FitsPackage(package)) packages.push_back(package);
  }
  return packages;
}

const Message& LstmModelFile::Model(LstmPackage package) const {
  if (package == LstmPackage::kLstm) return lstm;
  return portable;
}

bool ReadLstmModelFile(const std::string& bytes, LstmModelFile* file, std::string* error) {
  // Both packages are tried even when the first succeeds, since each flag is needed later. One
  // binary success settles the encoding, and the other package then gets no text attempt.
  file->parsed_lstm = file->lstm.ParseFromString(bytes);
  file->parsed_portable = file->portable.ParseFromString(bytes);
  if (file->parsed_lstm || file->parsed_portable) {
    file->encoding = LstmModelEncoding::kBinary;
    return true;
  }
  file->encoding = LstmModelEncoding::kText;
  std::string lstm_error, portable_error;
  file->parsed_lstm = ParseText(bytes, &file->lstm, &lstm_error);
  // A file naming one package's extensions fails under the other, so a single error is normal and
  // is dropped; both are reported only when neither parse works.
  file->parsed_portable = ParseText(bytes, &file->portable, &portable_error);
  if (file->parsed_lstm || file->parsed_portable) return true;
  if (error != nullptr) {
    *error = "neither a binary nor a text model file (as lstm text: " + lstm_error +
             "; as lstm_portable text: " + portable_error + ")";
  }
  return false;
}

// Refused text leaves `out` untouched, as it is assigned only after every check; binary is
// serialised straight into it.
bool WriteLstmModelFile(const Message& model, LstmModelEncoding encoding, std::string* out,
                        std::string* error) {
  if (encoding == LstmModelEncoding::kBinary) {
    if (model.SerializeToString(out)) return true;
    if (error != nullptr) *error = "the model cannot be serialised (missing required fields)";
    return false;
  }
  // The printer would write unknown fields as bare numbers, which the parser does not accept.
  // Checking first gives the caller the precise reason.
  if (HasUnknownFields(model)) {
    if (error != nullptr) {
      *error = "the model holds fields unknown to package " +
               model.GetDescriptor()->file()->package() + ", which text format cannot carry";
    }
    return false;
  }
  google::protobuf::TextFormat::Printer printer;
  std::string text;
  if (!printer.PrintToString(model, &text)) {
    if (error != nullptr) *error = "the model cannot be printed as text";
    return false;
  }
  // The text must read back to the very same model: a NaN whose bits text
  // cannot spell, or nesting deeper than the text parser takes, is refused
  // instead of written.
  std::unique_ptr<Message> back(model.New());
  // These bytes are the reference for both read-backs below.
  std::string binary, binary_back;
  if (!model.SerializeToString(&binary)) {
    if (error != nullptr) *error = "the model cannot be serialised (missing required fields)";
    return false;
  }
  // Text that also parses as binary is harmful only if it yields another model. An empty model
  // prints as empty text, which reads as binary to the same empty model, and so passes.
  if (back->ParseFromString(text) &&
      !(back->SerializeToString(&binary_back) && binary_back == binary)) {
    // Readers try the binary encoding first: this text would be misread.
    if (error != nullptr) {
      *error = "the text form of the model would read as a binary file; keep it binary";
    }
    return false;
  }
  binary_back.clear();
  // Bytes are compared rather than values, because a NaN is not equal even to itself and its
  // payload bits would go unnoticed.
  if (!ParseText(text, back.get(), nullptr) || !back->SerializeToString(&binary_back) ||
      binary != binary_back) {
    if (error != nullptr) {
      *error = "the text form of the model does not read back to the same bytes";
    }
    return false;
  }
  *out = std::move(text);
  return true;
}

std::string DescribeLstmModel(const lstm::SerializedModel& model) { return Describe(model); }
std::string DescribeLstmModel(const lstm_portable::SerializedModel& model) {
  return Describe(model);
}

}  // namespace tts
}  // namespace speech
