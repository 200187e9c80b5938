/*
 * Loads, saves, copies and compares the parts of an HMM voice, stored as tagged sections. The
 * header has to be loaded first: its voice type decides the stream list in model_types_, which the
 * window and variance methods walk to know which subsections to expect and in which order. Windows
 * and variance models are raw pointers in two maps, and owns_data_ says whether this voice frees
 * them or borrows them from the voice it was copied from. Where an optional section is absent, the
 * loader seeks back or hands the token it read to the caller.
 */
#include "speech/sonel/engine/hmm/core/hmm_voice.h"

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/hmm/core/io_section_tags.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using tts::FileResource;

// Streams with a dynamic window: all but dur and supra_segmental.
bool HasWindow(ModelType type) { return type != kModelDur && type != kModelSupraSegmental; }
// Streams with a GV model: all but dur.
bool HasGv(ModelType type) { return type != kModelDur; }

// A negative position, such as the result of a failed Tell, counts as a failure, so callers can
// pass on what Tell returned without checking it.
bool SeekTo(FileResource* file, int64_t position) {
  return position >= 0 && file->Seek(FileResource::FROM_START, position);
}

// Reads the next token and compares it with the tag; the token is consumed.
bool NextTokenIs(FileResource* file, const std::string& tag) {
  return file_utils::GetToken(file) == tag;
}

// True when the next token is the opening tag of `name`; the position is
// restored either way.
bool PeekOpenTag(FileResource* file, const std::string& name) {
  const int64_t position = file->Tell();
  const bool found = NextTokenIs(file, MakeOpenTag(name));
  // The seek comes first in the condition so that it also runs when the tag did not match.
  return SeekTo(file, position) && found;
}

// Sets or replaces the entry for `type`. An owning voice frees the pointer being replaced, unless
// the same pointer is stored again, which would leave the map with a freed object. Without
// ownership the old pointer is just dropped.
template <typename T>
void Store(std::map<ModelType, const T*>* map, ModelType type, const T* value, bool owns) {
  auto it = map->find(type);
  if (it != map->end()) {
    if (owns && it->second != value) delete it->second;
    it->second = value;
  } else {
    (*map)[type] = value;
  }
}

}  // namespace

HmmVoice::HmmVoice() = default;

// The vocoder data are freed whatever owns_data_ says: Copy does not take them from the other
// voice, so copying never shares them.
HmmVoice::~HmmVoice() {
  delete vocoder_data_;
  ClearMaps();
}

// Frees the objects only when this voice owns them, but empties the maps in both cases. It goes by
// the current owns_data_, so it has to run before that flag is changed.
void HmmVoice::ClearMaps() {
  if (owns_data_) {
    for (auto& item : dynamic_windows_) delete item.second;
    for (auto& item : gv_models_) delete item.second;
  }
  dynamic_windows_.clear();
  gv_models_.clear();
}

// Derives the stream list and the three flags from voice_type_. The order matters, as it is the
// order of the subsections in the file. Type 0 gives mcp, lf0, dur; type 8 gives mcp, me, lf0, dur
// and sets is_f0_gtd_; type 11 gives mcp, me, lf0, dur, supra_segmental.
void HmmVoice::InitModelTypes() {
  model_types_.clear();
  has_mixed_excitation_ = has_supra_segmental_ = is_f0_gtd_ = false;
  model_types_.push_back(kModelMcp);
  if (voice_type_ != 0) {
    model_types_.push_back(kModelMe);
    has_mixed_excitation_ = true;
  }
  model_types_.push_back(kModelLf0);
  is_f0_gtd_ = voice_type_ == 8;
  model_types_.push_back(kModelDur);
  if (voice_type_ == 11) {
    model_types_.push_back(kModelSupraSegmental);
    has_supra_segmental_ = true;
  }
}

