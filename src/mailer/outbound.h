#pragma once
// The names of a binkley-style outbound: a node's files, the folders of
// other zones, the lines of a flow file, and the temporary names this
// program writes under. Names only, no I/O.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_string.h"
#include "mailer/node_address.h"

namespace ostrivane {

// value in `digits` lower-case hex digits, more where it needs them.
std::string LowerHex(std::uint32_t value, int digits);

// The outbound's files for a node: net and node in four lower-case hex
// digits each ("0e1e0064" for 1:3614/100), the extension to add.
std::string OutboundBaseName(NodeAddress address);

// The folder of a zone other than the domain's own is the domain's folder
// with this after it: a dot and the zone in three hex digits (four above
// 4095), ".002" for zone 2.
std::string ZoneFolderSuffix(std::uint16_t zone);
// The zone a folder's name says it holds (".002" at its end), if it says.
std::optional<std::uint16_t> ZoneOfFolderName(std::string_view folder);

// A flow file with one more line naming a file to send as it is; the
// existing lines stay, in the line ends they use.
ByteString ExtendFlowFile(const ByteString& flowFile, const std::string& path);
// Whether a line of the flow file sends this file already (with or without
// the mark of what to do with it after sending).
bool FlowFileNames(const ByteString& flowFile, const std::string& path);

// The temporary names this program writes under, a dot first so that no
// mailer sends them, and the process that made one, from its name.
std::string TemporaryName(long processId, std::string_view unique);
std::optional<long> TemporaryMaker(std::string_view name);

}  // namespace ostrivane
