#include "tags/wav/WAVMapping.h"

#include <vector>

#include "tags/core/Tags.h"
#include "tags/wav/WAVNameTable.h"
#include "tags/wav/WAVTag.h"

namespace velmora {

namespace {

bool IsListField(const std::u16string& id) { return id == u"TIPL" || id == u"TMCL"; }

// The list text of the items: one "first=second" line per pair, ended by CR LF.
std::u16string ListText(const TStringList& list) {
    std::u16string text;
    for (const std::u16string& entry : list) text += entry + u"\r\n";
    return text;
}

void AddRecordItems(TTags& tags, const TChunkRecord& record) {
    for (const TRecordField& field : record.Fields())
        if (TTag* item = tags.Add(record.ItemName(field))) item->Value = record.GetValue(field);
}

// A bext or cart item: sets its field unless it already reads so, which keeps
// the stored bytes of untouched fields.
bool PrepareRecordItem(TChunkRecord& record, const TTag& item) {
    const TRecordField* field = record.FieldOfItem(item.Name);
    if (field == nullptr) return false;
    if (record.GetValue(*field) != item.Value) record.SetValue(*field, item.Value);
    return true;
}

// A field of another ID that reads as the same name (IALB for ALBUM) already
// says the value: the ID written is not added beside it.
bool AliasSays(const TWAVTag& wav, const std::u16string& id, const std::u16string& name, const std::u16string& value) {
    if (wav.FrameExists(id) >= 0) return false;
    for (const auto& frame : wav.Frames)
        if (SameText(WAVInfoIDToName(frame->Name), name) && frame->GetText() == value) return true;
    return false;
}

}  // namespace

void LoadWAVTags(TTags& tags) {
    TWAVTag& wav = tags.Native<TWAVTag>();
    // Each field's universal name, looked up once.
    std::vector<std::u16string> names;
    names.reserve(wav.Frames.size());
    for (const auto& frame : wav.Frames) {
        const std::u16string& name = names.emplace_back(WAVInfoIDToName(frame->Name));
        if (name.empty()) continue;
        for (int i = tags.Count() - 1; i >= 0; --i)
            if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
    }
    for (size_t i = 0; i < wav.Frames.size(); ++i) {
        const TWAVTagFrame& frame = *wav.Frames[i];
        const std::u16string& name = names[i];
        if (name.empty()) continue;
        std::u16string text = frame.GetText();
        if (name == u"TRACKNUMBER" && text.find(u'/') != std::u16string::npos) {
            const size_t slash = text.find(u'/');
            if (TTag* item = tags.Add(u"TRACKNUMBER")) item->Value = text.substr(0, slash);
            tags.Delete(u"TOTALTRACKS");
            if (TTag* item = tags.Add(u"TOTALTRACKS")) item->Value = text.substr(slash + 1);
        } else if (IsListField(frame.Name)) {
            TStringList list;
            frame.GetList(list);
            if (TTag* item = tags.Add(frame.Name)) item->Value = ListText(list);
        } else if (TTag* item = tags.Add(name)) {
            item->Value = std::move(text);
        }
    }
    if (wav.BEXT.Loaded) AddRecordItems(tags, wav.BEXT);
    if (wav.CART.Loaded) AddRecordItems(tags, wav.CART);
    tags.Loaded = true;
}

void PrepareWAVTag(TTags& tags) {
    TWAVTag& wav = tags.Native<TWAVTag>();
    for (const auto& owned : tags.Tags) {
        const TTag& item = *owned;
        if (PrepareRecordItem(wav.BEXT, item) || PrepareRecordItem(wav.CART, item)) continue;
        const std::u16string id = WAVNameToInfoID(item.Name);
        if (id.empty()) continue;
        if (tags.TypeCount(item.Name) > 1) {
            TStringList values;
            tags.GetMultipleList(item.Name, values);
            std::u16string joined;
            for (const std::u16string& value : values) joined += (joined.empty() ? u"" : u", ") + value;
            wav.SetText(id, joined);
        } else if (IsListField(id)) {
            // Back into the pair encoding that the load read it from; the
            // field is replaced, not added again on every save.
            TStringList list;
            for (const std::u16string& line : SplitLines(item.Value))
                if (!line.empty()) list.push_back(line);
            TStringList current;
            if (list.empty()) wav.SetText(id, {});
            else if (!wav.GetList(id, current) || current != list) wav.SetList(id, list);
        } else if (id == u"ITRK" && !item.Value.empty() && !tags.GetText(u"TOTALTRACKS").empty()) {
            // The total read from "7/10" goes back with the number.
            wav.SetText(id, item.Value + u"/" + tags.GetText(u"TOTALTRACKS"));
        } else if (!AliasSays(wav, id, item.Name, item.Value)) {
            wav.SetText(id, item.Value);
        }
    }
}

int SaveWAVTag(TTags& tags, const std::string& fileName, TStream* stream) {
    PrepareWAVTag(tags);
    TWAVTag& wav = tags.Native<TWAVTag>();
    if (stream != nullptr) {
        stream->SetPosition(0);
        return wav.SaveToStream(*stream);
    }
    return wav.SaveToFile(fileName);
}

void DeleteWAVFieldsOf(TWAVTag& tag, const TTag& item) {
    for (TChunkRecord* record : {static_cast<TChunkRecord*>(&tag.BEXT), static_cast<TChunkRecord*>(&tag.CART)}) {
        if (const TRecordField* field = record->FieldOfItem(item.Name)) {
            record->ResetField(*field);
            return;
        }
    }
    const std::u16string id = WAVNameToInfoID(item.Name);
    tag.DeleteFrameByName(id.empty() ? item.Name : id);
}

void LoadWAVInfoLines(TWAVTag& tag, const TStringList& lines) {
    tag.Clear();
    for (const std::u16string& line : lines) {
        const size_t equals = line.find(u'=');
        if (equals == 0 || equals == std::u16string::npos) continue;
        tag.AddTextFrame(line.substr(0, equals), line.substr(equals + 1));
    }
    tag.Loaded = true;
}

}  // namespace velmora
