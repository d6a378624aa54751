#pragma once

// The type ids of every family's objects, unique across all registered factories. Each class's
// kTypeId names its entry here, and a family that reacts to another's objects by id includes
// this header rather than copying the number: the lowest family (the walker) needs a polyline
// id, so the ids sit below every family. The engine's own object is 700, the hex board's
// 1200-1204 (objects/hex).

namespace Zarnith {
namespace TypeId {

// Platformer core objects (basicgameobjects).
constexpr int kPlayerCharacter = 10;
constexpr int kSparkles = 20;
constexpr int kDreamStone = 30;
constexpr int kDreamStoneLarge = 31;
constexpr int kStar = 32;
constexpr int kTarget = 50;
constexpr int kSwitch = 51;
constexpr int kBGMPlayer = 200;
constexpr int kCameraController = 201;
constexpr int kHUDTrail = 213;
constexpr int kFilledArea = 500;
constexpr int kShadowDrawer = 508;
constexpr int kMesh = 509;
constexpr int kHeart = 510;
constexpr int kCoin = 511;
constexpr int kCheckPoint = 512;
constexpr int kTiles = 514;
constexpr int kCameraLimits = 754;

// Polylines (gopolylines).
constexpr int kPolylineBase = 5000;
constexpr int kPolyline = 5100;
constexpr int kGyroPolyline = 5110;
constexpr int kFilledPolyline = 5115;
constexpr int kPolyPath = 5124;

// Characters and enemies (go_characters).
constexpr int kExplosion = 21;
constexpr int kSampleCharacter = 502;
constexpr int kSpiker = 503;
constexpr int kWalkingMoo = 504;
constexpr int kFlyingMoo = 505;

// Game flow (gamelogic).
constexpr int kGameManager = 220;

// Platformer HUD (welmiogameobjects).
constexpr int kHealthBar = 202;
constexpr int kHUDShade = 205;
constexpr int kHUDImageEffect = 208;
constexpr int kHUDText = 215;
constexpr int kHUDImage = 216;

// Gyro wheel (gyrogameobjects).
constexpr int kGyroWheel = 13;
constexpr int kPickUpItem = 39;
constexpr int kGoal = 52;
constexpr int kHUDGravityPointer = 214;
constexpr int kAccelerator = 750;
constexpr int kBox = 751;
constexpr int kBGGears = 752;
constexpr int kBGStrips = 753;
constexpr int kBGFlyingThings = 755;
constexpr int kAnimRail = 756;
constexpr int kBurnRail = 757;
constexpr int kSprite = 758;
constexpr int kFilledPolyAnim = 759;
constexpr int kGravitySwitch = 800;
constexpr int kHUDSpeed = 1215;
constexpr int kHUDVarText = 1216;

// Zidu player (zidu).
constexpr int kTarvelle = 40001;

}  // namespace TypeId
}  // namespace Zarnith
