// How the container drives the Ogg Vorbis, Opus and Theora comment header.
#pragma once

#include "tags/core/FormatBinding.h"

namespace velmora {

const TFormatBinding& OggBinding();

}  // namespace velmora
