#pragma once
// The name of the application's renamed copy, the file the closing
// instructions ask for and the flow file attaches.

#include <string>

#include "base/byte_string.h"

namespace ostrivane {

// The first five letters of the board's name, upper case, with .TXT.
// Letters a-z and digits count as they are; code page 437's Latin letters
// count as their plain letter (ß and æ as two); every other byte (blanks,
// punctuation, symbols) is left out. A name with none of them gives BBS; a
// DOS device name gets a _ after it.
std::string RenamedFileName(const ByteString& boardName);

}  // namespace ostrivane
