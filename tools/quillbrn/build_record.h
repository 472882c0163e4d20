// The small file a build from a directory (--from) leaves beside the
// database it wrote, saying which list and which filters it was built from,
// so that a run with nothing new leaves the database alone. The door never
// reads it.
#pragma once

#include <string>
#include <string_view>

#include "quillbrn/record_fitter.h"

namespace hrmd::quillbrn {

constexpr char kBuildRecordName[] = "quillbrn.from";

// The record's text: the list's name, its first line and checksum, and the
// filters.
std::string buildRecord(const std::string& listName, std::string_view listText,
                        const EntryFilters& filters);

// Whether two records describe the same build: the same list (by its first
// line and checksum, under whatever name) and the same filters.
bool sameBuild(std::string_view recorded, std::string_view current);

}  // namespace hrmd::quillbrn