// Null when the stream has no window; SaveDynamicWindows and IsEquivalent use this to notice a
// gap.
const DynamicWindow* HmmVoice::dynamic_window(ModelType type) const {
  auto it = dynamic_windows_.find(type);
  return it == dynamic_windows_.end() ? nullptr : it->second;
}

const gv::Model* HmmVoice::gv_model(ModelType type) const {
  auto it = gv_models_.find(type);
  return it == gv_models_.end() ? nullptr : it->second;
}

// An owning voice takes the window over and frees it later, so the caller must not delete it; a
// borrowing one only keeps the pointer. SetGvModel follows the same rule.
void HmmVoice::SetDynamicWindow(ModelType type, DynamicWindow* window) {
  Store<DynamicWindow>(&dynamic_windows_, type, window, owns_data_);
}

void HmmVoice::SetGvModel(ModelType type, gv::Model* model) {
  Store<gv::Model>(&gv_models_, type, model, owns_data_);
}

// Takes ownership of `data`. Setting the current pointer again must not free it, hence the
// comparison.
void HmmVoice::set_vocoder_data(VocoderPrerequisiteData* data) {
  if (data != vocoder_data_) delete vocoder_data_;
  vocoder_data_ = data;
}

// Reads the sections in a fixed order: compression, checksum, description and timestamp, each of
// which may be absent, then the required DSP section.
bool HmmVoice::LoadHeader(FileResource* file) {
  const int64_t start = file->Tell();
  // The comparison consumes a token even when it is not the compression tag, so the other branch
  // goes back to `start` and loading continues from there.
  if (NextTokenIs(file, MakeOpenTag(SectionNames::kTagCompression))) {
    // A negative number turns into a very large unsigned one, so the single comparison with 4
    // below refuses both ends of the range.
    const unsigned value = static_cast<unsigned>(string_utils::ToInt(file_utils::getline(file)));
    if (value >= 4) {
      SONEL_ERROR("Invalid compression type");
      return false;
    }
    if (!NextTokenIs(file, MakeCloseTag(SectionNames::kTagCompression))) {
      SONEL_ERROR("Compression section not terminated correctly");
      return false;
    }
    // The file does not set the compression type: it has to match the one this object already has.
    // A file without the section is not checked.
    if (value != static_cast<unsigned>(compression_type_)) {
      SONEL_ERROR("Trying to load voice of wrong compression type.");
      return false;
    }
  } else if (!SeekTo(file, start)) {
    return false;
  }
  // Peeking first keeps an absent checksum silent and the position in place, while a checksum
  // section that is present but broken still fails the load.
  if (PeekOpenTag(file, SectionNames::kTagChecksum) &&
      !ReadTextSection(file, SectionNames::kTagChecksum, &checksum_, true)) {
    return false;
  }
  // These texts are read only to get past them and are not kept, so SaveHeader cannot write them
  // back.
  for (const char* name : {SectionNames::kTagDescription, SectionNames::kTagTimestamp}) {
    std::string text;
    if (PeekOpenTag(file, name) && !ReadTextSection(file, name, &text, true)) return false;
  }
  if (!LoadDspParams(file)) return false;
  // Has to follow LoadDspParams, which sets the voice type that the stream list is derived from.
  InitModelTypes();
  return true;
}

