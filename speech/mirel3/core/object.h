// What the framework makes by class name and what travels between streams.
//
// mirel::Object is the root of every registered class (streams, output
// streams, resource builders) and of every object a stream yields. Objects
// travel as std::shared_ptr<const Object>; in practice they are
// MessageObject<T>s, each owning one message:
//
//   out->reset(new MessageObject<Utterance>(utterance.release()));
//   auto* in = dynamic_cast<const MessageObject<Utterance>*>(object.get());
//   if (in == nullptr) return Res(UNEXPECTED_INPUT, "...");
//   const Utterance& u = in->message();
#ifndef SPEECH_MIREL3_CORE_OBJECT_H_
#define SPEECH_MIREL3_CORE_OBJECT_H_

#include <memory>
#include <ostream>
#include <vector>

namespace mirel {

class Object {
 public:
  virtual ~Object() = default;
};

// Owns one message of type T (a protobuf message, or any type with a
// DebugString() method) and deletes it with itself.
template <typename T>
class MessageObject : public Object {
 public:
  // A default-made message.
  MessageObject() : message_(new T()) {}
  // Takes ownership of `message`, which must not be null.
  explicit MessageObject(T* message) : message_(message) {}
  explicit MessageObject(std::unique_ptr<T> message) : message_(std::move(message)) {}
  ~MessageObject() override = default;
  MessageObject(const MessageObject&) = delete;
  MessageObject& operator=(const MessageObject&) = delete;

  // Writes the message's debug string to `out`.
  virtual void PrintDebugString(std::ostream* out) const { *out << message_->DebugString(); }

  const T& message() const { return *message_; }
  T* mutable_message() { return message_.get(); }

 private:
  std::unique_ptr<T> message_;
};

// A thin object owning a vector of shared objects (what VectorOutputStream
// collects).
class Vector : public Object {
 public:
  std::vector<std::shared_ptr<const Object>>& objects() { return objects_; }
  const std::vector<std::shared_ptr<const Object>>& objects() const { return objects_; }

 private:
  std::vector<std::shared_ptr<const Object>> objects_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_OBJECT_H_
