// The automation object: one Kestrine instance, and the 25 methods of
// ITagManager that each forward to one of its functions.
#pragma once

#include <windows.h>

#include <atomic>

#include "KestrineBinding.h"
#include "VelmoraTypeLibrary.h"

namespace velmoracom {

// A COM object over one Kestrine instance: TagsInstanceHandle names the instance, and K is the
// bound library through which ITagManager methods reach it. New objects come only from Create,
// because the constructor is private, and the private destructor can be reached only from the
// class's own members.
class TTagManager final : public ITagManager {
public:
    // A new object answering riid; fails (with no object) when Kestrine.dll
    // cannot be bound or makes no instance.
    static HRESULT Create(REFIID riid, void** object);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch, from the type library.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // ITagManager
    HRESULT STDMETHODCALLTYPE LoadFromFile(VARIANT FileName, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE SaveToFile(VARIANT FileName, LONG TagType) override;
    // Kestrine fills an item record of the TagType's form, and ReadTagByIndex turns it into these
    // eight outputs.
    HRESULT STDMETHODCALLTYPE GetTagByIndex(LONG Index, LONG TagType, VARIANT* Name, VARIANT* Tag, VARIANT* Language,
                                            VARIANT* Description, VARIANT* ExtTagType, VARIANT* NameValue,
                                            VARIANT* MeanValue, VARIANT* DataType) override;
    HRESULT STDMETHODCALLTYPE GetTagByName(VARIANT Name, VARIANT* Tag, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE SetTag(VARIANT Name, VARIANT Value, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE DeleteTagByName(VARIANT Name, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE DeleteTagByIndex(LONG Index, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE GetCoverArtToFile(LONG Index, VARIANT FileName, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE AddCoverArtFromFile(VARIANT FileName, VARIANT Name, VARIANT Description, LONG CoverType,
                                                  LONG TagType) override;
    HRESULT STDMETHODCALLTYPE DeleteCoverArtByIndex(LONG Index, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE RemoveTagsFromFile(VARIANT FileName, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE AddTag(VARIANT Name, VARIANT Value, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE TagCount(VARIANT* Value, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE CoverArtCount(VARIANT* Value, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE GetAudioAttribute(LONG Attribute, VARIANT* Value) override;
    HRESULT STDMETHODCALLTYPE GetAudioFormat(VARIANT FileName, VARIANT* Value) override;
    HRESULT STDMETHODCALLTYPE SaveToFileEx(VARIANT FileName, LONG TagType) override;
    // Language and Description are kept only for TagType 1 and 5 (SetTagExRecord); an empty one is
    // passed as null and so counts as not given.
    HRESULT STDMETHODCALLTYPE SetTagEx(VARIANT Name, VARIANT Value, LONG TagType, VARIANT Language,
                                       VARIANT Description, LONG ExtTagType) override;
    // Kestrine hands TokenData and Bookmark out as buffers released with Velmora_FreeSaveHandle;
    // HexText gives the text form of such bytes.
    HRESULT STDMETHODCALLTYPE GetWAVEVNT(LONG Index, VARIANT* EventID, VARIANT* ParamType, VARIANT* StreamNumber,
                                         VARIANT* AudioStreamOffset, VARIANT* wParam, VARIANT* lParam,
                                         VARIANT* TokenData, VARIANT* Bookmark) override;
    HRESULT STDMETHODCALLTYPE GetCoverArtStream(LONG Index, LONG TagType, IUnknown** Stream,
                                                VARIANT* Description) override;
    HRESULT STDMETHODCALLTYPE AddCoverArtFromStream(IUnknown* Stream, VARIANT Name, VARIANT Description,
                                                    LONG CoverType, VARIANT MIMEType, LONG PictureFormat, LONG Width,
                                                    LONG Height, LONG ColorDepth, LONG TagType) override;
    HRESULT STDMETHODCALLTYPE GetTagDataStream(LONG Index, VARIANT* Name, LONG* DataType, IUnknown** Stream,
                                               LONG TagType) override;
    HRESULT STDMETHODCALLTYPE SetTagDataStream(LONG Index, VARIANT Name, LONG DataType, IUnknown** Stream,
                                               LONG* TagType) override;
    // MP4CommonRecord sends the name "----" with Name and Mean as NameValue and MeanValue, and
    // puts MP4TagType in ItemKind.
    HRESULT STDMETHODCALLTYPE SetMP4CommonTag(VARIANT Name, VARIANT Mean, VARIANT Value, LONG DataType,
                                              LONG MP4TagType) override;
    HRESULT STDMETHODCALLTYPE SetMP4ExtraTag(VARIANT Name, VARIANT Value, LONG DataType) override;

private:
    // K is held by reference, so the TKestrine passed in must outlive this object.
    TTagManager(const TKestrine& kestrine, VelmoraHandle handle) : K(kestrine), TagsInstanceHandle(handle) {}
    ~TTagManager();

    // Starts at 1, because a new object already holds the reference of whoever made it; it is
    // atomic, so AddRef and Release on different threads never lose a count.
    std::atomic<ULONG> FReferences{1};
    const TKestrine& K;
    // Const: the object keeps one Kestrine instance for its whole life, and Kestrine lets a handle
    // be used by only one thread at a time.
    const VelmoraHandle TagsInstanceHandle;
};

}  // namespace velmoracom