// The fields are read one after another and must stand in this order. A failure part way leaves
// the fields read before it changed.
bool HmmVoice::LoadDspParams(FileResource* file) {
  if (!NextTokenIs(file, MakeOpenTag(SectionNames::kTagDsp))) {
    SONEL_ERROR("Opening tag \"%s\" not found", SectionNames::kTagDsp);
    return false;
  }
  // Read as text and not as a number, so that Str2VoiceType can refuse forms such as "05" or "5a".
  std::string voice_type;
  if (!ReadTextSection(file, SectionNames::kTagVoiceType, &voice_type, true)) return false;
  const int type = Str2VoiceType(voice_type);
  if (type == kUnknownVoiceType) {
    SONEL_ERROR("Unknown voice type: \"%s\"", voice_type.c_str());
    return false;
  }
  voice_type_ = type;
  if (!ReadTextSection(file, SectionNames::kTagSampleRate, &sample_rate_, true) ||
      !ReadTextSection(file, SectionNames::kTagFramePeriod, &frame_period_, true) ||
      !ReadTextSection(file, SectionNames::kTagFrequencyWarp, &frequency_warping_, true)) {
    return false;
  }
  // Older voices have no gamma stage: the missing tag is logged, not fatal.
  int64_t position = file->Tell();
  // A failed read has already consumed at least a token, so the position is put back for the next
  // field. Only a failed rewind ends the load; when the tag is missing, gamma_stage_ keeps its
  // value.
  if (!ReadTextSection(file, SectionNames::kTagMgcGammaStage, &gamma_stage_, true) &&
      !SeekTo(file, position)) {
    return false;
  }
  position = file->Tell();
  // This field is optional and its value is not kept; reading it only moves the position past it.
  // With false as the last argument a missing tag is not even logged.
  float lambda = 0;
  if (!ReadTextSection(file, SectionNames::kTagF0BoxCoxLambda, &lambda, false) &&
      !SeekTo(file, position)) {
    return false;
  }
  if (!NextTokenIs(file, MakeCloseTag(SectionNames::kTagDsp))) {
    SONEL_ERROR("Closing tag \"%s\" not found", SectionNames::kTagDsp);
    return false;
  }
  return true;
}

// Writes the sections in the order LoadHeader reads them. The chain stops at the first failed
// write, which can leave a partial header in the file.
bool HmmVoice::SaveHeader(FileResource* file) const {
  return WriteTextSection(file, SectionNames::kTagCompression,
                          static_cast<unsigned>(compression_type_)) &&
         WriteTextSection(file, SectionNames::kTagChecksum, checksum_) &&
         WriteTextTag(file, MakeOpenTag(SectionNames::kTagDsp)) &&
         WriteTextSection(file, SectionNames::kTagVoiceType, std::to_string(voice_type_)) &&
         WriteTextSection(file, SectionNames::kTagSampleRate, sample_rate_) &&
         WriteTextSection(file, SectionNames::kTagFramePeriod, frame_period_) &&
         WriteTextSection(file, SectionNames::kTagFrequencyWarp, frequency_warping_) &&
         WriteTextSection(file, SectionNames::kTagMgcGammaStage, gamma_stage_) &&
         WriteTextTag(file, MakeCloseTag(SectionNames::kTagDsp));
}

// Expects one subsection per stream with a window, in the order of model_types_. Windows stored
// before a failure stay in the map.
bool HmmVoice::LoadDynamicWindows(FileResource* file) {
  if (!NextTokenIs(file, MakeOpenTag(SectionNames::kTagWindCoeffs))) {
    SONEL_ERROR("Opening tag \"%s\" not found", SectionNames::kTagWindCoeffs);
    return false;
  }
  for (ModelType type : model_types_) {
    if (!HasWindow(type)) continue;
    const std::string name = ModelType2Str(type);
    std::string text;
    if (!ReadTextSection(file, name, &text, true)) {
      SONEL_ERROR("Failed to load dynamic window for \"%s\"", name.c_str());
      return false;
    }
    // Returns a new window, or null when a line's count and coefficients do not fit together. The
    // map takes the pointer over below.
    DynamicWindow* window = DynamicWindow::FromString(text);
    if (window == nullptr) {
      SONEL_ERROR("Failed to initialise mixed excitation regression window");
      return false;
    }
    Store<DynamicWindow>(&dynamic_windows_, type, window, owns_data_);
  }
  if (!NextTokenIs(file, MakeCloseTag(SectionNames::kTagWindCoeffs))) {
    SONEL_ERROR("Closing tag \"%s\" not found", SectionNames::kTagWindCoeffs);
    return false;
  }
  return true;
}

