/*
 * Implements the ITagManager automation object over one Kestrine tag instance handle. Each method
 * converts its VARIANT arguments to UTF-16 text, calls the matching function of the bound table,
 * and maps the answer to an HRESULT and [out] VARIANTs. Create acquires the shared table and a new
 * handle; the destructor frees both, so Kestrine.dll stays bound while any object lives. IDispatch
 * calls go through the type information from TagManagerTypeInfo to the same methods. Guarded keeps
 * exceptions from leaving the methods it wraps.
 */
#include "TagManager.h"

#include <wrl/client.h>

#include <initializer_list>
#include <new>
#include <vector>

#include "Streams.h"
#include "TagManagerCalls.h"
#include "TypeInfo.h"
#include "Variants.h"

namespace velmoracom {

using Microsoft::WRL::ComPtr;

namespace {

// The Velmora function's Boolean as S_OK or S_FALSE.
HRESULT Boolean(int32_t result) { return result != 0 ? S_OK : S_FALSE; }
// The library's result code as it is: 0 is S_OK, its other codes are positive.
HRESULT Raw(int32_t result) { return static_cast<HRESULT>(result); }

template <typename TBody>
HRESULT Guarded(TBody&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Lets a method check all its [out] pointers before it writes any of them.
bool AnyNull(std::initializer_list<const void*> pointers) {
    for (const void* pointer : pointers)
        if (pointer == nullptr) return true;
    return false;
}

// VARIANT arguments as texts; the first conversion that fails decides.
class TTextArguments {
public:
    // After the first failure, later calls skip conversion and return empty text, so one check of
    // Result after all arguments is enough.
    std::u16string operator()(const VARIANT& value) {
        std::u16string text;
        if (SUCCEEDED(FResult)) FResult = TextArgument(value, text);
        return text;
    }
    HRESULT Result() const { return FResult; }

private:
    HRESULT FResult = S_OK;
};

// [out] VARIANTs filled one after the other; when one cannot be, those
// already filled are freed again, so a failing call hands out nothing.
class TOutputs {
public:
    // Each output is emptied and recorded even after an earlier failure, so Finish knows every
    // VARIANT it may have to clear.
    void Text(VARIANT* out, const std::u16string& text) {
        Take(out);
        if (SUCCEEDED(FResult)) FResult = SetText(out, text);
    }
    // Number outputs cannot fail. Only Text conversions set FResult.
    void Integer(VARIANT* out, int32_t value) {
        Take(out);
        SetInteger(out, value);
    }
    void Integer64(VARIANT* out, int64_t value) {
        Take(out);
        SetInteger64(out, value);
    }
    void Number(VARIANT* out, double value) {
        Take(out);
        SetNumber(out, value);
    }
    // Returns the given success code when every text was set. Otherwise it clears every recorded
    // output, which leaves them VT_EMPTY, and returns the first error.
    HRESULT Finish(HRESULT success) {
        if (SUCCEEDED(FResult)) return success;
        for (VARIANT* out : FFilled) VariantClear(out);
        return FResult;
    }

private:
    void Take(VARIANT* out) {
        SetEmpty(out);
        FFilled.push_back(out);
    }
    HRESULT FResult = S_OK;
    std::vector<VARIANT*> FFilled;
};

// A buffer Kestrine handed out, released with the function it names for it.
class TLibraryBuffer {
public:
    // Keeps a reference to the table, so it must not outlive the TTagManager whose K it was given.
    TLibraryBuffer(const TKestrine& kestrine, void* buffer) : K(kestrine), FBuffer(buffer) {}
    ~TLibraryBuffer() {
        // A null buffer needs no release, which covers a call that handed none out.
        if (FBuffer != nullptr) K.Velmora_FreeSaveHandle(FBuffer);
    }
    TLibraryBuffer(const TLibraryBuffer&) = delete;
    TLibraryBuffer& operator=(const TLibraryBuffer&) = delete;

private:
    const TKestrine& K;
    void* FBuffer;
};

}  // namespace

// Acquires the table, creates a handle and builds the object. Each failure undoes the earlier
// steps in reverse, so the user count stays balanced.
HRESULT TTagManager::Create(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const TKestrine* kestrine = nullptr;
    HRESULT result = AcquireKestrine(kestrine);
    if (FAILED(result)) return result;
    VelmoraHandle handle = kestrine->Velmora_Create();
    // A null handle is taken as out of memory, and the acquired table is released again.
    if (handle == nullptr) {
        ReleaseKestrine();
        return E_OUTOFMEMORY;
    }
    auto* manager = new (std::nothrow) TTagManager(*kestrine, handle);
    if (manager == nullptr) {
        kestrine->Velmora_Free(handle);
        ReleaseKestrine();
        return E_OUTOFMEMORY;
    }
    result = manager->QueryInterface(riid, object);
    // QueryInterface takes the caller's reference, and this Release gives up the creation
    // reference. If QueryInterface failed, the object goes away here.
    manager->Release();
    return result;
}

TTagManager::~TTagManager() {
    // The handle is freed before ReleaseKestrine, while the library is still counted and cannot be
    // unbound.
    K.Velmora_Free(TagsInstanceHandle);
    ReleaseKestrine();
}

HRESULT TTagManager::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    // IUnknown, IDispatch and ITagManager all share the one ITagManager pointer.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ITagManager) {
        *object = static_cast<ITagManager*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TTagManager::AddRef() { return ++FReferences; }

ULONG TTagManager::Release() {
    ULONG left = --FReferences;
    // The destructor runs at zero and frees the handle. left is returned from a local because the
    // object is gone by then.
    if (left == 0) delete this;
    return left;
}

HRESULT TTagManager::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT TTagManager::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    // Only index 0 exists, matching the count of 1 reported by GetTypeInfoCount.
    if (index != 0) return DISP_E_BADINDEX;
    return TagManagerTypeInfo(info);
}

HRESULT TTagManager::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    // IDispatch requires IID_NULL here, and Invoke checks the same.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ComPtr<ITypeInfo> info;
    HRESULT result = TagManagerTypeInfo(&info);
    return FAILED(result) ? result : DispGetIDsOfNames(info.Get(), names, count, ids);
}

