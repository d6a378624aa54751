#pragma once
#include <string>

#include "testbed/gopolylines/filledpolyline.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A filled polyline whose texture slides by the level vector named in tex_offset_var, in
// texture units: flowing or scrolling surfaces driven by a script or a path mover.
class GOFilledPolyAnim : public GOFilledPolyline {
 public:
  static constexpr int kTypeId = TypeId::kFilledPolyAnim;

  void Render(Renderer* r) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;

  std::string tex_offset_var;
};

}  // namespace Zarnith