// All windows are checked before the first tag is written, so a missing one leaves the file
// untouched, and the pointers used in the second loop are known to be set.
bool HmmVoice::SaveDynamicWindows(FileResource* file) const {
  for (ModelType type : model_types_) {
    if (HasWindow(type) && dynamic_window(type) == nullptr) return false;
  }
  if (!WriteTextTag(file, MakeOpenTag(SectionNames::kTagWindCoeffs))) return false;
  for (ModelType type : model_types_) {
    if (!HasWindow(type)) continue;
    const std::string name = ModelType2Str(type);
    if (!WriteTextTag(file, MakeOpenTag(name)) || !dynamic_window(type)->Save(file) ||
        !WriteTextTag(file, MakeCloseTag(name))) {
      return false;
    }
  }
  return WriteTextTag(file, MakeCloseTag(SectionNames::kTagWindCoeffs));
}

// The whole section is optional: with another tag next, the position is restored and the result is
// true, with no models loaded. Once the opening tag is there, every stream except dur must have
// its model.
bool HmmVoice::LoadGlobalVariance(FileResource* file) {
  const int64_t start = file->Tell();
  if (!NextTokenIs(file, MakeOpenTag(SectionNames::kTagGv))) return SeekTo(file, start);
  for (ModelType type : model_types_) {
    if (!HasGv(type)) continue;
    const std::string name = ModelType2Str(type);
    if (!NextTokenIs(file, MakeOpenTag(name))) {
      SONEL_ERROR("[GV] Opening tag \"%s\" not found", name.c_str());
      return false;
    }
    // The unique_ptr frees the model if loading fails; release() hands it to the map once it is
    // complete. Load reads into arrays the model owns, so the model does not depend on the file
    // staying open.
    std::unique_ptr<gv::Model> model(new gv::Model);
    if (!model->Load(file)) {
      SONEL_ERROR("Failed to load GV model for MCP");
      return false;
    }
    Store<gv::Model>(&gv_models_, type, model.release(), owns_data_);
    if (!NextTokenIs(file, MakeCloseTag(name))) {
      SONEL_ERROR("[GV] Closing tag \"%s\" not found", name.c_str());
      return false;
    }
  }
  if (!NextTokenIs(file, MakeCloseTag(SectionNames::kTagGv))) {
    SONEL_ERROR("Closing tag \"%s\" not found", SectionNames::kTagGv);
    return false;
  }
  return true;
}

// It is all or nothing. A type 11 voice has four streams besides dur: with no models the section
// is left out, which LoadGlobalVariance accepts, with four it is written, and with one to three
// the save fails before anything is written.
bool HmmVoice::SaveGlobalVariance(FileResource* file) const {
  int streams = 0, covered = 0;
  for (ModelType type : model_types_) {
    if (!HasGv(type)) continue;
    ++streams;
    if (gv_model(type) != nullptr) ++covered;
  }
  if (covered == 0) return true;
  if (covered != streams) {
    // The reader needs a model in every subsection.
    SONEL_ERROR("GV models cover %d of the %d non-duration streams; the voice cannot be saved",
                covered, streams);
    return false;
  }
  if (!WriteTextTag(file, MakeOpenTag(SectionNames::kTagGv))) return false;
  for (ModelType type : model_types_) {
    if (!HasGv(type)) continue;
    const std::string name = ModelType2Str(type);
    if (!WriteTextTag(file, MakeOpenTag(name)) || !gv_model(type)->Save(file) ||
        !WriteTextTag(file, MakeCloseTag(name))) {
      return false;
    }
  }
  return WriteTextTag(file, MakeCloseTag(SectionNames::kTagGv));
}

