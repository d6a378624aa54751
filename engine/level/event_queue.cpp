/*
 * Keeps events in a binary heap with the earliest time at the front. Push and Pop both move a hole
 * through it and let SiftUp place the event.
 */
#include "engine/level/event_queue.h"

namespace Zarnith {

void EventQueue::SiftUp(size_t hole, const LevelEvent& e) {
  while (hole > 0) {
    size_t parent = (hole - 1) / 2;
    if (!(heap_[parent].time > e.time)) break;
    heap_[hole] = heap_[parent];
    hole = parent;
  }
  heap_[hole] = e;
}

void EventQueue::Push(const LevelEvent& e) {
  heap_.push_back(e);
  SiftUp(heap_.size() - 1, e);
}

// The queue must not be empty. The hole sinks to a leaf without looking at last, which then climbs
// from there.
LevelEvent EventQueue::Pop() {
  LevelEvent top = heap_.front();
  LevelEvent last = heap_.back();
  heap_.pop_back();
  size_t n = heap_.size();
  if (n == 0) return top;
  size_t hole = 0;
  while (2 * hole + 2 < n) {
    size_t right = 2 * hole + 2, left = right - 1;
    size_t child = heap_[right].time > heap_[left].time ? left : right;
    heap_[hole] = heap_[child];
    hole = child;
  }
  if (2 * hole + 2 == n) {
    heap_[hole] = heap_[n - 1];
    hole = n - 1;
  }
  SiftUp(hole, last);
  return top;
}

}  // namespace Zarnith
