#pragma once
#include <list>
#include <map>

namespace Zarnith {

class Level;

// The loaded levels in update and render order. Owns them. Can suspend every level at once
// and later give each its own suspension back.
class LevelCollection {
 public:
  using Position = std::list<Level*>::iterator;

  LevelCollection() = default;
  LevelCollection(const LevelCollection&) = delete;
  LevelCollection& operator=(const LevelCollection&) = delete;
  ~LevelCollection() { DeleteAll(); }

  Position Add(Level* level);
  // Takes the level out of the list without destroying it.
  void Exclude(Position pos);
  void Update(float dt);
  // Stable, by ascending order number.
  void Sort();
  void SuspendAll(bool b);
  bool IsAllSuspended() const { return suspend_all_; }
  // Applies suspension again, after the engine's quiet flag changed.
  void Resuspend();
  void DeleteAll();
  bool Empty() const { return levels_.empty(); }
  const std::list<Level*>& GetLevels() const { return levels_; }

 private:
  std::list<Level*> levels_;
  bool suspend_all_ = false;
  std::map<Level*, bool> saved_;
};

}  // namespace Zarnith
