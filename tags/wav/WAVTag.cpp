/*
 * Holds a WAV file's editable metadata: INFO fields as an ordered vector of owned frames, the
 * bext, cart and EVNT records, and the audio attributes. Loading walks the same chunk layout the
 * writer uses and takes the first INFO LIST, bext, cart and EVNT chunk found, then reads format
 * and timing separately. Lookups by name act on the first frame with that exact name, so
 * duplicates keep their order but only the first is read or changed. The chunk builders here give
 * the bytes the save code compares and writes, with odd bodies padded by a zero byte.
 */
#include "tags/wav/WAVTag.h"

#include <exception>

#include "tags/core/BlockReader.h"
#include "tags/core/ByteReader.h"
#include "tags/core/FileUtil.h"
#include "tags/wav/WAVLayout.h"
#include "tags/wav/WAVTagChunks.h"

namespace velmora {

namespace {

// The size field holds the unpadded length; a 5-byte body gives size 5 and 8 + 5 + 1 = 14 bytes in
// all.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
    PutChars(out, id);
    PutU32LE(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

}  // namespace

// A function-local static holding one shared set, made on the first call; objects copy from it
// when constructed, so changing it affects only objects created afterwards.
TWAVTag::TDefaults& TWAVTag::Defaults() {
    static TDefaults defaults;
    return defaults;
}

TWAVTag::TWAVTag()
    : AutomaticallyFix(Defaults().AutomaticallyFix), PreserveFileDateTime(Defaults().PreserveFileDateTime) {
    // Frames owns its frames through unique_ptr, so growing the vector moves pointers only, and
    // frames returned by AddFrame keep their addresses.
    Frames.reserve(256);
}

// AutomaticallyFix and PreserveFileDateTime are not reset, so these settings survive a reload.
void TWAVTag::Clear() {
    FileName.clear();
    Loaded = false;
    FileSize = 0;
    Frames.clear();
    BEXT.Clear();
    CART.Clear();
    EVNT.Clear();
    Attributes = TWaveFmt{};
    PlayTime = 0;
    SampleCount = 0;
    BitRate = 0;
    SampleDataStartPosition = 0;
    SampleDataSize = 0;
    FixedOnSave = {};
}

// The early return matters because Clear would otherwise empty the source too. Each frame is
// rebuilt through AddFrame and then assigned, so the copy owns its own frames; the settings are
// not copied, and FixedOnSave stays as Clear leaves it.
bool TWAVTag::Assign(const TWAVTag& source) {
    if (&source == this) return true;
    Clear();
    FileName = source.FileName;
    Loaded = source.Loaded;
    FileSize = source.FileSize;
    for (const auto& frame : source.Frames) AddFrame(frame->Name)->Assign(*frame);
    BEXT.Assign(source.BEXT);
    CART.Assign(source.CART);
    EVNT = source.EVNT;
    Attributes = source.Attributes;
    PlayTime = source.PlayTime;
    SampleCount = source.SampleCount;
    BitRate = source.BitRate;
    SampleDataStartPosition = source.SampleDataStartPosition;
    SampleDataSize = source.SampleDataSize;
    return true;
}

// Loading

int TWAVTag::LoadFromFile(const std::string& fileName) {
    // Cleared before opening, so a file that cannot be opened leaves an empty object.
    Clear();
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const std::exception&) {
        return wavresult::kCannotOpen;
    }
    return LoadFromFile(fileName, *file);
}

int TWAVTag::LoadFromFile(const std::string& fileName, TStream& file) {
    // Reading starts at offset 0 whatever the stream's position was; FileName is set only on
    // success.
    file.SetPosition(0);
    const int result = LoadFromStream(file);
    if (result == wavresult::kSuccess) FileName = fileName;
    return result;
}

int TWAVTag::LoadFromStream(TStream& stream) {
    Clear();
    try {
        TBlockReader in(stream);
        FileSize = in.Size();
        // The RIFF header is sought behind any leading ID3v2 tag; start is 0 when there is none.
        const int64_t start = LeadingID3v2Size(in);
        if (!(in.Matches(start, "RF64") || in.Matches(start, "RIFF"))) return wavresult::kNotWave;
        // Another RIFF form (AVI, ...) is no file of ours.
        if (!in.Matches(start + 8, "WAVE")) return wavresult::kNotWave;

        // The same chunks as the writer sees, so that what is read is what a
        // save finds again; a damaged list still gives what lies before the damage.
        const TWAVLayout layout = ScanWAVLayout(in);
        // Only the first INFO LIST is loaded; bext and cart likewise stop after their first chunk
        // through their Loaded flags.
        bool haveInfo = false;
        for (const TChunk& chunk : layout.Chunks) {
            if (chunk.ID == "LIST" && !haveInfo && in.Matches(chunk.Body, "INFO")) {
                haveInfo = true;
                LoadInfo(ChunkBytes(in, chunk, static_cast<size_t>(chunk.Size)));
            } else if (chunk.ID == "bext" && !BEXT.Loaded) {
                const std::vector<uint8_t> data = ChunkBytes(in, chunk, static_cast<size_t>(chunk.Size));
                BEXT.LoadFromChunkData(data.data(), data.size());
                BEXT.Loaded = true;
            } else if (chunk.ID == "cart" && !CART.Loaded) {
                const std::vector<uint8_t> data = ChunkBytes(in, chunk, static_cast<size_t>(chunk.Size));
                CART.LoadFromChunkData(data.data(), data.size());
                CART.Loaded = true;
            } else if (chunk.ID == "EVNT" && !EVNT.Loaded) {
                const std::vector<uint8_t> data = ChunkBytes(in, chunk, static_cast<size_t>(chunk.Size));
                EVNT.LoadFromChunkData(data.data(), data.size(), chunk.Body);
            }
        }

        TWaveData data;
        // The format and timing are read from the header offset independently of the chunk loop;
        // data receives where the samples start and how many bytes they take.
        const TStreamTiming timing = ReadWaveAttributes(in, start, Attributes, &data);
        PlayTime = timing.PlayTime;
        SampleCount = timing.SampleCount;
        BitRate = timing.BitRate;
        SampleDataStartPosition = data.Start;
        SampleDataSize = data.Size;
    } catch (const std::exception&) {
        // Frames and records added before the exception remain, but Loaded stays false.
        return wavresult::kUnexpected;
    }
    Loaded = true;
    return wavresult::kSuccess;
}

// The data starts with the 4-byte list type, then each field is a 4-character ID, a 32-bit
// little-endian size, the value, and a pad byte after an odd size. NUL characters in the ID are
// dropped, so "IAR\0" reads as "IAR". With fewer than 8 bytes left the loop ends, ignoring a
// trailing fragment. Empty values are kept here.
std::vector<TInfoField> ParseInfoFields(const std::vector<uint8_t>& data) {
    std::vector<TInfoField> fields;
    TByteReader reader(data);
    if (!reader.Has(4)) return fields;
    reader.Skip(4);  // "INFO"
    while (reader.Has(8)) {
        TInfoField field;
        for (char c : reader.Chars(4))
            if (c != 0) field.Name += static_cast<char16_t>(static_cast<uint8_t>(c));
        const uint32_t size = reader.U32LE();
        // A size beyond the chunk takes what is there.
        field.Value = reader.Bytes(std::min<size_t>(size, reader.Left()));
        // The pad is skipped only when present, so an odd last field at the very end still parses.
        if ((size & 1) && reader.Has(1)) reader.Skip(1);
        fields.push_back(std::move(field));
    }
    return fields;
}

// Every field becomes a text frame in file order, duplicates included.
void TWAVTag::LoadInfo(const std::vector<uint8_t>& data) {
    for (TInfoField& field : ParseInfoFields(data)) {
        TWAVTagFrame* frame = AddFrame(field.Name);
        frame->Format = ffText;
        frame->Value = std::move(field.Value);
    }
}

// Fields

TWAVTagFrame* TWAVTag::AddFrame(const std::u16string& name) {
    // Capacity grows in steps of 256 rather than by the vector's own doubling.
    if (Frames.size() == Frames.capacity()) Frames.reserve(Frames.size() + 256);
    Frames.push_back(std::make_unique<TWAVTagFrame>(this));
    Frames.back()->Name = name;
    return Frames.back().get();
}

TWAVTagFrame* TWAVTag::AddTextFrame(const std::u16string& name, const std::u16string& text) {
    TWAVTagFrame* frame = AddFrame(name);
    frame->SetText(text);
    return frame;
}

TWAVTagFrame* TWAVTag::AddBinaryFrame(const std::u16string& name, const std::vector<uint8_t>& value) {
    TWAVTagFrame* frame = AddFrame(name);
    frame->Format = ffBinary;
    frame->Value = value;
    return frame;
}

bool TWAVTag::DeleteFrame(int index) {
    // A negative index, such as the -1 FrameExists gives for a missing name, returns false, so
    // deleting an absent name does nothing.
    if (index < 0 || index >= Count()) return false;
    Frames.erase(Frames.begin() + index);
    return true;
}

bool TWAVTag::DeleteFrameByName(const std::u16string& name) { return DeleteFrame(FrameExists(name)); }

int TWAVTag::FrameExists(const std::u16string& name) const {
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i]->Name == name) return static_cast<int>(i);
    return -1;
}

