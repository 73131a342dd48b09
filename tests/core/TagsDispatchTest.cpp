// Loading every format, merging by priority, and the save and removal passes,
// driven through stand-in formats that record what the container asks.
#include <gtest/gtest.h>

#include "tags/core/FileUtil.h"
#include "tags/core/ScopedFormatBindings.h"
#include "tags/core/Tags.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/FakeBinding.h"

namespace velmora {
namespace {

using testing::TCallLog;
using testing::TFakeBinding;
using testing::WriteFile;

// kMPEG, kFLAC and kWAV are short bodies whose leading bytes let the container tell their content
// apart; kUnknown matches none of them and drives the unknown-content paths.
const std::string kMPEG = std::string("\xFF\xFB\x90\x64", 4) + std::string(200, '\0');
const std::string kFLAC = "fLaC" + std::string(60, '\0');
const std::string kWAV = std::string("RIFF\x24\0\0\0WAVE", 12) + std::string(40, '\0');
const std::string kUnknown = "plain words, no audio";

// One TFakeBinding per format, all recording into the same TCallLog; TScopedFormatBindings makes
// them the active bindings for the fixture's lifetime, so the calls TTags makes land in Log.
class TagsDispatch : public ::testing::Test {
protected:
    // Passed to every binding below, so it has to be constructed first; members are built in
    // declaration order.
    TCallLog Log;
    TFakeBinding APEv2{ttAPEv2, Log, kAPEv2Results};
    TFakeBinding Flac{ttFlac, Log, kFlacResults};
    TFakeBinding ID3v1{ttID3v1, Log, kID3v1Results};
    TFakeBinding ID3v2{ttID3v2, Log};
    TFakeBinding MP4{ttMP4, Log, kMP4Results};
    TFakeBinding Ogg{ttOpusVorbis, Log, kOggResults};
    TFakeBinding WAV{ttWAV, Log};
    TFakeBinding WMA{ttWMA, Log, kWMAResults};
    // Declared after the bindings it lists, so it is destroyed before them and never points at a
    // destroyed binding.
    TScopedFormatBindings Formats{{&APEv2, &Flac, &ID3v1, &ID3v2, &MP4, &Ogg, &WAV, &WMA}};
    testing::TScratchFolder Folder;
    TTags Tags;

