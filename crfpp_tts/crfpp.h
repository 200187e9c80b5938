// crfpp_tts: the engine's linear-chain CRF tagger. A model (tag names,
// feature templates, a trie of feature strings and fixed-point weights) is
// read once; taggers made from it label sentences, one tag per token:
//
//   std::unique_ptr<crfpp_tts::Model> model(
//       crfpp_tts::CreateModelFromFileResource(resource));
//   if (model == nullptr) LOG(ERROR) << crfpp_tts::getLastError();
//   std::unique_ptr<crfpp_tts::Tagger> tagger(model->createTagger());
//   tagger->add("word1\tfeature\t...");   // one row of columns per token
//   if (tagger->parse())
//     for (size_t i = 0; i < tagger->size(); ++i) use(tagger->tag_label(i));
//
// Failures come back as false or null; `what` tells why, and a creating
// function that fails copies the failed object's text into the calling
// thread's last-error text (getLastError, at most 255 characters).
//
// A model is read-only once opened (DecompressWeights excepted, which must
// run before any tagger decodes); several taggers may share it across
// threads. A tagger is used by one thread at a time and must not outlive its
// model. Indices given to the row, lattice and result accessors are not
// checked: they must lie inside the current sentence.
#ifndef CRFPP_TTS_CRFPP_H_
#define CRFPP_TTS_CRFPP_H_

#include <cstddef>
#include <vector>

namespace speech {
namespace tts {
class FileResource;
}  // namespace tts
}  // namespace speech

namespace crfpp_tts {

class Tagger;

class Model {
 public:
  // Open from options (see the option table of param.h): "-m FILE" names
  // the model file.
  virtual bool open(int argc, char** argv) = 0;
  virtual bool open(const char* arg) = 0;
  // The same over model bytes in memory, used in place (they must outlive
  // the model).
  virtual bool openFromArray(int argc, char** argv, const char* model_buf, size_t model_size) = 0;
  virtual bool openFromArray(const char* arg, const char* model_buf, size_t model_size) = 0;
  // The model's template text (each unigram then each bigram template and a
  // line feed); null before a model is open.
  virtual const char* getTemplate() const = 0;
  // Decodes all weights once, so that lookups read floats; false when they
  // cannot be decoded. Must not run while taggers of the model decode.
  virtual bool DecompressWeights() = 0;
  // A new tagger over this model (owned by the caller), or null when no
  // model is open.
  virtual Tagger* createTagger() const = 0;
  virtual const char* what() = 0;
  virtual ~Model() = default;
};

class Tagger {
 public:
  virtual bool open(int argc, char** argv) = 0;
  virtual bool open(const char* arg) = 0;
  // Appends a token of `size` columns (copied). False, sentence unchanged,
  // when it has fewer columns than the model reads or a column does not
  // fit the row pool (8190 bytes at most).
  virtual bool add(size_t size, const char** column) = 0;
  virtual void close() = 0;
  virtual const float* weight_vector() const = 0;
  virtual bool set_model(const Model& model) = 0;
  virtual void set_vlevel(unsigned int vlevel) = 0;
  virtual unsigned int vlevel() const = 0;
  virtual void set_cost_factor(float cost_factor) = 0;
  virtual float cost_factor() const = 0;
  virtual void set_nbest(size_t nbest) = 0;
  virtual size_t nbest() const = 0;
  // Appends a token from a text row split at tabs and spaces (empty fields
  // dropped); rows of 8191 bytes or more are refused.
  virtual bool add(const char* line) = 0;
  virtual size_t size() const = 0;
  virtual size_t xsize() const = 0;
  virtual size_t maxid() const = 0;
  virtual size_t result(size_t i) const = 0;
  virtual size_t answer(size_t i) const = 0;
  virtual size_t tag(size_t i) const = 0;
  virtual const char* tag_label(size_t i) const = 0;
  virtual const char* tag_name(size_t j) const = 0;
  virtual const char* column(size_t i, size_t j) const = 0;
  virtual const char** columns(size_t i) const = 0;
  virtual size_t ysize() const = 0;
  // Marginal probability of tag j at token i (forward-backward must have
  // run: n-best or verbosity non-zero).
  virtual double marginal(size_t i, size_t j) const = 0;
  virtual double marginal(size_t i) const = 0;
  virtual double sequence_prob() const = 0;
  // Adds `penalty` to the cost of node (i, j) of this and later sentences
  // (i below size(), j below ysize(); others are ignored).
  virtual void set_penalty(size_t i, size_t j, double penalty) = 0;
  virtual double penalty(size_t i, size_t j) const = 0;
  virtual double forward_score(size_t i, size_t j) const = 0;
  virtual double backward_score(size_t i, size_t j) const = 0;
  virtual double node_cost(size_t i, size_t j) const = 0;
  virtual double right_path_cost(size_t i, size_t j, size_t k) const = 0;
  virtual double left_path_cost(size_t i, size_t j, size_t k) const = 0;
  virtual double viterbi_score(size_t i, size_t j) const = 0;
  virtual const int* node_features(size_t i, size_t j) const = 0;
  virtual const int* right_path_features(size_t i, size_t j, size_t k) const = 0;
  virtual const int* left_path_features(size_t i, size_t j, size_t k) const = 0;
  virtual double log_z() const = 0;
  // Decodes the tokens added so far; false (see what) on a template the
  // model cannot expand.
  virtual bool parse() = 0;
  virtual bool empty() const = 0;
  // Forgets the sentence (penalties stay).
  virtual bool clear() = 0;
  // The next best sequence (n-best non-zero); false when none is left.
  virtual bool next() = 0;
  // Text in (rows separated by line feeds), the tagged text out; null on
  // failure. The text stays the tagger's until its next call.
  virtual const char* parse(const char* str) = 0;
  virtual const char* toString() = 0;
  virtual const char* toString(char* result, size_t size) = 0;
  virtual const char* parse(const char* str, size_t length) = 0;
  virtual const char* parse(const char* str, size_t length, char* result, size_t size) = 0;
  virtual const char* what() = 0;
  virtual ~Tagger() = default;
};

// Reads a binary model from `resource` (which stays the caller's; memory
// resources are used in place and must outlive the model). Null on failure,
// with the reason in getLastError().
Model* CreateModelFromFileResource(speech::tts::FileResource* resource);
// Option-driven creation (see param.h); null on failure.
Model* createModel(int argc, char** argv);
Model* createModel(const char* arg);
Model* createModelFromArray(int argc, char** argv, const char* model_buf, size_t model_size);
Model* createModelFromArray(const char* arg, const char* model_buf, size_t model_size);
Tagger* createTagger(int argc, char** argv);
Tagger* createTagger(const char* arg);
// The calling thread's last-error text.
const char* getLastError();
const char* getTaggerError();

// The test driver: tags files (or standard input) with a model; returns the
// process status (0, 255 on failure, -1 after --help or --version).
int crfpp_test(int argc, char** argv);
int crfpp_test2(const char* arg);

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_CRFPP_H_
