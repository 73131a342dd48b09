// The common base of every format's native tag object. The container holds
// one per built-in format without knowing its type; each format folder reaches
// its own through TTags::Native<T>(), which needs only that format's header.
#pragma once

namespace velmora {

class TNativeTag {
public:
    virtual ~TNativeTag() = default;
};

}  // namespace velmora
