#pragma once
// Short-lived decorations of the hex game: a power-word letter, a row of glowing particles and
// a drifting spark. Each counts its own time and asks its level to remove it when done.
#include <string>

#include "engine/object/gameobject.h"

// What the three effects share: a position, their age, the particle texture and removal.
class GOHexEffect : public Zarnith::GameObject {
 public:
  Zarnith::AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override { return {2.0f, 2.0f}; }
  void Update(float dt) override;

  Zarnith::znVector2 pos;
  float time = 0;
  Zarnith::GOResource tex_id;

 protected:
  // Adds "pos" (editable), then after the subclass's own fields "time" and "tex_id".
  void DescribePos();
  void DescribeTimeAndTexture();
  // Age after which the effect removes itself.
  virtual float Limit() const = 0;
  // Loads the constructor's values like level data would.
  void LoadValues(const Json::Value& values);
};

class GOHexLetter : public GOHexEffect {
 public:
  static constexpr int kTypeId = 1202;

  GOHexLetter() = default;
  GOHexLetter(const Zarnith::znVector2& pos, char ch);

  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Render(Zarnith::Renderer* r) override;

  std::string text;
  Zarnith::GOResource font;

 protected:
  float Limit() const override { return 2.0f; }
};

class GOCollapsedRow : public GOHexEffect {
 public:
  static constexpr int kTypeId = 1203;

  GOCollapsedRow() = default;
  GOCollapsedRow(const Zarnith::znVector2& pos, int cnt, float lifetime);

  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Render(Zarnith::Renderer* r) override;
  Zarnith::AABB2 GetAABB() override;

  float lifetime = 0;
  int cnt = 0;

 protected:
  float Limit() const override { return lifetime; }
};

class GOHexSparkle : public GOHexEffect {
 public:
  static constexpr int kTypeId = 1204;

  GOHexSparkle() = default;
  explicit GOHexSparkle(const Zarnith::znVector2& pos);

  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Render(Zarnith::Renderer* r) override;

  float lifetime = 0;
  int cnt = 0;
  float sinshift = 0;
  float twinkle_per = 0;

 protected:
  float Limit() const override { return lifetime; }
};