int TWAVTag::FrameTypeCount(const std::u16string& name) const {
    int count = 0;
    for (const auto& frame : Frames)
        if (frame->Name == name) ++count;
    return count;
}

std::u16string TWAVTag::GetText(const std::u16string& name) const {
    const int index = FrameExists(name);
    return index < 0 ? std::u16string() : Frames[static_cast<size_t>(index)]->GetText();
}

// Empty text deletes the first frame of that name; otherwise it replaces that frame's text or
// appends a new frame. An empty text for a missing name adds nothing.
void TWAVTag::SetText(const std::u16string& name, const std::u16string& text) {
    const int index = FrameExists(name);
    if (index >= 0) {
        if (text.empty()) DeleteFrame(index);
        else Frames[static_cast<size_t>(index)]->SetText(text);
        return;
    }
    if (!text.empty()) AddTextFrame(name, text);
}

// Returns false and leaves list untouched when no frame has the name.
bool TWAVTag::GetList(const std::u16string& name, TStringList& list) const {
    const int index = FrameExists(name);
    if (index < 0) return false;
    Frames[static_cast<size_t>(index)]->GetList(list);
    return true;
}

// Unlike SetText, an empty list does not delete the frame; a missing frame is created.
void TWAVTag::SetList(const std::u16string& name, const TStringList& list) {
    const int index = FrameExists(name);
    TWAVTagFrame* frame = index >= 0 ? Frames[static_cast<size_t>(index)].get() : AddFrame(name);
    frame->SetList(list);
}

