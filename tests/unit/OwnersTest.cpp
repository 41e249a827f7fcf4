// The owners of system resources close what they hold when they go out of scope.
#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

#include "Handle.h"

namespace {

static_assert(!std::is_copy_constructible<THandle>::value, "owner must not be copied");
static_assert(!std::is_copy_assignable<THandle>::value, "owner must not be copied");

TEST(Owners, HandleIsClosedWhenItsOwnerGoes) {
  HANDLE raw = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  DWORD flags = 0;
  {
    THandle owner(raw);
    EXPECT_TRUE(owner.Valid());
    EXPECT_TRUE(GetHandleInformation(raw, &flags));
  }
  EXPECT_FALSE(GetHandleInformation(raw, &flags));

  // Closing early reports success once; the owner then holds nothing.
  THandle early(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  EXPECT_TRUE(early.Close());
  EXPECT_FALSE(early.Valid());
  EXPECT_TRUE(early.Close());
  EXPECT_FALSE(THandle(INVALID_HANDLE_VALUE).Valid());
  EXPECT_FALSE(THandle(nullptr).Valid());
}

}  // namespace
