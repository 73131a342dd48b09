#include "tags/wma/WMAMapping.h"

#include <map>
#include <vector>

#include "tags/core/Tags.h"
#include "tags/wma/AsfGuid.h"
#include "tags/wma/WMANameTable.h"
#include "tags/wma/WMATag.h"

namespace velmora {

namespace {

const std::u16string kPicture = u"WM/Picture";

bool IsListAttribute(const std::u16string& name) { return name == u"WM/TIPL" || name == u"WM/TMCL"; }

// The universal name an attribute loads as. Binary values other than pictures
// have no text form (they would read as "0" and be saved back as that text),
// so they stay native attributes.
std::u16string LoadNameOf(const TWMATagFrame& frame) {
    if (frame.HeaderProperty || (frame.Format == WMT_TYPE_BINARY && !frame.IsCoverArt())) return {};
    return WMALoadName(frame.Name);
}

std::u16string ListText(const TStringList& list) {
    std::u16string text;
    for (const std::u16string& entry : list) text += entry + u"\r\n";
    return text;
}

void AddSplit(TTags& tags, const std::u16string& name, const std::u16string& totalName, const std::u16string& text) {
    const size_t slash = text.find(u'/');
    if (TTag* item = tags.Add(name)) item->Value = text.substr(0, slash);
    tags.Delete(totalName);
    if (TTag* item = tags.Add(totalName)) item->Value = text.substr(slash + 1);
}

bool AddPicture(TTags& tags, const TWMATag& wma, int index) {
    TMemoryStream stream;
    std::u16string mime, description;
    uint8_t type = 0;
    if (!wma.GetCoverArtFromFrame(index, stream, mime, type, description)) return false;
    TCoverArt* picture = tags.AddCoverArt(u"Cover art " + Ascii(std::to_string(tags.CoverArtCount() + 1)), stream, mime);
    if (picture == nullptr) return false;
    picture->Description = description;
    picture->CoverType = type;
    picture->PictureFormat = PictureStreamType(&picture->Stream);
    picture->Stream.SetPosition(0);
    return true;
}

// One value the items call for under an attribute name: text, or a list in
// the attributes' list encoding.
struct TWanted {
    std::u16string Text;
    bool List = false;
};

// Whether a frame already says the wanted value.
bool Says(const TWMATagFrame& frame, const TWanted& wanted) {
    if (wanted.List) {
        TStringList list;
        frame.GetList(list);
        return ListText(list) == ListText(SplitLines(wanted.Text));
    }
    return frame.GetText() == wanted.Text;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Gives a frame a new value, keeping its numeric or GUID type when the text
// is one of that type.
void Reword(TWMATagFrame& frame, const TWanted& wanted) {
    if (wanted.List) {
        TStringList list;
        for (const std::u16string& line : SplitLines(wanted.Text))
            if (!line.empty()) list.push_back(line);
        frame.SetList(list);
        return;
    }
    switch (frame.Format) {
    case WMT_TYPE_DWORD:
    case WMT_TYPE_BOOL:
    case WMT_TYPE_WORD:
    case WMT_TYPE_QWORD: {
        const int64_t number = ParseDecimal(wanted.Text);
        const uint64_t limit = frame.Format == WMT_TYPE_WORD ? 0xFFFF : frame.Format == WMT_TYPE_QWORD ? UINT64_MAX : 0xFFFFFFFF;
        if (number >= 0 && static_cast<uint64_t>(number) <= limit) {
            frame.SetInteger(static_cast<uint64_t>(number), frame.Format);
            return;
        }
        break;
    }
    case WMT_TYPE_GUID: {
        if (wanted.Text.size() == 38 && AsfGuidText(frame.Stream.data()).size() == 38) {
            std::string plain;
            for (char16_t c : wanted.Text)
                if (HexDigit(c) >= 0 || c == u'-') plain += static_cast<char>(c);
            if (plain.size() == 36) {
                const TAsfGuid guid = AsfGuid(plain.c_str());
                if (AsfGuidText(guid.data()) == wanted.Text) {
                    frame.SetAsGUID(guid.data());
                    return;
                }
            }
        }
        break;
    }
    default: break;
    }
    frame.SetText(wanted.Text);
}

// Makes the attributes of one name say the wanted values, in order: frames
// that already say theirs stay untouched, others take the new value, extra
// ones go, missing ones are appended.
void Reconcile(TWMATag& wma, const std::u16string& name, const std::vector<TWanted>& wanted) {
    std::vector<TWMATagFrame*> frames;
    for (const auto& frame : wma.Frames)
        if (!frame->HeaderProperty && SameText(frame->Name, name)) frames.push_back(frame.get());
    for (size_t i = 0; i < wanted.size(); ++i) {
        TWMATagFrame* frame = i < frames.size() ? frames[i] : wma.AddFrame(name);
        if (i >= frames.size() || !Says(*frame, wanted[i])) Reword(*frame, wanted[i]);
    }
    for (size_t i = wanted.size(); i < frames.size(); ++i) frames[i]->Delete();
}

// The values the items call for per attribute name, following the mapping's
// rules: "set" replaces the first value of the name (an empty text removes
// it), "add" appends one.
class TWantedValues {
public:
    void Set(const std::u16string& name, const std::u16string& text) {
        std::vector<TWanted>& values = Of(name);
        if (text.empty()) {
            if (!values.empty()) values.erase(values.begin());
        } else if (values.empty()) {
            values.push_back({text});
        } else {
            values.front() = {text};
        }
    }
    void Add(const std::u16string& name, const std::u16string& text, bool list = false) {
        if (!text.empty()) Of(name).push_back({text, list});
    }
    void Touch(const std::u16string& name) { Of(name); }
    void ApplyTo(TWMATag& wma) const {
        for (const auto& [name, values] : FValues) Reconcile(wma, FNames.at(AsciiUpperCase(name)), values);
    }

private:
    std::vector<TWanted>& Of(const std::u16string& name) {
        const std::u16string key = AsciiUpperCase(name);
        FNames.emplace(key, name);
        return FValues[key];
    }
    std::map<std::u16string, std::vector<TWanted>> FValues;
    std::map<std::u16string, std::u16string> FNames;
};

std::u16string MimeOf(TCoverArt& picture) {
    if (!picture.MIMEType.empty()) return picture.MIMEType;
    TTagPictureFormat format = picture.PictureFormat;
    if (format == tpfUnknown) format = PictureStreamType(&picture.Stream);
    return MIMETypeFromPictureFormat(format);
}

void PreparePictures(TTags& tags, TWMATag& wma) {
    TWMATag built;
    for (const auto& picture : tags.CoverArts) {
        picture->Stream.SetPosition(0);
        built.AddCoverArtFrame(picture->Stream, MimeOf(*picture), static_cast<uint8_t>(picture->CoverType),
                               picture->Description);
    }
    std::vector<TWMATagFrame*> frames;
    for (const auto& frame : wma.Frames)
        if (frame->IsCoverArt()) frames.push_back(frame.get());
    for (size_t i = 0; i < built.Frames.size(); ++i) {
        TWMATagFrame* frame = i < frames.size() ? frames[i] : wma.AddFrame(kPicture);
        if (frame->Format != WMT_TYPE_BINARY || frame->Stream != built.Frames[i]->Stream) {
            frame->Format = WMT_TYPE_BINARY;
            frame->Stream = built.Frames[i]->Stream;
        }
    }
    for (size_t i = built.Frames.size(); i < frames.size(); ++i) frames[i]->Delete();
}

}  // namespace

bool LoadWMACoverArts(TTags& tags, const TWMATag& tag) {
    bool added = false;
    for (int i = 0; i < tag.Count(); ++i)
        if (tag.Frames[static_cast<size_t>(i)]->IsCoverArt() && AddPicture(tags, tag, i)) added = true;
    return added;
}

void LoadWMATags(TTags& tags) {
    const TWMATag& wma = tags.Native<TWMATag>();
    // Each frame's universal name, looked up once.
    std::vector<std::u16string> names;
    if (!tags.OnlyParseCoverArts) {
        names.reserve(wma.Frames.size());
        for (const auto& frame : wma.Frames) {
            const std::u16string& name = names.emplace_back(LoadNameOf(*frame));
            if (name.empty()) continue;
            for (int i = tags.Count() - 1; i >= 0; --i)
                if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
        }
    }
    if (wma.CoverArtCount() > 0) tags.DeleteAllCoverArts();
    for (int i = 0; i < wma.Count(); ++i) {
        const TWMATagFrame& frame = *wma.Frames[static_cast<size_t>(i)];
        if (!tags.OnlyParseCoverArts) {
            const std::u16string& name = names[static_cast<size_t>(i)];
            // Only a value that loads under a name of its own is read as text.
            std::u16string text = name.empty() || IsListAttribute(frame.Name) ? std::u16string() : frame.GetText();
            if (frame.Name == u"WM/Track") {
                // The 0-based number stands in only for a missing "WM/TrackNumber",
                // which would otherwise add a second track number.
                if (name.empty() || tags.Exists(u"TRACKNUMBER") >= 0 || wma.FrameExists(u"WM/TrackNumber") >= 0) continue;
                const int64_t number = ParseDecimal(text);
                if (TTag* item = tags.Add(u"TRACKNUMBER")) item->Value = Ascii(std::to_string((number < 0 ? 0 : number) + 1));
                continue;
            }
            if (IsListAttribute(frame.Name)) {
                TStringList list;
                frame.GetList(list);
                if (TTag* item = tags.Add(frame.Name)) item->Value = ListText(list);
                continue;
            }
            if (!name.empty()) {
                if (SameText(name, u"TRACKNUMBER") && text.find(u'/') != std::u16string::npos)
                    AddSplit(tags, u"TRACKNUMBER", u"TOTALTRACKS", text);
                else if (SameText(name, u"DISCNUMBER") && text.find(u'/') != std::u16string::npos)
                    AddSplit(tags, u"DISCNUMBER", u"TOTALDISCS", text);
                else if (TTag* item = tags.Add(name))
                    item->Value = std::move(text);
            }
        }
        if (tags.ParseCoverArts && frame.IsCoverArt()) AddPicture(tags, wma, i);
    }
    tags.Loaded = true;
}

void PrepareWMATag(TTags& tags) {
    TWMATag& wma = tags.Native<TWMATag>();
    const bool hasTrack = tags.Exists(u"TRACKNUMBER") >= 0 || tags.Exists(u"TRACK") >= 0;
    const bool hasDisc = tags.Exists(u"DISCNUMBER") >= 0 || tags.Exists(u"DISC") >= 0;
    // The 0-based "WM/Track" is kept in step where the file has one; it is not
    // added beside "WM/TrackNumber", which every player reads.
    const bool keepsTrack = wma.FrameExists(u"WM/Track") >= 0;
    // The totals travel inside "WM/TrackNumber" and "WM/PartOfSet".
    auto folded = [&](const std::u16string& upper) {
        return (upper == u"TOTALTRACKS" && hasTrack) || (upper == u"TOTALDISCS" && hasDisc);
    };
    TWantedValues wanted;
    // Every attribute name the items save to is rewritten from the items alone.
    for (const auto& item : tags.Tags) {
        const std::u16string upper = AsciiUpperCase(item->Name);
        if (upper == u"TRACKNUMBER" || upper == u"TRACK") {
            if (keepsTrack) wanted.Touch(u"WM/Track");
            wanted.Touch(u"WM/TrackNumber");
        } else if (upper == u"DISCNUMBER" || upper == u"DISC") {
            wanted.Touch(u"WM/PartOfSet");
        } else if (!folded(upper)) {
            wanted.Touch(WMASaveName(item->Name));
        }
    }
    for (const auto& owned : tags.Tags) {
        const TTag& item = *owned;
        const std::u16string upper = AsciiUpperCase(item.Name);
        if (upper == u"TRACKNUMBER" || upper == u"TRACK") {
            const int64_t number = ParseDecimal(item.Value);
            if (keepsTrack) wanted.Set(u"WM/Track", Ascii(std::to_string((number < 0 ? 1 : number) - 1)));
            const std::u16string total = tags.GetText(u"TOTALTRACKS");
            wanted.Set(u"WM/TrackNumber", total.empty() || item.Value.empty() ? item.Value : item.Value + u"/" + total);
        } else if (upper == u"DISCNUMBER" || upper == u"DISC") {
            const std::u16string total = tags.GetText(u"TOTALDISCS");
            wanted.Set(u"WM/PartOfSet", total.empty() || item.Value.empty() ? item.Value : item.Value + u"/" + total);
        } else if (!folded(upper)) {
            const std::u16string name = WMASaveName(item.Name);
            // Involvement lists keep the attributes' list encoding.
            wanted.Add(name, item.Value, IsListAttribute(name));
        }
    }
    wanted.ApplyTo(wma);
    // Without picture parsing the container holds none of the file's pictures:
    // they must not be taken for deleted.
    if (tags.ParseCoverArts) PreparePictures(tags, wma);
}

int SaveWMATag(TTags& tags, const std::string& fileName) {
    PrepareWMATag(tags);
    return tags.Native<TWMATag>().SaveToFile(fileName);
}

void DeleteWMAAttributesOf(TWMATag& tag, const TTag& item) {
    const std::u16string name = WMASaveName(item.Name);
    for (int i = tag.Count() - 1; i >= 0; --i) {
        const TWMATagFrame& frame = *tag.Frames[static_cast<size_t>(i)];
        if (!frame.HeaderProperty && SameText(frame.Name, name)) tag.DeleteFrame(i);
    }
}

}  // namespace velmora
