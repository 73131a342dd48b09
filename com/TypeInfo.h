// The type information of ITagManager, from the type library inside this DLL.
#pragma once

#include <oaidl.h>

namespace velmoracom {

// Loaded once; the caller gets its own reference.
HRESULT TagManagerTypeInfo(ITypeInfo** info);

}  // namespace velmoracom
