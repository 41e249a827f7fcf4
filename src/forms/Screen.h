// The screen: its size and the program-wide mouse cursor.
#pragma once

int ScreenWidth();
int ScreenHeight();

// Cursor values as the program uses them.
enum TCursor { crDefault = 0, crHourGlass = -11 };

// Sets the program's cursor; crDefault gives the arrow back.
void SetScreenCursor(TCursor cursor);
TCursor ScreenCursor();
