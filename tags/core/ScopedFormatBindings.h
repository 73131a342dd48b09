// Test support: replaces the built-in format list for one scope, so that the
// container's loading, merging, saving and removal passes can be driven by
// stand-in formats that record what the container asks of them.
#pragma once

#include <vector>

#include "tags/core/FormatBinding.h"

namespace velmora {

class TScopedFormatBindings {
public:
    // The bindings, in the container's fixed order; they must outlive the scope.
    explicit TScopedFormatBindings(std::vector<const TFormatBinding*> bindings);
    ~TScopedFormatBindings();
    TScopedFormatBindings(const TScopedFormatBindings&) = delete;
    TScopedFormatBindings& operator=(const TScopedFormatBindings&) = delete;

private:
    std::vector<const TFormatBinding*> FBindings;
    const std::vector<const TFormatBinding*>* FPrevious;
};

}  // namespace velmora
