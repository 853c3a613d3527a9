// InstanceId: a checked handle to an instance, safe to keep across steps.
// A slot's generation rises each time the slot is reused, so a stale id resolves to nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

struct InstanceId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  // 0 only in the zero id, which is "none"

  constexpr explicit operator bool() const { return generation != 0; }
  constexpr bool operator==(const InstanceId&) const = default;
  // A number that names the instance for dumps and logs; stable for the instance's life.
  constexpr std::uint64_t number() const { return (std::uint64_t{generation} << 32) | slot; }
};

inline constexpr InstanceId kNoInstance{};

}  // namespace engine

template <>
struct std::hash<engine::InstanceId> {
  std::size_t operator()(const engine::InstanceId& id) const noexcept {
    return std::hash<std::uint64_t>{}(id.number());
  }
};
