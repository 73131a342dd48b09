// How the container drives the APEv2 format.
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& APEv2Binding();

}  // namespace velmora
