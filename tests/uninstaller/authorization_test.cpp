// The authorisation services' stand-in: administrator rights only for a
// program that already has them, nothing asked, references checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include "auth/authorization.h"
#include "auth/test_hooks.h"

namespace {

using auth::test::Administrator;

class Authorization : public ::testing::Test {
 protected:
  void SetUp() override { auth::test::Reset(); }
  void TearDown() override {
    EXPECT_EQ(auth::test::LiveReferences(), 0);
    auth::test::Reset();
  }
  // Asks for a single right and passes null for the returned set, so the status is the whole
  // answer. The item and the set live on the stack, for the length of the call.
  static OSStatus Ask(AuthorizationRef ref, const char* right, AuthorizationFlags flags) {
    AuthorizationItem item{right, 0, nullptr, 0};
    AuthorizationRights rights{1, &item};
    return AuthorizationCopyRights(ref, &rights, kAuthorizationEmptyEnvironment, flags, nullptr);
  }
};

// Asks for a right the reference may not hold yet. With kAuthorizationFlagDefaults instead, a
// request succeeds only for a right already granted on the reference.
constexpr AuthorizationFlags kObtain = kAuthorizationFlagInteractionAllowed |
                                       kAuthorizationFlagExtendRights |
                                       kAuthorizationFlagPreAuthorize;

TEST_F(Authorization, GrantsTheAdministratorRightOnlyToAnAdministrator) {
  AuthorizationRef ref = nullptr;
  ASSERT_EQ(AuthorizationCreate(nullptr, kAuthorizationEmptyEnvironment, kAuthorizationFlagDefaults,
                                &ref),
            0);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(auth::test::LiveReferences(), 1);

  auth::test::SetAdministrator(Administrator::kDenied);
  EXPECT_EQ(Ask(ref, "system.privilege.admin", kObtain), errAuthorizationDenied);
  auth::test::SetAdministrator(Administrator::kGranted);
  EXPECT_EQ(Ask(ref, "system.privilege.admin", kAuthorizationFlagDefaults), errAuthorizationDenied)
      << "a right not yet held needs the extend flag";
  EXPECT_EQ(Ask(ref, "system.privilege.admin", kObtain), errAuthorizationSuccess);
  // Being administrator is not enough: a right of another name is still refused.
  EXPECT_EQ(Ask(ref, "system.privilege.taskport", kObtain), errAuthorizationDenied);
  // Once granted on the reference, it stays granted there.
  auth::test::SetAdministrator(Administrator::kDenied);
  EXPECT_EQ(Ask(ref, "system.privilege.admin", kAuthorizationFlagDefaults),
            errAuthorizationSuccess);
  // The five calls of Ask so far, refused ones included: three denials and two grants.
  EXPECT_EQ(auth::test::RightRequests(), 5);

  // The reference holds the right by now, so the errors that follow come from the arguments and
  // not from a denial.
  EXPECT_EQ(Ask(ref, "system.privilege.admin", 0x100), errAuthorizationInvalidFlags);
  AuthorizationItem item{"system.privilege.admin", 0, nullptr, 0};
  AuthorizationRights rights{1, &item};
  AuthorizationRights* copy = nullptr;
  EXPECT_EQ(AuthorizationCopyRights(ref, &rights, nullptr, kObtain, &copy),
            errAuthorizationInvalidPointer);
  EXPECT_EQ(AuthorizationCopyRights(ref, nullptr, nullptr, kObtain, nullptr),
            errAuthorizationInvalidSet);

  EXPECT_EQ(AuthorizationFree(ref, kAuthorizationFlagDefaults), errAuthorizationSuccess);
  EXPECT_EQ(AuthorizationFree(ref, kAuthorizationFlagDefaults), errAuthorizationInvalidRef);
  EXPECT_EQ(Ask(ref, "system.privilege.admin", kObtain), errAuthorizationInvalidRef);

  // Left to itself, the process decides: root is administrator.
  auth::test::Reset();
  ASSERT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &ref), 0);
  // Both sides are truth values, so the check holds whether or not the tests run as root.
  EXPECT_EQ(Ask(ref, "system.privilege.admin", kObtain) == errAuthorizationSuccess, geteuid() == 0);
  EXPECT_EQ(AuthorizationFree(ref, kAuthorizationFlagDefaults), errAuthorizationSuccess);
}

TEST_F(Authorization, CreatingWithRightsMakesNothingWhenTheyAreRefused) {
  AuthorizationItem item{"system.privilege.admin", 0, nullptr, 0};
  AuthorizationRights rights{1, &item};
  AuthorizationRef ref = nullptr;
  auth::test::SetAdministrator(Administrator::kDenied);
  EXPECT_EQ(AuthorizationCreate(&rights, nullptr, kObtain, &ref), errAuthorizationDenied);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(auth::test::LiveReferences(), 0);

  auth::test::SetAdministrator(Administrator::kGranted);
  ASSERT_EQ(AuthorizationCreate(&rights, nullptr, kObtain, &ref), errAuthorizationSuccess);
  auth::test::SetAdministrator(Administrator::kDenied);
  // Succeeds without the extend flag and with the administrator answer withdrawn, so creation
  // itself must have recorded the right on the reference.
  EXPECT_EQ(Ask(ref, "system.privilege.admin", kAuthorizationFlagDefaults),
            errAuthorizationSuccess);
  EXPECT_EQ(AuthorizationFree(ref, kAuthorizationFlagDefaults), errAuthorizationSuccess);

  auth::test::FailNextCreate(errAuthorizationInternal);
  // Neither failed creation may leave a reference behind; TearDown checks that.
  EXPECT_EQ(AuthorizationCreate(nullptr, nullptr, 0, &ref), errAuthorizationInternal);
  EXPECT_EQ(AuthorizationCreate(nullptr, nullptr, 0, nullptr), errAuthorizationInvalidPointer);
}

}  // namespace
