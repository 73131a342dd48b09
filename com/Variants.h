// Automation arguments in and out: VARIANT texts, integers and numbers.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>

namespace velmoracom {

// A VARIANT argument as text by the automation conversion rules (a number
// becomes its digits, Empty an empty text); the conversion's failure, such
// as DISP_E_TYPEMISMATCH for Null or an object, otherwise.
HRESULT TextArgument(const VARIANT& value, std::u16string& text);

// [out] VARIANTs are the caller's to free, never ours to read: each setter
// overwrites without freeing.
void SetEmpty(VARIANT* out);
HRESULT SetText(VARIANT* out, const std::u16string& text);
void SetInteger(VARIANT* out, int32_t value);
void SetInteger64(VARIANT* out, int64_t value);
void SetNumber(VARIANT* out, double value);

}  // namespace velmoracom
