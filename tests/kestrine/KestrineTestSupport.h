// Helpers for the tests of libkestrine.so, which use nothing of the library
// but its C header.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "kestrine.h"
#include "tests/support/TestSupport.h"

namespace kestrine::test {

using namespace velmora::test;

// UTF-8 to UTF-16 and back, for file names and texts of the tests.
std::u16string U16(const std::string& utf8);
std::string U8(const char16_t* utf16);  // "" for null

// An instance, freed with the object.
class TInstance {
public:
    TInstance() : FHandle(Velmora_Create()) {}
    ~TInstance() { Velmora_Free(FHandle); }
    TInstance(const TInstance&) = delete;
    TInstance& operator=(const TInstance&) = delete;
    operator VelmoraHandle() const { return FHandle; }

    // Velmora_Load of every format with pictures.
    int32_t Load(const std::string& fileName, int32_t tagType = VELMORA_TT_AUTOMATIC) {
        return Velmora_Load(FHandle, U16(fileName).c_str(), tagType, 1);
    }
    int32_t Save(const std::string& fileName, int32_t tagType = VELMORA_TT_AUTOMATIC) {
        return Velmora_Save(FHandle, U16(fileName).c_str(), tagType);
    }
    std::string Get(const char16_t* name) { return U8(Velmora_GetTag(FHandle, name, VELMORA_TT_AUTOMATIC)); }

private:
    VelmoraHandle FHandle;
};

// A freed handle: live once, refused ever after.
VelmoraHandle DeadHandle();

}  // namespace kestrine::test
