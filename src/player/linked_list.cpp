/*
 * Links and unlinks items the caller owns, keeping the two ends and the count in step: both ends
 * are null exactly when the list is empty.
 */
#include "player/linked_list.h"

void LinkedList::PushHead(LinkedListItem* item) {
  item->mPrevious = nullptr;
  item->mNext = mHead;
  if (mHead) mHead->mPrevious = item;
  mHead = item;
  if (!mTail) mTail = item;
  ++mCount;
}

void LinkedList::PushTail(LinkedListItem* item) {
  item->mNext = nullptr;
  item->mPrevious = mTail;
  if (mTail) mTail->mNext = item;
  mTail = item;
  if (!mHead) mHead = item;
  ++mCount;
}

// Membership is not checked: an item with null links would clear both ends, even with others still
// listed.
void LinkedList::Unlink(LinkedListItem* item) {
  // clang-format off
  if (item->mPrevious) item->mPrevious->mNext = item->mNext;
  else mHead = item->mNext;
  if (item->mNext) item->mNext->mPrevious = item->mPrevious;
  else mTail = item->mPrevious;
  // clang-format on
  item->mPrevious = item->mNext = nullptr;
  --mCount;
}

LinkedListItem* LinkedList::PopTail() {
  LinkedListItem* item = mTail;
  if (item) Unlink(item);
  return item;
}
