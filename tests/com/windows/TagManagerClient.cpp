// A C++ client of VelmoraCOM under wine: the object through its vtable and
// through IDispatch, its registration, and how the server binds Kestrine.dll.
//   TagManagerClient vtable|dispatch WORK     the methods, on copies of the fixtures in WORK
//   TagManagerClient registry [user]          what registration wrote (for the machine, or the user)
//   TagManagerClient unregistered             what unregistration left
//   TagManagerClient lifecycle SERVER.dll     binding on first use, from the server's folder, and unloading
//   TagManagerClient missing|incomplete SERVER.dll   a server without (a whole) Kestrine.dll
//   TagManagerClient kestrine KESTRINE.dll WORK     Kestrine.dll's Windows parts, called directly
#include <windows.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <cwchar>
#include <string>

#include "ClientChecks.h"
#include "VelmoraTypeLibrary.h"
#include "kestrine.h"

using Microsoft::WRL::ComPtr;
using namespace velmoracom::test;

namespace {

// The tag types this client passes as LONG through the interface; each section below picks one of
// them.
const LONG kAutomatic = 1, kID3v2 = 5, kMP4 = 6;

// Overwrites any earlier copy (FALSE), so every run starts from the untouched fixture, and saves
// never reach the fixtures folder. The copy's result is not checked; a failed copy shows up in the
// following LoadFromFile check.
std::wstring Copy(const std::wstring& work, const wchar_t* fixture, const wchar_t* name) {
    const std::wstring target = work + L"\\" + name;
    CopyFileW((work + L"\\fixtures\\" + fixture).c_str(), target.c_str(), FALSE);
    return target;
}

// Index of the first item of that name, -1 when none.
LONG IndexOf(ITagManager* manager, const wchar_t* name, LONG tagType) {
    // Walks every index up to TagCount, comparing only rows that came back S_OK. A count that is
    // not an integer reads as -99999, so the loop runs zero times and the result is -1.
    TVariant count;
    manager->TagCount(&count, tagType);
    for (LONG i = 0; i < count.Int(); ++i) {
        TVariant n, t, l, d, e, nv, mv, dt;
        if (manager->GetTagByIndex(i, tagType, &n, &t, &l, &d, &e, &nv, &mv, &dt) == S_OK && n.Text() == name)
            return i;
    }
    return -1;
}

// An object that is no IStream, where a stream is asked for.
class TNotAStream final : public IUnknown {
public:
    // Answers only IUnknown, so the server's query for IStream on this object fails. That is the
    // failure the stream checks expect.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // No real reference counting: the object lives on its caller's stack and must outlive every
    // pointer handed to the server.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Runs on a copy of the ID3v2.4 fixture. Reads come before writes and the saves come last, so the
// read checks see the fixture's own items.
void ItemsThroughTheVtable(TChecks& checks, ITagManager* m, const std::wstring& work) {
    const std::wstring song = Copy(work, L"id3v24-mutagen.mp3", L"client.mp3");
    // 5 is not negative, so COM's SUCCEEDED counts it as success even though it is not S_OK. The
    // file loaded next replaces this failed load.
    checks.CheckResult(m->LoadFromFile(*TVariant(work + L"\\missing.mp3"), kAutomatic), 5,
                       "a missing file gives the library's 5 as a success code");
    checks.CheckResult(m->LoadFromFile(*TVariant(song), kAutomatic), S_OK, "LoadFromFile");
    TVariant count;
    checks.CheckResult(m->TagCount(&count, kAutomatic), S_OK, "TagCount");
    checks.Check(count.Type() == VT_I4 && count.Int() == 10, "TagCount is 10 integers");

    // Tag types 0 and 11 are refused with S_FALSE before anything is read, so every output stays
    // VT_EMPTY, as TVariant's constructor left it.
    for (LONG type : {0L, 11L}) {
        TVariant n, t, l, d, e, nv, mv, dt;
        checks.CheckResult(m->GetTagByIndex(0, type, &n, &t, &l, &d, &e, &nv, &mv, &dt), S_FALSE,
                           "GetTagByIndex with tag type " + std::to_string(type));
        checks.Check(n.Type() == VT_EMPTY && t.Type() == VT_EMPTY && dt.Type() == VT_EMPTY,
                     "GetTagByIndex leaves its outputs empty for tag type " + std::to_string(type));
    }
    // Found by name rather than by a fixed index, so the check does not depend on the order of
    // items in the fixture.
    const LONG comment = IndexOf(m, L"COMMENT", kID3v2);
    TVariant n, t, l, d, e, nv, mv, dt;
    checks.CheckResult(m->GetTagByIndex(comment, kID3v2, &n, &t, &l, &d, &e, &nv, &mv, &dt), S_OK, "GetTagByIndex");
    checks.Check(t.Text() == L"Ein Kommentar" && l.Text() == L"deu" && d.Text() == L"Note",
                 "the ID3v2 form brings value, language and description");
    checks.Check(e.Int() == 0 && dt.Int() == -1 && nv.Text().empty(), "ExtTagType 0 and DataType -1 in the ID3v2 form");
    TVariant n6, t6, l6, d6, e6, nv6, mv6, dt6;
    checks.CheckResult(m->GetTagByIndex(IndexOf(m, L"CATALOGNUMBER", kMP4), kMP4, &n6, &t6, &l6, &d6, &e6, &nv6, &mv6,
                                        &dt6),
                       S_OK, "GetTagByIndex in the MP4 form");
    checks.Check(t6.Text() == L"CAT-0042" && e6.Int() == 1 && l6.Text().empty() && dt6.Int() == -1,
                 "the MP4 form brings the item kind at offset 20, no language");

    TVariant title;
    checks.CheckResult(m->GetTagByName(*TVariant(L"title"), &title, kAutomatic), S_OK, "GetTagByName");
    checks.Check(title.Text() == L"T\u00EDtle v2.4", "GetTagByName gives the UTF-16 title");
    TVariant none;
    checks.CheckResult(m->GetTagByName(*TVariant(L"NOSUCHNAME"), &none, kAutomatic), S_OK,
                       "GetTagByName of a missing name still succeeds");
    checks.Check(none.Type() == VT_BSTR && none.Text().empty(), "with an empty text");

    // Empty names are reported differently: SetTag maps the refusal to S_FALSE, while AddTag
    // passes the library's 2 through as a success code.
    checks.CheckResult(m->SetTag(*TVariant(L"TITLE"), *TVariant(L"Through the vtable \u263A"), kAutomatic), S_OK, "SetTag");
    checks.CheckResult(m->SetTag(*TVariant(L""), *TVariant(L"x"), kAutomatic), S_FALSE, "SetTag without a name");
    checks.CheckResult(m->AddTag(*TVariant(L"ARTIST"), *TVariant(L"COM Artist"), kAutomatic), S_OK, "AddTag");
    checks.CheckResult(m->AddTag(*TVariant(L""), *TVariant(L"x"), kAutomatic), 2, "AddTag without a name: raw 2");
    checks.CheckResult(m->SetTagEx(*TVariant(L"COMMENT"), *TVariant(L"From COM"), kID3v2, *TVariant(L"eng"),
                                   *TVariant(L"Client"), 0),
                       S_OK, "SetTagEx with a description");
    // 0 and 12 both fall outside the types that have an item form, so no record is built and the
    // call returns S_FALSE.
    checks.CheckResult(m->SetTagEx(*TVariant(L"TITLE"), *TVariant(L"x"), 0, *TVariant(L""), *TVariant(L""), 0),
                       S_FALSE, "SetTagEx of tag type 0 makes no call");
    checks.CheckResult(m->SetTagEx(*TVariant(L"TITLE"), *TVariant(L"x"), 12, *TVariant(L""), *TVariant(L""), 0),
                       S_FALSE, "SetTagEx of tag type 12 makes no call");
    checks.CheckResult(m->SetMP4CommonTag(*TVariant(L"MOOD"), *TVariant(L"com.apple.iTunes"), *TVariant(L"calm"), 1, 1),
                       S_OK, "SetMP4CommonTag");
    TVariant mood;
    // Read back by name with the automatic type, so the freeform item set on this MP3 must appear
    // under its own name "MOOD".
    m->GetTagByName(*TVariant(L"MOOD"), &mood, kAutomatic);
    checks.Check(mood.Text() == L"calm", "the freeform item is the list's item of its name");
    checks.CheckResult(m->SetMP4ExtraTag(*TVariant(L"WM/Producer"), *TVariant(L"A Producer"), 1), S_OK,
                       "SetMP4ExtraTag");
    // Deleting the same name twice shows the second delete finds nothing and returns S_FALSE
    // instead of an error.
    checks.CheckResult(m->DeleteTagByName(*TVariant(L"ALBUM"), kAutomatic), S_OK, "DeleteTagByName");
    checks.CheckResult(m->DeleteTagByName(*TVariant(L"ALBUM"), kAutomatic), S_FALSE, "DeleteTagByName of a gone name");
    checks.CheckResult(m->DeleteTagByIndex(999, kAutomatic), S_FALSE, "DeleteTagByIndex out of range");

    TVariant format, playTime;
    // GetAudioFormat takes a path rather than using the loaded file, while GetAudioAttribute reads
    // from what was loaded.
    checks.CheckResult(m->GetAudioFormat(*TVariant(song), &format), S_OK, "GetAudioFormat");
    checks.Check(format.Int() == 4, "an MPEG file");
    checks.CheckResult(m->GetAudioAttribute(5, &playTime), S_OK, "GetAudioAttribute");
    checks.Check(playTime.Type() == VT_R8 && playTime.Double() > 0.25 && playTime.Double() < 0.35,
                 "the play time as a floating-point number");

    TVariant id, type, number, offset, wparam, lparam, token, bookmark;
    // Even on S_FALSE, the token data and bookmark outputs are set to BSTRs, not left VT_EMPTY.
    checks.CheckResult(m->GetWAVEVNT(0, &id, &type, &number, &offset, &wparam, &lparam, &token, &bookmark), S_FALSE,
                       "an MPEG file has no wave events");
    checks.Check(token.Type() == VT_BSTR && token.Text().empty() && bookmark.Type() == VT_BSTR,
                 "token data and bookmark are empty texts");
    checks.CheckResult(m->SaveToFile(*TVariant(song), kAutomatic), S_OK, "SaveToFile");
    checks.CheckResult(m->SaveToFileEx(*TVariant(song), kAutomatic), S_OK, "SaveToFileEx");
}

// Starts from an untagged copy, so the picture count afterwards counts only what this function
// added.
void PicturesAndStreams(TChecks& checks, ITagManager* m, const std::wstring& work) {
    const std::wstring song = Copy(work, L"plain.mp3", L"client-pictures.mp3");
    const std::wstring png = work + L"\\fixtures\\cover.png";
    checks.CheckResult(m->LoadFromFile(*TVariant(song), kAutomatic), S_OK, "LoadFromFile of an untagged file");
    checks.CheckResult(m->SetTag(*TVariant(L"TITLE"), *TVariant(L"Pictures"), kAutomatic), S_OK, "SetTag");
    checks.CheckResult(m->AddCoverArtFromFile(*TVariant(png), *TVariant(L""), *TVariant(L"Front"), 3, kAutomatic), S_OK,
                       "AddCoverArtFromFile");
    checks.CheckResult(m->AddCoverArtFromFile(*TVariant(work + L"\\none.png"), *TVariant(L""), *TVariant(L""), 3,
                                              kAutomatic),
                       S_FALSE, "AddCoverArtFromFile of a missing file");

    ComPtr<IStream> source;
    CreateStreamOnHGlobal(nullptr, TRUE, &source);
    const std::vector<unsigned char> pngBytes = ReadFileBytes(png);
    source->Write(pngBytes.data(), static_cast<ULONG>(pngBytes.size()), nullptr);  // left at its end: the server rewinds
    // Both pictures hold the bytes of cover.png. The first comes from the file, this one from the
    // stream, giving the count of 2 checked below; the missing file and the two bad streams add
    // nothing.
    checks.CheckResult(m->AddCoverArtFromStream(source.Get(), *TVariant(L""), *TVariant(L"Back"), 4,
                                                *TVariant(L"image/png"), 2, 8, 8, 24, kAutomatic),
                       S_OK, "AddCoverArtFromStream");
    TNotAStream notAStream;
    checks.Check(FAILED(m->AddCoverArtFromStream(&notAStream, *TVariant(L""), *TVariant(L""), 3, *TVariant(L""), 0, 0, 0,
                                                 0, kAutomatic)),
                 "a stream argument that is no IStream fails");
    checks.Check(FAILED(m->AddCoverArtFromStream(nullptr, *TVariant(L""), *TVariant(L""), 3, *TVariant(L""), 0, 0, 0, 0,
                                                 kAutomatic)),
                 "no stream at all fails");
    TVariant pictures;
    m->CoverArtCount(&pictures, kAutomatic);
    checks.Check(pictures.Int() == 2, "two pictures");

    IUnknown* stream = nullptr;
    TVariant description;
    // Index 1 is expected to be the stream's picture, described "Back", so pictures are numbered
    // from 0 in the order they were added.
    checks.CheckResult(m->GetCoverArtStream(1, kAutomatic, &stream, &description), S_OK, "GetCoverArtStream");
    checks.Check(ReadStreamBytes(stream) == pngBytes && description.Text() == L"Back",
                 "the picture's bytes from a stream positioned at 0, and its description");
    if (stream != nullptr) stream->Release();
    // A non-null sentinel, so the next check proves the server writes nullptr on S_FALSE rather
    // than leaving the pointer as it was.
    stream = reinterpret_cast<IUnknown*>(1);
    checks.CheckResult(m->GetCoverArtStream(5, kAutomatic, &stream, &description), S_FALSE,
                       "GetCoverArtStream without such a picture");
    checks.Check(stream == nullptr, "gives no stream");

    const std::wstring extracted = work + L"\\extracted.png";
    // Index 0 is the picture added from cover.png, so the file written must equal its bytes.
    checks.CheckResult(m->GetCoverArtToFile(0, *TVariant(extracted), kAutomatic), S_OK, "GetCoverArtToFile");
    checks.Check(ReadFileBytes(extracted) == pngBytes, "the extracted file holds the picture");

    // Raw frame data: the first frame out, a PRIV frame in.
    const LONG title = 0;
    TVariant frameName;
    // A value the server never returns for this call, so the check for 0 shows it was written.
    LONG dataType = -5;
    IUnknown* data = nullptr;
    // Saved and reloaded so that index 0 of the ID3v2 list is a frame read from the file just
    // written.
    checks.CheckResult(m->SaveToFile(*TVariant(song), kAutomatic), S_OK, "SaveToFile");
    checks.CheckResult(m->LoadFromFile(*TVariant(song), kAutomatic), S_OK, "LoadFromFile again");
    checks.CheckResult(m->GetTagDataStream(title, &frameName, &dataType, &data, kID3v2), S_OK, "GetTagDataStream");
    checks.Check(frameName.Text().size() == 4 && dataType == 0 && ReadStreamBytes(data).size() > 1,
                 "the frame's ID and data");
    if (data != nullptr) data->Release();
    ComPtr<IStream> privateData;
    CreateStreamOnHGlobal(nullptr, TRUE, &privateData);
    // An ID3v2 PRIV frame's owner string ends with a zero byte, followed by the private data.
    // Dropping only the literal's own terminator keeps the embedded zero and writes the 14 bytes
    // "velmora-com", zero, "XY".
    const char owner[] = "velmora-com\0XY";
    privateData->Write(owner, sizeof owner - 1, nullptr);
    IUnknown* input = privateData.Get();
    LONG id3v2 = kID3v2;
    // The stream and the tag type are passed by pointer, so a null for either is refused; see
    // RefusedArguments.
    checks.CheckResult(m->SetTagDataStream(-1, *TVariant(L"PRIV"), 0, &input, &id3v2), S_OK, "SetTagDataStream");
    IUnknown* wrong = &notAStream;
    checks.Check(FAILED(m->SetTagDataStream(-1, *TVariant(L"PRIV"), 0, &wrong, &id3v2)),
                 "SetTagDataStream with no IStream fails");
    checks.CheckResult(m->DeleteCoverArtByIndex(1, kAutomatic), S_OK, "DeleteCoverArtByIndex");
    // The second delete at the same index finds nothing: after the first delete only one picture
    // is left, at index 0.
    checks.CheckResult(m->DeleteCoverArtByIndex(1, kAutomatic), S_FALSE, "DeleteCoverArtByIndex of a gone picture");
    checks.CheckResult(m->SaveToFile(*TVariant(song), kAutomatic), S_OK, "SaveToFile with pictures and a frame");

    // A separate copy, so stripping its tags leaves the file saved above intact.
    const std::wstring stripped = Copy(work, L"id3v23-id3v1-ffmpeg.mp3", L"client-stripped.mp3");
    checks.CheckResult(m->RemoveTagsFromFile(*TVariant(stripped), kAutomatic), S_OK, "RemoveTagsFromFile");
    checks.CheckResult(m->RemoveTagsFromFile(*TVariant(work + L"\\missing.mp3"), kAutomatic), 2,
                       "RemoveTagsFromFile of a missing file: raw 2");
}

// Least significant byte first, as RIFF requires; PutLE(out, 0x0102, 2) appends 02 01. Bytes
// beyond 8 would shift past 64 bits.
void PutLE(std::vector<unsigned char>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// "fmt ", an "EVNT" chunk and a little silence. The events: a token (ID 3)
// with the data 01 AB, a bookmark (ID 4) "bm"; each is 24 bytes, its data, and
// a gap to 2 bytes past the next file position that is a multiple of 4.
std::vector<unsigned char> WaveWithEvents() {
    std::vector<unsigned char> events;
    // Each event is a 24-byte header (2+2+4+8+4+4), then its data, then gap zero bytes. The
    // header's wParam gives the data's length, which the reader needs to find the bytes.
    auto event = [&](uint16_t id, std::vector<unsigned char> data, size_t gap) {
        PutLE(events, id, 2);
        PutLE(events, 1, 2);            // parameter type
        PutLE(events, 2, 4);            // stream number
        PutLE(events, 0x123456789, 8);  // audio stream offset
        PutLE(events, data.size(), 4);  // wParam: the bytes that follow
        PutLE(events, 4, 4);            // lParam
        data.resize(data.size() + gap, 0);
        events.insert(events.end(), data.begin(), data.end());
    };
    // The RIFF header (12 bytes), the fmt chunk (8 + 16) and the EVNT chunk header (8) put this
    // event at offset 44. Its data therefore starts at 68 and ends at 70; the gap of 4 moves the
    // next event to 74.
    event(3, {0x01, 0xAB}, 4);  // the data ends at file offset 70
    // This event runs from 74; its data spans 98 to 100, and the gap of 2 ends it at 102.
    event(4, {'b', 'm'}, 2);    // at 100
    events.resize(events.size() + 8, 0);  // the list ends where 8 bytes or fewer are left
    std::vector<unsigned char> chunks;
    auto chunk = [&](const char* id, const std::vector<unsigned char>& data) {
        chunks.insert(chunks.end(), id, id + 4);
        PutLE(chunks, data.size(), 4);
        chunks.insert(chunks.end(), data.begin(), data.end());
        // RIFF chunks are padded to an even length, while the size field keeps the unpadded size.
        // Here the events take 30 + 28 + 8 = 66 bytes, so no pad byte is added.
        if (data.size() & 1) chunks.push_back(0);
    };
    std::vector<unsigned char> format;
    PutLE(format, 1, 2);  // PCM
    PutLE(format, 1, 2);  // one channel
    PutLE(format, 8000, 4);
    // Byte rate 16000 = 8000 samples per second × a block of 2 bytes, which is one channel of
    // 16-bit samples.
    PutLE(format, 16000, 4);
    PutLE(format, 2, 2);
    PutLE(format, 16, 2);
    chunk("fmt ", format);
    chunk("EVNT", events);
    // 800 bytes are 400 silent 16-bit samples, a twentieth of a second at 8000 Hz.
    chunk("data", std::vector<unsigned char>(800, 0));
    std::vector<unsigned char> file{'R', 'I', 'F', 'F'};
    // The RIFF size counts "WAVE" and the chunks but not the 8 bytes of "RIFF" and the size
    // itself.
    PutLE(file, chunks.size() + 4, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

void WaveEvents(TChecks& checks, ITagManager* m, const std::wstring& work) {
    const std::wstring wave = work + L"\\client-events.wav";
    const std::vector<unsigned char> bytes = WaveWithEvents();
    // CREATE_ALWAYS rewrites the file on every run, so a previous run's save cannot change the
    // events read here.
    HANDLE file = CreateFileW(wave.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    checks.CheckResult(m->LoadFromFile(*TVariant(wave), kAutomatic), S_OK, "LoadFromFile of a WAVE file with events");
    TVariant id, type, number, offset, wparam, lparam, token, bookmark;
    checks.CheckResult(m->GetWAVEVNT(0, &id, &type, &number, &offset, &wparam, &lparam, &token, &bookmark), S_OK,
                       "GetWAVEVNT");
    // These are the values WaveWithEvents wrote for event 3: parameter type 1, stream 2, wParam 2
    // (its data length) and lParam 4.
    checks.Check(id.Int() == 3 && type.Int() == 1 && number.Int() == 2 && wparam.Int() == 2 && lparam.Int() == 4,
                 "the event's numbers");
    // 0x123456789 needs more than 32 bits, so only a VT_I8 output can carry it unchanged.
    checks.Check(V_VT(&*offset) == VT_I8 && V_I8(&*offset) == 0x123456789, "the audio stream offset as a 64-bit integer");
    checks.Check(token.Text() == L"01AB" && bookmark.Type() == VT_BSTR && bookmark.Text().empty(),
                 "token data 01 AB as the text 01AB, no bookmark");
    checks.CheckResult(m->GetWAVEVNT(1, &id, &type, &number, &offset, &wparam, &lparam, &token, &bookmark), S_OK,
                       "GetWAVEVNT of the bookmark");
    // "bm" is the bytes 0x62 0x6D, so the bookmark reads "626D". A token of the other event kind
    // comes back empty.
    checks.Check(id.Int() == 4 && bookmark.Text() == L"626D" && token.Text().empty(),
                 "the bookmark's bytes in hexadecimal");
    // Only indexes 0 and 1 exist, so index 2 returns S_FALSE.
    checks.CheckResult(m->GetWAVEVNT(2, &id, &type, &number, &offset, &wparam, &lparam, &token, &bookmark), S_FALSE,
                       "GetWAVEVNT past the last event");
    checks.Check(token.Type() == VT_BSTR && token.Text().empty(), "leaves the token data an empty text");
}

// An M4A file: the MP4 form of an item, a freeform item set and saved.
void MP4Items(TChecks& checks, ITagManager* m, const std::wstring& work) {
    const std::wstring song = Copy(work, L"mp4-mutagen.m4a", L"client.m4a");
    checks.CheckResult(m->LoadFromFile(*TVariant(song), kAutomatic), S_OK, "LoadFromFile of an M4A file");
    TVariant n, t, l, d, e, nv, mv, dt;
    // The freeform MOOD item is looked up in the MP4 list, where NameValue and MeanValue hold its
    // name and mean and DataType is 1.
    checks.CheckResult(m->GetTagByIndex(IndexOf(m, L"MOOD", kMP4), kMP4, &n, &t, &l, &d, &e, &nv, &mv, &dt), S_OK,
                       "GetTagByIndex of a freeform item");
    checks.Check(t.Text() == L"calm" && nv.Text() == L"MOOD" && mv.Text() == L"com.apple.iTunes" && dt.Int() == 1,
                 "the freeform item's name, mean and data type");
    checks.CheckResult(m->SetMP4CommonTag(*TVariant(L"MOOD"), *TVariant(L"com.apple.iTunes"), *TVariant(L"relaxed"), 1,
                                          1),
                       S_OK, "SetMP4CommonTag of an M4A file");
    checks.CheckResult(m->SetTag(*TVariant(L"TITLE"), *TVariant(L"M4A through COM"), kAutomatic), S_OK, "SetTag");
    checks.CheckResult(m->SaveToFile(*TVariant(song), kAutomatic), S_OK, "SaveToFile of an M4A file");
}

// Every method refuses a null [out] pointer with E_POINTER, including when only one of several
// outputs is null.
void RefusedArguments(TChecks& checks, ITagManager* m) {
    TVariant v;
    IUnknown* stream = nullptr;
    LONG number = 0;
    checks.CheckResult(m->TagCount(nullptr, kAutomatic), E_POINTER, "TagCount without its [out]");
    checks.CheckResult(m->CoverArtCount(nullptr, kAutomatic), E_POINTER, "CoverArtCount without its [out]");
    checks.CheckResult(m->GetAudioAttribute(0, nullptr), E_POINTER, "GetAudioAttribute without its [out]");
    checks.CheckResult(m->GetAudioFormat(*TVariant(L"x"), nullptr), E_POINTER, "GetAudioFormat without its [out]");
    checks.CheckResult(m->GetTagByName(*TVariant(L"TITLE"), nullptr, kAutomatic), E_POINTER,
                       "GetTagByName without its [out]");
    checks.CheckResult(m->GetTagByIndex(0, kAutomatic, &v, &v, &v, &v, &v, &v, nullptr, &v), E_POINTER,
                       "GetTagByIndex with one [out] missing");
    checks.CheckResult(m->GetWAVEVNT(0, &v, &v, &v, &v, &v, &v, &v, nullptr), E_POINTER,
                       "GetWAVEVNT with one [out] missing");
    checks.CheckResult(m->GetCoverArtStream(0, kAutomatic, nullptr, &v), E_POINTER,
                       "GetCoverArtStream without its stream");
    checks.CheckResult(m->GetTagDataStream(0, &v, nullptr, &stream, kID3v2), E_POINTER,
                       "GetTagDataStream without its data type");
    checks.CheckResult(m->SetTagDataStream(0, *TVariant(L"PRIV"), 0, nullptr, &number), E_POINTER,
                       "SetTagDataStream without its stream");
    checks.CheckResult(m->SetTagDataStream(0, *TVariant(L"PRIV"), 0, &stream, nullptr), E_POINTER,
                       "SetTagDataStream without its tag type");
    // A VT_NULL argument cannot become text, so the call fails instead of loading an empty name.
    checks.Check(FAILED(m->LoadFromFile(*TVariant::Null(), kAutomatic)), "a Null file name cannot become text");
    TVariant object;
    V_VT(&object) = VT_UNKNOWN;
    V_UNKNOWN(&object) = m;
    // VariantClear in object's destructor releases the interface, so this AddRef keeps the count
    // of m balanced.
    m->AddRef();
    checks.Check(FAILED(m->SetTag(*object, *TVariant(L"x"), kAutomatic)), "an object cannot become a name");
}

// One object goes through every section in turn. Each section loads its own file first, so the
// sections do not depend on one another's edits.
int VtableChecks(const std::wstring& work) {
    TChecks checks;
    ComPtr<ITagManager> manager;
    checks.CheckResult(CoCreateInstance(CLSID_TagManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITagManager, &manager),
                       S_OK, "CoCreateInstance");
    if (!manager) return checks.Finish();
    ComPtr<ITagManager> second;
    CoCreateInstance(CLSID_TagManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITagManager, &second);
    // Two creations must give two distinct objects, so the class object never hands out a shared
    // instance.
    checks.Check(second && second.Get() != manager.Get(), "a new object for every request");
    ComPtr<IDispatch> dispatch;
    checks.CheckResult(manager.As(&dispatch), S_OK, "the object answers IDispatch");
    ItemsThroughTheVtable(checks, manager.Get(), work);
    PicturesAndStreams(checks, manager.Get(), work);
    WaveEvents(checks, manager.Get(), work);
    MP4Items(checks, manager.Get(), work);
    RefusedArguments(checks, manager.Get());
    return checks.Finish();
}

// Calls a method by name through IDispatch with the arguments in order.
HRESULT Call(IDispatch* object, const wchar_t* method, std::vector<VARIANT*> arguments) {
    DISPID id;
    auto* name = const_cast<LPOLESTR>(method);
    HRESULT result = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(result)) return result;
    std::vector<VARIANT> reversed;  // IDispatch takes the arguments last first
    // Bitwise copies without VariantCopy: the BSTRs and references stay owned by the callers'
    // TVariants, so reversed must not be cleared. For {&file, &automatic}, rgvarg[0] is automatic
    // and rgvarg[1] is file.
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) reversed.push_back(**argument);
    DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
}

// A by-reference VARIANT argument that receives an [out] VARIANT.
VARIANT ByReference(TVariant& target) {
    // &target goes through TVariant's operator&, so the reference points at the inner VARIANT. The
    // server's output lands there and is freed by target. The reference itself owns nothing.
    VARIANT reference;
    VariantInit(&reference);
    V_VT(&reference) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&reference) = &target;
    return reference;
}

int DispatchChecks(const std::wstring& work) {
    TChecks checks;
    CLSID clsid;
    checks.CheckResult(CLSIDFromProgID(L"Velmora.TagManager", &clsid), S_OK, "the ProgID is registered");
    ComPtr<IDispatch> object;
    checks.CheckResult(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object), S_OK,
                       "CoCreateInstance by ProgID");
    if (!object) return checks.Finish();

    // The names and DISPIDs of the type library.
    const wchar_t* kMethods[] = {
        L"LoadFromFile",      L"SaveToFile",       L"GetTagByIndex",         L"GetTagByName",
        L"SetTag",            L"DeleteTagByName",  L"DeleteTagByIndex",      L"GetCoverArtToFile",
        L"AddCoverArtFromFile", L"DeleteCoverArtByIndex", L"RemoveTagsFromFile", L"AddTag",
        L"TagCount",          L"CoverArtCount",    L"GetAudioAttribute",     L"GetAudioFormat",
        L"SaveToFileEx",      L"SetTagEx",         L"GetWAVEVNT",            L"GetCoverArtStream",
        L"AddCoverArtFromStream", L"GetTagDataStream", L"SetTagDataStream",  L"SetMP4CommonTag",
        L"SetMP4ExtraTag"};
    // Expected DISPIDs run from 201 in list order, so LoadFromFile is 201 and SetMP4ExtraTag 225.
    // The GetIDsOfNames result is ignored: a missing name leaves id at 0 and fails the check.
    for (size_t i = 0; i < 25; ++i) {
        DISPID id = 0;
        auto* name = const_cast<LPOLESTR>(kMethods[i]);
        object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        checks.Check(id == static_cast<DISPID>(201 + i), "DISPID of " + Narrow(kMethods[i]));
    }
    ComPtr<ITypeInfo> info;
    checks.CheckResult(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK, "GetTypeInfo");
    TYPEATTR* attributes = nullptr;
    if (info && SUCCEEDED(info->GetTypeAttr(&attributes))) {
        checks.Check(attributes->guid == IID_ITagManager && attributes->cFuncs == 25, "ITagManager with 25 methods");
        // Dispatchable and automation-compatible but not dual, so late-bound callers go through
        // Invoke rather than the vtable.
        checks.Check((attributes->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) && (attributes->wTypeFlags & TYPEFLAG_FDISPATCHABLE) &&
                         !(attributes->wTypeFlags & TYPEFLAG_FDUAL),
                     "ole-automation and dispatchable, not dual");
        FUNCDESC* first = nullptr;
        if (SUCCEEDED(info->GetFuncDesc(0, &first))) {
            // IUnknown's 3 slots and IDispatch's 4 come first, so the first method sits at slot 7:
            // a byte offset of 56 with 8-byte pointers.
            checks.Check(first->memid == 201 && first->oVft == 7 * static_cast<SHORT>(sizeof(void*)),
                         "the first method in vtable slot 7");
            info->ReleaseFuncDesc(first);
        }
        info->ReleaseTypeAttr(attributes);
    }
    ComPtr<ITypeLib> library;
    checks.CheckResult(LoadRegTypeLib(LIBID_Velmora, 1, 0, 0x0409, &library), S_OK, "the type library is registered");
    if (library) {
        BSTR name = nullptr, help = nullptr;
        library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
        checks.Check(name && help && std::wstring(name) == L"Velmora" && std::wstring(help) == L"Universal tag manager library",
                     "library Velmora, \"Universal tag manager library\"");
        SysFreeString(name);
        SysFreeString(help);
    }

    const std::wstring song = Copy(work, L"id3v23-mutagen.mp3", L"dispatch.mp3");
    TVariant file(song), automatic = TVariant::Integer(kAutomatic);
    checks.CheckResult(Call(object.Get(), L"LoadFromFile", {&file, &automatic}), S_OK, "LoadFromFile by name");
    TVariant missing(work + L"\\missing.mp3");
    checks.CheckResult(Call(object.Get(), L"LoadFromFile", {&missing, &automatic}), S_OK,
                       "a late-bound caller sees the library's 5 as plain success");
    // Reloaded after the failed load, so the count and the edits below act on the fixture file.
    checks.CheckResult(Call(object.Get(), L"LoadFromFile", {&file, &automatic}), S_OK, "LoadFromFile again");
    TVariant count;
    VARIANT countOut = ByReference(count);
    checks.CheckResult(Call(object.Get(), L"TagCount", {&countOut, &automatic}), S_OK, "TagCount by name");
    // This ID3v2.3 fixture holds 12 items, where the ID3v2.4 one in ItemsThroughTheVtable holds
    // 10.
    checks.Check(count.Int() == 12, "twelve items");
    TVariant name(L"ALBUM"), album;
    VARIANT albumOut = ByReference(album);
    checks.CheckResult(Call(object.Get(), L"GetTagByName", {&name, &albumOut, &automatic}), S_OK, "GetTagByName by name");
    checks.Check(album.Text() == L"Mutagen Album", "the album through IDispatch");
    TVariant title(L"TITLE"), value(L"Through IDispatch");
    checks.CheckResult(Call(object.Get(), L"SetTag", {&title, &value, &automatic}), S_OK, "SetTag by name");
    TVariant number = TVariant::Integer(42);  // numbers become text by the automation rules
    TVariant track(L"TRACKNUMBER");
    checks.CheckResult(Call(object.Get(), L"SetTag", {&track, &number, &automatic}), S_OK, "SetTag of a number");
    checks.CheckResult(Call(object.Get(), L"SaveToFile", {&file, &automatic}), S_OK, "SaveToFile by name");
    return checks.Finish();
}

// The class's key under the classes root; ClassesValue prefixes it for the per-user hive.
const wchar_t kClassKey[] = L"CLSID\\{931F6FD8-2260-4E3C-98AB-3F2D2ED52955}";

// A value under the classes of the machine (HKCR) or of the user.
std::wstring ClassesValue(bool forUser, const std::wstring& key, const wchar_t* name) {
    // For the user, HKCU\Software\Classes; otherwise HKCR. A missing key or value, or one that is
    // not REG_SZ, gives an empty text.
    const std::wstring path = forUser ? L"Software\\Classes\\" + key : key;
    wchar_t value[MAX_PATH];
    // RegGetValueW takes the buffer size in bytes, hence sizeof rather than MAX_PATH.
    DWORD size = sizeof value;
    return RegGetValueW(forUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr,
                        value, &size) == ERROR_SUCCESS
               ? std::wstring(value)
               : std::wstring();
}

int RegistryChecks(bool forUser) {
    TChecks checks;
    const std::wstring clsid = kClassKey;
    const std::wstring server = ClassesValue(forUser, clsid + L"\\InprocServer32", nullptr);
    // "VelmoraCOM.dll" is 14 characters, so the size test demands a path before the name as well
    // as the name at the end.
    checks.Check(server.size() > 14 && server.substr(server.size() - 14) == L"VelmoraCOM.dll", "InprocServer32 is the DLL");
    checks.Check(ClassesValue(forUser, clsid + L"\\InprocServer32", L"ThreadingModel") == L"Apartment",
                 "ThreadingModel Apartment");
    checks.Check(ClassesValue(forUser, clsid + L"\\ProgID", nullptr) == L"Velmora.TagManager", "the ProgID");
    checks.Check(ClassesValue(forUser, L"Velmora.TagManager\\CLSID", nullptr) ==
                     L"{931F6FD8-2260-4E3C-98AB-3F2D2ED52955}",
                 "the ProgID names the class");
    checks.Check(ClassesValue(forUser, clsid + L"\\TypeLib", nullptr) == L"{E1433DE5-549A-4B51-8F0C-51F278E03322}",
                 "the class names its type library");
    ComPtr<ITypeLib> library;
    checks.CheckResult(LoadRegTypeLib(LIBID_Velmora, 1, 0, 0x0409, &library), S_OK, "the type library is registered");
    return checks.Finish();
}

int UnregisteredChecks() {
    TChecks checks;
    CLSID clsid;
    checks.Check(FAILED(CLSIDFromProgID(L"Velmora.TagManager", &clsid)), "the ProgID is gone");
    // Both hives must be empty, so a registration left in either one fails the check.
    checks.Check(ClassesValue(false, std::wstring(kClassKey) + L"\\InprocServer32", nullptr).empty() &&
                     ClassesValue(true, std::wstring(kClassKey) + L"\\InprocServer32", nullptr).empty(),
                 "the class is gone");
    ComPtr<ITypeLib> library;
    checks.Check(FAILED(LoadRegTypeLib(LIBID_Velmora, 1, 0, 0x0409, &library)), "the type library is unregistered");
    ComPtr<ITagManager> manager;
    checks.Check(FAILED(CoCreateInstance(CLSID_TagManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITagManager, &manager)),
                 "no object can be made");
    return checks.Finish();
}

using TGetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using TCanUnloadNow = HRESULT(STDAPICALLTYPE*)();

// The server DLL loaded as COM would load it, without the registry.
struct TServer {
    // A failed LoadLibraryW leaves all three members null, and Factory then returns an empty
    // pointer.
    HMODULE Module = nullptr;
    TGetClassObject GetClassObject = nullptr;
    TCanUnloadNow CanUnloadNow = nullptr;
    explicit TServer(const std::wstring& path) : Module(LoadLibraryW(path.c_str())) {
        if (Module == nullptr) return;
        // FARPROC is cast through void* to reach the exported function's real signature.
        GetClassObject = reinterpret_cast<TGetClassObject>(reinterpret_cast<void*>(GetProcAddress(Module, "DllGetClassObject")));
        CanUnloadNow = reinterpret_cast<TCanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(Module, "DllCanUnloadNow")));
    }
    ComPtr<IClassFactory> Factory() {
        ComPtr<IClassFactory> factory;
        // A missing export leaves factory empty; the callers check that before using it.
        if (GetClassObject != nullptr) GetClassObject(CLSID_TagManager, IID_PPV_ARGS(&factory));
        return factory;
    }
};

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