HRESULT TTagManager::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                            EXCEPINFO* exception, UINT* argumentError) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ComPtr<ITypeInfo> info;
    HRESULT found = TagManagerTypeInfo(&info);
    if (FAILED(found)) return found;
    // DispInvoke calls through the ITagManager vtable described by the type info, so the pointer
    // passed must be the ITagManager one.
    return DispInvoke(static_cast<ITagManager*>(this), info.Get(), id, flags, parameters, result, exception,
                      argumentError);
}

HRESULT TTagManager::LoadFromFile(VARIANT FileName, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(FileName);
        if (FAILED(text.Result())) return text.Result();
        // The load's result code is returned as it is, as explained at Raw.
        return Raw(K.Velmora_Load(TagsInstanceHandle, name.c_str(), TagType, -1));
    });
}

HRESULT TTagManager::SaveToFile(VARIANT FileName, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(FileName);
        if (FAILED(text.Result())) return text.Result();
        return Raw(K.Velmora_Save(TagsInstanceHandle, name.c_str(), TagType));
    });
}

HRESULT TTagManager::GetTagByIndex(LONG Index, LONG TagType, VARIANT* Name, VARIANT* Tag, VARIANT* Language,
                                   VARIANT* Description, VARIANT* ExtTagType, VARIANT* NameValue, VARIANT* MeanValue,
                                   VARIANT* DataType) {
    // All pointers are checked before any is written, and all are emptied before the work starts.
    // An S_FALSE or a failure therefore leaves every one of them VT_EMPTY.
    if (AnyNull({Name, Tag, Language, Description, ExtTagType, NameValue, MeanValue, DataType})) return E_POINTER;
    for (VARIANT* out : {Name, Tag, Language, Description, ExtTagType, NameValue, MeanValue, DataType}) SetEmpty(out);
    return Guarded([&]() -> HRESULT {
        // A tag type without an item form answers S_FALSE with the outputs still empty.
        if (!HasItemForm(TagType)) return S_FALSE;
        TItemRecord record(TagType);
        // A zero answer means no item was found at that index for that type.
        if (K.Velmora_GetTagByIndexEx(TagsInstanceHandle, Index, TagType, record.Get()) == 0) return S_FALSE;
        const TTagByIndexOutputs read = ReadTagByIndex(record);
        TOutputs out;
        out.Text(Name, read.Name);
        out.Text(Tag, read.Tag);
        out.Text(Language, read.Language);
        out.Text(Description, read.Description);
        out.Integer(ExtTagType, read.ExtTagType);
        out.Text(NameValue, read.NameValue);
        out.Text(MeanValue, read.MeanValue);
        out.Integer(DataType, read.DataType);
        return out.Finish(S_OK);
    });
}

