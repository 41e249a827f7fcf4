// The owners of system resources close what they hold when they go out of scope.
#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

#include "GdiOwners.h"
#include "Handle.h"

namespace {

// Two copies would hold the same handle and both would close it; the second close could hit an
// unrelated handle that has been given the same value since.
static_assert(!std::is_copy_constructible<THandle>::value, "owner must not be copied");
static_assert(!std::is_copy_assignable<THandle>::value, "owner must not be copied");
static_assert(!std::is_copy_constructible<TWindowDC>::value, "owner must not be copied");
static_assert(!std::is_copy_constructible<TPaintDC>::value, "owner must not be copied");
static_assert(!std::is_copy_constructible<TSelectObject>::value, "owner must not be copied");

TEST(Owners, HandleIsClosedWhenItsOwnerGoes) {
  HANDLE raw = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  DWORD flags = 0;
  {
    THandle owner(raw);
    EXPECT_TRUE(owner.Valid());
    // The call succeeds for an open handle and fails for a closed one, so the raw value kept
    // outside the owner shows when the close happens.
    EXPECT_TRUE(GetHandleInformation(raw, &flags));
  }
  EXPECT_FALSE(GetHandleInformation(raw, &flags));

  // Closing early reports success once; the owner then holds nothing.
  THandle early(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  EXPECT_TRUE(early.Close());
  EXPECT_FALSE(early.Valid());
  // With nothing left to close the result is still true, so it does not tell whether this call
  // closed a handle.
  EXPECT_TRUE(early.Close());
  // Windows functions report failure with either value, CreateFile with this one and CreateEvent
  // with null, so neither counts as a handle.
  EXPECT_FALSE(THandle(INVALID_HANDLE_VALUE).Valid());
  EXPECT_FALSE(THandle(nullptr).Valid());
}

// A selected object is replaced by the one it displaced; a paint cycle validates the window.
TEST(Owners, PaintResourcesAreGivenBack) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  {
    TWindowDC dc(window);
    ASSERT_NE(dc.Get(), nullptr);
    const HGDIOBJ before = GetCurrentObject(dc.Get(), OBJ_FONT);
    // The font must differ from the selected one, or the checks below could not see the change and
    // its undoing.
    const HGDIOBJ other = GetStockObject(before == GetStockObject(ANSI_FIXED_FONT)
                                             ? ANSI_VAR_FONT
                                             : ANSI_FIXED_FONT);
    {
      TSelectObject select(dc.Get(), other);
      EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), other);
    }
    // Checked while the device context is still held, which is why the selection has an inner
    // scope.
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), before);
  }
  InvalidateRect(window, nullptr, FALSE);
  // Asking for the update region does not clear it, so it is still there for the paint cycle.
  EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
  {
    TPaintDC paint(window);
    EXPECT_NE(paint.Get(), nullptr);
  }
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  DestroyWindow(window);
}

}  // namespace