// The order matters. Kestrine.dll must be absent after the server loads, present after the first
// CreateInstance, and gone once DllCanUnloadNow returns S_OK. The held factory pointer does not by
// itself stop unloading, while a live object or a lock does.
int LifecycleChecks(const std::wstring& serverPath) {
    TChecks checks;
    TServer server(serverPath);
    checks.Check(server.Module != nullptr && server.GetClassObject != nullptr && server.CanUnloadNow != nullptr,
                 "the server DLL loads and exports its functions");
    checks.Check(GetModuleHandleW(L"Kestrine.dll") == nullptr, "loading the server does not load Kestrine.dll");
    ComPtr<IClassFactory> factory = server.Factory();
    checks.Check(factory != nullptr, "DllGetClassObject gives the class object");
    if (!factory) return checks.Finish();
    ComPtr<ITagManager> manager;
    checks.CheckResult(factory->CreateInstance(nullptr, IID_PPV_ARGS(&manager)), S_OK, "CreateInstance");
    HMODULE kestrine = GetModuleHandleW(L"Kestrine.dll");
    // Keeps the trailing backslash. A path without one gives npos + 1, which is 0, so the folder
    // is empty.
    const std::wstring folder = serverPath.substr(0, serverPath.find_last_of(L'\\') + 1);
    checks.Check(kestrine != nullptr && _wcsicmp(ModulePath(kestrine).c_str(), (folder + L"Kestrine.dll").c_str()) == 0,
                 "Kestrine.dll is bound from the server's folder, before the search path");
    checks.CheckResult(server.CanUnloadNow(), S_FALSE, "DllCanUnloadNow while an object lives");
    manager.Reset();
    factory->LockServer(TRUE);
    checks.CheckResult(server.CanUnloadNow(), S_FALSE, "DllCanUnloadNow while the server is locked");
    factory->LockServer(FALSE);
    checks.CheckResult(server.CanUnloadNow(), S_OK, "DllCanUnloadNow when nothing needs it");
    checks.Check(GetModuleHandleW(L"Kestrine.dll") == nullptr, "Kestrine.dll is unloaded with it");
    // CreateInstance on the same factory after the unload check must bind Kestrine.dll again.
    checks.CheckResult(factory->CreateInstance(nullptr, IID_PPV_ARGS(&manager)), S_OK, "a later object binds it again");
    ComPtr<IUnknown> aggregated;
    // Passing manager as the outer object asks for aggregation, which the class refuses.
    checks.CheckResult(factory->CreateInstance(manager.Get(), IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION,
                       "no aggregation");
    // Releasing the last object before Finish leaves nothing alive when the program ends.
    manager.Reset();
    return checks.Finish();
}

// The class object must exist without Kestrine.dll; only CreateInstance fails, with the code wmain
// picks per mode. Afterwards the server may unload, since no object was made.
int UnboundChecks(const std::wstring& serverPath, HRESULT expected) {
    TChecks checks;
    TServer server(serverPath);
    ComPtr<IClassFactory> factory = server.Factory();
    checks.Check(factory != nullptr, "the class object exists without Kestrine.dll");
    if (!factory) return checks.Finish();
    ComPtr<ITagManager> manager;
    checks.CheckResult(factory->CreateInstance(nullptr, IID_PPV_ARGS(&manager)), expected,
                       "object creation fails with a COM error");
    checks.Check(manager == nullptr, "and gives no object");
    checks.CheckResult(server.CanUnloadNow(), S_OK, "the server may unload");
    return checks.Finish();
}

// Kestrine.dll's own functions, bound by name as the server binds them.
struct TKestrineCalls {
    HMODULE Module;
    template <typename TFunction>
    TFunction Get(const char* name) const {
        return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(Module, name)));
    }
};

