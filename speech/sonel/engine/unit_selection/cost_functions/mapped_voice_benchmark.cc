// Mapped loads of D and DI voices of 50,000 units (built here from a
// flexible voice) beside reading the same bytes into a std::string, and the
// model target cost per model of both sets beside a plain loop over the
// same 21 feature bytes.
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

// A multiple of kUnitsPerModel: 50000 / 10 gives 5000 models, whose loops then allocate exactly
// the units reserved below. With a remainder, fewer than kUnits units would be built.
constexpr int kUnits = 50000;
constexpr int kUnitsPerModel = 10;

// The voice file of a set, written once per process.
template <typename Traits>
const std::string& VoicePath() {
  // The function is a template, so each set has its own directory and path, and the two voice.bin
  // files do not clash. The directory object is never deleted, so no destructor of it runs while a
  // benchmark may still need the file.
  static file::ScratchDir* dir = new file::ScratchDir;
  // Runs on the first call for the set only. The benchmarks call VoicePath before their timing
  // loop, so building the voice is not measured.
  static const std::string path = [] {
    FlexibleUnitSelectionVoice flexible;
    FlexibleVoiceBlocks* v = flexible.blocks();
    FlexibleBaseType* b = v->base_types.AllocateNew(-1, "a");
    b->characterisations.set_ac("frame_mfcstdv_first",
                                AcousticCharacterisation::FromFrame(std::vector<float>(13, 1)));
    for (const char* key : {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first",
                            "val_df0stdv_first"}) {
      b->characterisations.set_ac(key, AcousticCharacterisation::FromVal(1));
    }
    v->models.Reserve(kUnits / kUnitsPerModel);
    v->units.Reserve(kUnits);
    for (int m = 0; m < kUnits / kUnitsPerModel; ++m) {
      FlexibleModel* model = v->models.AllocateNew();
      for (int k = 0; k < kUnitsPerModel; ++k) {
        // Units are numbered in allocation order, model after model: m = 2, k = 3 gives id 23. So
        // each model's units form one run, and unit 0 gets the previous id -1, which the load
        // checks accept.
        const int id = m * kUnitsPerModel + k;
        model->AddUnitId(id);
        FlexibleUnit* u = v->units.AllocateNew();
        u->set_model_id(m);
        u->set_prev_unit_id(id - 1);
        for (const char* key : {"val_f0_first", "val_f0_last", "val_f0_leftmid",
                                "val_f0_rightmid", "val_f0_mid", "val_duration_left",
                                "val_duration_right"}) {
          u->characterisations.set_ac(key, AcousticCharacterisation::FromVal(0.1f * (id % 7)));
        }
        for (const char* key : {"frame_mfc_first", "frame_mfc_last"}) {
          u->characterisations.set_ac(
              key, AcousticCharacterisation::FromFrame(std::vector<float>(13, id % 50)));
        }
      }
    }
    FastUnitSelectionVoice<Traits> voice;
    voice.FromFlexible(&flexible);
    const std::string p = dir->Path("voice.bin");
    // The writer is destroyed when the lambda returns, so it is gone before any benchmark opens
    // the path.
    std::unique_ptr<tts::FileResource> file(
        tts::SimpleFileResource::Open(p, tts::FileResource::WRITE));
    voice.SaveMemoryMapped(file.get());
    return p;
  }();
  return path;
}

// Each iteration opens the file, takes the header line and runs the load checks. The file is
// declared before the voice, so the voice, whose records lie in the file's memory, is destroyed
// first.
template <typename Traits>
void BM_MappedLoad(benchmark::State& state) {
  const std::string& path = VoicePath<Traits>();
  for (auto _ : state) {
    tts::MemoryFileResourceImpl<tts::SimpleFileResource> file;
    file.Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT);
    FastUnitSelectionVoice<Traits> voice;
    // The voice's sections follow the header line its reader takes.
    if (VoiceInfo().Load(&file) != voiceinfo::MEMORY_MAPPED || !voice.LoadMemoryMapped(&file)) {
      state.SkipWithError("load failed");
    }
    benchmark::DoNotOptimize(voice.records().units().size());
  }
}
BENCHMARK_TEMPLATE(BM_MappedLoad, DVoiceTraits);
BENCHMARK_TEMPLATE(BM_MappedLoad, DIVoiceTraits);

// Baseline: the same file's bytes into a string.
template <typename Traits>
void BM_ReadIntoString(benchmark::State& state) {
  const std::string& path = VoicePath<Traits>();
  for (auto _ : state) {
    std::unique_ptr<tts::FileResource> file(
        tts::SimpleFileResource::Open(path, tts::FileResource::READ));
    // A new string in each iteration, so its allocation is measured along with the read.
    std::string bytes;
    file->ReadToString(&bytes, file->length());
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK_TEMPLATE(BM_ReadIntoString, DVoiceTraits);
BENCHMARK_TEMPLATE(BM_ReadIntoString, DIVoiceTraits);

// 1000 candidate models with varied codes.
std::vector<IOModelD> Models() {
  std::vector<IOModelD> models(1000, NewModelRecord());
  for (size_t i = 0; i < models.size(); ++i) {
    // 7 is 2 modulo 5, so the codes repeat every five models: for k = 2, models 3 and 8 both get 2
    // (27 and 62 modulo 5). Against the target models[3], the 200 models with i % 5 == 3 agree in
    // every code and the other 800 differ in every code.
    for (int k = 0; k < kModelFeatureCount; ++k) models[i].codes[k] = (i * 7 + k * 3) % 5;
  }
  return models;
}

void BM_ModelTargetCost(benchmark::State& state) {
  const std::vector<IOModelD> models = Models();
  TargetWeightsModel weights;
  for (float& s : weights.scales) s = 1.5f;
  const IOModelD target = models[3];
  for (auto _ : state) {
    float sum = 0;
    for (const IOModelD& m : models) sum += ModelTargetCost(target, m, weights, nullptr);
    benchmark::DoNotOptimize(sum);
  }
  // Counts models, 1000 per iteration, so this benchmark and the plain loop report comparable
  // rates.
  state.SetItemsProcessed(state.iterations() * models.size());
}
BENCHMARK(BM_ModelTargetCost);

// Baseline: one comparison per feature byte.
void BM_PlainFeatureLoop(benchmark::State& state) {
  const std::vector<IOModelD> models = Models();
  const IOModelD target = models[3];
  for (auto _ : state) {
    float sum = 0;
    for (const IOModelD& m : models) {
      for (int k = 0; k < kModelFeatureCount; ++k) {
        // Uses the same 1.5 as the weights above. The 800 differing models add 21 * 1.5 = 31.5
        // each, so sum ends at 25200.
        sum += target.codes[k] != m.codes[k] ? 1.5f : 0.0f;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * models.size());
}
BENCHMARK(BM_PlainFeatureLoop);

}  // namespace
}  // namespace sonel
}  // namespace speech
