// How the container drives the WMA format.
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& WMABinding();

}  // namespace velmora
