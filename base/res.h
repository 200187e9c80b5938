// Res: the status every framework operation and pipeline stage returns.
//
// A code of zero or more is success, a negative code an error (the codes are
// in "speech/mirel3/core/status_codes.h"). Errors, and any status made with a
// message, carry a record shared by all copies under a reference count, so a
// status may be copied between threads. A success made from a code alone
// allocates nothing.
//
//   Res Open() { return Res(mirel::FILE_READ_ERROR, "cannot open x"); }
//   Res r = Open();
//   if (r.code() < 0) LOG(ERROR) << r;  // "*** Error status -73502: cannot open x ***\n"
#ifndef BASE_RES_H_
#define BASE_RES_H_

#include <pthread.h>

#include <ostream>
#include <string>

class Res {
 public:
  // The shared error record.
  struct ErrorData {
    int refcount;
    pthread_mutex_t mutex;
    std::string* message;  // Owned; null when made without a message.
  };

  // The empty text returned by message() when there is none.
  static const char* const kNoMsgMessage;

  // Success (0), or an error record without message for a negative code.
  Res(int code = 0);  // NOLINT: statuses are made from plain codes everywhere.
  // Always makes a record; a null `message` leaves it without message.
  Res(int code, const char* message);
  Res(int code, const std::string& message);
  Res(const Res& other);
  Res& operator=(const Res& other);
  ~Res();

  int code() const { return code_; }
  bool ok() const { return code_ >= 0; }
  // The message, or the empty text when there is none.
  const char* message() const;
  // Writes "*** Error status <code>: <message or <no msg>> ***\n", or for a
  // status without record "*** Success status <code> ***\n".
  std::ostream& Format(std::ostream& out) const;

 private:
  static ErrorData* ErrorDataAlloc();
  static void ErrorDataRef(ErrorData* error);
  static void ErrorDataDeref(ErrorData* error);

  int code_;
  ErrorData* error_;
};

std::ostream& operator<<(std::ostream& out, const Res& res);
// The message, or "<no msg>", then " ***\n".
std::ostream& operator<<(std::ostream& out, const Res::ErrorData& error);

#endif  // BASE_RES_H_
