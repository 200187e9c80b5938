#include "base/packed/marisa_trie.h"

#include <marisa.h>

#include <new>
#include <sstream>

#include "base/packed/marisa_image_check.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace {

// The status names of the trie library's error codes.
const char* StatusText(marisa::ErrorCode code) {
  switch (code) {
    case MARISA_OK:
      return "MARISA_ALPHA_OK";
    case MARISA_STATE_ERROR:
    case MARISA_RESET_ERROR:
      return "MARISA_ALPHA_STATE_ERROR";
    case MARISA_NULL_ERROR:
    case MARISA_BOUND_ERROR:
    case MARISA_RANGE_ERROR:
      return "MARISA_ALPHA_PARAM_ERROR";
    case MARISA_SIZE_ERROR:
      return "MARISA_ALPHA_SIZE_ERROR";
    case MARISA_MEMORY_ERROR:
      return "MARISA_ALPHA_MEMORY_ERROR";
    case MARISA_IO_ERROR:
    case MARISA_FORMAT_ERROR:
      return "MARISA_ALPHA_IO_ERROR";
    case MARISA_CODE_ERROR:
      return "MARISA_ALPHA_UNEXPECTED_ERROR";
  }
  return "MARISA_ALPHA_UNKNOWN_ERROR";
}

// "<file>:<line>] <status>" of the library's exception.
std::string Describe(const marisa::Exception& e) {
  std::ostringstream text;
  text << e.filename() << ":" << e.line() << "] " << StatusText(e.error_code());
  return text.str();
}

// Runs `body`; a library exception (or any other) becomes `failure` and one
// line "<where>: failed to <what>", at ERROR when `loud`, else at verbosity 2.
template <typename Result, typename Body>
Result Guarded(const char* what, bool loud, Result failure, Body body) {
  std::string where;
  try {
    return body();
  } catch (const marisa::Exception& e) {
    where = Describe(e);
  } catch (const std::bad_alloc&) {
    where = "] MARISA_ALPHA_MEMORY_ERROR";
  } catch (const std::exception&) {
    where = "] MARISA_ALPHA_UNKNOWN_ERROR";
  }
  if (loud) {
    LOG(ERROR) << where << ": failed to " << what;
  } else {
    VLOG(2) << where << ": failed to " << what;
  }
  return failure;
}

// The structure the library can vouch for: the image it read must be all
// of the bytes it was given (a size field changed within the image makes
// the parts end elsewhere), and a trie of keys has nodes.
void CheckWhole(const marisa::Trie& trie, std::size_t size) {
  if (trie.io_size() != size || (trie.num_keys() > 0 && trie.num_nodes() == 0) ||
      trie.num_keys() > size) {
    MARISA_THROW(MARISA_FORMAT_ERROR, "trie image sizes disagree");
  }
}

// The library walks what an image's bits say without bounds; an image it
// could walk out of bounds or for ever is refused before it sees it.
void CheckStructure(const void* data, std::size_t size) {
  std::string reason;
  if (!CheckMarisaImage(static_cast<const char*>(data), size, &reason)) {
    LOG(ERROR) << "Trie image of " << size << " bytes is damaged: " << reason;
    MARISA_THROW(MARISA_FORMAT_ERROR, "damaged trie image");
  }
}

}  // namespace

MarisaTrie::MarisaTrie(std::unique_ptr<marisa::Trie> trie) : trie_(std::move(trie)) {}

MarisaTrie::~MarisaTrie() = default;

MarisaTrie* MarisaTrie::Create() {
  return Guarded("create", true, static_cast<MarisaTrie*>(nullptr), [] {
    return new MarisaTrie(std::make_unique<marisa::Trie>());
  });
}

MarisaTrie* MarisaTrie::BuildFromSymbols(const std::vector<std::string>& keys) {
  return BuildFromSymbols(keys, 0);
}

