// The destination folder as the user typed it or picked it in the folder chooser. The edit
// holds the user's characters in UTF-16; the program works in code page 936 (the script's
// placeholders, Uninst.log), so a folder with a character that 936 lacks ("ß", an emoji, a
// Korean name) cannot be installed into: it would become another folder, or none.
#pragma once

#include <string>

class TControl;

// The message that refuses such a folder; %s is the folder with "?" for each character that
// code page 936 lacks.
extern const char kMsgFolderNotHeld[];

// True when code page 936 holds every character of the edit's text. Otherwise shows the
// refusal in an error box (with the default beep) and returns false; nothing else happens.
bool DestinationHeld(const TControl& edit);
