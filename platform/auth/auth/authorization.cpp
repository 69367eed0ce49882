#include "auth/authorization.h"

#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include "auth/test_hooks.h"

struct AuthorizationOpaqueRef {
  std::set<std::string> granted;
};

namespace {

constexpr AuthorizationFlags kKnownFlags =
    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights |
    kAuthorizationFlagPartialRights | kAuthorizationFlagDestroyRights |
    kAuthorizationFlagPreAuthorize;

struct Services {
  std::mutex lock;
  // Holds the references handed out and not yet freed. A reference is looked up here before it is
  // dereferenced, so one that was freed or never created gives errAuthorizationInvalidRef.
  std::set<AuthorizationRef> live;
  auth::test::Administrator who = auth::test::Administrator::kFromProcess;
  OSStatus failNextCreate = errAuthorizationSuccess;
  int rightRequests = 0;
};

Services& Get() {
  static Services services;
  return services;
}

bool IsAdministrator(const Services& s) {
  switch (s.who) {
    case auth::test::Administrator::kGranted: return true;
    case auth::test::Administrator::kDenied: return false;
    case auth::test::Administrator::kFromProcess: break;
  }
  return geteuid() == 0;
}

// With the services' lock held.
OSStatus CopyRightsLocked(Services& s, AuthorizationRef ref, const AuthorizationRights* rights,
                          AuthorizationFlags flags) {
  // Flags and the whole set are checked before the first request is counted, so a malformed set
  // changes neither the counter nor the reference. A set with count 0 passes and is granted.
  if (flags & ~kKnownFlags) return errAuthorizationInvalidFlags;
  if (!rights) return errAuthorizationInvalidSet;
  if (rights->count > 0 && !rights->items) return errAuthorizationInvalidSet;
  for (uint32_t i = 0; i < rights->count; ++i) {
    if (!rights->items[i].name) return errAuthorizationInvalidSet;
  }
  // All or nothing: the reference gains rights only when every one is granted.
  std::set<std::string> gained;
  for (uint32_t i = 0; i < rights->count; ++i) {
    // Counted before the decision, so a refused right counts too, but those after it do not:
    // asking for three rights of which the second is refused adds 2.
    ++s.rightRequests;
    const std::string name = rights->items[i].name;
    if (ref->granted.count(name)) continue;
    if (!(flags & kAuthorizationFlagExtendRights)) return errAuthorizationDenied;
    if (name != kAuthorizationRightExecute || !IsAdministrator(s)) return errAuthorizationDenied;
    gained.insert(name);
  }
  // With kAuthorizationFlagDestroyRights the request is still decided, but the newly gained rights
  // are not kept on the reference.
  if (!(flags & kAuthorizationFlagDestroyRights)) ref->granted.merge(gained);
  return errAuthorizationSuccess;
}

}  // namespace

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment*,
                             AuthorizationFlags flags, AuthorizationRef* authorization) {
  if (!authorization) return errAuthorizationInvalidPointer;
  if (flags & ~kKnownFlags) return errAuthorizationInvalidFlags;
  Services& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  // An injected failure is used up by one creation; a call turned away above for its pointer or
  // flags leaves it waiting.
  if (s.failNextCreate != errAuthorizationSuccess) {
    const OSStatus status = s.failNextCreate;
    s.failNextCreate = errAuthorizationSuccess;
    return status;
  }
  auto* ref = new AuthorizationOpaqueRef;
  if (rights) {
    const OSStatus status = CopyRightsLocked(s, ref, rights, flags);
    if (status != errAuthorizationSuccess) {
      delete ref;
      return status;
    }
  }
  s.live.insert(ref);
  *authorization = ref;
  return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment*, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights) {
  if (authorizedRights) return errAuthorizationInvalidPointer;
  Services& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.live.count(authorization)) return errAuthorizationInvalidRef;
  return CopyRightsLocked(s, authorization, rights, flags);
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags) {
  if (flags & ~kKnownFlags) return errAuthorizationInvalidFlags;
  Services& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.live.erase(authorization)) return errAuthorizationInvalidRef;
  delete authorization;
  return errAuthorizationSuccess;
}

namespace auth::test {

void SetAdministrator(Administrator who) {
  std::lock_guard<std::mutex> guard(Get().lock);
  Get().who = who;
}

void FailNextCreate(OSStatus status) {
  std::lock_guard<std::mutex> guard(Get().lock);
  Get().failNextCreate = status;
}

int LiveReferences() {
  std::lock_guard<std::mutex> guard(Get().lock);
  return static_cast<int>(Get().live.size());
}

int RightRequests() {
  std::lock_guard<std::mutex> guard(Get().lock);
  return Get().rightRequests;
}

void Reset() {
  std::lock_guard<std::mutex> guard(Get().lock);
  Get().who = Administrator::kFromProcess;
  Get().failNextCreate = errAuthorizationSuccess;
  Get().rightRequests = 0;
}

}  // namespace auth::test
