/*
 * Turns automation VARIANT arguments into UTF-16 strings and fills [out] VARIANTs. Input is
 * converted to a BSTR copy that is freed after its text is taken; each setter first resets its
 * target with VariantInit, then sets the type tag and value.
 */
#include "Variants.h"

namespace velmoracom {

HRESULT TextArgument(const VARIANT& value, std::u16string& text) {
    VARIANT converted;
    VariantInit(&converted);
    // Converts into a separate VARIANT, leaving the argument untouched; the const_cast is needed
    // only because the API takes a non-const pointer.
    HRESULT result = VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_BSTR);
    if (FAILED(result)) return result;
    const BSTR bstr = V_BSTR(&converted);
    // SysStringLen gives the length, so embedded NULs survive; a null BSTR counts as an empty
    // text.
    text.assign(reinterpret_cast<const char16_t*>(bstr), bstr != nullptr ? SysStringLen(bstr) : 0);
    VariantClear(&converted);
    return S_OK;
}

void SetEmpty(VARIANT* out) { VariantInit(out); }

HRESULT SetText(VARIANT* out, const std::u16string& text) {
    VariantInit(out);
    // An empty text gives a zero-length BSTR, not a null one; on failure the output stays
    // VT_EMPTY.
    BSTR bstr = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
    if (bstr == nullptr) return E_OUTOFMEMORY;
    V_VT(out) = VT_BSTR;
    V_BSTR(out) = bstr;
    return S_OK;
}

void SetInteger(VARIANT* out, int32_t value) {
    VariantInit(out);
    V_VT(out) = VT_I4;
    V_I4(out) = value;
}

void SetInteger64(VARIANT* out, int64_t value) {
    VariantInit(out);
    V_VT(out) = VT_I8;
    V_I8(out) = value;
}

void SetNumber(VARIANT* out, double value) {
    VariantInit(out);
    V_VT(out) = VT_R8;
    V_R8(out) = value;
}

}  // namespace velmoracom
