// The interface as a whole: its exports, handles that are not live, missing
// pointers and the layouts of its records.
#include <dlfcn.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "tests/kestrine/KestrineTestSupport.h"

namespace kestrine::test {
namespace {

TEST(KestrineInterface, ExportsTheSixtyFunctions) {
    // RTLD_NOLOAD returns a handle only for a library already in the process, so the test checks
    // the one linked in instead of loading another copy.
    void* library = dlopen("libkestrine.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the tests link libkestrine.so";
    std::vector<std::string> missing;
// Each VELMORA_FUNCTION entry of the included list expands to a dlsym lookup that records the name
// if the symbol is not exported.
#define VELMORA_FUNCTION(Name) \
    if (dlsym(library, #Name) == nullptr) missing.push_back(#Name);
#include "kestrine_functions.h"
#undef VELMORA_FUNCTION
    // GoogleTest builds the failure message only when the check fails, so front() is only
    // evaluated when the vector holds at least one name.
    EXPECT_TRUE(missing.empty()) << missing.front();
    // The library's own symbols stay inside.
    EXPECT_EQ(dlsym(library, "_ZN7velmora5TTagsC1Ev"), nullptr);
    // Balances the reference taken by dlopen above.
    dlclose(library);
}

// Each call with an argument that is refused, and what it must answer.
struct TRefusal {
    const char* Call;
    std::function<int64_t(VelmoraHandle)> Run;
    int64_t Expected;
};

// Reduces a returned pointer to 0 or 1 so that calls returning pointers fit the int64 comparison.
int64_t Pointer(const void* p) { return p == nullptr ? 0 : 1; }

std::vector<TRefusal> CallsThatTakeAHandle() {
    // Static storage lets the lambdas below, which capture nothing, still use the path and the
    // bytes.
    static const char16_t kFile[] = u"/nonexistent/file.mp3";
    static const uint8_t kBytes[4] = {1, 2, 3, 4};
    // Calls returning a status answer 2, those returning a count, size or index answer -1, and the
    // rest answer 0.
    return {
        {"Free", [](VelmoraHandle h) { return Velmora_Free(h); }, 0},
        {"Load", [](VelmoraHandle h) { return Velmora_Load(h, kFile, 1, 1); }, 2},
        {"LoadFromMemory", [](VelmoraHandle h) { return Velmora_LoadFromMemory(h, kBytes, 4, 1, 1); }, 2},
        {"LoadFromBASS", [](VelmoraHandle h) { return Velmora_LoadFromBASS(h, 1); }, 2},
        {"Loaded", [](VelmoraHandle h) { return Velmora_Loaded(h, 1); }, 0},
        {"Save", [](VelmoraHandle h) { return Velmora_Save(h, kFile, 1); }, 2},
        {"SaveEx", [](VelmoraHandle h) { return Velmora_SaveEx(h, kFile, 1); }, 2},
        {"SaveToMemory",
         [](VelmoraHandle h) {
             // Valid output pointers make sure that the handle is the only argument that can be
             // refused.
             void* result = nullptr;
             int64_t size = 0;
             return Velmora_SaveToMemory(h, kBytes, 4, 1, &result, &size);
         },
         2},
        {"SaveToMemoryEx",
         [](VelmoraHandle h) {
             void* result = nullptr;
             int64_t size = 0;
             return Velmora_SaveToMemoryEx(h, kFile, 1, &result, &size);
         },
         2},
        {"GetTag", [](VelmoraHandle h) { return Pointer(Velmora_GetTag(h, u"TITLE", 1)); }, 0},
        {"GetTagEx",
         [](VelmoraHandle h) {
             VelmoraTagItemEx record{u"TITLE", nullptr, 0, nullptr, nullptr, 0, 0};
             return Velmora_GetTagEx(h, 1, &record);
         },
         0},
        {"GetTagByIndexEx",
         [](VelmoraHandle h) {
             VelmoraTagItemEx record{};
             return Velmora_GetTagByIndexEx(h, 0, 1, &record);
         },
         0},
        {"SetTag", [](VelmoraHandle h) { return Velmora_SetTag(h, u"TITLE", u"x", 1); }, 0},
        {"SetTagEx",
         [](VelmoraHandle h) {
             VelmoraTagItemEx record{u"TITLE", u"x", 4, nullptr, nullptr, 0, 0};
             return Velmora_SetTagEx(h, 1, &record);
         },
         0},
        {"AddTag", [](VelmoraHandle h) { return Velmora_AddTag(h, u"TITLE", u"x", 1); }, 2},
        {"AddTagEx",
         [](VelmoraHandle h) {
             VelmoraTagItemEx record{u"TITLE", u"x", 4, nullptr, nullptr, 0, 0};
             return Velmora_AddTagEx(h, 1, &record);
         },
         2},
        {"TagCount", [](VelmoraHandle h) { return Velmora_TagCount(h, 1); }, -1},
        {"DeleteTag", [](VelmoraHandle h) { return Velmora_DeleteTag(h, u"TITLE", 1); }, 0},
        {"DeleteTagByIndex", [](VelmoraHandle h) { return Velmora_DeleteTagByIndex(h, 0, 1); }, 0},
        {"SetTagLoadPriority",
         [](VelmoraHandle h) {
             const int32_t priority[] = {5, 4};
             return Velmora_SetTagLoadPriority(h, priority, 2);
         },
         0},
        {"CoverArtCount", [](VelmoraHandle h) { return Velmora_CoverArtCount(h, 1); }, -1},
        {"GetCoverArt",
         [](VelmoraHandle h) {
             VelmoraCoverArt record{};
             return Velmora_GetCoverArt(h, 1, 0, &record);
         },
         0},
        {"GetCoverArtToFile", [](VelmoraHandle h) { return Velmora_GetCoverArtToFile(h, 1, 0, kFile); }, 0},
        {"GetCoverArtToFileEx",
         [](VelmoraHandle h) {
             VelmoraCoverArt record{};
             return Velmora_GetCoverArtToFileEx(h, 1, 0, kFile, &record);
         },
         0},
        {"DeleteCoverArt", [](VelmoraHandle h) { return Velmora_DeleteCoverArt(h, 1, 0); }, 0},
        {"AddCoverArt",
         [](VelmoraHandle h) {
             VelmoraCoverArt record{};
             // The picture gets bytes because an empty one is refused on its own, which would hide
             // whether the handle was checked.
             record.Data = kBytes;
             record.DataSize = 4;
             return Velmora_AddCoverArt(h, 1, &record);
         },
         -1},
        {"SetCoverArt",
         [](VelmoraHandle h) {
             VelmoraCoverArt record{};
             record.Data = kBytes;
             record.DataSize = 4;
             return Velmora_SetCoverArt(h, 1, 0, &record);
         },
         0},
        {"AddCoverArtFromFile", [](VelmoraHandle h) { return Velmora_AddCoverArtFromFile(h, 1, kFile, nullptr); }, -1},
        {"SetCoverArtFromFile",
         [](VelmoraHandle h) { return Velmora_SetCoverArtFromFile(h, 1, 0, kFile, nullptr); }, 0},
        {"AddCoverArtFromFileAutomatic",
         [](VelmoraHandle h) { return Velmora_AddCoverArtFromFileAutomatic(h, 1, kFile, nullptr, nullptr, 3, 0); },
         -1},
        {"GetCoverArtBitmapHandle", [](VelmoraHandle h) { return Pointer(Velmora_GetCoverArtBitmapHandle(h, 1, 0)); },
         0},
        {"GetTagData",
         [](VelmoraHandle h) {
             VelmoraTagData record{};
             return Velmora_GetTagData(h, 0, 5, &record);
         },
         0},
        {"SetTagData",
         [](VelmoraHandle h) {
             VelmoraTagData record{u"PRIV", kBytes, 4, 0};
             return Velmora_SetTagData(h, -1, 5, &record);
         },
         0},
        {"GetCARTPostTimer",
         [](VelmoraHandle h) {
             VelmoraCartTimer timer{};
             return Velmora_GetCARTPostTimer(h, 0, &timer);
         },
         0},
        {"SetCARTPostTimer",
         [](VelmoraHandle h) {
             VelmoraCartTimer timer{u"MRK", 1};
             return Velmora_SetCARTPostTimer(h, 0, &timer);
         },
         0},
        {"ClearCARTPostTimer", [](VelmoraHandle h) { return Velmora_ClearCARTPostTimer(h, 0); }, 0},
        {"GetWAVEVNT",
         [](VelmoraHandle h) {
             VelmoraWaveEvent event{};
             return Velmora_GetWAVEVNT(h, 0, &event);
         },
         2},
        {"GetVendor", [](VelmoraHandle h) { return Pointer(Velmora_GetVendor(h, 3)); }, 0},
        {"SetVendor", [](VelmoraHandle h) { return Velmora_SetVendor(h, 3, u"x"); }, 0},
        {"GetAudioAttributes",
         [](VelmoraHandle h) {
             VelmoraAudioAttributes attributes{};
             return Velmora_GetAudioAttributes(h, &attributes);
         },
         0},
        {"GetAudioAttribute", [](VelmoraHandle h) { return static_cast<int64_t>(Velmora_GetAudioAttribute(h, 0)); }, -1},
        {"GetTagSize", [](VelmoraHandle h) { return Velmora_GetTagSize(h, 1); }, -1},
        {"SetFramesContext", [](VelmoraHandle h) { return Velmora_SetFramesContext(h, nullptr); }, 0},
        {"FindFrame", [](VelmoraHandle h) { return Velmora_FindFrame(h, u"TIT2", 0); }, -1},
        {"FindChapterElementID", [](VelmoraHandle h) { return Velmora_FindChapterElementID(h, u"ch0"); }, -1},
        {"GetChapter",
         [](VelmoraHandle h) {
             VelmoraChapter chapter{};
             return Velmora_GetChapter(h, 0, &chapter);
         },
         0},
        {"AddChapter",
         [](VelmoraHandle h) {
             VelmoraChapter chapter{u"ch9", 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, nullptr};
             return Velmora_AddChapter(h, nullptr, &chapter);
         },
         -1},
        {"DeleteChapter", [](VelmoraHandle h) { return Velmora_DeleteChapter(h, u"ch0"); }, 0},
        {"SetChapterElementID", [](VelmoraHandle h) { return Velmora_SetChapterElementID(h, 0, u"x"); }, 0},
        {"SetChapterFrameBits", [](VelmoraHandle h) { return Velmora_SetChapterFrameBits(h, 0, 1, 1); }, 0},
        {"GetChapterFrameBits",
         [](VelmoraHandle h) {
             int32_t top = 0, ordered = 0;
             return Velmora_GetChapterFrameBits(h, 0, &top, &ordered);
         },
         0},
    };
}

TEST(KestrineInterface, HandlesThatAreNotLiveAreRefused) {
    const VelmoraHandle dead = DeadHandle();
    // An address the library never handed out must be refused like a freed or null handle.
    const VelmoraHandle forged = reinterpret_cast<VelmoraHandle>(uintptr_t{0xDEADBEEF});
    TInstance live;  // a live instance is not disturbed by calls on others
    ASSERT_EQ(Velmora_SetTag(live, u"TITLE", u"kept", 1), 1);
    for (const TRefusal& call : CallsThatTakeAHandle()) {
        // Every call is tried with all three kinds of handle and must give the same answer for
        // each.
        EXPECT_EQ(call.Run(dead), call.Expected) << "Velmora_" << call.Call << " with a freed handle";
        EXPECT_EQ(call.Run(nullptr), call.Expected) << "Velmora_" << call.Call << " with a null handle";
        EXPECT_EQ(call.Run(forged), call.Expected) << "Velmora_" << call.Call << " with a made-up handle";
    }
    // The calls on the bad handles must leave the live instance's title as it was.
    EXPECT_EQ(live.Get(u"TITLE"), "kept");
}

TEST(KestrineInterface, MissingPointersAndValuesOutOfRangeAreRefused) {
    TInstance in;
    // The outputs start non-null and nonzero so that the refused calls can be seen to clear them.
    void* result = reinterpret_cast<void*>(1);
    int64_t size = 1;
    EXPECT_EQ(Velmora_Load(in, nullptr, 1, 1), 2);
    // An empty path is refused like a null one, before anything is opened.
    EXPECT_EQ(Velmora_Load(in, u"", 1, 1), 2);
    EXPECT_EQ(Velmora_Load(in, u"/tmp/x.mp3", 10, 1), 2);  // no load of the Xtra atom alone
    EXPECT_EQ(Velmora_LoadFromMemory(in, nullptr, 10, 1, 1), 2);
    // A buffer of zero length is refused even though its pointer is valid.
    EXPECT_EQ(Velmora_LoadFromMemory(in, "abc", 0, 1, 1), 2);
    EXPECT_EQ(Velmora_Save(in, nullptr, 1), 2);
    // Tag type 13 is out of range for a save.
    EXPECT_EQ(Velmora_Save(in, u"/tmp/x.mp3", 13), 2);
    EXPECT_EQ(Velmora_SaveToMemory(in, nullptr, 4, 1, &result, &size), 2);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(Velmora_SaveToMemory(in, "abcd", 4, 1, nullptr, &size), 2);
    EXPECT_EQ(Velmora_SaveToMemoryEx(in, nullptr, 1, &result, &size), 2);
    EXPECT_EQ(Velmora_RemoveTag(nullptr, 1), 2);
    // A negative tag type is refused for removal.
    EXPECT_EQ(Velmora_RemoveTag(u"/tmp/x.mp3", -1), 2);
    EXPECT_EQ(Velmora_RemoveTagFromMemory(nullptr, 4, 1, &result, &size), 2);
    // Removal from memory needs both output pointers.
    EXPECT_EQ(Velmora_RemoveTagFromMemory("abcd", 4, 1, nullptr, nullptr), 2);
    EXPECT_EQ(Velmora_FreeSaveHandle(nullptr), 0);
    EXPECT_EQ(Velmora_GetTag(in, nullptr, 1), nullptr);
    EXPECT_EQ(Velmora_GetTagEx(in, 1, nullptr), 0);
    EXPECT_EQ(Velmora_GetTagByIndexEx(in, 0, 1, nullptr), 0);
    EXPECT_EQ(Velmora_SetTag(in, nullptr, u"x", 1), 0);
    EXPECT_EQ(Velmora_SetTag(in, u"TITLE", u"x", 13), 0);
    EXPECT_EQ(Velmora_SetTagEx(in, 1, nullptr), 0);
    // Adding with no name answers with the status 2, while setting answers 0.
    EXPECT_EQ(Velmora_AddTag(in, nullptr, u"x", 1), 2);
    EXPECT_EQ(Velmora_AddTagEx(in, 1, nullptr), 2);
    EXPECT_EQ(Velmora_TagCount(in, 99), -1);
    EXPECT_EQ(Velmora_DeleteTag(in, nullptr, 1), 0);
    EXPECT_EQ(Velmora_SetTagLoadPriority(in, nullptr, 2), 0);
    const int32_t badPriority[] = {5, 42};
    // A priority list holding a value that is not a tag type is refused.
    EXPECT_EQ(Velmora_SetTagLoadPriority(in, badPriority, 2), 0);
    EXPECT_EQ(Velmora_SetTagLoadPriority(in, badPriority, 10), 0);
    EXPECT_EQ(Velmora_GetCoverArt(in, 1, 0, nullptr), 0);
    // A missing record is answered with -1, the value that stands for no index.
    EXPECT_EQ(Velmora_AddCoverArt(in, 1, nullptr), -1);
    VelmoraCoverArt empty{};
    EXPECT_EQ(Velmora_AddCoverArt(in, 1, &empty), -1);  // a picture needs bytes
    EXPECT_EQ(Velmora_AddCoverArtFromFile(in, 1, nullptr, nullptr), -1);
    EXPECT_EQ(Velmora_GetTagData(in, 0, 5, nullptr), 0);
    EXPECT_EQ(Velmora_SetTagData(in, -1, 5, nullptr), 0);
    EXPECT_EQ(Velmora_GetCARTPostTimer(in, 0, nullptr), 0);
    VelmoraCartTimer timer{u"MRK", 1};
    EXPECT_EQ(Velmora_SetCARTPostTimer(in, 8, &timer), 0);
    EXPECT_EQ(Velmora_ClearCARTPostTimer(in, -1), 0);
    EXPECT_EQ(Velmora_GetWAVEVNT(in, 0, nullptr), 2);
    // Repairing a WAVE file answers -1 for a null path as well as for a missing file.
    EXPECT_EQ(Velmora_FixWAVEFile(nullptr), -1);
    EXPECT_EQ(Velmora_FixWAVEFile(u"/nonexistent/file.wav"), -1);
    // Reading an option needs a place to store it.
    EXPECT_EQ(Velmora_GetConfig(in, VELMORA_CONFIG_PARSE_COVER_ARTS, nullptr), 0);
    EXPECT_EQ(Velmora_SetConfig(in, 99, 1), 0);
    EXPECT_EQ(Velmora_GetAudioAttributes(in, nullptr), 0);
    // Attribute number 6 is out of range and answers -1.0.
    EXPECT_EQ(Velmora_GetAudioAttribute(in, 6), -1.0);
    EXPECT_EQ(Velmora_GetTagSize(in, 13), -1);
    // Format detection answers -1 for a null argument, but unknown for a missing file.
    EXPECT_EQ(Velmora_GetAudioFormat(nullptr), -1);
    EXPECT_EQ(Velmora_GetAudioFormatMemory(nullptr, 4), -1);
    EXPECT_EQ(Velmora_FindFrame(in, nullptr, 0), -1);
    EXPECT_EQ(Velmora_FindChapterElementID(in, nullptr), -1);
    EXPECT_EQ(Velmora_GetChapter(in, 0, nullptr), 0);
    EXPECT_EQ(Velmora_AddChapter(in, nullptr, nullptr), -1);
    EXPECT_EQ(Velmora_DeleteChapter(in, nullptr), 0);
    EXPECT_EQ(Velmora_SetChapterElementID(in, 0, nullptr), 0);
    EXPECT_EQ(Velmora_GetChapterFrameBits(in, 0, nullptr, nullptr), 0);
}

// The records keep the field order of the interface; 32-bit builds check the
// exact layouts where they are compiled (kestrine_layout.h).
TEST(KestrineInterface, RecordsOfSixtyFourBitBuildsAreNaturallyAligned) {
    // The three item records share their leading fields, so the same offset holds Reserved,
    // Language and NameValue.
    EXPECT_EQ(offsetof(VelmoraTagItem, Reserved), offsetof(VelmoraTagItemEx, Language));
    EXPECT_EQ(offsetof(VelmoraTagItemEx, Language), offsetof(VelmoraMP4TagItem, NameValue));
    EXPECT_EQ(offsetof(VelmoraTagItemEx, ExtTagType), offsetof(VelmoraMP4TagItem, ItemKind));
    // The record size macro maps each tag type to the record its calls take: the extended record
    // for ID3v2 and the automatic form, the MP4 record for Xtra, the plain record for APEv2 and
    // Lyrics3.
    EXPECT_EQ(VELMORA_ITEM_RECORD_SIZE(VELMORA_TT_ID3V2), sizeof(VelmoraTagItemEx));
    EXPECT_EQ(VELMORA_ITEM_RECORD_SIZE(VELMORA_TT_AUTOMATIC), sizeof(VelmoraTagItemEx));
    EXPECT_EQ(VELMORA_ITEM_RECORD_SIZE(VELMORA_TT_MP4_XTRA), sizeof(VelmoraMP4TagItem));
    EXPECT_EQ(VELMORA_ITEM_RECORD_SIZE(VELMORA_TT_APEV2), sizeof(VelmoraTagItem));
    EXPECT_EQ(VELMORA_ITEM_RECORD_SIZE(VELMORA_TT_LYRICS2), sizeof(VelmoraTagItem));
    // The picture's size field sits on an 8-byte boundary in 64-bit builds.
    EXPECT_EQ(offsetof(VelmoraCoverArt, DataSize) % 8, 0u);
    EXPECT_EQ(offsetof(VelmoraWaveEvent, AudioStreamOffset), 8u);
}

TEST(KestrineInterface, OptionsOfAnInstanceAndTheDefaultsForNewOnes) {
    int32_t value = -1;
    // A null handle reads the defaults that new instances copy.
    ASSERT_EQ(Velmora_GetConfig(nullptr, VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME, &value), 1);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(Velmora_GetConfig(nullptr, VELMORA_CONFIG_PADDING_TO_WRITE, &value), 1);
    EXPECT_EQ(value, 4096);
    // Per instance only: the defaults have no such option.
    EXPECT_EQ(Velmora_GetConfig(nullptr, VELMORA_CONFIG_ONLY_PARSE_COVER_ARTS, &value), 0);

    // Made before the defaults change below, so it keeps the older values.
    TInstance before;
    ASSERT_EQ(Velmora_SetConfig(nullptr, VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME, 1), 1);
    ASSERT_EQ(Velmora_SetConfig(nullptr, VELMORA_CONFIG_PADDING_TO_WRITE, 100), 1);
    {
        // An instance created after the change starts with the new defaults.
        TInstance after;
        ASSERT_EQ(Velmora_GetConfig(after, VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME, &value), 1);
        EXPECT_EQ(value, 1);
        ASSERT_EQ(Velmora_GetConfig(after, VELMORA_CONFIG_PADDING_TO_WRITE, &value), 1);
        EXPECT_EQ(value, 100);
    }
    ASSERT_EQ(Velmora_GetConfig(before, VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME, &value), 1);
    EXPECT_EQ(value, 0) << "an instance keeps the defaults it was made with";
    // The defaults are process-wide, so they are put back to keep other tests in the same process
    // from seeing them.
    Velmora_SetConfig(nullptr, VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME, 0);
    Velmora_SetConfig(nullptr, VELMORA_CONFIG_PADDING_TO_WRITE, 4096);

    // This option exists only per instance, so it can be set on an instance though the defaults
    // refuse it.
    EXPECT_EQ(Velmora_SetConfig(before, VELMORA_CONFIG_ONLY_PARSE_COVER_ARTS, 1), 1);
    ASSERT_EQ(Velmora_GetConfig(before, VELMORA_CONFIG_ONLY_PARSE_COVER_ARTS, &value), 1);
    EXPECT_EQ(value, 1);
    // A negative padding is refused.
    EXPECT_EQ(Velmora_SetConfig(before, VELMORA_CONFIG_PADDING_TO_WRITE, -1), 0);

    ASSERT_EQ(Velmora_GetConfig(nullptr, VELMORA_CONFIG_ANSI_CODE_PAGE, &value), 1);
    EXPECT_EQ(value, 1252);
    EXPECT_EQ(Velmora_SetConfig(nullptr, VELMORA_CONFIG_ANSI_CODE_PAGE, 1251), 1);
    // Unlike the other options, the code page set on the defaults is seen by an instance that
    // already existed.
    ASSERT_EQ(Velmora_GetConfig(before, VELMORA_CONFIG_ANSI_CODE_PAGE, &value), 1);
    EXPECT_EQ(value, 1251);
    // Code page 0 is refused; the next call puts back the default of 1252 for later tests.
    EXPECT_EQ(Velmora_SetConfig(nullptr, VELMORA_CONFIG_ANSI_CODE_PAGE, 0), 0);
    EXPECT_EQ(Velmora_SetConfig(nullptr, VELMORA_CONFIG_ANSI_CODE_PAGE, 1252), 1);
}

}  // namespace
}  // namespace kestrine::test
