/*
 * Refines generated parameter streams in a feedback loop: streams are copied into tracks, tracks
 * are compared with the natural ones, the state models are moved, and the generator writes new
 * streams for the next pass. The constructor reads the settings and the natural tracks, Init
 * registers the streams and derives the frame shift, and Update runs the loop, so they must be
 * called in that order. The helpers share one table of named tracks, in which generated and
 * natural versions differ only by a name suffix.
 */
#include "speech/sonel/engine/hmm/synthesizer/lmge.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/dsp/deltas.h"
#include "speech/sonel/engine/hmm/math/warp.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Appended to "spectrum" or "me", this must give exactly the NaturalAlign ids below, because
// tracks are stored under the built name but also looked up by the constant.
const char kNaturalSuffix[] = "_natural_align";

// A number (integer or real) of `map`; false when absent or not a number.
const Val* Find(const TreeMap* map, const char* key) {
  // A null map counts as one without the key, so callers can pass an absent "lmge" configuration
  // unchecked.
  return map == nullptr || !map->contains(key) ? nullptr : map->GetVal(key);
}

// Leaves `value` untouched on failure, so a default set by the caller survives.
bool Number(const TreeMap* map, const char* key, double* value) {
  const Val* val = Find(map, key);
  if (val == nullptr) return false;
  if (val->type() == Val::INT) {
    *value = static_cast<double>(val->int_value());
  } else if (val->type() == Val::FLOAT) {
    *value = val->float_value();
  } else {
    return false;
  }
  return true;
}

bool Flag(const TreeMap* map, const char* key) {
  const Val* val = Find(map, key);
  if (val == nullptr) return false;
  return val->type() == Val::BOOL ? val->bool_value() : val->int_value() != 0;
}

// Appends the delta and delta-delta features to every frame of `track`.
bool AppendDeltas(Track* track) {
  std::vector<std::vector<float>> frames(track->num_frames());
  for (int f = 0; f < track->num_frames(); ++f) track->FrameOut(&frames[f], f);
  // A track without frames is left as it is and counts as success; false means that Apply failed
  // on real frames.
  if (frames.empty() || !sonel::dsp::Deltas().Apply(&frames)) return frames.empty();
  track->resize(track->num_frames(), static_cast<int>(frames[0].size()));
  for (int f = 0; f < track->num_frames(); ++f) track->FrameIn(frames[f], f);
  return true;
}

}  // namespace

const char Lmge::Ids::kSpectrumId[] = "spectrum";
const char Lmge::Ids::kMeId[] = "me";
const char Lmge::Ids::kSpectrumNaturalAlignId[] = "spectrum_natural_align";
const char Lmge::Ids::kMeNaturalAlignId[] = "me_natural_align";

Lmge::Lmge(const TreeMap& config, const LinguisticUtterance& utterance, bool diphone)
    : config_(config), utterance_(utterance), diphone_(diphone) {
  const Val* lmge = Find(&config_, "lmge");
  lmge_config_ = lmge == nullptr ? nullptr : lmge->feats();
  const Val* natural = Find(&utterance_.sentence_controls(), "lmge");
  const TreeMap* natural_map = natural == nullptr ? nullptr : natural->feats();
  for (const char* id : {Ids::kSpectrumId, Ids::kMeId}) {
    const Val* val = Find(natural_map, id);
    // Null pointers are dropped here, so entries of natural_ can be dereferenced later without a
    // check.
    if (val != nullptr && val->void_value() != nullptr) {
      natural_[id] = static_cast<const Track*>(val->void_value());
    }
  }
  for (const char* key : {"s_l", "s_m", "s_u"}) {
    double value = 0.0;
    if (Number(lmge_config_, key, &value)) scales_.push_back(value);
  }
  double iterations = 3;
  if (Number(lmge_config_, "iterations", &iterations)) {
    // The cast truncates and negatives become zero: 2.9 gives 2 and -1 gives 0. With 0, Update
    // succeeds without touching the streams.
    iterations_ = std::max(0, static_cast<int>(iterations));
  }
}

