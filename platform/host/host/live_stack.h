// The live objects of one kind of host service, newest last. The host's
// suite calls carry no context, so the newest live object answers them;
// when it goes, the one before it answers again, whatever order objects
// are made and destroyed in.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace host {

template <typename T>
class LiveStack {
 public:
  static void Push(T* item) {
    std::lock_guard lock(Mutex());
    Items().push_back(item);
  }
  static void Remove(T* item) {
    std::lock_guard lock(Mutex());
    auto& items = Items();
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
  }
  static T* Current() {
    std::lock_guard lock(Mutex());
    return Items().empty() ? nullptr : Items().back();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<T*>& Items() {
    static std::vector<T*> items;
    return items;
  }
};

}  // namespace host
