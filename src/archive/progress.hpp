// The progress handler of the packer functions: a bound method (object plus function).
#pragma once

#include <cstdint>

namespace qor::archive {

/// A bound method `int handler(void* progress, uint64 first, uint64 second)` on `object`.
/// A default-constructed handler is absent and is never called. The packer functions call
/// it with a null `progress` once before the work (first = total) and with a non-null
/// `progress` while working and once at the end.
struct ProgressHandler {
  /// The method: receives the bound object first.
  using Method = int (*)(void* object, void* progress, std::uint64_t first, std::uint64_t second);

  void* object = nullptr;   ///< the bound object, passed back to `method`
  Method method = nullptr;  ///< null: no handler

  /// True when a handler is present.
  explicit operator bool() const { return method != nullptr; }

  /// Calls the handler; only valid when it is present.
  int operator()(void* progress, std::uint64_t first, std::uint64_t second) const {
    return method(object, progress, first, second);
  }

  /// Binds member function `M` (int (T::*)(void*, uint64_t, uint64_t)) of `target`.
  template <auto M, class T>
  static ProgressHandler Bind(T& target) {
    return {&target,
            [](void* object, void* progress, std::uint64_t first, std::uint64_t second) -> int {
              return (static_cast<T*>(object)->*M)(progress, first, second);
            }};
  }
};

}  // namespace qor::archive
