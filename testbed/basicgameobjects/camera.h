#pragma once
#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// An invisible rectangle that shapes the camera while the camera target is inside it: the
// view keeps inside its limits rectangle on the flagged sides, and a non-zero "type" picks
// the camera type. Reshaped in an editor by its four corner nodes.
class GOCameraLimits : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kCameraLimits;
  // Field flags of the rectangle's x and y extents.
  static constexpr uint32_t kFieldExtentX = 4;
  static constexpr uint32_t kFieldExtentY = 8;
  // Bits of GetMask.
  static constexpr uint32_t kLeft = 1, kRight = 2, kDown = 4, kUp = 8;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Render(Renderer* r) override;
  AABB2 GetAABB() override;
  void Translate(const znVector2& offset) override;
  std::vector<ObjNode> GetObjNodes() override;
  uint32_t SetObjNodes(const std::vector<ObjNode>& nodes, std::vector<bool>& selection, NodeOperation op) override;

  // Where the limits apply.
  AABB2 GetRect() const;
  // The limits, offsets included.
  AABB2 GetAbsoluteLimits() const;
  AABB2 GetLimitsRect() const { return GetAbsoluteLimits(); }
  uint32_t GetMask() const;
  uint32_t GetCamType() const { return type; }

  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  float xmin_offset = 0, xmax_offset = 0, ymin_offset = 0, ymax_offset = 0;
  bool up = false, down = false, left = false, right = false;
  uint32_t type = 0;
};

// Moves its level's camera every step after a target point that others publish in level
// variables ("camtgt_x", "camtgt_y", "cam_midair", "camtgt_scale", "cam_up", "camsuspend"),
// damped, inside the limits of its layer's GOCameraLimits; publishes the centre as the engine
// vector "cam". Its own position is only an editing handle.
class GOCameraController : public GONonVisual {
 public:
  static constexpr int kTypeId = TypeId::kCameraController;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  // 1 snap at the next step, 2 stiff following, 3 configured following, 4 shake on, 5 off.
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  void SaveState(WriteStream* s, uint32_t flags) override;
  // Snaps to the target at the next step, as after a respawn.
  void LoadState(ReadStream* s, uint32_t flags) override;

  float alpha{};  // target band, as fractions of the view height from the bottom
  float beta{};
  float dampX{};
  float dampY{};
  float dampXd = 0;  // the follow factors in use
  float dampYd = 0;
  float shake_y{};
  float velY{};
  bool pixel_align = false;
  uint32_t default_camtype = 0;
  bool was_on_ground = false;
  bool first_update{};
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // smoothed limits of the view centre
  float vy = 0;
  float oldq = 0;
  bool shaky = false;
};

}  // namespace Zarnith