HRESULT TTagManager::GetTagByName(VARIANT Name, VARIANT* Tag, LONG TagType) {
    if (Tag == nullptr) return E_POINTER;
    SetEmpty(Tag);
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name);
        if (FAILED(text.Result())) return text.Result();
        TOutputs out;
        // The library's text goes through TextOf before being placed in the VARIANT.
        out.Text(Tag, TextOf(K.Velmora_GetTag(TagsInstanceHandle, name.c_str(), TagType)));
        return out.Finish(S_OK);
    });
}

HRESULT TTagManager::SetTag(VARIANT Name, VARIANT Value, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name), value = text(Value);
        if (FAILED(text.Result())) return text.Result();
        // SetTag and DeleteTag answer S_OK or S_FALSE, whereas AddTag passes the library code
        // through.
        return Boolean(K.Velmora_SetTag(TagsInstanceHandle, name.c_str(), value.c_str(), TagType));
    });
}

HRESULT TTagManager::DeleteTagByName(VARIANT Name, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name);
        if (FAILED(text.Result())) return text.Result();
        return Boolean(K.Velmora_DeleteTag(TagsInstanceHandle, name.c_str(), TagType));
    });
}

HRESULT TTagManager::DeleteTagByIndex(LONG Index, LONG TagType) {
    // There is no argument to convert here, so this method has no Guarded wrapper.
    return Boolean(K.Velmora_DeleteTagByIndex(TagsInstanceHandle, Index, TagType));
}

HRESULT TTagManager::GetCoverArtToFile(LONG Index, VARIANT FileName, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(FileName);
        if (FAILED(text.Result())) return text.Result();
        // Kestrine takes the tag type before the index here, the reverse of the COM signature.
        return Boolean(K.Velmora_GetCoverArtToFile(TagsInstanceHandle, TagType, Index, name.c_str()));
    });
}

HRESULT TTagManager::AddCoverArtFromFile(VARIANT FileName, VARIANT Name, VARIANT Description, LONG CoverType,
                                         LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string file = text(FileName), name = text(Name), description = text(Description);
        if (FAILED(text.Result())) return text.Result();
        const int32_t index = K.Velmora_AddCoverArtFromFileAutomatic(TagsInstanceHandle, TagType, file.c_str(),
                                                                     name.c_str(), description.c_str(),
                                                                     static_cast<uint32_t>(CoverType), 0);
        // A negative index from the library means no picture was added.
        return index < 0 ? S_FALSE : S_OK;
    });
}

HRESULT TTagManager::DeleteCoverArtByIndex(LONG Index, LONG TagType) {
    return Boolean(K.Velmora_DeleteCoverArt(TagsInstanceHandle, TagType, Index));
}

HRESULT TTagManager::RemoveTagsFromFile(VARIANT FileName, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(FileName);
        if (FAILED(text.Result())) return text.Result();
        // Works on the named file directly. The instance handle and its loaded tags play no part.
        return Raw(K.Velmora_RemoveTag(name.c_str(), TagType));
    });
}

HRESULT TTagManager::AddTag(VARIANT Name, VARIANT Value, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name), value = text(Value);
        if (FAILED(text.Result())) return text.Result();
        return Raw(K.Velmora_AddTag(TagsInstanceHandle, name.c_str(), value.c_str(), TagType));
    });
}

HRESULT TTagManager::TagCount(VARIANT* Value, LONG TagType) {
    if (Value == nullptr) return E_POINTER;
    // The count is written as an integer, and no Guarded is needed because nothing converts text.
    SetInteger(Value, K.Velmora_TagCount(TagsInstanceHandle, TagType));
    return S_OK;
}

HRESULT TTagManager::CoverArtCount(VARIANT* Value, LONG TagType) {
    if (Value == nullptr) return E_POINTER;
    SetInteger(Value, K.Velmora_CoverArtCount(TagsInstanceHandle, TagType));
    return S_OK;
}

HRESULT TTagManager::GetAudioAttribute(LONG Attribute, VARIANT* Value) {
    if (Value == nullptr) return E_POINTER;
    // The attribute arrives as a double and is written as a number.
    SetNumber(Value, K.Velmora_GetAudioAttribute(TagsInstanceHandle, Attribute));
    return S_OK;
}

HRESULT TTagManager::GetAudioFormat(VARIANT FileName, VARIANT* Value) {
    if (Value == nullptr) return E_POINTER;
    SetEmpty(Value);
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(FileName);
        if (FAILED(text.Result())) return text.Result();
        // The format comes from the named file, not from the loaded instance.
        SetInteger(Value, K.Velmora_GetAudioFormat(name.c_str()));
        return S_OK;
    });
}

