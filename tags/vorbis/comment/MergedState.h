// The container as a format's merge left it. A save writes into the format
// only what changed since, so that values the container took from other
// formats do not land in this one unless the user set them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tags/core/PictureStructure.h"

namespace velmora {

struct TMergedState {
    bool Taken = false;
    std::vector<std::pair<std::u16string, std::u16string>> Items;  // names upper-cased
    std::vector<TFlacTagCoverArtInfo> Pictures;                    // without their data
    std::vector<size_t> PictureHashes;
};

}  // namespace velmora
