#pragma once
// The platformer's HUD and menu items: elements that slide in and out along straight paths
// (images and text lines), the screen shade, and the one-shot image effect. They live in the
// level named "hud" and are driven from outside by notifications and level variables.
#include <cstdint>
#include <string>
#include <utility>

#include "engine/object/gameobject.h"
#include "engine/util/curves.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// Shown and hidden along its two paths, optionally for a limited time; highlighted while the
// level's selection variable names it; dimmed while disabled.
class GOHUDElement : public GameObject {
 public:
  static constexpr int kTypeId = -2;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z_, z_}; }
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  void Snap(SnapProcessor* snap) override;
  bool Describe() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;

  // Whether the level's int variable named by sel_var_name_ holds sel_id_.
  bool IsSelected();

  VIColor cur_col_{};
  znVector2 cur_pos_;
  float cur_sz_mul_{};
  bool b_visible_ = false;
  bool enabled_{};
  float z_ = 0;
  LinearSpline s_show_;
  LinearSpline s_hide_;
  VIColor col_{};
  VIColor col_selected_{};
  VIColor col_active_{};
  float show_time_ = 0;
  float hide_time_ = 0;
  float sel_sz_mul_ = 0;
  uint32_t sel_id_ = 0;
  std::string sel_var_name_;
  bool b_show_on_load = false;
  float tgt_size_{};
  float tgt_state_ = 0;
  float cur_state_ = 0;
  float show_timer_{};
  bool b_showing_ = false;
  bool active_ = false;
};

// A textured rectangle centred on the element's position.
class GOHUDImage : public GOHUDElement {
 public:
  static constexpr int kTypeId = TypeId::kHUDImage;

  void Render(Renderer* r) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;

  float h_ = 0;
  float w_ = 0;
  GOResource tex_;
};

// One line of text: fixed, or the level's string variable of that name.
class GOHUDText : public GOHUDElement {
 public:
  static constexpr int kTypeId = TypeId::kHUDText;

  void Render(Renderer* r) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;

  std::string s_;
  bool is_static_ = false;
  float h_ = 0;
  float spacing_ = 0;
  uint32_t align_ = 0;
  GOResource font_;
  bool sel_marker = false;
};

// A flat rectangle centred on the level's origin whose opacity moves toward a target at a
// fixed speed; the game fades the screen through it.
class GOHUDShade : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kHUDShade;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;

  float z = 0;
  float vel = 0;
  VIColor col{};
  float cur_alpha = 0;
  float tgt_alpha = 0;
  float h = 0;
  float w = 0;
  float cur_alpha0 = 0;
  float tgt_alpha0 = 0;
};

// An image with a glow layer whose size, opacity and glow follow curves of the time since it
// was started.
class GOHUDImageEffect : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kHUDImageEffect;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;

  GOResource tex;
  GOResource glow_tex;
  znVector2 pos;
  float z = 0;
  float duration = 0;
  ZNFunction glow;
  ZNFunction alpha;
  ZNFunction size_x;
  ZNFunction size_y;
  bool active = false;
  float t = 0;
};

}  // namespace Zarnith
