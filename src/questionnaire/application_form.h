#pragma once
// The application file as this program writes it, read back: whether a
// file is of that form, and the board's name it files.

#include "base/byte_string.h"

namespace ostrivane {

// The board's name from an application of the program's own form: the
// header, the yes-or-no line and every question's line under its label, in
// order, each ended by CR LF. Throws HandOverError for any other bytes.
ByteString BoardNameOfApplication(const ByteString& application);

}  // namespace ostrivane
