// Giving back an object that lives between its Open and its Close (a
// frame, a LUT, a sound chunk, a play record, a stream, a cache, an
// engine): it is closed before it is deleted, whatever its kind; an object
// without a Close is only deleted. The one spelling of it for pointers held
// by hand, and the deleter that holds one by scope.
#pragma once

#include <memory>

struct CUtilCloser {
  template <class T>
  void operator()(T* object) const {
    if (!object) return;
    if constexpr (requires(T* t) { t->Close(); }) object->Close();
    delete object;
  }
};

template <class T>
using CUtilClosed = std::unique_ptr<T, CUtilCloser>;

// Closes and deletes what `held` points to (nothing for null), and clears
// the pointer.
template <class T>
void CloseAndDelete(T*& held) {
  CUtilCloser()(held);
  held = nullptr;
}
