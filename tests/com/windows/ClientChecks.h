// A small harness for the Windows test programs: named checks and the closing
// "N passed, M failed" line that the tests look for.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velmoracom::test {

// Counts passes and failures over one run. Only failures are printed, each with its description,
// so a run without failures prints just the closing line.
class TChecks {
public:
    void Check(bool ok, const std::string& what) {
        if (ok) {
            ++FPassed;
        } else {
            ++FFailed;
            std::printf("FAILED: %s\n", what.c_str());
        }
    }
    // Compares HRESULTs exactly, so S_FALSE or a positive library code such as 5 counts as a
    // failure where S_OK is expected.
    void CheckResult(HRESULT actual, HRESULT expected, const std::string& what) {
        if (actual != expected) {
            std::printf("FAILED: %s: 0x%08lX, expected 0x%08lX\n", what.c_str(), static_cast<unsigned long>(actual),
                        static_cast<unsigned long>(expected));
            ++FFailed;
        } else {
            ++FPassed;
        }
    }
    // Flushes so the summary reaches a redirected stdout before exit, then turns the tally into
    // the exit code: 0 when nothing failed, 1 otherwise.
    int Finish() {
        std::printf("%d passed, %d failed\n", FPassed, FFailed);
        std::fflush(stdout);
        return FFailed == 0 ? 0 : 1;
    }

private:
    int FPassed = 0;
    int FFailed = 0;
};

// A VARIANT that frees itself.
class TVariant {
public:
    // The value starts as VT_EMPTY, so an [out] the server never filled can be told apart by
    // Type().
    TVariant() { VariantInit(&FValue); }
    explicit TVariant(const wchar_t* text) : TVariant() {
        V_VT(&FValue) = VT_BSTR;
        V_BSTR(&FValue) = SysAllocString(text);
    }
    explicit TVariant(const std::wstring& text) : TVariant(text.c_str()) {}
    static TVariant Integer(LONG value) {
        TVariant v;
        V_VT(&v.FValue) = VT_I4;
        V_I4(&v.FValue) = value;
        return v;
    }
    static TVariant Null() {
        TVariant v;
        V_VT(&v.FValue) = VT_NULL;
        return v;
    }
    // Takes over the other's contents and resets it to VT_EMPTY, so only one destructor frees the
    // BSTR. Copying is deleted for the same reason, which is why Integer and Null return through
    // this move.
    TVariant(TVariant&& other) noexcept : FValue(other.FValue) { VariantInit(&other.FValue); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    ~TVariant() { VariantClear(&FValue); }

    // Address-of yields the inner VARIANT*, so a TVariant can be passed straight to an [out]
    // VARIANT* parameter. The TVariant object's own address is then not reachable through &.
    VARIANT* operator&() { return &FValue; }
    // Gives the VARIANT for by-value arguments. For a temporary such as *TVariant(L"x"), the BSTR
    // lives until the end of the full call expression.
    const VARIANT& operator*() const { return FValue; }
    VARTYPE Type() const { return V_VT(&FValue); }
    std::wstring Text() const {
        return V_VT(&FValue) == VT_BSTR && V_BSTR(&FValue) != nullptr ? std::wstring(V_BSTR(&FValue)) : std::wstring();
    }
    // -99999 marks a value of another type, so a check against an expected number fails instead of
    // reading the wrong union member.
    LONG Int() const { return V_VT(&FValue) == VT_I4 ? V_I4(&FValue) : -99999; }
    double Double() const { return V_VT(&FValue) == VT_R8 ? V_R8(&FValue) : -99999.0; }
    void Clear() { VariantClear(&FValue); }

private:
    VARIANT FValue;
};

// File contents, for comparisons.
inline std::vector<unsigned char> ReadFileBytes(const std::wstring& path) {
    // Returns empty when the file cannot be opened or the read fails; a short read is trimmed to
    // the bytes actually read.
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) bytes.clear();
        bytes.resize(read);
    }
    CloseHandle(file);
    return bytes;
}

// Reads from the stream's current position until Read returns no bytes, without seeking. Equality
// with a file's bytes therefore also shows the stream started at 0. The caller keeps and releases
// its own reference to object.
inline std::vector<unsigned char> ReadStreamBytes(IUnknown* object) {
    std::vector<unsigned char> bytes;
    IStream* stream = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)))) return bytes;
    unsigned char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) bytes.insert(bytes.end(), buffer, buffer + read);
    stream->Release();
    return bytes;
}

// Characters above 127 become '?', so a wide method name can go into a printf message.
inline std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace velmoracom::test