Lmge::~Lmge() = default;

Track* Lmge::MutableTrack(const std::string& name) {
  // owned_tracks_ keeps the Track alive while tracks_ holds a raw pointer to it. A Track is reused
  // under its name, so its address stays the same across iterations.
  std::unique_ptr<Track>& owned = owned_tracks_[name];
  if (owned == nullptr) owned = std::make_unique<Track>();
  tracks_[name] = owned.get();
  return owned.get();
}

const Track* Lmge::track(const std::string& name) const {
  auto it = tracks_.find(name);
  return it == tracks_.end() ? nullptr : it->second;
}

bool Lmge::Init(MlParameterStream* spectrum, MlParameterStream* me) {
  streams_[Ids::kSpectrumId] = spectrum;
  // A missing or empty stream gets no entry, which is how Update knows to skip its regeneration.
  if (me != nullptr && me->num_frames > 0) streams_[Ids::kMeId] = me;
  weights_ = std::make_unique<UtteranceMgeWeightTcCmp>(scales_, diphone_);
  auto natural = natural_.find(Ids::kSpectrumId);
  natural_spectrum_ = natural == natural_.end() ? nullptr : natural->second;
  if (natural_spectrum_ == nullptr || natural_spectrum_->num_frames() <= 0) {
    SONEL_ERROR("The utterance has no natural spectrum track for LMGE");
    return false;
  }
  double shift = 0.0;
  double rate = 0.0;
  if (!Number(lmge_config_, "swop_frame_shift", &shift) ||
      !Number(&config_, "engine_sample_rate", &rate) || shift <= 0.0 || rate <= 0.0) {
    SONEL_ERROR("LMGE needs \"lmge\" \"swop_frame_shift\" and \"engine_sample_rate\"");
    return false;
  }
  // Samples over samples per second gives seconds: 80 / 16000 = 0.005.
  frame_shift_ = static_cast<float>(shift / rate);
  return true;
}

bool Lmge::ToTrack(const MlParameterStream& stream, const std::string& name) {
  Track* track = MutableTrack(name);
  // Also brings the track back to its static width, dropping the deltas that Align appended in the
  // previous iteration.
  track->resize(stream.num_frames, stream.static_size);
  for (int f = 0; f < stream.num_frames; ++f) {
    track->set_time(f, f * frame_shift_);
    for (int k = 0; k < stream.static_size; ++k) {
      // Rows are parameter_stride apart, and only their first static_size values are read. With a
      // stride of 120, frame 2 and k = 3 read index 243.
      track->set_value(f, k, stream.parameters[static_cast<size_t>(f) * stream.parameter_stride + k]);
    }
  }
  return true;
}

void Lmge::CopyNatural() {
  for (const auto& entry : natural_) {
    if (tracks_.count(entry.first) == 0) continue;  // no generated stream of that id
    MutableTrack(entry.first + kNaturalSuffix)->FillFrom(*entry.second);
  }
}

bool Lmge::Align() {
  const Val* warping = Find(lmge_config_, "cepstral_warping");
  if (warping == nullptr || warping->string_value() == nullptr ||
      *warping->string_value() != "time") {
    return true;
  }
  Track* aligned = MutableTrack(Ids::kSpectrumNaturalAlignId);
  Track* generated = tracks_[Ids::kSpectrumId];
  std::vector<int> path;
  // The order matters: the warp compares tracks with deltas and fills `path`, which the weights
  // are then adapted to. A failing step skips the rest.
  if (!AppendDeltas(generated) ||
      !warp::warping(*generated, *natural_spectrum_, aligned, &path, true) ||
      !weights_->Adapt(path)) {
    SONEL_ERROR("Error aligning sequences for LMGE");
    return false;
  }
  // Names are collected first because MutableTrack may insert into tracks_ in the loop below,
  // which could invalidate an iterator over it.
  std::vector<std::string> others;
  for (const auto& entry : tracks_) {
    if (entry.first.find("natural") == std::string::npos && entry.first != Ids::kSpectrumId) {
      others.push_back(entry.first);
    }
  }
  for (const std::string& name : others) {
    auto natural = natural_.find(name);
    if (natural == natural_.end()) continue;
    Track* copy = MutableTrack(name + kNaturalSuffix);
    copy->FillFrom(*natural->second);
    // Reuses the path found for the spectrum, so all streams share one time alignment.
    if (!AppendDeltas(tracks_[name]) || !warp::warping(path, copy)) {
      SONEL_ERROR("Error aligning sequences for LMGE");
      return false;
    }
  }
  return true;
}

