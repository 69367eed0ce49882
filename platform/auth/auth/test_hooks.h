// Test hooks of the authorisation services: who counts as administrator,
// failures to inject, and counts to look at. Only tests include this.
#pragma once

#include "auth/authorization.h"

namespace auth::test {

enum class Administrator {
  kFromProcess,  // root (effective user 0) is administrator; the normal case
  kGranted,      // as if the program ran as root
  kDenied,       // as if it did not
};
void SetAdministrator(Administrator who);

// The next AuthorizationCreate fails with this status (0: none).
void FailNextCreate(OSStatus status);

// References created and not freed.
int LiveReferences();
// Rights asked for with AuthorizationCopyRights (or on creation), granted
// or not.
int RightRequests();

// Back to the normal case, counts cleared (live references stay counted).
void Reset();

}  // namespace auth::test