MarisaTrie* MarisaTrie::BuildFromSymbols(const std::vector<std::string>& keys, int flags) {
  return Guarded("build", true, static_cast<MarisaTrie*>(nullptr), [&] {
    marisa::Keyset keyset;
    for (const std::string& key : keys) keyset.push_back(key.data(), key.size());
    auto trie = std::make_unique<marisa::Trie>();
    trie->build(keyset, flags);
    return new MarisaTrie(std::move(trie));
  });
}

MarisaTrie* MarisaTrie::CreateFromBlob(const std::string& image) {
  return Guarded("read from stream", true, static_cast<MarisaTrie*>(nullptr), [&] {
    // Mapping checks every size the image declares against its length, so
    // that a corrupt size fails here instead of making the stream read
    // below allocate it.
    CheckStructure(image.data(), image.size());
    marisa::Trie mapped;
    mapped.map(image.data(), image.size());
    CheckWhole(mapped, image.size());
    std::istringstream stream(image);
    auto trie = std::make_unique<marisa::Trie>();
    marisa::read(stream, trie.get());
    return new MarisaTrie(std::move(trie));
  });
}

MarisaTrie* MarisaTrie::Map(const void* data, unsigned int size) {
  return Guarded("read from map", true, static_cast<MarisaTrie*>(nullptr), [&] {
    CheckStructure(data, size);
    auto trie = std::make_unique<marisa::Trie>();
    trie->map(data, size);
    CheckWhole(*trie, size);
    return new MarisaTrie(std::move(trie));
  });
}

uint32_t MarisaTrie::Lookup(const std::string& key) const {
  return Guarded("lookup", false, NotFound(), [&] {
    marisa::Agent agent;
    agent.set_query(key.data(), key.size());
    // A damaged image can reach a key id it does not hold; such a key is
    // not found, so callers never index past their per-key arrays.
    if (!trie_->lookup(agent) || agent.key().id() >= trie_->num_keys()) return NotFound();
    return static_cast<uint32_t>(agent.key().id());
  });
}

std::string MarisaTrie::Restore(unsigned int id) const {
  return Guarded("restore", false, std::string(), [&] {
    if (id >= trie_->num_keys()) return std::string();
    marisa::Agent agent;
    agent.set_query(static_cast<std::size_t>(id));
    trie_->reverse_lookup(agent);
    return std::string(agent.key().ptr(), agent.key().length());
  });
}

int MarisaTrie::Predict(const std::string& prefix, std::vector<uint32_t>* ids,
                        std::vector<std::string>* keys) const {
  // The result limit of the original interface.
  constexpr uint32_t kLimit = 0xFFFFFFFE;
  return Guarded("predict", false, 0, [&] {
    marisa::Agent agent;
    agent.set_query(prefix.data(), prefix.size());
    int count = 0;
    while (static_cast<uint32_t>(count) < kLimit && trie_->predictive_search(agent)) {
      if (agent.key().id() >= trie_->num_keys()) continue;  // a damaged image
      if (ids != nullptr) ids->push_back(static_cast<uint32_t>(agent.key().id()));
      if (keys != nullptr) keys->emplace_back(agent.key().ptr(), agent.key().length());
      ++count;
    }
    return count;
  });
}

bool MarisaTrie::LongestMatch(const std::string& text, std::string* match) const {
  return Guarded("find longest match", false, false, [&] {
    marisa::Agent agent;
    agent.set_query(text.data(), text.size());
    bool found = false;
    std::size_t length = 0;
    while (trie_->common_prefix_search(agent)) {
      found = true;
      length = agent.key().length();
    }
    if (found && match != nullptr) match->assign(text, 0, length);
    return found;
  });
}

unsigned int MarisaTrie::NumKeys() const {
  return Guarded("count keys", false, 0u,
                 [&] { return static_cast<unsigned int>(trie_->num_keys()); });
}

bool MarisaTrie::WriteToString(std::string* image) const {
  return Guarded("write", false, false, [&] {
    std::ostringstream stream;
    marisa::write(stream, *trie_);
    if (!stream) return false;
    *image = stream.str();
    return true;
  });
}

}  // namespace speech
