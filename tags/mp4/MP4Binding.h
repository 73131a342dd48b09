// How the container drives the MP4 format.
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& MP4Binding();

}  // namespace velmora