// Walking backwards keeps the indices not yet visited valid across each erase.
void TWAVTag::RemoveEmptyFrames() {
    for (int i = Count() - 1; i >= 0; --i)
        if (Frames[static_cast<size_t>(i)]->Value.empty()) DeleteFrame(i);
}

void TWAVTag::ReSetAlreadyParsedState() {
    for (auto& frame : Frames) frame->AlreadyParsed = false;
}

const TSPEVENT* TWAVTag::Event(int index) const {
    if (index < 0 || index >= EventCount()) return nullptr;
    return &EVNT.SPEVENTS[static_cast<size_t>(index)];
}

// Sizes and chunks

int64_t TWAVTag::CalculateTotalFramesSize() const {
    // 12 bytes of LIST header plus, per frame, 8 bytes and the value rounded up to even; values of
    // 3 and 4 bytes give 12 + 12 + 12 = 36.
    if (Frames.empty()) return 0;
    int64_t size = 12;  // "LIST", size, "INFO"
    for (const auto& frame : Frames) size += 8 + static_cast<int64_t>((frame->Value.size() + 1) & ~size_t(1));
    return size;
}

int64_t TWAVTag::CalculateBEXTSize() const {
    return HaveBEXT() ? 8 + static_cast<int64_t>(BEXT.ChunkData().size()) : 0;
}

int64_t TWAVTag::CalculateCARTSize() const {
    return HaveCART() ? 8 + static_cast<int64_t>(CART.ChunkData().size()) : 0;
}

int64_t TWAVTag::CalculateTagSize() const {
    return CalculateTotalFramesSize() + CalculateBEXTSize() + CalculateCARTSize() + 28;
}

// Each of the first four UTF-16 units is truncated to a byte, and a shorter name is padded with
// zeros, which ParseInfoFields drops again on reading.
void PutInfoFieldID(std::vector<uint8_t>& out, const std::u16string& name) {
    for (size_t i = 0; i < 4; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

// The fields are written in Frames order, each size being the unpadded value length.
std::vector<uint8_t> InfoChunkData(const TWAVTag& tag) {
    std::vector<uint8_t> data;
    PutChars(data, "INFO");
    for (const auto& frame : tag.Frames) {
        PutInfoFieldID(data, frame->Name);
        PutU32LE(data, static_cast<uint32_t>(frame->Value.size()));
        data.insert(data.end(), frame->Value.begin(), frame->Value.end());
        if (frame->Value.size() & 1) data.push_back(0);
    }
    return data;
}

// An older record is raised to version 1 on a copy, so the object itself keeps version 0.
std::vector<uint8_t> BEXTChunkData(const TBEXT& bext) {
    // Version 0 predates the UMID and loudness fields written here.
    if (bext.GetNumber("Version") != 0) return bext.ChunkData();
    TBEXT written;
    written.Assign(bext);
    written.SetNumber("Version", 1);
    return written.ChunkData();
}

// A cart record without a version is written as "0101" through a copy; the object keeps its empty
// version.
std::vector<uint8_t> CARTChunkData(const TCART& cart) {
    if (!cart.GetText("Version").empty()) return cart.ChunkData();
    TCART written;
    written.Assign(cart);
    written.SetText("Version", u"0101");
    return written.ChunkData();
}

// Written in the order LIST, bext, cart, each only when it has content.
std::vector<uint8_t> TWAVTag::CreateTagChunks() const {
    std::vector<uint8_t> out;
    if (!Frames.empty()) PutChunk(out, "LIST", InfoChunkData(*this));
    if (HaveBEXT()) PutChunk(out, "bext", BEXTChunkData(BEXT));
    if (HaveCART()) PutChunk(out, "cart", CARTChunkData(CART));
    return out;
}

// Any format tag not listed gives "Unknown".
const char* TWAVTag::GetCodec() const {
    switch (Attributes.FormatTag) {
    case 1: return "Windows PCM";
    case 2: return "Microsoft ADPCM";
    case 3: return "PCM Float or IEEE Float";
    case 6: return "A-LAW";
    case 7: return "MU-LAW";
    case 17: return "DVI/IMA ADPCM";
    case 85: return "MPEG Layer III";
    case kWaveFormatExtensible: return "EXTENSIBLE";
    default: return "Unknown";
    }
}

}  // namespace velmora
