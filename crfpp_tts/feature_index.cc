/*
 * Turns a sentence into feature-id lists and then into a lattice. buildFeatures expands the
 * templates token by token through applyRule and getIndex, maps the strings to ids with getID and
 * stores the lists in the tagger's FeatureCache. rebuildFeatures finds those lists again purely by
 * position, starting at the feature id that buildFeatures recorded. It must therefore run after
 * buildFeatures, with the token count and the list positions unchanged.
 */
#include "crfpp_tts/feature_index.h"

#include "crfpp_tts/tagger.h"

namespace crfpp_tts {

const char* const BOS[8] = {"_B-1", "_B-2", "_B-3", "_B-4", "_B-5", "_B-6", "_B-7", "_B-8"};
const char* const EOS[8] = {"_B+1", "_B+2", "_B+3", "_B+4", "_B+5", "_B+6", "_B+7", "_B+8"};

namespace {
// Must not exceed the length of BOS and EOS, which getIndex indexes by distance from the sentence.
constexpr int kMaxContext = 8;
}  // namespace

void FeatureIndex::MakeTemplateText() {
  templs_.clear();
  for (const std::string& t : unigram_templs_) templs_ += t + "\n";
  for (const std::string& t : bigram_templs_) templs_ += t + "\n";
}

const char* FeatureIndex::getIndex(const char** cursor, size_t pos, const TaggerImpl& tagger) {
  const char* p = *cursor;
  if (*p++ != '[') return nullptr;
  int sign = 1;
  if (*p == '-') {
    sign = -1;
    ++p;
  }
  // Digits are read with a bound, so that a long run of them cannot
  // overflow: anything beyond the context window is refused anyway.
  long row = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    digits = true;
    if (row <= kMaxContext) row = 10 * row + (*p - '0');
  }
  if (!digits || *p++ != ',') return nullptr;
  long col = 0;
  digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    digits = true;
    // With xsize_ 2, a long run of nines stops growing at 9 and is refused below.
    if (col <= static_cast<long>(xsize_)) col = 10 * col + (*p - '0');
  }
  if (!digits || *p != ']') return nullptr;
  row *= sign;
  if (row < -kMaxContext || row > kMaxContext) return nullptr;
  if (col < 0 || static_cast<size_t>(col) >= xsize_) return nullptr;
  if (check_max_xsize_ && static_cast<size_t>(col) + 1 > max_xsize_) max_xsize_ = col + 1;
  *cursor = p;
  const long t = static_cast<long>(pos) + row;
  const long n = static_cast<long>(tagger.size());
  // Row -1 at token 0 gives t = -1 and BOS[0]; with pos < n and the row limit, both indexes stay
  // within 0..7.
  if (t < 0) return BOS[-t - 1];
  if (t >= n) return EOS[t - n];
  return tagger.column(t, col);
}

bool FeatureIndex::applyRule(std::string* out, const char* templ, size_t pos,
                             const TaggerImpl& tagger) {
  out->clear();
  for (const char* p = templ; *p; ++p) {
    if (*p != '%') {
      out->push_back(*p);
      continue;
    }
    ++p;
    // A template ending in "%" stops here on the terminator, before anything beyond it is read.
    if (*p != 'x') return false;
    ++p;
    // getIndex leaves p on "]", and the loop's ++p steps over it.
    const char* value = getIndex(&p, pos, tagger);
    if (value == nullptr) return false;
    out->append(value);
  }
  return true;
}

bool FeatureIndex::buildFeatures(TaggerImpl* tagger, ErrorText* error) {
  FeatureCache* cache = tagger->allocator()->feature_cache();
  // The lists start here: for n = 3, unigram lists take offsets 0 to 2 and bigram lists 3 and 4.
  tagger->set_feature_id(cache->size());
  std::string* expanded = tagger->expansion_buffer();
  std::vector<int>* ids = tagger->id_buffer();
  const size_t n = tagger->size();
  for (size_t cur = 0; cur < n; ++cur) {
    ids->clear();
    for (const std::string& templ : unigram_templs_) {
      CRF_CHECK(applyRule(expanded, templ.c_str(), cur, *tagger), *error, false)
          << " format error: " << templ;
      const int id = getID(*expanded);
      // -1 also ends a stored list, so an unknown feature's id must not go in.
      if (id != -1) ids->push_back(id);
    }
    // Added even when empty, since rebuildFeatures counts on one list per token.
    cache->Add(*ids);
  }
  for (size_t cur = 1; cur < n; ++cur) {
    ids->clear();
    for (const std::string& templ : bigram_templs_) {
      CRF_CHECK(applyRule(expanded, templ.c_str(), cur, *tagger), *error, false)
          << "format error: " << templ;
      const int id = getID(*expanded);
      if (id != -1) ids->push_back(id);
    }
    cache->Add(*ids);
  }
  return true;
}

void FeatureIndex::rebuildFeatures(TaggerImpl* tagger) const {
  const size_t fid = tagger->feature_id();
  const unsigned short thread = tagger->thread_id();
  Allocator* allocator = tagger->allocator();
  allocator->ClearFreeList(thread);
  const FeatureCache& cache = *allocator->feature_cache();
  const size_t n = tagger->size();
  const size_t y = ysize();
  for (size_t cur = 0; cur < n; ++cur) {
    const int* f = cache[fid + cur];
    for (size_t j = 0; j < y; ++j) {
      Node* node = allocator->NewNode(thread);
      // Pool memory is reused, so path lists from an earlier sentence must be emptied first.
      node->Clear();
      node->token = static_cast<unsigned int>(cur);
      node->tag = static_cast<unsigned short>(j);
      node->features = f;
      tagger->set_node(node, cur, j);
    }
  }
  for (size_t cur = 1; cur < n; ++cur) {
    const int* f = cache[fid + n + cur - 1];
    for (size_t j = 0; j < y; ++j) {
      // Left tag outside, right tag inside: this nesting makes Path::Add fill both path lists in
      // ascending tag order.
      for (size_t i = 0; i < y; ++i) {
        Path* path = allocator->NewPath(thread);
        path->Clear();
        path->Add(tagger->node(cur - 1, j), tagger->node(cur, i));
        path->features = f;
      }
    }
  }
}

}  // namespace crfpp_tts
