#pragma once
// A configuration file the sysop names (binkd's and the files it
// includes): read whole, if it is an ordinary file of a sane size.

#include <string>

#include "base/byte_string.h"

namespace ostrivane {

// Throws HandOverError when it cannot be read.
ByteString ReadConfigFile(const std::string& path);

}  // namespace ostrivane
