// How the container drives the FLAC format (native and Ogg FLAC).
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& FlacBinding();

}  // namespace velmora