HRESULT TTagManager::SaveToFileEx(VARIANT FileName, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(FileName);
        if (FAILED(text.Result())) return text.Result();
        return Raw(K.Velmora_SaveEx(TagsInstanceHandle, name.c_str(), TagType));
    });
}

HRESULT TTagManager::SetTagEx(VARIANT Name, VARIANT Value, LONG TagType, VARIANT Language, VARIANT Description,
                              LONG ExtTagType) {
    return Guarded([&]() -> HRESULT {
        // The check comes before conversion, so an unsupported type answers S_FALSE even with
        // arguments that are not text.
        if (!HasItemForm(TagType)) return S_FALSE;
        TTextArguments text;
        const std::u16string name = text(Name), value = text(Value), language = text(Language),
                             description = text(Description);
        if (FAILED(text.Result())) return text.Result();
        TItemRecord record = SetTagExRecord(TagType, name, value, language, description, ExtTagType);
        return Boolean(K.Velmora_SetTagEx(TagsInstanceHandle, TagType, record.Get()));
    });
}

HRESULT TTagManager::GetWAVEVNT(LONG Index, VARIANT* EventID, VARIANT* ParamType, VARIANT* StreamNumber,
                                VARIANT* AudioStreamOffset, VARIANT* wParam, VARIANT* lParam, VARIANT* TokenData,
                                VARIANT* Bookmark) {
    if (AnyNull({EventID, ParamType, StreamNumber, AudioStreamOffset, wParam, lParam, TokenData, Bookmark}))
        return E_POINTER;
    for (VARIANT* out : {EventID, ParamType, StreamNumber, AudioStreamOffset, wParam, lParam, TokenData, Bookmark})
        SetEmpty(out);
    return Guarded([&]() -> HRESULT {
        // Zero initialisation leaves the buffer pointers null when the call does not set them, so
        // TLibraryBuffer releases nothing.
        VelmoraWaveEvent event{};
        const int32_t result = K.Velmora_GetWAVEVNT(TagsInstanceHandle, Index, &event);
        // The buffers are ours to release, whatever the call answered.
        TLibraryBuffer tokenData(K, event.TokenData), bookmark(K, event.Bookmark);
        TOutputs out;
        // A nonzero answer means no event. The two text outputs become empty strings, the rest
        // stay VT_EMPTY, and the call answers S_FALSE.
        if (result != 0) {
            out.Text(TokenData, u"");
            out.Text(Bookmark, u"");
            return out.Finish(S_FALSE);
        }
        out.Integer(EventID, event.EventID);
        out.Integer(ParamType, event.ParamType);
        // Each integer VARIANT holds 32 bits, so these fields are narrowed to int32_t. The stream
        // offset alone keeps 64 bits.
        out.Integer(StreamNumber, static_cast<int32_t>(event.StreamNumber));
        out.Integer64(AudioStreamOffset, static_cast<int64_t>(event.AudioStreamOffset));
        out.Integer(wParam, static_cast<int32_t>(event.wParam));
        out.Integer(lParam, static_cast<int32_t>(event.lParam));
        // The token data and the bookmark are handed out as HexText of their bytes, with their
        // sizes taken from the event.
        out.Text(TokenData, HexText(event.TokenData, event.TokenDataSize));
        out.Text(Bookmark, HexText(event.Bookmark, event.BookmarkSize));
        return out.Finish(S_OK);
    });
}

HRESULT TTagManager::GetCoverArtStream(LONG Index, LONG TagType, IUnknown** Stream, VARIANT* Description) {
    if (AnyNull({Stream, Description})) return E_POINTER;
    *Stream = nullptr;
    SetEmpty(Description);
    return Guarded([&]() -> HRESULT {
        VelmoraCoverArt record{};
        if (K.Velmora_GetCoverArt(TagsInstanceHandle, TagType, Index, &record) == 0) return S_FALSE;
        ComPtr<IStream> stream;
        // The picture's bytes are copied into a new memory stream, so the caller's stream does not
        // depend on the instance's data.
        HRESULT result = NewMemoryStream(record.Data, record.DataSize, &stream);
        if (FAILED(result)) return result;
        TOutputs out;
        out.Text(Description, TextOf(record.Description));
        result = out.Finish(S_OK);
        // The stream is handed out only once the description has been set. Otherwise the ComPtr
        // releases it and *Stream stays null.
        if (SUCCEEDED(result)) *Stream = stream.Detach();
        return result;
    });
}

