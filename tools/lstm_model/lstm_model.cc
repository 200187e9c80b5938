// lstm_model: looks into LSTM model files of both schema packages and
// rewrites them in the other encoding.
//
//   lstm_model --describe=FILE [--package=lstm|lstm_portable]
//   lstm_model --to_text [--package=P] IN OUT
//   lstm_model --to_binary [--package=P] IN OUT
//
// --describe prints the encoding, the package(s) the file reads as with
// nothing left unknown, then its layers with their kinds, the connections,
// every matrix with its shape (rows x columns), the statistics lengths and
// the symbol tables. A binary file whose kinds both packages define reads
// as both.
//
// --to_text and --to_binary read IN as the engine does (binary first, then
// text) and write OUT in the named encoding, through a temporary file
// beside OUT that is renamed over it on success; on failure OUT is left as
// it was. Text is refused for a file holding fields that its package does
// not define (text format cannot carry them), and for a binary file that
// reads as both packages with extension names that differ between them,
// unless --package names one.
// Exit status 0 on success, 1 after an error message.
#include <cstdio>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace {

using speech::tts::LstmModelEncoding;
using speech::tts::LstmModelFile;
using speech::tts::LstmPackage;
using speech::tts::LstmPackageName;

int Fail(const std::string& message) {
  std::fprintf(stderr, "lstm_model: %s\n", message.c_str());
  return 1;
}

// The usage on `out`; the exit status: 0 for --help on standard output, 1
// after a bad command line.
int Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: lstm_model --describe=FILE [--package=lstm|lstm_portable]\n"
               "       lstm_model --to_text [--package=P] IN OUT\n"
               "       lstm_model --to_binary [--package=P] IN OUT\n");
  return out == stdout ? 0 : 1;
}

bool Read(const std::string& path, LstmModelFile* model, std::string* error) {
  std::string bytes;
  file::BoundedReadError read_error;
  if (!file::ReadBoundedFile(path, speech::tts::kMaxProtoDataFileBytes, &bytes, &read_error)) {
    *error = "cannot read " + path +
             (read_error == file::BoundedReadError::kTooLarge ? " (too large)" : "");
    return false;
  }
  if (!speech::tts::ReadLstmModelFile(bytes, model, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool Parsed(const LstmModelFile& model, LstmPackage package) {
  return package == LstmPackage::kLstm ? model.parsed_lstm : model.parsed_portable;
}

std::string Describe(const LstmModelFile& model, LstmPackage package) {
  return package == LstmPackage::kLstm ? speech::tts::DescribeLstmModel(model.lstm)
                                       : speech::tts::DescribeLstmModel(model.portable);
}

int RunDescribe(const std::string& path, const LstmPackage* chosen) {
  LstmModelFile model;
  std::string error;
  if (!Read(path, &model, &error)) return Fail(error);
  const std::vector<LstmPackage> packages = model.Packages();
  std::string fits;
  for (LstmPackage package : packages) {
    fits += std::string(fits.empty() ? "" : ", ") + LstmPackageName(package);
  }
  LstmPackage package;
  if (chosen != nullptr) {
    if (!Parsed(model, *chosen)) {
      return Fail(path + " does not read as package " + LstmPackageName(*chosen));
    }
    package = *chosen;
  } else if (!packages.empty()) {
    package = packages[0];
  } else {
    // Fields unknown to both: describe what the larger package reads.
    package = model.parsed_lstm ? LstmPackage::kLstm : LstmPackage::kLstmPortable;
  }
  std::printf("file: %s\nencoding: %s\n%s: %s\n", path.c_str(),
              model.encoding == LstmModelEncoding::kBinary ? "binary" : "text",
              packages.size() > 1 ? "packages" : "package",
              fits.empty() ? "none (fields unknown to both packages)" : fits.c_str());
  if (chosen != nullptr || packages.size() != 1) {
    std::printf("described as: %s\n", LstmPackageName(package));
  }
  std::fputs(Describe(model, package).c_str(), stdout);
  return 0;
}

int RunConvert(LstmModelEncoding encoding, const std::string& in, const std::string& out,
               const LstmPackage* chosen) {
  LstmModelFile model;
  std::string error;
  if (!Read(in, &model, &error)) return Fail(error);
  std::vector<LstmPackage> candidates;
  if (chosen != nullptr) {
    if (!Parsed(model, *chosen)) {
      return Fail(in + " does not read as package " + LstmPackageName(*chosen));
    }
    candidates.push_back(*chosen);
  } else {
    candidates = model.Packages();
    if (candidates.empty()) {
      // Binary keeps what neither package defines; text cannot.
      if (encoding == LstmModelEncoding::kText) {
        return Fail(in + " holds fields unknown to both packages, which text format cannot "
                         "carry");
      }
      candidates.push_back(model.parsed_lstm ? LstmPackage::kLstm : LstmPackage::kLstmPortable);
    }
  }
  std::string bytes;
  for (size_t i = 0; i < candidates.size(); ++i) {
    std::string written;
    if (!speech::tts::WriteLstmModelFile(model.Model(candidates[i]), encoding, &written,
                                         &error)) {
      return Fail(in + ": " + error);
    }
    if (i > 0 && written != bytes) {
      return Fail(in + " reads as both lstm and lstm_portable, whose text differs: name one "
                       "with --package");
    }
    bytes = written;
  }
  if (!file::ReplaceFileContents(out, bytes)) return Fail("cannot write " + out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) return Usage(stdout);
  std::string describe, package_name;
  int mode = 0;  // 1: --to_text, 2: --to_binary.
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--describe=", 0) == 0) {
      describe = arg.substr(11);
      if (describe.empty()) return Usage();
    } else if (arg.rfind("--package=", 0) == 0) {
      package_name = arg.substr(10);
    } else if (arg == "--to_text" || arg == "--to_binary") {
      if (mode != 0) return Usage();
      mode = arg == "--to_text" ? 1 : 2;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  LstmPackage package;
  const LstmPackage* chosen = nullptr;
  if (!package_name.empty()) {
    if (!speech::tts::LstmPackageFromName(package_name, &package)) {
      return Fail("unknown package " + package_name + " (lstm or lstm_portable)");
    }
    chosen = &package;
  }
  if (!describe.empty()) {
    if (mode != 0 || !files.empty()) return Usage();
    return RunDescribe(describe, chosen);
  }
  if (mode == 0 || files.size() != 2) return Usage();
  return RunConvert(mode == 1 ? LstmModelEncoding::kText : LstmModelEncoding::kBinary, files[0],
                    files[1], chosen);
}
