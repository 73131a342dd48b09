// The class object of TagManager: a new object for every request.
#pragma once

#include <objbase.h>

namespace velmoracom {

IClassFactory& TagManagerFactory();

}  // namespace velmoracom
