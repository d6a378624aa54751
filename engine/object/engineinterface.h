#pragma once

namespace Zarnith {

// The single engine as objects see it through GameObject::engine. The engine area extends it.
class IEngine {
 public:
  virtual ~IEngine() = default;
};

}  // namespace Zarnith
