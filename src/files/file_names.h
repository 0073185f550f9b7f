#pragma once
// How the program's byte-string file names become host paths.

#include <string>

#include "base/byte_string.h"
#include "files/host_files.h"

namespace ostrivane {

struct FileName {
  bool isDevice = false;   // KYBD:, SCRN:, CONS:, COM1:, COM2:, LPT1:, LPT2:, LPT3:, PIPE:
  ByteString fullPath;     // upper-cased full path, for the "already open" check
  std::string hostPath;    // where the file is, or would be created: relative to the current directory unless absolute
};

// Raises 52 for an empty name, 68 for a drive letter or an unreadable current
// directory, 64 for a malformed name or one past the host's path limit. A
// device name comes back with isDevice set; the caller raises its own error.
FileName ResolveFileName(const ByteString& name, HostFiles& files);

}  // namespace ostrivane
