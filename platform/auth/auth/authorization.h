// Authorisation services: a program asks for named rights on a reference
// and the system grants or refuses them.
//
// Here the one right that matters, "system.privilege.admin", is granted
// exactly when the program already runs with administrator rights (its
// effective user is root: the user started it with sudo or pkexec). The
// services never ask for a password and never store one: asking the user
// is not possible, so a right the program does not hold is refused, and
// every other right is refused. A right, once granted on a reference,
// stays granted on it until the reference is freed.
#pragma once

#include <cstddef>
#include <cstdint>

using OSStatus = int32_t;
using AuthorizationFlags = uint32_t;

enum : AuthorizationFlags {
  kAuthorizationFlagDefaults = 0,
  kAuthorizationFlagInteractionAllowed = 1u << 0,
  kAuthorizationFlagExtendRights = 1u << 1,
  kAuthorizationFlagPartialRights = 1u << 2,
  kAuthorizationFlagDestroyRights = 1u << 3,
  kAuthorizationFlagPreAuthorize = 1u << 4,
};

enum : OSStatus {
  errAuthorizationSuccess = 0,
  errAuthorizationInvalidSet = -60001,
  errAuthorizationInvalidRef = -60002,
  errAuthorizationInvalidTag = -60003,
  errAuthorizationInvalidPointer = -60004,
  errAuthorizationDenied = -60005,
  errAuthorizationCanceled = -60006,
  errAuthorizationInteractionNotAllowed = -60007,
  errAuthorizationInternal = -60008,
  errAuthorizationInvalidFlags = -60011,
};

// The right to act as an administrator.
inline constexpr char kAuthorizationRightExecute[] = "system.privilege.admin";

struct AuthorizationItem {
  const char* name;
  size_t valueLength;
  void* value;
  uint32_t flags;
};

struct AuthorizationItemSet {
  uint32_t count;
  AuthorizationItem* items;
};

using AuthorizationRights = AuthorizationItemSet;
using AuthorizationEnvironment = AuthorizationItemSet;

inline constexpr const AuthorizationEnvironment* kAuthorizationEmptyEnvironment = nullptr;

struct AuthorizationOpaqueRef;
using AuthorizationRef = AuthorizationOpaqueRef*;

// Creates a reference in `authorization`; with rights, obtains them as
// AuthorizationCopyRights does (and creates nothing when that fails).
OSStatus AuthorizationCreate(const AuthorizationRights* rights,
                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                             AuthorizationRef* authorization);

// Obtains every right of the set on the reference. Rights not yet held
// need kAuthorizationFlagExtendRights. `authorizedRights` must be null:
// these services hand back no copy of the rights.
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment,
                                 AuthorizationFlags flags, AuthorizationRights** authorizedRights);

// Frees the reference and every right granted on it.
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);
