// The player's intrusive doubly linked lists: the engine's record queues,
// the monitor view's kept frames and the segment tree's children. An item
// is in at most one list at a time; the list does not own its items.
#pragma once

class LinkedListItem {
 public:
  LinkedListItem() = default;
  virtual ~LinkedListItem() = default;
  LinkedListItem(const LinkedListItem&) = delete;
  LinkedListItem& operator=(const LinkedListItem&) = delete;

  LinkedListItem* QueryPrevious() const { return mPrevious; }
  LinkedListItem* QueryNext() const { return mNext; }

 private:
  friend class LinkedList;
  LinkedListItem* mPrevious = nullptr;  // towards the head
  LinkedListItem* mNext = nullptr;      // towards the tail
};

// Head is the newest end, tail the oldest.
class LinkedList {
 public:
  LinkedListItem* QueryHead() const { return mHead; }
  LinkedListItem* QueryTail() const { return mTail; }
  int QueryCount() const { return mCount; }

  void PushHead(LinkedListItem* item);
  void PushTail(LinkedListItem* item);
  // Takes an item of this list out of it.
  void Unlink(LinkedListItem* item);
  // The tail, unlinked; null when the list is empty.
  LinkedListItem* PopTail();

 private:
  LinkedListItem* mHead = nullptr;
  LinkedListItem* mTail = nullptr;
  int mCount = 0;
};
