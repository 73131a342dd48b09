// A stand-in tag format for the container tests. It records every call the
// container makes, in one log shared by all fakes, and answers with the codes
// a test sets. Its "native tag" is a list of name/value fields per container.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"

namespace velmora::testing {

using TCallLog = std::vector<std::string>;
using TFields = std::vector<std::pair<std::u16string, std::u16string>>;

class TFakeBinding : public TFormatBinding {
public:
    TFakeBinding(TTagType type, TCallLog& log, const TResultTable& results = kID3v2Results)
        : FType(type), FLog(log), FResults(results) {}

    // What a load finds; an empty list leaves the format not loaded.
    TFields FileFields;
    bool LoadThrows = false;
    int SaveCode = 0;
    bool SaveThrows = false;
    int RemoveCode = 0;
    bool TextOnly = false;
    bool MarksSavedFlag = true;
    int64_t TagSize = 0;
    // Runs inside Save, to let a test touch the file as a real writer would.
    std::function<void(const std::string& fileName)> OnSave;

    const TFields& Native(const TTags& tags) const { return FStates[&tags].fields; }

    TTagType Type() const override { return FType; }
    const TResultTable& Results() const override { return FResults; }
    bool Loaded(const TTags& tags) const override { return FStates[&tags].loaded; }
    void Clear(TTags& tags) const override { FStates[&tags] = {}; }

    void LoadFromFile(TTags& tags, const std::string& fileName) const override {
        Log("load", fileName);
        Load(tags);
    }
    void LoadFromStream(TTags& tags, TStream& stream, bool buffered) const override {
        Log("load-stream", "at " + std::to_string(stream.Position()) + (buffered ? " buffered" : ""));
        Load(tags);
    }
    void Merge(TTags& tags) const override {
        Log("merge");
        // The contract of every load mapping: drop the names it adds, then add.
        for (const auto& [name, value] : Native(tags))
            for (int i = tags.Count() - 1; i >= 0; --i)
                if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
        for (const auto& [name, value] : Native(tags)) tags.Add(name)->Value = value;
    }
    int Save(TTags&, const std::string& fileName, TStream* stream, bool buffered) const override {
        Log("save", stream ? "stream at " + std::to_string(stream->Position()) + (buffered ? " buffered" : "")
                           : fileName);
        if (OnSave) OnSave(fileName);
        if (SaveThrows) throw std::runtime_error("save failed");
        return SaveCode;
    }
    int RemoveFromFile(const std::string& fileName) const override {
        Log("remove", fileName);
        return RemoveCode;
    }
    void DeepDelete(TTags& tags, const TTag& item) const override {
        Log("deep", Utf16ToUtf8(item.Name + u"=" + item.Value));
        auto& fields = FStates[&tags].fields;
        std::erase_if(fields, [&](const auto& f) { return SameText(f.first, item.Name) && SameText(f.second, item.Value); });
    }
    int64_t Size(const TTags&) const override { return TagSize; }
    void Assign(TTags& destination, const TTags& source) const override {
        Log("assign");
        FStates[&destination] = FStates[&source];
    }
    bool MergesTextOnly() const override { return TextOnly; }
    bool MarksSaved() const override { return MarksSavedFlag; }
    void BeforeNaturalSave(TTags&) const override { Log("before-natural"); }

private:
    struct TState {
        bool loaded = false;
        TFields fields;
    };

    void Load(TTags& tags) const {
        if (LoadThrows) throw std::runtime_error("damaged tag");
        if (FileFields.empty()) return;
        FStates[&tags] = {true, FileFields};
    }
    void Log(const std::string& what, const std::string& detail = "") const {
        FLog.push_back(what + " " + TagTypeName(FType) + (detail.empty() ? "" : " " + detail));
    }

    TTagType FType;
    TCallLog& FLog;
    const TResultTable& FResults;
    mutable std::map<const TTags*, TState> FStates;
};

}  // namespace velmora::testing
