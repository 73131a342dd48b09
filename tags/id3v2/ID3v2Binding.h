// How the container drives the ID3v2 format.
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& ID3v2Binding();

}  // namespace velmora
