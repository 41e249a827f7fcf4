// A program compressed in place, as the packer writes the front of a packed installer: every
// section but the start code (".boot", linked in from src/boot), the thread-local template
// and the resources is emptied and its bytes compressed into a new last section ".tvkpack";
// the start code becomes the entry point, decodes them when the program starts, applies the
// relocations and resolves the imports, then runs the program's own entry point; while it
// decodes, a thread of its own loads the common controls (the window system with them), which
// the program needs first. The resources stay where they were, so the version information
// can still be put in place.
#pragma once

#include <string>

// Compresses image (a whole program file, without a certificate table or appended data) in
// place at LZMA level 0 to 9. A program without the start code is left as it is (squeezed
// false). False, with a message, when the program cannot be compressed this way.
bool SqueezeProgram(std::string& image, int level, bool& squeezed, std::string& error);
