#pragma once
#include <cstdint>

namespace Zarnith {

// Notification codes agreed between object families. Codes 1 to 5 are commands whose meaning
// each receiving family defines (scripts send them).
enum NotificationCode : uint32_t {
  kNotifyStoodOn = 10001,      // a character stands on the receiver's shape (param 0)
  kNotifyAddCollected = 10002, // add param collected items
  kNotifyAddHealth = 10004,    // add param health points
  kNotifyShadeIn = 20501,      // fade the screen shade to opaque
  kNotifyShadeTo = 20502,      // fade the shade to alpha param / 255
  kNotifyTouched = 20801,      // the receiver was reached or touched
  kNotifyHudShow = 21001,      // show without time limit
  kNotifyHudHide = 21002,
  kNotifyActivate = 21003,
  kNotifyHudShowFor = 21004,   // show for param milliseconds
  kNotifyHudEnable = 21005,    // enable (param non-zero) or disable
  kNotifyHudSnapSize = 21006,  // jump to the target size
  kNotifyCollect = 30001,      // a collector touched a collectible
};

}  // namespace Zarnith