// Takes the function type from kestrine.h's own declaration, so each call is checked against the
// header's signature. The macro needs a variable named kestrine in scope.
#define KESTRINE(Name) kestrine.Get<decltype(&::Name)>(#Name)

int KestrineChecks(const std::wstring& library, const std::wstring& work) {
    TChecks checks;
    const TKestrineCalls kestrine{LoadLibraryW(library.c_str())};
    checks.Check(kestrine.Module != nullptr, "Kestrine.dll loads");
    if (kestrine.Module == nullptr) return checks.Finish();
    const auto create = KESTRINE(Velmora_Create);
    const auto free = KESTRINE(Velmora_Free);
    const auto load = KESTRINE(Velmora_Load);
    const auto save = KESTRINE(Velmora_Save);
    const auto getTag = KESTRINE(Velmora_GetTag);
    const auto setTag = KESTRINE(Velmora_SetTag);
    const auto setConfig = KESTRINE(Velmora_SetConfig);
    const auto bitmap = KESTRINE(Velmora_GetCoverArtBitmapHandle);
    const auto removeFromMemory = KESTRINE(Velmora_RemoveTagFromMemory);
    const auto freeBuffer = KESTRINE(Velmora_FreeSaveHandle);
    VelmoraHandle tags = create();

    // A file name beyond the ANSI code page, in a folder of the same kind.
    const std::wstring folder = work + L"\\\u00DCbersicht \u263A";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring song = folder + L"\\L\u00EFed \u266B.mp3";
    CopyFileW((work + L"\\fixtures\\id3v24-mutagen.mp3").c_str(), song.c_str(), FALSE);
    // wchar_t is UTF-16 on Windows, so the same code units can be read as char16_t.
    const auto* name = reinterpret_cast<const char16_t*>(song.c_str());
    checks.CheckResult(load(tags, name, VELMORA_TT_AUTOMATIC, 1), VELMORA_OK, "a Unicode file name loads");
    checks.CheckResult(setTag(tags, u"TITLE", u"Neu \u263A", VELMORA_TT_AUTOMATIC), 1, "SetTag");
    // Keeping the modification time, as a save can.
    FILETIME before{}, after{};
    HANDLE file = CreateFileW(song.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The time is taken before the save so the comparison below shows the save kept it.
    GetFileTime(file, nullptr, nullptr, &before);
    CloseHandle(file);
    setConfig(tags, VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME, 1);
    setConfig(tags, VELMORA_CONFIG_PADDING_TO_WRITE, 0);  // too little room: the file is rewritten
    checks.CheckResult(save(tags, name, VELMORA_TT_AUTOMATIC), VELMORA_OK, "a rewrite of the Unicode file name");
    file = CreateFileW(song.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(file, nullptr, nullptr, &after);
    CloseHandle(file);
    checks.Check(CompareFileTime(&before, &after) == 0, "the modification time is kept");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do ++entries;
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    checks.Check(entries == 3, "no temporary file is left beside it");  // ".", ".." and the song
    // A second handle reads the saved file from disk, not the first handle's memory.
    VelmoraHandle again = create();
    load(again, name, VELMORA_TT_AUTOMATIC, 1);
    const char16_t* title = getTag(again, u"TITLE", VELMORA_TT_AUTOMATIC);
    checks.Check(title != nullptr && std::u16string(title) == u"Neu \u263A", "the title reads back");

    // A read-only file is refused and left alone.
    SetFileAttributesW(song.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::vector<unsigned char> kept = ReadFileBytes(song);
    setTag(again, u"TITLE", u"Refused", VELMORA_TT_AUTOMATIC);
    checks.Check(save(again, name, VELMORA_TT_AUTOMATIC) != VELMORA_OK, "a read-only file is refused");
    checks.Check(ReadFileBytes(song) == kept, "and stays as it was");
    // Restoring normal attributes lets a later run overwrite or delete the file.
    SetFileAttributesW(song.c_str(), FILE_ATTRIBUTE_NORMAL);

    // The pictures as bitmaps: a PNG and a JPEG of 8 x 8 pixels.
    for (int32_t index : {0, 1}) {
        // Indexes 0 and 1 are the fixture's two pictures. Each handle must be an 8 × 8 bitmap of
        // 32 bits per pixel and is deleted after the check.
        auto* handle = static_cast<HBITMAP>(bitmap(again, VELMORA_TT_AUTOMATIC, index));
        BITMAP described{};
        checks.Check(handle != nullptr && GetObjectW(handle, sizeof described, &described) != 0 &&
                         described.bmWidth == 8 && described.bmHeight == 8 && described.bmBitsPixel == 32,
                     "picture " + std::to_string(index) + " as an 8 x 8 bitmap");
        if (handle != nullptr) DeleteObject(handle);
    }
    checks.Check(bitmap(again, VELMORA_TT_AUTOMATIC, 2) == nullptr, "no bitmap without a picture");

    // Removal from memory goes through a temporary file of the system.
    const std::vector<unsigned char> image = ReadFileBytes(work + L"\\fixtures\\id3v23-mutagen.mp3");
    void* stripped = nullptr;
    int64_t strippedSize = 0;
    // The library allocates the output buffer and returns its size; the buffer is freed by
    // freeBuffer below.
    checks.CheckResult(removeFromMemory(image.data(), static_cast<int64_t>(image.size()), VELMORA_TT_AUTOMATIC,
                                        &stripped, &strippedSize),
                       VELMORA_OK, "RemoveTagFromMemory");
    const auto* bytes = static_cast<const unsigned char*>(stripped);
    checks.Check(stripped != nullptr && std::vector<unsigned char>(bytes, bytes + strippedSize) ==
                                            ReadFileBytes(work + L"\\fixtures\\plain.mp3"),
                 "the stripped image is the untagged file");
    // The buffer is released once with 1, and a second release of the same pointer returns 0.
    checks.CheckResult(freeBuffer(stripped), 1, "the buffer is released once");
    checks.CheckResult(freeBuffer(stripped), 0, "and refused the second time");

    free(again);
    free(tags);
    // Both handles are freed once; freeing tags again returns 0.
    checks.CheckResult(free(tags), 0, "a freed handle is refused");
    return checks.Finish();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // With no mode given, the exit code is 2, as it is for an unknown mode or a kestrine mode
    // missing its second argument.
    if (argc < 2) return 2;
    const std::wstring mode = argv[1];
    const std::wstring argument = argc > 2 ? argv[2] : L"";
    // Apartment-threaded, which matches the ThreadingModel the registry check expects.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 2;
    if (mode == L"vtable") result = VtableChecks(argument);
    else if (mode == L"dispatch") result = DispatchChecks(argument);
    else if (mode == L"registry") result = RegistryChecks(argument == L"user");
    else if (mode == L"unregistered") result = UnregisteredChecks();
    else if (mode == L"lifecycle") result = LifecycleChecks(argument);
    else if (mode == L"missing") result = UnboundChecks(argument, CO_E_DLLNOTFOUND);
    else if (mode == L"incomplete") result = UnboundChecks(argument, CO_E_ERRORINDLL);
    else if (mode == L"kestrine" && argc > 3) result = KestrineChecks(argument, argv[3]);
    CoUninitialize();
    return result;
}