bool Lmge::Update(const BitVector& voicing, UtteranceHmm* utterance_hmm,
                  const MlParameterGenerator& generator, LmgeDiags* diags) {
  MlParameterStream* spectrum = streams_[Ids::kSpectrumId];
  // Indexing inserts a null stream if Init has not run; returning here keeps the loop below from
  // dereferencing it.
  if (spectrum == nullptr || weights_ == nullptr) {
    SONEL_ERROR("LMGE is not initialised");
    return false;
  }
  std::vector<LmgeAlgo::ErrorMap> records;
  for (int k = 1; k <= iterations_; ++k) {
    SONEL_INFO("LMGE iteration %d", k);
    SONEL_INFO("Moving data into tracks");
    for (const auto& entry : streams_) ToTrack(*entry.second, entry.first);
    SONEL_INFO("Building weight function");
    // Rebuilt in each iteration because Align adapts the weights to that iteration's path.
    if (!weights_->Build(natural_spectrum_->num_frames(), frame_shift_,
                         Flag(lmge_config_, "use_join_cost"), utterance_.specifications())) {
      SONEL_ERROR("Failed to process LMGE weight function");
      return false;
    }
    // Must follow ToTrack, since ids without a generated track are skipped, and precede Align,
    // which overwrites these copies with warped ones.
    CopyNatural();
    if (lmge_config_ != nullptr && lmge_config_->contains("cepstral_warping")) {
      SONEL_INFO("Aligning sequences");
      if (!Align()) return false;
    }
    SONEL_INFO("Applying LMGE algorithm");
    LmgeAlgo algo(voicing, tracks_, streams_, *weights_);
    if (!algo.Init(pdfs_)) {
      SONEL_ERROR("Failed to initialise LMGE");
      return false;
    }
    if (!algo.Update(utterance_hmm)) {
      SONEL_ERROR("Failed to apply LMGE algorithm");
      return false;
    }
    SONEL_INFO("Update stream sequence");
    auto me = streams_.find(Ids::kMeId);
    // Runs on the models just moved; the next iteration's ToTrack picks up the result.
    if (!generator.Run(spectrum, true, false, &voicing) ||
        (me != streams_.end() && !generator.Run(me->second, false, true))) {
      SONEL_ERROR("Parameter generation during LMGE failed");
      return false;
    }
    // A new LmgeAlgo is made per iteration, so each record covers that iteration alone.
    records.push_back(algo.delta_m(Ids::kSpectrumNaturalAlignId));
  }
  if (diags != nullptr) {
    const int d = spectrum->static_size;
    diags->frames.assign(d, std::vector<float>());
    for (int i = 0; i < d; ++i) {
      for (const LmgeAlgo::ErrorMap& record : records) {
        double sum = 0.0;
        int n = 0;
        for (const auto& by_state : record) {
          for (const auto& by_pdf : by_state.second) {
            // Vectors too short for dimension i are left out of both sum and count. Values 0.2 and
            // 0.4 give 0.3, and no values give 0.
            if (i < static_cast<int>(by_pdf.second.size())) {
              sum += by_pdf.second[i];
              ++n;
            }
          }
        }
        diags->frames[i].push_back(n == 0 ? 0.0f : static_cast<float>(sum / n));
      }
    }
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
