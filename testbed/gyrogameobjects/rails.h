#pragma once
// Rails of the gyro levels: textured ribbons that scroll, animate or burn.
#include <cstdint>
#include <string>

#include "engine/object/goresource.h"
#include "testbed/gopolylines/gyropolyline.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A booster: while the wheel touches it, its spin is driven toward a target from `speed` at a
// rate from `acc`. The texture scrolls with `speed`, showing which way it drives. It never
// follows pos_var: bound to one, it stays disabled.
class GOAccelerator : public GOGyroPolyline {
 public:
  static constexpr int kTypeId = TypeId::kAccelerator;

  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;

  float speed = 0;
  float acc{};

 protected:
  bool CheckFields() override;
};

// A rail whose texture scrolls at u_speed and cycles through n_frames frames stacked
// vertically in it, frame_time seconds each.
class GOAnimRail : public GOGyroPolyline {
 public:
  static constexpr int kTypeId = TypeId::kAnimRail;

  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;

  uint32_t n_frames{};
  float u_speed = 0;
  float frame_time{};
  float t = 0;  // in the current frame
  uint32_t cur_frame = 0;

 protected:
  // Refuses no frames and frame times that are not above 0.
  bool CheckFields() override;
};

// A rail that burns on notification 1: a front runs from its start to its end at burn_speed,
// the burnt part drawn with tex2. At the end it sends notify_param to the object named in
// `listener`, once. Burning changes nothing of its collision.
class GOBurnRail : public GOGyroPolyline {
 public:
  static constexpr int kTypeId = TypeId::kBurnRail;
  static constexpr uint32_t kIntact = 0;
  static constexpr uint32_t kBurning = 1;
  static constexpr uint32_t kBurnt = 2;

  void Render(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  void Adjust() override;

  // Draws the part of the band between the distances from and to along it. At most one of
  // the two may fall inside an element.
  void RenderFragment(Renderer* r, float from, float to, unsigned int texture);

  float burn_speed{};
  std::string listener;
  uint32_t notify_param = 0;
  GOResource tex2;
  float t = 0;  // distance of the front from the start
  uint32_t state{};

  // Sum of the band's element lengths.
  float rail_length = 0;

 protected:
  bool CheckFields() override;
};

}  // namespace Zarnith
