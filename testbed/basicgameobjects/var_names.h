#pragma once

// Names of the variables through which the platformer's objects talk to each other, to the
// HUD, to the save data and to the program's level chain. Every family on the platformer side
// names them from here.
namespace Zarnith {
namespace VarName {

// Game-wide progress, kept by the save data.
constexpr const char* kLives = "n_lives";
constexpr const char* kDreamStones = "n_ds";
constexpr const char* kStars = "n_stars";
constexpr const char* kStarsCount = "stars_count";
constexpr const char* kLevelsCleared = "levels_cleared";
constexpr const char* kWasSaved = "was_saved";

// Where the player comes back (set by a checkpoint).
constexpr const char* kRespawnX = "respawn_x";
constexpr const char* kRespawnY = "respawn_y";

// Shown by the HUD.
constexpr const char* kHudHp = "hud_hp";
constexpr const char* kHudDreamStones = "hud_dreamstones";

// Camera: the target the player or the wheel sets, and what the camera controller publishes.
constexpr const char* kCamTarget = "camtgt";
constexpr const char* kCamTargetX = "camtgt_x";
constexpr const char* kCamTargetY = "camtgt_y";
constexpr const char* kCamTargetScale = "camtgt_scale";
constexpr const char* kCamMidair = "cam_midair";
constexpr const char* kCamUp = "cam_up";
constexpr const char* kCamSuspend = "camsuspend";
constexpr const char* kCam = "cam";

// Game flow: the controller's own state and the level chain it drives.
constexpr const char* kGameState = "GAME_STATE";
constexpr const char* kCurLev = "CUR_LEV";
constexpr const char* kChosenLev = "cur_lev";
constexpr const char* kInitDone = "INIT_DONE";
constexpr const char* kVisionsCount = "VISIONS_COUNT";
constexpr const char* kNextLevel = "NEXT_LEVEL";
constexpr const char* kLastState = "LAST_STATE";

}  // namespace VarName
}  // namespace Zarnith
