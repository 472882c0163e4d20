// The telnet file the builder writes beside HRMD.DAT: the telnet address of
// each record, in record order, so the door can show how to reach a board.
#pragma once

#include <string>
#include <vector>

#include "quillbrn/database/index_builder.h"
#include "quillbrn/list/node_flags.h"

namespace hrmd::quillbrn {

// One entry: the host left-aligned and space-filled, the port right-aligned
// ("   23"); all spaces for an address without a host.
// REQUIRES: telnetAddressText(host, port) fits kTelnetShownWidth, as
// readBoardFlags makes sure; 1 <= port <= 65535.
std::string telnetEntry(const TelnetAddress& address);

// The whole file, one entry per record, named as `layout` names it
// (layout.telnetFileName: HRMDTEL.DAT for a classic database).
DatabaseFile telnetFile(const std::vector<TelnetAddress>& addresses, const Layout& layout);

}  // namespace hrmd::quillbrn
