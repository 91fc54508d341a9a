// Selection of the Env in use.
#include <atomic>

#include "platform/env.hpp"

namespace qor::platform {
namespace {
std::atomic<Env*> gCurrent{nullptr};
}  // namespace

Env& CurrentEnv() {
  Env* env = gCurrent.load(std::memory_order_acquire);
  return env ? *env : Env::Default();
}

ScopedEnv::ScopedEnv(Env& env) : previous_(gCurrent.exchange(&env, std::memory_order_acq_rel)) {}

ScopedEnv::~ScopedEnv() {
  gCurrent.store(previous_, std::memory_order_release);
}

}  // namespace qor::platform
