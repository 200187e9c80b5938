/*
 * Turns a text table of postfilter strengths into one rho per frame and filters a whole
 * utterance's mel-cepstra with them. Loading fills a map from triphone to states to values, and
 * Compute looks up each model's triphone there and repeats a state's rho for its duration. Apply
 * takes that per-frame list, smooths it over three neighbouring frames and filters the cepstra in
 * place. The scale file therefore has to be loaded before Compute, and the list computed before
 * Apply.
 */
#include "speech/sonel/engine/hmm/synthesizer/pole_scaling_mcep_postfilter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr size_t kSkippedPrefix = 1 + 6;  // "{" and six characters

// Returns at least one piece: empty text gives one empty string, and "0.3," gives "0.3" and an
// empty string. strtod reads an empty piece as 0.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                   : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

// States that exist only because a higher index was stored have no values, and they read as 0
// here.
float Rho(const std::vector<float>& values) { return values.empty() ? 0.0f : values[0]; }

}  // namespace

bool PoleScalingMcepPostfilterPreProcessor::Initialise(const std::string& path) {
  return LoadScaleFactorsFromFile(path);
}

bool PoleScalingMcepPostfilterPreProcessor::LoadScaleFactorsFromFile(const std::string& path) {
  std::unique_ptr<tts::SimpleFileResource> file(
      tts::SimpleFileResource::Open(path, tts::FileResource::READ));
  if (file == nullptr) {
    SONEL_ERROR("failed to open scale file %s for reading", path.c_str());
    return false;
  }
  std::string line;
  while (file_utils::ReadLine(file.get(), &line)) {
    if (line.empty() || line[0] != '{' || line.size() <= kSkippedPrefix) continue;
    const size_t name_end = line.find(" -", kSkippedPrefix);
    if (name_end == std::string::npos) continue;
    const std::string name = line.substr(kSkippedPrefix, name_end - kSkippedPrefix);
    // Steps over the blank, the "-" and one more character. If that runs past the end of the line,
    // find returns npos and the line is dropped below.
    const size_t index_start = name_end + 3;
    const size_t close = line.find('}', index_start);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=') continue;
    const std::string index_text = line.substr(index_start, close - index_start);
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a valid index.
    errno = 0;
    const long index = std::strtol(index_text.c_str(), nullptr, 10);
    if (index < 0) continue;
    if (index >= kMaxStateIndex || errno == ERANGE) {
      SONEL_ERROR("State index %s out of range in %s", index_text.c_str(), name.c_str());
      continue;
    }
    std::string values = line.substr(close + 2);
    const size_t values_end = values.find_first_of(" \n\r");
    if (values_end != std::string::npos) values.resize(values_end);
    if (values == "nan" || values == "inf") {
      SONEL_ERROR("Invalid value (%s) in %s %s ", values.c_str(), name.c_str(),
                  index_text.c_str());
      // The replacement parses as a plain 0 in the loop below, so the value is not reported a
      // second time.
      values = "0.0";
    }
    const std::vector<std::string> pieces = SplitAtCommas(values);
    std::vector<std::vector<float>>& states = scale_factors_[name];
    // The table only grows. A first entry with index 4 creates five states, 0 to 3 of them empty.
    // A repeated entry overwrites the values it supplies and keeps any further ones.
    if (states.size() < static_cast<size_t>(index) + 1) states.resize(index + 1);
    std::vector<float>& state = states[index];
    if (state.size() < pieces.size()) state.resize(pieces.size(), 0.0f);
    for (size_t k = 0; k < pieces.size(); ++k) {
      double v = std::strtod(pieces[k].c_str(), nullptr);
      if (pieces[k] == "nan" || pieces[k] == "inf") {
        v = 0.0;
        if (index == 2) {
          SONEL_ERROR("Invalid value (%s) in %s %s ", pieces[k].c_str(), name.c_str(),
                      index_text.c_str());
        }
      } else if (!std::isfinite(v) || !std::isfinite(static_cast<float>(v))) {
        SONEL_ERROR("Invalid value (%s) in %s %s ", pieces[k].c_str(), name.c_str(),
                    index_text.c_str());
        v = 0.0;
      }
      state[k] = static_cast<float>(v);
    }
  }
  return true;
}

