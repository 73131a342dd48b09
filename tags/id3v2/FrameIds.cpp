/*
 * Builds four-byte ID3v2 frame IDs from text or raw bytes, checks their characters, and maps
 * version 2.2 three-character IDs to their 2.3 counterparts. The text constructors go through
 * FromChars. IsValid relies on IsFrameIDChars, which accepts only upper-case letters and digits.
 */
#include "tags/id3v2/FrameId.h"

#include <cstring>

namespace velmora {

namespace {

// One row of the conversion table: a 2.2 ID and the 2.3 ID it becomes.
struct TIDPair {
    const char* V22;
    const char* V23;
};

// Version 2.2 IDs and the 2.3 IDs they become on load.
constexpr TIDPair kV22ToV23[] = {
    {"PIC", "APIC"}, {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"GP1", "GRP1"}, {"IPL", "TIPL"}, {"LNK", "LINK"}, {"MCI", "MCDI"},
    {"MLL", "MLLT"}, {"MVI", "MVIN"}, {"MVN", "MVNM"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"},
    {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"},
    {"TCP", "TCMP"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"},
    {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"},
    {"TRK", "TRCK"}, {"TRN", "TRSN"}, {"TRO", "TRSO"}, {"TS2", "TSO2"}, {"TSA", "TSOA"}, {"TSC", "TSOC"},
    {"TSI", "TSIZ"}, {"TSP", "TSOP"}, {"TSS", "TSSE"}, {"TST", "TSOT"}, {"TT1", "TIT1"}, {"TT2", "TIT2"},
    {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"},
    {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"},
};

bool IsIDChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

template <typename TChar>
TFrameID FromChars(const TChar* text, size_t length) {
    TFrameID id;
    // Copying stops at four characters, at the end of the text or at a NUL, so "TIT2x" gives TIT2
    // and "TT2" leaves the fourth byte as constructed.
    for (size_t i = 0; i < 4 && i < length && text[i] != 0; ++i) id.Bytes[i] = static_cast<uint8_t>(text[i]);
    return id;
}

}  // namespace

// Only the first four characters count: the text is read no further.
TFrameID::TFrameID(const std::string& text) : TFrameID(FromChars(text.data(), text.size())) {}
TFrameID::TFrameID(const std::u16string& text) : TFrameID(FromChars(text.data(), text.size())) {}
// A null pointer gives a default ID; otherwise a NUL within the first four characters ends the
// read.
TFrameID::TFrameID(const char16_t* text) : TFrameID(text ? FromChars(text, 4) : TFrameID()) {}

TFrameID TFrameID::FromBytes(const uint8_t* bytes, size_t length) {
    TFrameID id;
    // Unlike FromChars, zero bytes are copied rather than ending the copy.
    for (size_t i = 0; i < 4 && i < length; ++i) id.Bytes[i] = bytes[i];
    return id;
}

std::string TFrameID::Text() const {
    std::string text;
    for (uint8_t c : Bytes) {
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

bool TFrameID::IsValid(uint8_t majorVersion) const {
    // Version 2.2 needs three ID characters and a zero fourth byte; other versions need all four.
    if (majorVersion == 2) return IsFrameIDChars(Bytes.data(), 3) && Bytes[3] == 0;
    return IsFrameIDChars(Bytes.data(), 4);
}

bool IsFrameIDChars(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (!IsIDChar(bytes[i])) return false;
    // An empty range is never valid.
    return length > 0;
}

std::optional<TFrameID> V23FrameIDOf(const TFrameID& v22ID) {
    for (const TIDPair& pair : kV22ToV23)
        if (TFrameID(pair.V22) == v22ID) return TFrameID(pair.V23);
    return std::nullopt;
}

}  // namespace velmora
