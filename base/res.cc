/*
 * Keeps a status as a plain code plus an optional pointer to a heap record that copies share.
 * Copying adds a reference and destruction or assignment drops one, each under the record's own
 * mutex; whoever drops the last frees message and record. Printing is split in two: Format writes
 * the start, and the record's own operator writes the message and the closing stars.
 */
#include "base/res.h"

#include <memory>

#include "speech/portable/compat/logging.h"

const char* const Res::kNoMsgMessage = "";

Res::ErrorData* Res::ErrorDataAlloc() {
  auto error = std::make_unique<ErrorData>();
  error->refcount = 1;
  error->message = nullptr;
  CHECK_EQ(pthread_mutex_init(&error->mutex, NULL), 0);
  return error.release();
}

void Res::ErrorDataRef(ErrorData* error) {
  if (error == nullptr) return;
  CHECK_EQ(pthread_mutex_lock(&error->mutex), 0);
  ++error->refcount;
  CHECK_EQ(pthread_mutex_unlock(&error->mutex), 0);
}

void Res::ErrorDataDeref(ErrorData* error) {
  if (error == nullptr) return;
  CHECK_EQ(pthread_mutex_lock(&error->mutex), 0);
  // The old count is taken under the lock, so exactly one thread sees 1. It destroys the mutex
  // only after unlocking it.
  const int before = error->refcount--;
  CHECK_EQ(pthread_mutex_unlock(&error->mutex), 0);
  if (before != 1) return;
  CHECK_EQ(pthread_mutex_destroy(&error->mutex), 0);
  delete error->message;
  delete error;
}

Res::Res(int code) : code_(code), error_(code < 0 ? ErrorDataAlloc() : nullptr) {}

Res::Res(int code, const char* message) : code_(code), error_(ErrorDataAlloc()) {
  if (message == nullptr) return;
  try {
    error_->message = new std::string(message);
  } catch (...) {
    ErrorDataDeref(error_);
    throw;
  }
}

Res::Res(int code, const std::string& message) : code_(code), error_(ErrorDataAlloc()) {
  try {
    error_->message = new std::string(message);
  } catch (...) {
    ErrorDataDeref(error_);
    throw;
  }
}

Res::Res(const Res& other) : code_(other.code_), error_(other.error_) {
  ErrorDataRef(error_);
}

Res& Res::operator=(const Res& other) {
  // Taking the new reference first keeps self-assignment from freeing the record.
  ErrorDataRef(other.error_);
  ErrorDataDeref(error_);
  code_ = other.code_;
  error_ = other.error_;
  return *this;
}

Res::~Res() { ErrorDataDeref(error_); }

const char* Res::message() const {
  if (error_ == nullptr || error_->message == nullptr) return kNoMsgMessage;
  return error_->message->c_str();
}

std::ostream& Res::Format(std::ostream& out) const {
  out << "*** " << (code_ < 0 ? "Error" : "Success") << " status " << code_;
  if (error_ != nullptr) return out << ": " << *error_;
  return out << " ***\n";
}

std::ostream& operator<<(std::ostream& out, const Res& res) { return res.Format(out); }

std::ostream& operator<<(std::ostream& out, const Res::ErrorData& error) {
  if (error.message != nullptr) {
    out << *error.message;
  } else {
    out << "<no msg>";
  }
  return out << " ***\n";
}