// On success `token` holds the next token the caller has to deal with: the one just read when
// there is no mapping, or the one behind the closing tag when there is. The caller must use it and
// not read that token again, as the position is already past it.
bool HmmVoice::LoadRegressionClassMapping(FileResource* file, std::string* token) {
  *token = file_utils::GetToken(file);
  if (*token != MakeOpenTag(SectionNames::kTagAdaptRegClassMap)) return true;
  if (!regression_class_mapping_.Load(file)) {
    SONEL_ERROR("Failed to load adaptation regression class mapping!");
    return false;
  }
  if (!NextTokenIs(file, MakeCloseTag(SectionNames::kTagAdaptRegClassMap))) {
    SONEL_ERROR("Closing tag \"%s\" not found", SectionNames::kTagAdaptRegClassMap);
    return false;
  }
  *token = file_utils::GetToken(file);
  return true;
}

// An empty mapping writes no section at all, which the loader takes as a voice without regression
// classes.
bool HmmVoice::SaveRegressionClassMapping(FileResource* file) const {
  if (regression_class_mapping_.NumKeys() == 0) return true;
  if (!WriteTextTag(file, MakeOpenTag(SectionNames::kTagAdaptRegClassMap))) return false;
  if (!regression_class_mapping_.Save(file)) {
    SONEL_ERROR("Failed to save adaptation regression class mapping!");
    return false;
  }
  return WriteTextTag(file, MakeCloseTag(SectionNames::kTagAdaptRegClassMap));
}

// Makes a borrowing copy: windows and GV models are shared by pointer, so `other` must keep them
// alive for as long as this voice uses them. The regression classes go through CopyFrom, and the
// vocoder data of this voice stay as they are.
bool HmmVoice::Copy(const HmmVoice& other) {
  // Must come before owns_data_ is cleared, or the objects this voice owned so far would never be
  // freed.
  ClearMaps();
  owns_data_ = false;
  compression_type_ = other.compression_type_;
  voice_type_ = other.voice_type_;
  sample_rate_ = other.sample_rate_;
  frame_period_ = other.frame_period_;
  frequency_warping_ = other.frequency_warping_;
  gamma_stage_ = other.gamma_stage_;
  dynamic_windows_ = other.dynamic_windows_;
  gv_models_ = other.gv_models_;
  model_types_ = other.model_types_;
  checksum_ = other.checksum_;
  is_f0_gtd_ = other.is_f0_gtd_;
  has_mixed_excitation_ = other.has_mixed_excitation_;
  has_supra_segmental_ = other.has_supra_segmental_;
  if (!regression_class_mapping_.CopyFrom(other.regression_class_mapping_)) {
    SONEL_ERROR("Failed to copy adaptation regression class mapping!");
    return false;
  }
  return true;
}

// Lets Copy take over the plain fields, then replaces the borrowed pointers with objects of its
// own.
bool HmmVoice::CopyOwning(const HmmVoice& other) {
  if (!Copy(other)) return false;
  // Plain clear() and no delete, because at this point the pointers still belong to `other`. The
  // flag is set only once they are gone.
  dynamic_windows_.clear();
  gv_models_.clear();
  owns_data_ = true;
  for (const auto& item : other.dynamic_windows_) {
    dynamic_windows_[item.first] = new DynamicWindow(*item.second);
  }
  for (const auto& item : other.gv_models_) {
    const uint32_t dimension = item.second->dimension();
    // gv::Model cannot be copied, so a new one is filled element by element. It owns its arrays
    // even if the source points into a mapped file.
    gv::Model* model = new gv::Model(dimension);
    for (uint32_t d = 0; d < dimension; ++d) {
      model->mutable_mean()[d] = item.second->mean()[d];
      model->mutable_variance()[d] = item.second->variance()[d];
    }
    gv_models_[item.first] = model;
  }
  return true;
}

