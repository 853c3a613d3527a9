// ObjectType: one node of the object-type tree. A type is static program data (a name and its
// parent); every query by type includes the types derived from it.
#pragma once

#include <string_view>

namespace engine {

class ObjectType {
 public:
  constexpr ObjectType(std::string_view name, const ObjectType* parent = nullptr)
      : name_(name), parent_(parent) {}
  ObjectType(const ObjectType&) = delete;
  ObjectType& operator=(const ObjectType&) = delete;

  constexpr std::string_view name() const { return name_; }
  constexpr const ObjectType* parent() const { return parent_; }

  // True when this type is `ancestor` or derives from it.
  constexpr bool isA(const ObjectType& ancestor) const {
    for (const ObjectType* t = this; t; t = t->parent_)
      if (t == &ancestor) return true;
    return false;
  }

 private:
  std::string_view name_;
  const ObjectType* parent_;
};

}  // namespace engine