HRESULT TTagManager::AddCoverArtFromStream(IUnknown* Stream, VARIANT Name, VARIANT Description, LONG CoverType,
                                           VARIANT MIMEType, LONG PictureFormat, LONG Width, LONG Height,
                                           LONG ColorDepth, LONG TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name), description = text(Description), mimeType = text(MIMEType);
        if (FAILED(text.Result())) return text.Result();
        std::vector<uint8_t> bytes;
        // The texts are converted first, so a bad text argument fails before the caller's stream
        // is read.
        HRESULT result = ReadWholeStream(Stream, bytes);
        if (FAILED(result)) return result;
        VelmoraCoverArt record{};
        // The record points into locals that live until Velmora_AddCoverArt returns.
        record.Name = name.c_str();
        record.Data = bytes.data();
        record.DataSize = bytes.size();
        record.Description = description.c_str();
        record.CoverType = static_cast<uint32_t>(CoverType);
        record.MIMEType = mimeType.c_str();
        record.PictureFormat = PictureFormat;
        record.Width = static_cast<uint32_t>(Width);
        record.Height = static_cast<uint32_t>(Height);
        record.ColorDepth = static_cast<uint32_t>(ColorDepth);
        return K.Velmora_AddCoverArt(TagsInstanceHandle, TagType, &record) < 0 ? S_FALSE : S_OK;
    });
}

HRESULT TTagManager::GetTagDataStream(LONG Index, VARIANT* Name, LONG* DataType, IUnknown** Stream, LONG TagType) {
    if (AnyNull({Name, DataType, Stream})) return E_POINTER;
    SetEmpty(Name);
    *DataType = 0;
    *Stream = nullptr;
    return Guarded([&]() -> HRESULT {
        VelmoraTagData record{};
        if (K.Velmora_GetTagData(TagsInstanceHandle, Index, TagType, &record) == 0) return S_FALSE;
        ComPtr<IStream> stream;
        HRESULT result = NewMemoryStream(record.Data, record.DataSize, &stream);
        if (FAILED(result)) return result;
        TOutputs out;
        out.Text(Name, TextOf(record.Name));
        result = out.Finish(S_OK);
        // The DataType and the stream are set only after the name succeeds, so on failure all
        // three keep their empty values.
        if (FAILED(result)) return result;
        *DataType = record.DataType;
        *Stream = stream.Detach();
        return S_OK;
    });
}

HRESULT TTagManager::SetTagDataStream(LONG Index, VARIANT Name, LONG DataType, IUnknown** Stream, LONG* TagType) {
    // Both are declared [out] by the type library but carry inputs.
    if (AnyNull({Stream, TagType})) return E_POINTER;
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name);
        if (FAILED(text.Result())) return text.Result();
        std::vector<uint8_t> bytes;
        // *Stream is the caller's stream, read from its start. An object without IStream fails
        // with the result of QueryInterface.
        HRESULT result = ReadWholeStream(*Stream, bytes);
        if (FAILED(result)) return result;
        // The aggregate order is the name, the data pointer, its size and then DataType.
        const VelmoraTagData record{name.c_str(), bytes.data(), bytes.size(), DataType};
        return Boolean(K.Velmora_SetTagData(TagsInstanceHandle, Index, *TagType, &record));
    });
}

HRESULT TTagManager::SetMP4CommonTag(VARIANT Name, VARIANT Mean, VARIANT Value, LONG DataType, LONG MP4TagType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name), mean = text(Mean), value = text(Value);
        if (FAILED(text.Result())) return text.Result();
        TItemRecord record = MP4CommonRecord(name, mean, value, DataType, MP4TagType);
        // The tag type comes from the record MP4CommonRecord built, not from a parameter of this
        // method.
        return Boolean(K.Velmora_SetTagEx(TagsInstanceHandle, record.TagType(), record.Get()));
    });
}

HRESULT TTagManager::SetMP4ExtraTag(VARIANT Name, VARIANT Value, LONG DataType) {
    return Guarded([&]() -> HRESULT {
        TTextArguments text;
        const std::u16string name = text(Name), value = text(Value);
        if (FAILED(text.Result())) return text.Result();
        TItemRecord record = MP4ExtraRecord(name, value, DataType);
        // As with SetMP4CommonTag, the record decides the tag type that Velmora_SetTagEx receives.
        return Boolean(K.Velmora_SetTagEx(TagsInstanceHandle, record.TagType(), record.Get()));
    });
}

}  // namespace velmoracom