// The tolerance applies only to window and GV coefficients; the fields in the table must match
// exactly. The first difference is logged and ends the comparison.
bool HmmVoice::IsEquivalent(const HmmVoice& other, float tolerance) const {
  struct Field {
    bool same;
    const char* message;
  };
  // Ownership is one of the compared fields, so an owning voice and its Copy are not equivalent,
  // while its CopyOwning result passes this check. The last entry compares the list sizes, which
  // keeps the index loop below inside both lists.
  const Field kFields[] = {
      {checksum_ == other.checksum_, "Checksum values differ"},
      {compression_type_ == other.compression_type_, "Compression types differ"},
      {voice_type_ == other.voice_type_, "Voice types differ"},
      {sample_rate_ == other.sample_rate_, "Sample rates differ"},
      {frame_period_ == other.frame_period_, "Frame periods differ"},
      {frequency_warping_ == other.frequency_warping_, "Frequency warping factors differ"},
      {gamma_stage_ == other.gamma_stage_, "Gamma stage factors differ"},
      {has_mixed_excitation_ == other.has_mixed_excitation_,
       "Existance of mixed excitation differs"},
      {has_supra_segmental_ == other.has_supra_segmental_,
       "Existance of supra-segmental model differs"},
      {is_f0_gtd_ == other.is_f0_gtd_, "F0 GTD flags differ"},
      {owns_data_ == other.owns_data_, "Data owner differs"},
      {model_types_.size() == other.model_types_.size(), "Model types differ"},
  };
  for (const Field& field : kFields) {
    if (!field.same) {
      SONEL_INFO("%s", field.message);
      return false;
    }
  }
  for (size_t i = 0; i < model_types_.size(); ++i) {
    if (model_types_[i] != other.model_types_[i]) {
      SONEL_INFO("Model type %d differs", static_cast<int>(i));
      return false;
    }
  }
  for (const auto& item : dynamic_windows_) {
    const DynamicWindow* theirs = other.dynamic_window(item.first);
    if (theirs == nullptr) {
      SONEL_INFO("Dynamic window differs (first)");
      return false;
    }
    if (!item.second->Equals(*theirs, tolerance)) {
      SONEL_INFO("Dynamic window differs (second)");
      return false;
    }
  }
  for (const auto& item : gv_models_) {
    const gv::Model* theirs = other.gv_model(item.first);
    if (theirs == nullptr) {
      SONEL_INFO("GV models differ (first)");
      return false;
    }
    // Equals also refuses different dimensions but logs nothing about them, so they are compared
    // here first to report both sizes.
    if (item.second->dimension() != theirs->dimension()) {
      SONEL_INFO("Different sizes (%d, %d)", static_cast<int>(item.second->dimension()),
                 static_cast<int>(theirs->dimension()));
      return false;
    }
    SONEL_DEBUG("%d dimensions", static_cast<int>(item.second->dimension()));
    if (!item.second->Equals(*theirs, tolerance)) {
      SONEL_INFO("GV models differ (second)");
      return false;
    }
  }
  if (!(regression_class_mapping_ == other.regression_class_mapping_)) {
    SONEL_INFO("Adaptation regression class mappings differ!");
    return false;
  }
  return true;
}

// Goes by the type VoiceInfo finds and reads none of the voice's sections itself, so true does not
// mean that the voice will load.
bool HmmVoice::IsValid(FileResource* file) {
  VoiceInfo info;
  const voiceinfo::Type type = info.Load(file);
  return type == voiceinfo::HMM || type == voiceinfo::COMPRESSED_HMM;
}

// Opens the file for reading, has VoiceInfo recognise it and then passes the same resource to the
// two-argument Load. The resource is local and goes away on return.
bool HmmVoice::Load(const std::string& path) {
  tts::SimpleFileResource fr;
  if (!fr.Get(path, FileResource::READ, FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Failed to open \"%s\"", path.c_str());
    return false;
  }
  VoiceInfo info;
  // Refuses only what VoiceInfo cannot recognise at all. Unlike IsValid, this lets the other known
  // types through to the loader.
  if (info.Load(&fr) == voiceinfo::UNKNOWN) {
    SONEL_ERROR("Invalid type. Voice header possibly missing");
    return false;
  }
  if (!Load(&fr, nullptr)) {
    compat::LogMessage("ERROR", false).stream() << "Error: !(Load(&fr))";
    compat::BreakpointOnError();
    return false;
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
