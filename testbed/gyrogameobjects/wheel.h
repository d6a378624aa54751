#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A spark thrown off the contact point while the wheel slides; fades out over half a second.
class Spark {
 public:
  static constexpr float kLife = 0.5f;

  Spark(const znVector2& pos_, const znVector2& vel_) : vel(vel_), pos(pos_), trail{pos_, pos_, pos_} {}
  void Update(const znVector2& g, float dt);
  bool IsDead() const { return t > kLife; }
  void Render(Renderer* r) const;
  // Opaque for the first half of its life, then fading linearly.
  uint8_t Alpha() const;

  float t = 0;
  znVector2 vel;
  znVector2 pos;
  znVector2 trail[3];  // earlier positions, oldest first
};

// A circle outline lit from the direction `light`: brightest facing it, 0.3 of the colour on
// the far side (and all round for a zero light).
void RenderCircleLt(Renderer* r, const znVector2& centre, float radius, VIColor colour, uint32_t n, float z,
                    const znVector2& light);

// The player of the gyro family: a disc rolling over rails under the level's gravity, with an
// internal spin `w` that contact friction trades against rolling while the wheel is coupled.
// Fails when it leaves every camera-limits volume or touches a fatal body, and finishes when it
// crosses an active goal's line; both are told to "manager" of the "hud" level.
class GOGyroWheel : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kGyroWheel;
  // Key codes (SDL scancodes).
  static constexpr uint8_t kKeyX = 27;
  static constexpr uint8_t kKeyZ = 29;
  // Values of `state`. A finished wheel has crossed a goal and can no longer fail.
  enum : uint32_t { kPlaying = 0, kFailed = 1, kFinished = 2 };
  // Codes to "manager".
  static constexpr uint32_t kCodeFailed = 1;
  static constexpr uint32_t kCodeFinished = 2;

  GOGyroWheel();
  ~GOGyroWheel() override;

  void Render(Renderer* r) override;
  void RenderParticles(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  CollisionShape* GetCollisionShape() override { return &cs; }
  void DynamicMoveTo(const znVector2& p) override;

  // One physics sub-step against solid bodies.
  void UpdatePhysics(float h);
  // The trigger contacts, once per update: fatal bodies, goals, then the wide probe for
  // collectibles, pick-ups and gravity switches.
  void ProcessGhostCollisions(float dt);
  void Fail(bool suspend);
  void AddSpark(const znVector2& pos, const znVector2& vel);
  void ProcessSparks(float dt);
  // "minutes:seconds:hundredths" of a time in seconds; minutes are not wrapped into hours.
  static std::string TimerText(float seconds);

  Physical& Body() { return cs.phys; }

  // Fields.
  znVector2 init_pos;
  float r{};
  float J{};
  VIColor color{};
  float Fm{};
  float init_w = 0;
  float jump_imp{};
  uint32_t w_type{};
  GOResource jump_snd, boost_snd, flip_snd, bounce_snd, discharge_snd;
  PHSphere cs;
  znVector2 g;
  znVector2 prevPos;
  float theta = 0;
  float theta0 = 0;
  float w = 0;
  float worldAngle = 0;
  bool midair{};
  znVector2 norm;
  znVector2 surf_v;
  znVector2 tan;
  float slip = 0;
  bool bJump = false;
  int32_t bBoost = 0;
  float base_speed = 0;
  float base_acc = 0;
  bool suspended = false;
  float lev_timer = 0;
  float midair_time = 0;
  uint32_t state{};

  // Run-time members.
  float w0 = 0;
  bool decoupled = false;
  float jump_glow = 0;
  znVector2 jump_dir;
  float boost_glow = 0;
  float flip_glow = 0;
  CollisionShape* ground_shape = nullptr;
  std::vector<Spark*> sparks;
  // Whether a fatal body has discharged the wheel (its sound plays once).
  bool discharged = false;

 private:
  void Flip();
  void UpdateControls();
  void CheckLimits();
  void NotifyHud(const char* target, uint32_t code);
  void ClearSparks();
};

}  // namespace Zarnith