std::string PoleScalingMcepPostfilterPreProcessor::GetTriPhoneName(const std::string& model_name,
                                                                   std::string* centre) const {
  std::string result, middle;
  bool in_centre = false;
  for (size_t i = 1; i < model_name.size() && model_name[i] != '='; ++i) {
    const char ch = model_name[i];
    result.push_back(ch);
    if (ch == '-') {
      in_centre = true;
      // Restarting at each "-" leaves the centre as the text after the last one; a label without
      // "-" gives an empty centre.
      middle.clear();
    } else if (ch == '+') {
      in_centre = false;
    } else if (in_centre) {
      middle.push_back(ch);
    }
  }
  if (centre != nullptr) *centre = middle;
  return result;
}

void PoleScalingMcepPostfilterPreProcessor::Compute(
    const std::vector<Model>& models, std::vector<std::vector<float>>* per_frame) const {
  per_frame->clear();
  for (const Model& model : models) {
    std::string centre;
    const std::string triphone = GetTriPhoneName(model.name, &centre);
    const std::vector<std::vector<float>>* states = nullptr;
    // Skipping the lookup for silence leaves states null, which gives rho 0 without logging a
    // missing entry.
    if (centre != "sil") {
      auto it = scale_factors_.find(triphone);
      if (it == scale_factors_.end()) {
        SONEL_ERROR("No scale coefficients found for model '%s'", triphone.c_str());
      } else {
        states = &it->second;
      }
    }
    for (size_t j = 0; j < model.state_durations.size(); ++j) {
      const float rho = states != nullptr && j < states->size() ? Rho((*states)[j]) : 0.0f;
      // Durations {2, 3} with rhos 0.5 and 0.2 append 0.5 twice, then 0.2 three times; a zero
      // duration appends nothing.
      per_frame->insert(per_frame->end(), model.state_durations[j], std::vector<float>{rho});
    }
  }
}

void PoleScalingMcepPostfilter::Initialise(float scale, bool deemphasis, bool high_pass) {
  filter_.Initialise(scale, deemphasis, high_pass);
}

bool PoleScalingMcepPostfilter::ScaleFactorsFromRo(float rho, unsigned n,
                                                   std::vector<float>* factors) const {
  return filter_.ScaleFactorsFromRo(rho, n, factors);
}

bool PoleScalingMcepPostfilter::AddMcepFilter(float weight,
                                              std::vector<std::vector<float>>* frames) const {
  // All sizes are checked before the first write, so a false return leaves every frame as it was.
  for (const std::vector<float>& frame : *frames) {
    if (frame.size() > PoleScalingPostfilter::kMaxDimension) return false;
  }
  for (std::vector<float>& frame : *frames) {
    for (size_t k = 1; k < frame.size(); ++k) {
      frame[k] += PoleScalingPostfilter::kMcepFilterCoefficients_[k] * weight;
    }
  }
  return true;
}

bool PoleScalingMcepPostfilter::Apply(const std::vector<std::vector<float>>& per_frame,
                                      std::vector<std::vector<float>>* frames) const {
  // Checked up front because the results of the AddMcepFilter calls below are not looked at.
  for (const std::vector<float>& frame : *frames) {
    if (frame.size() > PoleScalingPostfilter::kMaxDimension) return false;
  }
  // The per-frame step works around the de-emphasis cepstrum itself; here
  // it is added to and removed from the whole stream instead.
  PoleScalingPostfilter plain;
  // De-emphasis is off in this copy, since otherwise it would be handled twice.
  plain.Initialise(filter_.scale(), false, filter_.high_pass());
  if (filter_.deemphasis()) AddMcepFilter(1, frames);
  // The two rhos before the frame's; nothing is allocated per frame.
  float history[2] = {0, 0};
  for (size_t u = 0; u < per_frame.size(); ++u) {
    const float rho = Rho(per_frame[u]);
    // history[1] is the rho of frame u - 1, the one being filtered, hence the largest weight. With
    // rhos 0.2, 0.4, 0.6, frame 0 gets 0.7 * 0.2 + 0.15 * 0 + 0.15 * 0.4 = 0.2, and frame 1 gets
    // 0.28 + 0.03 + 0.09 = 0.4.
    const float smoothed = static_cast<float>(0.7 * history[1] + 0.15 * history[0] + 0.15 * rho);
    history[0] = history[1];
    history[1] = rho;
    // At u = 0 only the history is filled; the first test also keeps the unsigned u - 1 from
    // wrapping. The second allows fewer frames than rhos.
    if (u >= 1 && u - 1 < frames->size()) {
      std::vector<float>& frame = (*frames)[u - 1];
      if (!frame.empty()) {
        plain.FilterFrame(smoothed, static_cast<int>(frame.size()), frame.data());
      }
    }
  }
  if (filter_.deemphasis()) AddMcepFilter(-1, frames);
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
