/*
 * Keeps one flag pointer per thread; scopes nest like a stack, since each saves the pointer it
 * replaces and its destructor puts that back.
 */
#include "speech/mirel3/core/cancel_flag.h"

namespace mirel {
namespace {

thread_local const std::atomic<bool>* current_flag = nullptr;

}  // namespace

ScopedCancelFlag::ScopedCancelFlag(const std::atomic<bool>* flag) : previous_(current_flag) {
  current_flag = flag;
}

ScopedCancelFlag::~ScopedCancelFlag() { current_flag = previous_; }

bool Cancelled() {
  const std::atomic<bool>* flag = current_flag;
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

}  // namespace mirel
