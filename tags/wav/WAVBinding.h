// How the container drives the WAV format.
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& WAVBinding();

}  // namespace velmora