    // ID3v1 and WAV are text-only, which a cover-art-only load leaves out; ID3v1's save also does
    // not set the saved flag, so an ID3v1-only save goes on to the natural tag.
    void SetUp() override {
        ID3v1.TextOnly = WAV.TextOnly = true;
        ID3v1.MarksSavedFlag = false;
    }
    std::string File(const std::string& name, const std::string& content) {
        WriteFile(Folder.Path(name), content);
        return Folder.Path(name);
    }
    // The calls of one kind ("load", "save" ...), in order, without the details.
    TCallLog Calls(const std::string& kind) const {
        TCallLog calls;
        for (const auto& entry : Log)
            if (entry.rfind(kind + " ", 0) == 0) calls.push_back(entry.substr(0, entry.find(' ', kind.size() + 1)));
        return calls;
    }
};

TEST_F(TagsDispatch, LoadingAFileAsksEveryFormatAndGuardsEachOne) {
    // A missing file returns 5 before any binding is asked.
    EXPECT_EQ(Tags.LoadFromFile(Folder.Path("missing.mp3")), 5);
    EXPECT_TRUE(Log.empty());

    std::string plain = File("plain.dat", kUnknown);
    // Unrecognised content still returns 0: every binding is tried in turn but none loads, so
    // nothing merges and Loaded stays false while FileName is still recorded.
    EXPECT_EQ(Tags.LoadFromFile(plain), 0);
    EXPECT_FALSE(Tags.Loaded);
    EXPECT_EQ(Tags.Count(), 0);
    EXPECT_EQ(Tags.FileName, plain);
    EXPECT_EQ(Calls("load"), (TCallLog{"load ttAPEv2", "load ttFlac", "load ttID3v1", "load ttID3v2", "load ttMP4",
                                       "load ttOpusVorbis", "load ttWAV", "load ttWMA"}));
    EXPECT_TRUE(Calls("merge").empty());

    // A format that raises stays not loaded; the others still load and merge.
    APEv2.LoadThrows = true;
    APEv2.FileFields = {{u"ALBUM", u"never"}};
    ID3v2.FileFields = {{u"TITLE", u"t"}};
    // The throw from APEv2 is caught for that binding alone, so its ALBUM never reaches the list
    // while ID3v2's TITLE merges.
    EXPECT_EQ(Tags.LoadFromFile(File("a.mp3", kMPEG)), 0);
    EXPECT_TRUE(Tags.Loaded);
    EXPECT_FALSE(APEv2.Loaded(Tags));
    EXPECT_EQ(Tags.GetText(u"TITLE"), u"t");
    EXPECT_EQ(Tags.GetText(u"ALBUM"), u"");
}

// ttWMA is tried last, only when nothing earlier claimed the file: MPEG content stops it, an ID3v2
// tag in a .wma file stops it, and a .wma file with neither gets it.
TEST_F(TagsDispatch, ASFIsReadOnlyFromFilesNoOtherReaderClaims) {
    Tags.LoadFromFile(File("a.mp3", kMPEG));
    EXPECT_EQ(Calls("load").size(), 7u);  // MPEG content: no ASF attempt

    ID3v2.FileFields = {{u"TITLE", u"t"}};
    // Cleared so that back() sees only this load's calls.
    Log.clear();
    Tags.LoadFromFile(File("b.wma", kUnknown));
    EXPECT_EQ(Calls("load").back(), "load ttWAV");  // an ID3v2 tag was found

    ID3v2.FileFields.clear();
    Log.clear();
    Tags.LoadFromFile(File("c.wma", kUnknown));
    EXPECT_EQ(Calls("load").back(), "load ttWMA");
}

TEST_F(TagsDispatch, LoadingStreamsAndMemoryStartsEachFormatAtTheBeginning) {
    TMemoryStream empty;
    // An empty stream returns 5, like a missing file; a null, zero-length or negative memory block
    // returns 2; none of these reach a binding.
    EXPECT_EQ(Tags.LoadFromStream(empty), 5);
    const char block[] = "some bytes";
    EXPECT_EQ(Tags.LoadFromMemory(nullptr, 10), 2);
    EXPECT_EQ(Tags.LoadFromMemory(block, 0), 2);
    EXPECT_EQ(Tags.LoadFromMemory(block, -4), 2);
    EXPECT_TRUE(Log.empty());

    // The earlier file load sets FileName, so the check below shows that a memory load clears it.
    Tags.LoadFromFile(File("a.mp3", kMPEG));
    Flac.FileFields = {{u"TITLE", u"from memory"}};
    Log.clear();
    EXPECT_EQ(Tags.LoadFromMemory(block, 10), 0);
    EXPECT_EQ(Tags.FileName, "");
    EXPECT_TRUE(Tags.Loaded);
    EXPECT_EQ(Tags.GetText(u"TITLE"), u"from memory");
    // The first seven entries are the load calls; any entries after them come from merging.
    TCallLog loads(Log.begin(), Log.begin() + 7);
    for (const auto& entry : loads) EXPECT_NE(entry.find("at 0 buffered"), std::string::npos) << entry;
    EXPECT_EQ(Calls("load-stream").size(), 7u);  // no ASF from a stream

    // The stream sits at its end, position 1, yet the first binding still starts at 0; with false
    // as the second argument the entry carries no "buffered" mark.
    TMemoryStream stream(testing::Bytes("x"));
    stream.SetPosition(1);
    Log.clear();
    Tags.LoadFromStream(stream, false);
    EXPECT_EQ(Log.front(), "load-stream ttAPEv2 at 0");
}

// Only loaded formats merge, logged as ID3v1, APEv2, ID3v2; each name ends with one item, taken
// from the format ranked higher in TagLoadPriority, while a name only one format has (ARTIST,
// COMMENT) comes from that format.
TEST_F(TagsDispatch, TheFormatFirstInThePriorityWinsNameByName) {
    APEv2.FileFields = {{u"TITLE", u"ape"}, {u"ARTIST", u"ape artist"}};
    ID3v2.FileFields = {{u"TITLE", u"id3v2"}};
    ID3v1.FileFields = {{u"TITLE", u"id3v1"}, {u"COMMENT", u"only in id3v1"}};
    std::string file = File("a.mp3", kMPEG);
    Tags.LoadFromFile(file);
    EXPECT_EQ(Calls("merge"), (TCallLog{"merge ttID3v1", "merge ttAPEv2", "merge ttID3v2"}));
    EXPECT_EQ(Tags.GetText(u"TITLE"), u"id3v2");
    EXPECT_EQ(Tags.TypeCount(u"TITLE"), 1);
    EXPECT_EQ(Tags.GetText(u"ARTIST"), u"ape artist");
    EXPECT_EQ(Tags.GetText(u"COMMENT"), u"only in id3v1");

    TTags fresh;
    fresh.LoadFromFile(file);
    // LoadTags merges again under the changed order, so TITLE now comes from APEv2 and is still a
    // single item.
    std::swap(fresh.TagLoadPriority[4], fresh.TagLoadPriority[5]);  // APEv2 before ID3v2
    fresh.LoadTags();
    EXPECT_EQ(fresh.GetText(u"TITLE"), u"ape");
    EXPECT_EQ(fresh.TypeCount(u"TITLE"), 1);

    // Formats that carry text only are left out when only pictures are wanted.
    Log.clear();
    TTags pictures;
    pictures.OnlyParseCoverArts = true;
    pictures.LoadFromFile(file);
    // ID3v1 loaded but is left out of this merge because SetUp marked it text-only.
    EXPECT_EQ(Calls("merge"), (TCallLog{"merge ttAPEv2", "merge ttID3v2"}));
}

TEST_F(TagsDispatch, AutomaticSaveWritesTheLoadedFormatsOfTheSameFile) {
    APEv2.FileFields = {{u"TITLE", u"a"}};
    ID3v2.FileFields = {{u"TITLE", u"b"}};
    std::string file = File("a.mp3", kMPEG);
    Tags.LoadFromFile(file);
    Log.clear();
    // Saving the same file that was loaded writes exactly the formats that loaded, APEv2 then
    // ID3v2; no other binding is called.
    EXPECT_EQ(Tags.SaveToFile(file, ttAutomatic), 0);
    EXPECT_EQ(Log, (TCallLog{"save ttAPEv2 " + file, "save ttID3v2 " + file}));
}

TEST_F(TagsDispatch, AnID3v1SaveAloneAlsoWritesTheNaturalTag) {
    ID3v1.FileFields = {{u"TITLE", u"a"}};
    std::string file = File("a.mp3", kMPEG);
    Tags.LoadFromFile(file);
    Log.clear();
    EXPECT_EQ(Tags.SaveToFile(file), 0);
    EXPECT_EQ(Calls("save").size(), 2u);
    // ID3v1's save does not set the saved flag, so the container then asks for the natural ID3v2
    // tag, logging before-natural first: two saves in all.
    EXPECT_EQ(Log, (TCallLog{"save ttID3v1 " + file, "before-natural ttID3v2", "save ttID3v2 " + file}));
}

TEST_F(TagsDispatch, AnotherFileGetsWhatItsContentCallsFor) {
    Flac.FileFields = {{u"TITLE", u"a"}};
    std::string flac = File("Song.flac", kFLAC);
    Tags.LoadFromFile(flac);
    // Names are case-sensitive: "song.flac" is another file (holding MPEG audio).
    std::string other = File("song.flac", kMPEG);
    Log.clear();
    // Only ID3v2 is written because the target holds MPEG content; the FLAC that was loaded does
    // not decide.
    EXPECT_EQ(Tags.SaveToFile(other), 0);
    EXPECT_EQ(Calls("save"), TCallLog{"save ttID3v2"});

    Log.clear();
    // WAV content gets ID3v2 and then WAV.
    Tags.SaveToFile(File("b.wav", kWAV));
    EXPECT_EQ(Calls("save"), (TCallLog{"save ttID3v2", "save ttWAV"}));
}

TEST_F(TagsDispatch, OnlyAFileYetToBeMadeGetsWhatItsExtensionCallsFor) {
    // A path that does not exist yet is judged by its extension: an unknown extension falls to
    // APEv2, and "a.Opus" shows that the extension's case is ignored.
    const std::pair<const char*, TCallLog> cases[] = {
        {"a.xyz", {"save ttAPEv2"}},
        {"a.wav", {"save ttID3v2", "save ttWAV"}},
        {"a.m4a", {"save ttMP4"}},
        {"a.wma", {"save ttWMA"}},
        {"a.Opus", {"save ttOpusVorbis"}},
    };
    for (const auto& [name, saves] : cases) {
        SCOPED_TRACE(name);
        Log.clear();
        EXPECT_EQ(Tags.SaveToFile(Folder.Path(name)), 0);
        EXPECT_EQ(Calls("save"), saves);
    }

    // A natural save that fails is not tried again as what the extension says.
    ID3v2.SaveCode = 6;
    Log.clear();
    // The natural ID3v2 save fails with native 6, reported as 7, and no second save follows.
    EXPECT_EQ(Tags.SaveToFile(File("c.mp3", kMPEG)), 7);
    EXPECT_EQ(Calls("save"), TCallLog{"save ttID3v2"});
}

TEST_F(TagsDispatch, AFileThatCallsForNoFormatWeHaveGetsNothing) {
    // Loaded with an ID3v1 trailer only, whose save does not count as the
    // file's tag: the trailer is not written either.
    ID3v1.FileFields = {{u"TITLE", u"a"}};
    // This nested set without Flac is the active one for the rest of the test, so FLAC content
    // finds no binding.
    TScopedFormatBindings withoutFlac({&APEv2, &ID3v1, &ID3v2, &MP4, &Ogg, &WAV, &WMA});
    // Three contents, three results: unknown content, an empty file, and FLAC with no Flac
    // binding; in each case the file's bytes must stay exactly as written.
    const std::tuple<const char*, std::string, int> cases[] = {
        {"unknown.mp3", kUnknown, result::kUnknownFormat},
        {"empty.mp3", "", result::kEmptyFile},
        {"song.flac", kFLAC, result::kFormatNotSupported},
    };
    for (const auto& [name, content, code] : cases) {
        SCOPED_TRACE(name);
        std::string file = File(name, content);
        Tags.LoadFromFile(file);
        // The ID3v1 fields make every case load, so the save below is the save of a loaded file.
        ASSERT_TRUE(Tags.Loaded);
        Log.clear();
        EXPECT_EQ(Tags.SaveToFile(file), code);
        EXPECT_TRUE(Calls("save").empty());
        EXPECT_EQ(testing::ReadFile(file), testing::Bytes(content));
        // Each of these codes has a message of its own, not the kUnexpected one.
        EXPECT_STRNE(ResultMessage(code), ResultMessage(result::kUnexpected));
    }
    // Explicitly, a format that is not built in.
    EXPECT_EQ(Tags.SaveToFile(File("b.flac", kFLAC), ttFlac), result::kFormatNotSupported);
    TMemoryStream stream(testing::Bytes(kUnknown));
    // Stream saves apply the same content checks, to unknown and to empty content.
    EXPECT_EQ(Tags.SaveToStream(stream, true, ttAutomatic), result::kUnknownFormat);
    TMemoryStream empty;
    EXPECT_EQ(Tags.SaveToStream(empty, true, ttAutomatic), result::kEmptyFile);
}

TEST_F(TagsDispatch, TheFirstRealFailureDecidesTheResult) {
    APEv2.FileFields = {{u"TITLE", u"a"}};
    ID3v2.FileFields = {{u"TITLE", u"b"}};
    std::string file = File("a.mp3", kMPEG);
    Tags.LoadFromFile(file);

    struct TCase {
        const char* name;
        int ape, id3v2, result;
    };
    // For APEv2, native 6 becomes 7 and 5 becomes 6, 2 and 1 count as success, and 12, which is
    // not in its table, gives 0xFFFF; in the second row APEv2's failure comes first and is the one
    // returned.
    const TCase cases[] = {
        {"a later success does not hide a failure", 6, 0, 7},
        {"the first failure wins", 5, 6, 6},
        {"nothing to save is no failure", 2, 0, 0},
        {"no tag is no failure", 1, 0, 0},
        {"an unlisted native code", 12, 0, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        APEv2.SaveCode = c.ape;
        ID3v2.SaveCode = c.id3v2;
        EXPECT_EQ(Tags.SaveToFile(file), c.result);
    }
    APEv2.SaveCode = 0;
    // A save that throws is caught and reported as 0xFFFF.
    ID3v2.SaveThrows = true;
    EXPECT_EQ(Tags.SaveToFile(file), 0xFFFF);
}

TEST_F(TagsDispatch, ASaveThatDoesNothingReportsIt) {
    // With only ID3v1 bound, unknown content gives kUnknownFormat and a new file whose extension
    // no bound format takes gives 0xFFFF; neither one calls a binding.
    TScopedFormatBindings onlyID3v1({&ID3v1});
    EXPECT_EQ(Tags.SaveToFile(File("a.txt", kUnknown)), result::kUnknownFormat);
    EXPECT_EQ(Tags.SaveToFile(Folder.Path("new.txt")), 0xFFFF);  // no format for its extension
    EXPECT_TRUE(Log.empty());
}

TEST_F(TagsDispatch, ExplicitSavesCallOneStepAndTranslateItsCode) {
    std::string file = File("a.mp3", kMPEG);
    // An explicit ttLyrics2 save makes one call, and it goes to the ID3v1 binding.
    EXPECT_EQ(Tags.SaveToFile(file, ttLyrics2), 0);
    EXPECT_EQ(Log, TCallLog{"save ttID3v1 " + file});
    // Types with no save step, including the value cast from 13, return 0xFFFF without a binding
    // call, so the log keeps its single entry.
    for (TTagType type : {ttNone, ttMP4Xtra, ttMKV, static_cast<TTagType>(13)})
        EXPECT_EQ(Tags.SaveToFile(file, type), 0xFFFF) << type;
    EXPECT_EQ(Log.size(), 1u);

    // Each row sets one binding's native code and expects the container's code, and the
    // translation differs by format: native 7 gives 9 from Flac but 13 from MP4, and WMA's 1 gives
    // 2.
    const std::tuple<TTagType, TFakeBinding*, int, int> codes[] = {
        {ttID3v1, &ID3v1, 5, 7},   {ttID3v1, &ID3v1, 6, 21},  // the file is read-only
        {ttFlac, &Flac, 7, 9},     {ttMP4, &MP4, 7, 13},          {ttMP4, &MP4, 12, 20},
        {ttWMA, &WMA, 1, 2},       {ttWMA, &WMA, 5, 18},          {ttOpusVorbis, &Ogg, 10, 14},
        {ttWAV, &WAV, 11, 14},     {ttAPEv2, &APEv2, 9, 10},
    };
    for (const auto& [type, fake, native, code] : codes) {
        fake->SaveCode = native;
        EXPECT_EQ(Tags.SaveToFile(file, type), code) << TagTypeName(type) << " " << native;
    }
}

TEST_F(TagsDispatch, TheModificationTimeIsRestoredEvenWhenTheSaveFails) {
    std::string file = File("a.mp3", kMPEG);
    const int64_t old = int64_t(1200000000) * 1000000000;
    SetModificationTime(file, old);
    // The save really rewrites the file, changing its time, before failing with 6 (reported as 7);
    // PreserveFileDateTime puts the old time back after both explicit and automatic saves, and
    // without it the rewrite's time stays.
    ID3v2.OnSave = [](const std::string& name) { WriteFile(name, kMPEG + "rewritten"); };
    ID3v2.SaveCode = 6;
    Tags.PreserveFileDateTime = true;
    EXPECT_EQ(Tags.SaveToFile(file, ttID3v2), 7);
    EXPECT_EQ(ModificationTime(file), old);
    EXPECT_EQ(Tags.SaveToFile(file, ttAutomatic), 7);
    EXPECT_EQ(ModificationTime(file), old);
    Tags.PreserveFileDateTime = false;
    Tags.SaveToFile(file, ttID3v2);
    EXPECT_NE(ModificationTime(file), old);
}

TEST_F(TagsDispatch, StreamSavesGoByContentFromTheStart) {
    TMemoryStream stream(testing::Bytes(kFLAC));
    // Explicit ttWMA on a stream returns 10 and ttMKV and ttNone return 0xFFFF, with no binding
    // call.
    EXPECT_EQ(Tags.SaveToStream(stream, true, ttWMA), 10);
    EXPECT_EQ(Tags.SaveToStream(stream, true, ttMKV), 0xFFFF);
    EXPECT_EQ(Tags.SaveToStream(stream, true, ttNone), 0xFFFF);
    EXPECT_TRUE(Log.empty());

    // Left at the end, the automatic save still reads the content from byte 0 and hands the stream
    // to Flac at 0, buffered because the second argument is true.
    stream.Seek(0, TSeekOrigin::End);
    EXPECT_EQ(Tags.SaveToStream(stream, true, ttAutomatic), 0);
    EXPECT_EQ(Log, TCallLog{"save ttFlac stream at 0 buffered"});

    Log.clear();
    TMemoryStream wav(testing::Bytes(kWAV));
    // With false, the entries carry no "buffered" mark.
    EXPECT_EQ(Tags.SaveToStream(wav, false, ttAutomatic), 0);
    EXPECT_EQ(Log, (TCallLog{"save ttID3v2 stream at 0", "save ttWAV stream at 0"}));  // no frame clean-up

    Log.clear();
    TMemoryStream unknown(testing::Bytes(kUnknown));
    EXPECT_EQ(Tags.SaveToStream(unknown, true, ttAutomatic), result::kUnknownFormat);
    EXPECT_TRUE(Log.empty());

    // The explicit ID3v1 save also starts from 0 rather than 3 and, unlike the automatic path,
    // does not check the content; its native 4 becomes 6.
    unknown.Seek(3, TSeekOrigin::Beginning);
    ID3v1.SaveCode = 4;
    EXPECT_EQ(Tags.SaveToStream(unknown, false, ttID3v1), 6);
    EXPECT_EQ(Log, TCallLog{"save ttID3v1 stream at 0"});
}

TEST_F(TagsDispatch, RemovingOneFormatReportsItsTranslatedCode) {
    // A missing file gives 2 for automatic and explicit removal alike, before any binding call.
    EXPECT_EQ(Tags.RemoveTagFromFile(Folder.Path("missing.mp3"), ttAutomatic), 2);
    EXPECT_EQ(Tags.RemoveTagFromFile(Folder.Path("missing.mp3"), ttAPEv2), 2);
    std::string file = File("a.mp3", kMPEG);
    // Types with no removal step give 0xFFFF and call nothing.
    for (TTagType type : {ttNone, ttMP4Xtra, ttLyrics2, ttMKV})
        EXPECT_EQ(Tags.RemoveTagFromFile(file, type), 0xFFFF) << type;
    EXPECT_TRUE(Log.empty());

    APEv2.RemoveCode = 1;
    EXPECT_EQ(Tags.RemoveTagFromFile(file, ttAPEv2), 1);
    ID3v2.RemoveCode = 2;
    // Removal codes are translated per format: APEv2's 1 stays 1, ID3v2's 2 becomes 3 and WMA's 0
    // stays 0.
    EXPECT_EQ(Tags.RemoveTagFromFile(file, ttID3v2), 3);
    EXPECT_EQ(Tags.RemoveTagFromFile(file, ttWMA), 0);  // asked by type, whatever the name
    EXPECT_EQ(Log, (TCallLog{"remove ttAPEv2 " + file, "remove ttID3v2 " + file, "remove ttWMA " + file}));
}

TEST_F(TagsDispatch, AutomaticRemovalAsksEveryFormatAndReportsRealFailures) {
    // What each format answers for an MP3 that carries only ID3v2: no tag,
    // not a file of its kind, or nothing loadable. None of that is a failure.
    APEv2.RemoveCode = 1;
    Flac.RemoveCode = 8;
    ID3v1.RemoveCode = 0xFFFF;
    MP4.RemoveCode = 9;
    Ogg.RemoveCode = 0xFFFF;
    WAV.RemoveCode = 9;
    std::string file = File("a.mp3", kMPEG);
    // None of 1, 8, 0xFFFF or 9 counts as a failure, so the result is 0; WMA is not asked because
    // a.mp3 is not named like an ASF file.
    EXPECT_EQ(Tags.RemoveTagFromFile(file), 0);
    EXPECT_EQ(Calls("remove"), (TCallLog{"remove ttAPEv2", "remove ttFlac", "remove ttID3v1", "remove ttID3v2",
                                         "remove ttMP4", "remove ttOpusVorbis", "remove ttWAV"}));

    // A file without any tag: every format answers "no tag" in its own way.
    for (TFakeBinding* fake : {&APEv2, &Flac, &ID3v1, &ID3v2, &MP4, &Ogg, &WAV}) fake->RemoveCode = 0xFFFF;
    EXPECT_EQ(Tags.RemoveTagFromFile(file), 0);
    APEv2.RemoveCode = 1;
    Flac.RemoveCode = 8;
    MP4.RemoveCode = WAV.RemoveCode = 9;

    // A real failure is reported, and the formats after it are still asked.
    ID3v2.RemoveCode = 6;
    WAV.RemoveCode = 5;
    Log.clear();
    // The first failure, ID3v2's 6 reported as 7, decides the result, and all seven formats still
    // run.
    EXPECT_EQ(Tags.RemoveTagFromFile(file), 7);
    EXPECT_EQ(Calls("remove").size(), 7u);

    // ASF attributes are stripped from files named like ASF files only.
    ID3v2.RemoveCode = WAV.RemoveCode = 0;
    WMA.RemoveCode = 1;
    Log.clear();
    // The upper-case .WMA extension still counts as ASF; WMA's 1 becomes 2.
    EXPECT_EQ(Tags.RemoveTagFromFile(File("b.WMA", kUnknown)), 2);
    EXPECT_EQ(Calls("remove").back(), "remove ttWMA");
}

TEST_F(TagsDispatch, SizeCountsTheLoadedFormatsOnly) {
    APEv2.FileFields = {{u"TITLE", u"a"}};
    ID3v1.FileFields = {{u"TITLE", u"b"}};
    APEv2.TagSize = 100;
    ID3v1.TagSize = 128;
    ID3v2.TagSize = 999;
    Tags.LoadFromFile(File("a.mp3", kMPEG));
    // 100 + 128 = 228; ID3v2's 999 is left out because ID3v2 had no fields and did not load.
    EXPECT_EQ(Tags.GetSize(), 228);
    // Clear also resets the loaded state and the file name.
    Tags.Clear();
    EXPECT_EQ(Tags.GetSize(), 0);
    EXPECT_FALSE(Tags.Loaded);
    EXPECT_EQ(Tags.FileName, "");
}

TEST(TagsWithTheBuiltInFormats, AFileWithoutTagsLoadsEmpty) {
    testing::TScratchFolder folder;
    WriteFile(folder.Path("plain.mp3"), kMPEG + std::string(300, 'x'));
    TTags tags;
    // The built-in bindings find no tag in these bytes, so the load returns 0 with Loaded false.
    EXPECT_EQ(tags.LoadFromFile(folder.Path("plain.mp3")), 0);
    EXPECT_FALSE(tags.Loaded);
    EXPECT_EQ(tags.Count(), 0);
    EXPECT_EQ(tags.CoverArtCount(), 0);
    EXPECT_EQ(tags.LoadFromFile(folder.Path("missing.mp3")), 5);
    TMemoryStream empty;
    EXPECT_EQ(tags.LoadFromStream(empty), 5);
    EXPECT_EQ(tags.LoadFromBASS(1), 11);  // no such library on this system
}

}  // namespace
}  // namespace velmora
