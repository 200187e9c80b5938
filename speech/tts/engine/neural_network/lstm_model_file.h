// LSTM model files: one SerializedModel of package `lstm` (the CPU layer
// chain) or `lstm_portable` (the layer-graph network), in protobuf binary
// encoding or text format. The model messages of the two packages share
// their numbers, so a binary file parses under both (what a package does
// not define is kept as unknown fields); a text file naming a layer
// extension parses only under the package it names.
//
// Reading and writing sit side by side here: ReadLstmModelFile parses a
// file as the engine does (binary first, then text) under both packages,
// and WriteLstmModelFile writes one back in either encoding without losing
// anything: text is refused for a model holding fields that its package
// does not define, since text format cannot carry them.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_MODEL_FILE_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_MODEL_FILE_H_

#include <string>
#include <vector>

#include "google/protobuf/message.h"
#include "speech/lstm/model.pb.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace speech {
namespace tts {

enum class LstmPackage { kLstm, kLstmPortable };
enum class LstmModelEncoding { kBinary, kText };

// "lstm" or "lstm_portable".
const char* LstmPackageName(LstmPackage package);
// The package of that name; false for any other name.
bool LstmPackageFromName(const std::string& name, LstmPackage* package);

// Parses `bytes` into `model` (a SerializedModel of either package): the
// binary encoding first (required fields included), then, from scratch,
// text format. False when neither parses; `encoding` (may be null) says
// which one did.
bool ParseLstmModel(const std::string& bytes, google::protobuf::Message* model,
                    LstmModelEncoding* encoding);

// True when `message` or any message inside it (extensions included) holds
// fields unknown to its package.
bool HasUnknownFields(const google::protobuf::Message& message);

// A model file parsed under both packages.
struct LstmModelFile {
  LstmModelEncoding encoding = LstmModelEncoding::kBinary;
  // Whether the file parses under each package at all.
  bool parsed_lstm = false;
  bool parsed_portable = false;
  lstm::SerializedModel lstm;
  lstm_portable::SerializedModel portable;

  // True when the file parses under `package` with nothing unknown to it.
  bool FitsPackage(LstmPackage package) const;
  // The packages the file fits, in the order lstm, lstm_portable.
  std::vector<LstmPackage> Packages() const;
  // The parsed message of `package` (meaningful when it parsed).
  const google::protobuf::Message& Model(LstmPackage package) const;
};

// Parses `bytes` under both packages. The file is binary when it parses as
// binary under either package, text otherwise; false (after filling
// `error`) when it parses under neither.
bool ReadLstmModelFile(const std::string& bytes, LstmModelFile* file,
                       std::string* error);

// `model` in `encoding` into `out`. False (with `error`) for text when the
// model holds fields unknown to its package, when its text would not read
// back to the same bytes (a NaN of other bits than text spells, nesting
// deeper than the text parser takes), or when the text happens to be a valid
// binary encoding too, which readers, trying binary first, would misread.
bool WriteLstmModelFile(const google::protobuf::Message& model,
                        LstmModelEncoding encoding, std::string* out,
                        std::string* error);

// A readable account of `model`: its layers with their kinds, units and
// activations, the connections, every matrix with its shape (rows x
// columns), the statistics lengths and the symbol tables present.
std::string DescribeLstmModel(const lstm::SerializedModel& model);
std::string DescribeLstmModel(const lstm_portable::SerializedModel& model);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_MODEL_FILE_H_
