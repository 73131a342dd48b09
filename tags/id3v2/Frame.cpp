/*
 * Implements an ID3v2 frame whose data lives in a memory stream. SetData is the one place the data
 * is replaced, and it also drops the cached inflated value and the raw-flags mark. Value inflates
 * compressed data lazily, once, and caches success or failure; the bytes produced are charged to
 * the root tag's shared allowance, reached through Parent, and DeCompress reuses that cache. Flags
 * are decoded into the booleans and encoded back per the 2.3 or 2.4 bit layout. Compress and
 * ApplyUnsynchronisation keep DataLengthIndicatorValue in step with the flags.
 */
#include "tags/id3v2/Frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "tags/id3v2/Compression.h"
#include "tags/id3v2/Frames.h"
#include "tags/id3v2/Unsynchronisation.h"

namespace velmora {

namespace {

uint64_t NextSerial() {
    static std::atomic<uint64_t> last{0};
    // The atomic increment keeps serials distinct across threads; the first frame gets 1.
    return ++last;
}

bool StartsWith(const std::vector<uint8_t>& data, const char* prefix, size_t length) {
    return data.size() >= length && std::memcmp(data.data(), prefix, length) == 0;
}

}  // namespace

TID3v2Frame::TID3v2Frame(TID3v2Frames* parent) : Parent(parent), Serial(NextSerial()) {}

void TID3v2Frame::SetData(std::vector<uint8_t> data) {
    // Data that changed loses its raw flags, so it is written with freshly encoded flags and extra
    // bytes.
    RawFlagsVersion = 0;
    Stream.Bytes() = std::move(data);
    Stream.SetPosition(0);
    FInflated.clear();
    FInflateState = TInflateState::NotTried;
}

const std::vector<uint8_t>* TID3v2Frame::Value() const {
    if (Encrypted) return nullptr;
    if (!Compressed) return &Data();
    // The outcome is cached, so later calls neither inflate again nor charge the allowance again;
    // a failure sticks until SetData.
    if (FInflateState == TInflateState::NotTried)
        FInflateState = Inflate(FInflated) ? TInflateState::Inflated : TInflateState::Failed;
    return FInflateState == TInflateState::Inflated ? &FInflated : nullptr;
}

bool TID3v2Frame::Inflate(std::vector<uint8_t>& out) const {
    // Encrypted data is no zlib stream until decrypted, which is not done here.
    if (Encrypted || Data().size() <= 4) return false;
    // Frames without a parent are bounded only by the per-frame cap.
    uint64_t* allowance = Parent != nullptr ? &Parent->Root->InflateAllowance : nullptr;
    const uint64_t limit = std::min<uint64_t>(kMaxInflatedFrameSize, allowance ? *allowance : kMaxInflatedFrameSize);
    size_t produced = 0;
    const TInflateResult result = ZlibInflate(Data().data(), Data().size(), static_cast<size_t>(limit), out, &produced);
    // Work done on a stream that failed counts too, or many small bombs would
    // each inflate up to the bound in vain.
    if (allowance) *allowance -= std::min<uint64_t>(*allowance, produced);
    return result == TInflateResult::Ok;
}

int TID3v2Frame::Index() const {
    if (!Parent) return -1;
    for (int i = 0; i < Parent->FrameCount(); ++i)
        if (Parent->Frames[static_cast<size_t>(i)].get() == this) return i;
    return -1;
}

void TID3v2Frame::DecodeFlags3() {
    TagAlterPreservation = Flags & 0x8000;
    FileAlterPreservation = Flags & 0x4000;
    ReadOnly = Flags & 0x2000;
    Compressed = Flags & 0x0080;
    Encrypted = Flags & 0x0040;
    GroupingIdentity = Flags & 0x0020;
}

void TID3v2Frame::EncodeFlags3() {
    Flags = static_cast<uint16_t>((TagAlterPreservation ? 0x8000 : 0) | (FileAlterPreservation ? 0x4000 : 0) |
                                  (ReadOnly ? 0x2000 : 0) | (Compressed ? 0x0080 : 0) | (Encrypted ? 0x0040 : 0) |
                                  (GroupingIdentity ? 0x0020 : 0));
}

// The 2.4 bits differ from the 2.3 ones, so Flags must be decoded with the version it was read in.
void TID3v2Frame::DecodeFlags4() {
    TagAlterPreservation = Flags & 0x4000;
    FileAlterPreservation = Flags & 0x2000;
    ReadOnly = Flags & 0x1000;
    GroupingIdentity = Flags & 0x0040;
    Compressed = Flags & 0x0008;
    Encrypted = Flags & 0x0004;
    Unsynchronised = Flags & 0x0002;
    DataLengthIndicator = Flags & 0x0001;
}

void TID3v2Frame::EncodeFlags4() {
    // 2.4 requires the data length indicator with compression.
    Flags = static_cast<uint16_t>((TagAlterPreservation ? 0x4000 : 0) | (FileAlterPreservation ? 0x2000 : 0) |
                                  (ReadOnly ? 0x1000 : 0) | (GroupingIdentity ? 0x0040 : 0) |
                                  (Compressed ? 0x0008 : 0) | (Encrypted ? 0x0004 : 0) |
                                  (Unsynchronised ? 0x0002 : 0) | (DataLengthIndicator || Compressed ? 0x0001 : 0));
}

bool TID3v2Frame::DeCompress() {
    std::vector<uint8_t> inflated;
    // A cached success is taken by move; SetData clears the cache afterwards anyway.
    if (FInflateState == TInflateState::Inflated) inflated = std::move(FInflated);
    else if (FInflateState == TInflateState::Failed || !Inflate(inflated)) return false;
    SetData(std::move(inflated));
    Compressed = false;
    DataLengthIndicator = false;
    return true;
}

bool TID3v2Frame::Compress() {
    if (Compressed) return true;  // compressing twice would hide the data from every reader
    if (Data().empty()) return false;
    std::vector<uint8_t> deflated;
    if (!ZlibDeflate(Data().data(), Data().size(), deflated) || deflated.empty()) return false;
    // The plain length is taken before SetData replaces the data.
    DataLengthIndicatorValue = static_cast<uint32_t>(Data().size());
    SetData(std::move(deflated));
    Compressed = true;
    DataLengthIndicator = true;
    return true;
}

bool TID3v2Frame::RemoveUnsynchronisation() {
    // Removing from data that was never unsynchronised would drop real zero bytes.
    if (!Unsynchronised) return true;
    // Stays set until Clear, after the data is no longer unsynchronised.
    FWasUnsynchronised = true;
    SetData(velmora::RemoveUnsynchronisation(Data()));
    Unsynchronised = false;
    return true;
}

bool TID3v2Frame::ApplyUnsynchronisation() {
    if (Unsynchronised) return true;
    // The data length indicator of plain data is its length before unsynchronisation.
    if (DataLengthIndicator && !Compressed) DataLengthIndicatorValue = static_cast<uint32_t>(Data().size());
    SetData(velmora::ApplyUnsynchronisation(Data()));
    Unsynchronised = true;
    return true;
}

bool TID3v2Frame::Assign(const TID3v2Frame& source) {
    if (&source == this) return true;
    Clear();
    ID = source.ID;
    Size = source.Size;
    Flags = source.Flags;
    TagAlterPreservation = source.TagAlterPreservation;
    FileAlterPreservation = source.FileAlterPreservation;
    ReadOnly = source.ReadOnly;
    Compressed = source.Compressed;
    Encrypted = source.Encrypted;
    GroupingIdentity = source.GroupingIdentity;
    Unsynchronised = source.Unsynchronised;
    DataLengthIndicator = source.DataLengthIndicator;
    GroupIdentifier = source.GroupIdentifier;
    EncryptionMethod = source.EncryptionMethod;
    DataLengthIndicatorValue = source.DataLengthIndicatorValue;
    // SetData resets RawFlagsVersion, so the raw flags must be copied after it.
    SetData(source.Data());
    RawFlags = source.RawFlags;
    RawFlagsVersion = source.RawFlagsVersion;
    return true;
}

bool TID3v2Frame::Delete() {
    int index = Index();
    // Without a parent, Index returns -1 and Parent is never dereferenced.
    return index >= 0 && Parent->DeleteFrame(index);
}

void TID3v2Frame::Clear() {
    SetData({});
    Size = 0;
    Flags = 0;
    TagAlterPreservation = FileAlterPreservation = ReadOnly = false;
    Compressed = Encrypted = GroupingIdentity = Unsynchronised = DataLengthIndicator = false;
    GroupIdentifier = EncryptionMethod = 0;
    DataLengthIndicatorValue = 0;
    FWasUnsynchronised = false;
    // ID, Parent, Serial and RawFlags are kept; SetData has already reset RawFlagsVersion.
    AlreadyParsed = false;
}

// The lengths include the terminating zero, so "iXML" must be followed by a zero byte to match.
bool TID3v2Frame::IsiXML() const { return StartsWith(Data(), "iXML", 5); }
bool TID3v2Frame::IsXMP() const { return StartsWith(Data(), "XMP", 4); }

}  // namespace velmora
