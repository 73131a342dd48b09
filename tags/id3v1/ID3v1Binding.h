// How the container drives the ID3v1 format.
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& ID3v1Binding();

}  // namespace velmora
