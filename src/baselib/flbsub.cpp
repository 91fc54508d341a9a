// Small file predicates: flFileExists, flDirExists and ClearReadOnly.
#include "baselib/flbsub.hpp"

#include <cstdint>

#include "platform/env.hpp"
#include "platform/file_reading.hpp"

namespace qor::baselib {
namespace {

std::uint32_t AttributesOf(std::string_view name) {
  return platform::CurrentEnv().GetAttributes(name);
}

}  // namespace

bool flFileExists(std::string_view name) {
  return platform::IsExistingFile(name);
}

bool flFileExists(const char* name) {
  return name != nullptr && flFileExists(std::string_view(name));
}

bool flDirExists(std::string_view name) {
  const std::uint32_t a = AttributesOf(name);
  return a != platform::kInvalidAttributes && (a & platform::kAttrDirectory) != 0;
}

bool flDirExists(const char* name) {
  return name != nullptr && flDirExists(std::string_view(name));
}

bool ClearReadOnly(std::string_view name) {
  const std::uint32_t a = AttributesOf(name);
  if (a == platform::kInvalidAttributes) return false;
  if ((a & platform::kAttrReadOnly) == 0) return true;
  return platform::CurrentEnv().SetAttributes(name, platform::kAttrArchive);
}

bool ClearReadOnly(const char* name) {
  return name != nullptr && ClearReadOnly(std::string_view(name));
}

}  // namespace qor::baselib
