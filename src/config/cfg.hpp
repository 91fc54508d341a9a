// The global configuration record block `Cfg` and the offsets of the bytes the system reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::config {

/// Size of the configuration record "cfg.qor" held in memory.
inline constexpr std::size_t kCfgSize = 2703;
/// Byte: text language selector for bilingual alias paths.
inline constexpr std::size_t kCfgAliasLang = 22;
/// Byte: interface language of messages (0 Ukrainian, 1 Russian, 2 both).
inline constexpr std::size_t kCfgMsgLang = 23;
/// Eight bytes: the installation's edition text, such as "5-2.10.0".
inline constexpr std::size_t kCfgVersion = 24;
/// Byte: variant flag; non-zero selects the variant with the LPD folders.
inline constexpr std::size_t kCfgVariant = 106;

/// The global configuration record, zero-filled at program start.
extern std::array<std::uint8_t, kCfgSize> Cfg;

}  // namespace qor::config
