// A node list many times the size of a real one, made from it as the
// figures need it: each copy of the real list's boards in zones of its own
// (zone z of copy c is zone z + 10c), every board where the real one is, in
// its net, city and number, with the BBS names and sysop names of the
// copies after the first drawn at random from the real list's own. Nothing
// of the real list is kept: it is read where it lies, each run.
#pragma once

#include <string>

namespace hrmd::bench {

// `list` (an FTS-5000 list) `times` over, at most `mostBoards` boards, with
// a first line of its own and the checksum that line states.
std::string scaledNodeList(const std::string& list, int times, int mostBoards);

}  // namespace hrmd::bench
