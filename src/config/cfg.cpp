// The global configuration record block.
#include "config/cfg.hpp"

namespace qor::config {

std::array<std::uint8_t, kCfgSize> Cfg{};

}  // namespace qor::config
