// `ironmire check-data [FILE...]`: lists every fault of level and profile files, one a line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace ironmire {

// The faults check-data lists; the count goes on past them.
inline constexpr std::size_t kListedFaults = 100;

// With no files, checks dataDir/data/maps.json and dataDir/data/ai_types.json. A named file is
// a level file when its top level holds "default" as an array, or as an object with more of a
// level's keys than of a profile's; a profile file when it is an object of objects; otherwise
// its name decides ("map" in it: level file; "ai_type" or "profile": profile file). When the
// shape alone did not decide, the file's first fault says which kind it was checked as, and
// why. A level file of one campaign, unless it is named "maps.json", is checked as a campaign of
// the player's own (the file of one campaign that levels/ of the save folder holds). Profiles
// are checked against the "aiType" names of the level files checked with them
// or, when none is, of dataDir/data/maps.json.
// Prints one line for each of the first kListedFaults faults, "and N more" for the faults
// past them, and then "N faults" (all of them) or "no faults". A file named from outside is
// shown as engine::shownFileName gives it. Returns 0 when clean, 1 when any fault is found, 2
// when a file does not exist or cannot be read.
int runCheckData(const std::vector<std::string>& files, const std::filesystem::path& dataDir,
                 std::ostream& out);

}  // namespace ironmire
