// Selection of the frontend in use.
#include "platform/ui/frontend.hpp"

#include <atomic>

#include "platform/ui/console.hpp"

namespace qor::platform::ui {
namespace {
std::atomic<Frontend*> gCurrent{nullptr};
}  // namespace

Frontend& CurrentFrontend() {
  Frontend* frontend = gCurrent.load(std::memory_order_acquire);
  return frontend ? *frontend : ConsoleFrontend::Default();
}

ScopedFrontend::ScopedFrontend(Frontend& frontend)
    : previous_(gCurrent.exchange(&frontend, std::memory_order_acq_rel)) {}

ScopedFrontend::~ScopedFrontend() {
  gCurrent.store(previous_, std::memory_order_release);
}

}  // namespace qor::platform::ui
