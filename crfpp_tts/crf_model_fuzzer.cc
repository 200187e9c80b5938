// Fuzzes the CRF model reader: a model loaded from the input tags a short
// sentence with weights decoded at each lookup, then with decompressed
// weights, reading the marginals and two best sequences.
//
// The input reaches the reader as it is, its feature trie too, without a
// digest: a damaged trie image must be refused by its structure check or
// walked within its bounds (the seeds are trained models).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "crfpp_tts/crfpp.h"

namespace {

void TagOnce(crfpp_tts::Model* model, size_t xsize) {
  std::unique_ptr<crfpp_tts::Tagger> tagger(model->createTagger());
  if (tagger == nullptr) return;
  tagger->set_nbest(2);
  std::string row;
  for (size_t c = 0; c < xsize; ++c) row += (c % 3 == 0 ? "a\t" : c % 3 == 1 ? "b\t" : "c\t");
  for (int i = 0; i < 3; ++i) {
    if (!tagger->add(row.c_str())) return;
  }
  if (!tagger->parse()) return;
  for (size_t i = 0; i < tagger->size() && tagger->ysize() > 0; ++i) tagger->marginal(i);
  tagger->toString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    std::unique_ptr<crfpp_tts::Model> model(crfpp_tts::CreateModelFromFileResource(file));
    if (model == nullptr) return;
    model->getTemplate();
    // Rows of the model's width, when it is a reasonable one; tags are
    // bounded so that a lattice stays small.
    std::unique_ptr<crfpp_tts::Tagger> probe(model->createTagger());
    const size_t xsize = probe->xsize();
    if (xsize > 64 || probe->ysize() > 64) return;
    TagOnce(model.get(), xsize);
    if (model->DecompressWeights()) TagOnce(model.get(), xsize);
  });
  return 0;
}
