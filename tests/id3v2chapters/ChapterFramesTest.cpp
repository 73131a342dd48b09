// CHAP and CTOC frames: their layouts, sub-frames, child lists, the factory,
// and what hostile data (deep nests, cut and damaged frames) does to them.
#include <gtest/gtest.h>

#include "tags/id3v2/chapters/FrameCHAP.h"
#include "tags/id3v2/chapters/FrameCTOC.h"
#include "tests/id3v2chapters/ChapterTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::Concat;
using test::FrameAs;
using test::FrameBytes;
using test::TBytes;

// Rebuilds the chapter frames and writes the list.
TBytes Save(TID3v2Frames& frames) {
    // Each chapter frame's data is rebuilt from its fields and sub-frames before writing; if the
    // rebuild failed, stale data would be written, so the test requires success.
    EXPECT_TRUE(frames.SetAllFrameDataStreams());
    return test::WriteFrames(frames);
}

// The version is set before loading because the frame header layout depends on it; the body is
// returned so callers can compare saved bytes against it.
TBytes Load(TID3v2Frames& frames, const TBytes& body, uint8_t version) {
    frames.MajorVersion = version;
    test::LoadAllFrames(frames, body);
    return body;
}

// AddFrame builds chapter objects for CHAP and CTOC; a plain TIT2 does not cast to
// TID3v2FrameWithSubFrames.
TEST(ID3v2Chapters, AddFrameMakesChapterObjectsWhoseSubFramesBelongToTheTag) {
    TID3v2Frames tag;
    EXPECT_NE(FrameAs<TID3v2FrameCHAP>(tag, tag.AddFrame("CHAP")), nullptr);
    EXPECT_NE(FrameAs<TID3v2FrameCTOC>(tag, tag.AddFrame("CTOC")), nullptr);
    EXPECT_EQ(FrameAs<TID3v2FrameWithSubFrames>(tag, tag.AddFrame("TIT2")), nullptr);
    auto* chapter = FrameAs<TID3v2FrameCHAP>(tag, 0);
    EXPECT_EQ(chapter->ID, TFrameID("CHAP"));
    // A chapter's sub-frame list points at the top-level tag as its Root, not at the chapter;
    // NestingLevel is 1 at the top and 2 for a frame inside a chapter.
    EXPECT_EQ(chapter->SubFrames.Root, &tag);
    EXPECT_EQ(chapter->NestingLevel(), 1);
    auto* inner = dynamic_cast<TID3v2FrameCTOC*>(chapter->SubFrames.AddFrameEx("CTOC"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->SubFrames.Root, &tag);
    EXPECT_EQ(inner->NestingLevel(), 2);
}

// The layouts byte for byte, in both versions (the sub-frame headers differ).
TEST(ID3v2Chapters, LayoutsParseAndRebuildToTheSameBytes) {
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        const TBytes title = FrameBytes("TIT2", test::TextData(u"Intro"), version);
        const TBytes subtitle = FrameBytes("TIT3", test::TextData(u"Sub", teUnicode), version);
        const TBytes picture = FrameBytes("APIC", test::PictureData("image/png", 3, u"pic", 300), version);
        const TBytes link = FrameBytes("WXXX", test::UserURLData(u"home", "https://example.org/"), version);
        // CHAP data is the element ID "ch0" and its zero, then four big-endian 32-bit values:
        // start time 1, end time 0x05DC = 1500, start offset 0xFFFFFFFF and end offset 0x80000001,
        // followed by the four sub-frames.
        const TBytes chap = FrameBytes("CHAP",
                                       Concat({Bytes("ch0\0"s), {0, 0, 0, 1, 0, 0, 0x05, 0xDC, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                0x80, 0, 0, 0x01},
                                               title, subtitle, picture, link}),
                                       version);
        // Three children and no sub-frames.
        const TBytes ctoc = FrameBytes("CTOC", Bytes("toc\0\x03\x03" "ch0\0ch1\0ch2\0"s), version);
        const TBytes body = Concat({ctoc, chap});

        TID3v2Frames frames;
        Load(frames, body, version);
        ASSERT_EQ(frames.FrameCount(), 2);
        const auto* toc = FrameAs<TID3v2FrameCTOC>(frames, 0);
        ASSERT_NE(toc, nullptr);
        EXPECT_EQ(toc->ElementID, u"toc");
        EXPECT_EQ(toc->CTOCFlags, 3);
        EXPECT_EQ(toc->ChildElementIDs, (std::vector<std::u16string>{u"ch0", u"ch1", u"ch2"}));
        EXPECT_EQ(toc->SubFrames.FrameCount(), 0);

        const auto* chapter = FrameAs<TID3v2FrameCHAP>(frames, 1);
        ASSERT_NE(chapter, nullptr);
        EXPECT_EQ(chapter->ElementID, u"ch0");
        EXPECT_EQ(chapter->StartTime, 1u);
        EXPECT_EQ(chapter->EndTime, 1500u);
        EXPECT_EQ(chapter->StartOffset, 0xFFFFFFFFu);
        EXPECT_EQ(chapter->EndOffset, 0x80000001u);
        ASSERT_EQ(chapter->SubFrames.FrameCount(), 4);
        EXPECT_EQ(test::SubFrameText(*chapter, "TIT2"), u"Intro");
        EXPECT_EQ(test::SubFrameText(*chapter, "TIT3"), u"Sub");
        // GetBytes returns the data of the sub-frame at that index; picture and link data must
        // come through untouched.
        EXPECT_EQ(chapter->SubFrames.GetBytes(2), test::PictureData("image/png", 3, u"pic", 300));
        EXPECT_EQ(chapter->SubFrames.GetBytes(3), test::UserURLData(u"home", "https://example.org/"));
        EXPECT_EQ(frames.FindChapterElementID(u"ch0"), 1);
        EXPECT_EQ(frames.FindChapterElementID(u"toc"), -1);  // a CTOC is no chapter
        // Element ID lookup is case-sensitive.
        EXPECT_EQ(frames.FindChapterElementID(u"CH0"), -1);

        // Rebuilding from the parsed fields has to give the loaded bytes back exactly, in the
        // order they were read.
        EXPECT_EQ(Save(frames), body);
    }
}

TEST(ID3v2Chapters, FieldsAndSubFramesBuiltInMemoryReadBack) {
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        TID3v2Frames frames;
        frames.MajorVersion = version;
        auto& toc = *dynamic_cast<TID3v2FrameCTOC*>(frames.AddFrameEx("CTOC"));
        toc.ElementID = u"toc";
        // Top level without ordered gives flags 2, as the FlagBits table shows.
        toc.SetFlagBits(true, false);
        toc.AddChapter(u"ch\u00E9");
        toc.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"Contents"));
        // Start time 0, end time 0xFFFFFFFF, start offset 7, end offset 0x12345678: the extremes
        // check that all 32 bits survive.
        TID3v2FrameCHAP& chapter = test::AddChapterFrame(frames, u"ch\u00E9", 0, 0xFFFFFFFF, 7, 0x12345678);
        chapter.SubFrames.AddFrameEx("TIT2")->SetData(
            test::TextData(u"\u00DCn\u00EFc\u00F8d\u00E9 \u65E5\u672C", teUnicode));
        chapter.SubFrames.AddFrameEx("APIC")->SetData(test::PictureData("image/jpeg", 0, u"", 1000));
        // A chapter inside the chapter.
        TID3v2FrameCHAP& nested = test::AddChapterFrame(chapter.SubFrames, u"inner", 5, 6);
        nested.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"In"));
        const TBytes written = Save(frames);

        TID3v2Frames back;
        Load(back, written, version);
        EXPECT_FALSE(back.Error());
        // The nested chapter sits inside the outer chapter, so only the CTOC and one CHAP are at
        // the top level.
        ASSERT_EQ(back.FrameCount(), 2);
        const auto* toc2 = FrameAs<TID3v2FrameCTOC>(back, 0);
        ASSERT_NE(toc2, nullptr);
        EXPECT_EQ(toc2->ElementID, u"toc");
        EXPECT_EQ(toc2->CTOCFlags, 2);
        // The element ID with é survives as one byte per character.
        EXPECT_EQ(toc2->ChildElementIDs, std::vector<std::u16string>{u"ch\u00E9"});
        EXPECT_EQ(test::SubFrameText(*toc2, "TIT2"), u"Contents");
        const auto* chapter2 = FrameAs<TID3v2FrameCHAP>(back, 1);
        ASSERT_NE(chapter2, nullptr);
        EXPECT_EQ(chapter2->ElementID, u"ch\u00E9");
        EXPECT_EQ(chapter2->EndTime, 0xFFFFFFFFu);
        EXPECT_EQ(chapter2->StartOffset, 7u);
        EXPECT_EQ(chapter2->EndOffset, 0x12345678u);
        EXPECT_EQ(test::SubFrameText(*chapter2, "TIT2"), u"\u00DCn\u00EFc\u00F8d\u00E9 \u65E5\u672C");
        EXPECT_EQ(chapter2->SubFrames.GetBytes(1), test::PictureData("image/jpeg", 0, u"", 1000));
        // The nested chapter is sub-frame 2, after the TIT2 and the APIC.
        const auto* inner = FrameAs<TID3v2FrameCHAP>(chapter2->SubFrames, 2);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->ElementID, u"inner");
        EXPECT_EQ(inner->NestingLevel(), 2);
        EXPECT_EQ(test::SubFrameText(*inner, "TIT2"), u"In");
        // Saving what was loaded gives the same bytes.
        EXPECT_EQ(Save(back), written);
    }
}

// A tag converted on save: the frames inside chapters follow the version
// written even when nobody rebuilt the chapters (sizes of 128 bytes and more
// differ between the plain 2.3 and the syncsafe 2.4 size field).
TEST(ID3v2Chapters, WritingInAnotherVersionRebuildsTheSubFrames) {
    for (uint8_t from : {3, 4}) {
        const uint8_t to = from == 3 ? 4 : 3;
        SCOPED_TRACE(int(from));
        const TBytes picture = test::PictureData("image/png", 3, u"", 300);
        // The nested chapter holds "n" and its zero, 16 zero bytes for its times and offsets, and
        // a 150-character title, so its data is at least 128 bytes, the point where the 2.3 and
        // 2.4 size fields encode sizes differently.
        const TBytes nested =
            Concat({Bytes("n\0"s), TBytes(16, 0), FrameBytes("TIT2", test::TextData(std::u16string(150, u'x')), from)});
        const TBytes body = FrameBytes(
            "CHAP",
            Concat({Bytes("c\0"s), TBytes(16, 0), FrameBytes("APIC", picture, from), FrameBytes("CHAP", nested, from)}),
            from);
        TID3v2Frames frames;
        Load(frames, body, from);
        // A sub-frame with unsynchronised data, which 2.3 cannot flag.
        ASSERT_NE(FrameAs<TID3v2FrameCHAP>(frames, 0), nullptr);
        FrameAs<TID3v2FrameCHAP>(frames, 0)->SubFrames.Frame(0)->ApplyUnsynchronisation();
        // Only the version changes; SetAllFrameDataStreams is not called, so writing alone has to
        // rebuild the sub-frames for the new layout.
        frames.MajorVersion = to;
        const TBytes written = test::WriteFrames(frames);

        TID3v2Frames back;
        Load(back, written, to);
        const auto* chapter = FrameAs<TID3v2FrameCHAP>(back, 0);
        ASSERT_NE(chapter, nullptr);
        ASSERT_EQ(chapter->SubFrames.FrameCount(), 2);
        TID3v2Frame& pictureRead = *chapter->SubFrames.Frame(0);
        // Removal acts only on a frame that is still flagged, so for a 2.3 target the picture data
        // must already have come through plain.
        pictureRead.RemoveUnsynchronisation();
        EXPECT_EQ(pictureRead.Data(), picture);
        const auto* inner = FrameAs<TID3v2FrameCHAP>(chapter->SubFrames, 1);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(test::SubFrameText(*inner, "TIT2"), std::u16string(150, u'x'));
    }
}

// Characters up to FF are written as their own byte; higher ones become '?' instead of their low
// byte, and an embedded zero ends the ID. Each case is followed by the times and offsets 1, 2, 3
// and 4 as big-endian 32-bit values.
TEST(ID3v2Chapters, ElementIDsAreOneBytePerCharacterAndNeverCarryAZero) {
    struct TCase {
        std::u16string ElementID;
        TBytes Written;
    };
    const std::vector<TCase> cases = {
        {u"a\u00FF", Bytes("a\xFF\0"s)},
        {u"a\u0100b", Bytes("a?b\0"s)},  // not its low byte, which is a zero
        {u"ab\0cd"s, Bytes("ab\0"s)},
    };
    for (const TCase& c : cases) {
        TID3v2Frames frames;
        TID3v2FrameCHAP& chapter = test::AddChapterFrame(frames, c.ElementID, 1, 2, 3, 4);
        ASSERT_TRUE(chapter.SetData());
        EXPECT_EQ(chapter.Data(), Concat({c.Written, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}}));
    }
}

// The four cases set bit 0 for ordered and bit 1 for top level, giving flags 0 to 3.
TEST(ID3v2Chapters, FlagBits) {
    struct TCase {
        bool TopLevel, Ordered;
        uint8_t Flags;
    };
    for (const TCase& c :
         {TCase{false, false, 0}, TCase{false, true, 1}, TCase{true, false, 2}, TCase{true, true, 3}}) {
        TID3v2FrameCTOC toc(nullptr);
        toc.CTOCFlags = 0xF0;  // unknown bits do not survive
        toc.SetFlagBits(c.TopLevel, c.Ordered);
        EXPECT_EQ(toc.CTOCFlags, c.Flags);
        EXPECT_EQ(toc.TopLevelBit(), c.TopLevel);
        EXPECT_EQ(toc.OrderedBit(), c.Ordered);
    }
    TID3v2FrameCTOC toc(nullptr);
    toc.CTOCFlags = 0xFD;  // as read: every bit but top level
    EXPECT_FALSE(toc.TopLevelBit());
    EXPECT_TRUE(toc.OrderedBit());
}

TEST(ID3v2Chapters, ChildListOperations) {
    TID3v2Frames frames;
    auto& toc = *dynamic_cast<TID3v2FrameCTOC*>(frames.AddFrameEx("CTOC"));
    toc.ElementID = u"t";
    // AddChapter accepts both a duplicate and an ID that differs only in case.
    for (const char16_t* id : {u"a", u"b", u"a", u"A"}) EXPECT_TRUE(toc.AddChapter(id));
    EXPECT_TRUE(toc.DeleteChapter(u"a"));  // both entries
    EXPECT_EQ(toc.ChildElementIDs, (std::vector<std::u16string>{u"b", u"A"}));
    // Deleting an ID that is no longer present, or never was, returns false.
    EXPECT_FALSE(toc.DeleteChapter(u"a"));
    EXPECT_FALSE(toc.DeleteChapter(u"c"));
    ASSERT_TRUE(toc.SetData());
    // Data is "t" and its zero, flags 0, a count of 2, then "b" and "A", each with its zero.
    EXPECT_EQ(toc.Data(), Bytes("t\0\0\x02" "b\0A\0"s));

    // The count is one byte: 255 children at most, and never a count that
    // disagrees with the IDs that follow.
    toc.ChildElementIDs.clear();
    // The 255 IDs cycle through c0 to c9, so duplicates are allowed up to the count limit.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(toc.AddChapter(u"c" + std::u16string(1, char16_t(u'0' + i % 10))));
    EXPECT_FALSE(toc.AddChapter(u"one too many"));
    EXPECT_EQ(toc.ChildElementIDs.size(), 255u);
    ASSERT_TRUE(toc.SetData());
    const TBytes full = toc.Data();
    // The count is byte 3: two bytes for "t" and its zero, then the flags byte at index 2.
    EXPECT_EQ(full[3], 255);
    // Pushing straight into the list bypasses AddChapter's limit; SetData then fails, the tag-wide
    // rebuild reports the failure, and the previously built data stays in place.
    toc.ChildElementIDs.push_back(u"pushed past the limit");
    EXPECT_FALSE(toc.SetData());
    EXPECT_FALSE(frames.SetAllFrameDataStreams());
    EXPECT_EQ(toc.Data(), full);
}

TEST(ID3v2Chapters, AssignCopiesFieldsAndSubFrames) {
    TID3v2Frames source;
    source.MajorVersion = 4;
    TID3v2FrameCHAP& chapter = test::AddChapterFrame(source, u"c", 10, 20, 30, 40);
    chapter.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"Title"));
    test::AddChapterFrame(chapter.SubFrames, u"n", 1, 2);
    auto& toc = *dynamic_cast<TID3v2FrameCTOC*>(source.AddFrameEx("CTOC"));
    toc.ElementID = u"t";
    toc.SetFlagBits(true, true);
    toc.AddChapter(u"c");
    const TBytes written = Save(source);

    TID3v2Frames copy;
    copy.MajorVersion = 4;
    // AssignFrames copies the chapters deeply: the nested copy's Root is the copy, not the source,
    // and the copy writes the same bytes.
    ASSERT_TRUE(copy.AssignFrames(source));
    const auto* chapterCopy = FrameAs<TID3v2FrameCHAP>(copy, 0);
    ASSERT_NE(chapterCopy, nullptr);
    EXPECT_EQ(chapterCopy->EndOffset, 40u);
    EXPECT_EQ(test::SubFrameText(*chapterCopy, "TIT2"), u"Title");
    const auto* nested = FrameAs<TID3v2FrameCHAP>(chapterCopy->SubFrames, 1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->SubFrames.Root, &copy);
    EXPECT_EQ(nested->NestingLevel(), 2);
    EXPECT_EQ(FrameAs<TID3v2FrameCTOC>(copy, 1)->ChildElementIDs, std::vector<std::u16string>{u"c"});
    EXPECT_EQ(Save(copy), written);

    // From a plain frame holding chapter data, the fields come from the data.
    TID3v2Frame plain(nullptr);
    plain.ID = "CHAP";
    // GetBytes(0) is the chapter data Save just built; Assign from a plain frame parses it, giving
    // the start offset of 30 and two sub-frames, the TIT2 and the nested chapter.
    plain.SetData(source.GetBytes(0));
    TID3v2FrameCHAP fromPlain(&copy);
    fromPlain.Assign(plain);
    EXPECT_EQ(fromPlain.StartOffset, 30u);
    EXPECT_EQ(fromPlain.SubFrames.FrameCount(), 2);
}

// The data of a 2.4 chapter may be compressed or unsynchronised as a whole
// (by its own flag, or by the tag's, which covers every frame). The fields
// are read through the encoding while the data and flags stay as read until
// SetData writes them plain. Encrypted data is kept as it is.
TEST(ID3v2Chapters, EncodedChapterData) {
    enum TEncoding { Compressed, Unsynchronised, TagUnsynchronised, Encrypted };
    for (TEncoding encoding : {Compressed, Unsynchronised, TagUnsynchronised, Encrypted}) {
        SCOPED_TRACE(int(encoding));
        TID3v2Frames frames;
        frames.MajorVersion = 4;
        // An end time of 0xFFE0FF00 holds both FF E0 and FF 00, so unsynchronisation really
        // changes the data; the 200-character title makes compression worthwhile.
        TID3v2FrameCHAP& chapter = test::AddChapterFrame(frames, u"c", 0, 0xFFE0FF00);
        chapter.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(std::u16string(200, u'x')));
        ASSERT_TRUE(frames.SetAllFrameDataStreams());
        const TBytes plain = chapter.Data();
        if (encoding == Compressed) {
            ASSERT_TRUE(chapter.Compress());
        } else if (encoding == Encrypted) {
            chapter.Encrypted = true;
        } else {
            // The data is unsynchronised in both cases, but the frame keeps its flag only in the
            // Unsynchronised case; otherwise only the tag-wide flag set on the reading side
            // announces it.
            ASSERT_TRUE(chapter.ApplyUnsynchronisation());
            chapter.Unsynchronised = encoding == Unsynchronised;
        }
        const TBytes written = test::WriteFrames(frames);

        TID3v2Frames back;
        back.Unsynchronised = encoding == TagUnsynchronised;
        Load(back, written, 4);
        auto* read = FrameAs<TID3v2FrameCHAP>(back, 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(test::WriteFrames(back), written);  // as read until rebuilt
        if (encoding == Encrypted) {
            // Encrypted data is not parsed, so it has no sub-frames.
            EXPECT_EQ(read->SubFrames.FrameCount(), 0);
            EXPECT_EQ(Save(back), written);  // the bytes we cannot read go back unchanged
            // Once a field changes, SetData writes the data plain and clears Encrypted; the first
            // data byte is then the 'n' of the new element ID.
            read->ElementID = u"new";        // until the fields are set
            ASSERT_TRUE(read->SetData());
            EXPECT_FALSE(read->Encrypted);
            EXPECT_EQ(read->Data()[0], 'n');
            continue;
        }
        EXPECT_EQ(read->EndTime, 0xFFE0FF00u);
        EXPECT_EQ(test::SubFrameText(*read, "TIT2"), std::u16string(200, u'x'));
        if (encoding != Compressed) {
            // As the tag does after loading: undone once, the data parses the same.
            read->Unsynchronised = true;
            read->RemoveUnsynchronisation();
            EXPECT_EQ(read->Data(), plain);
            EXPECT_TRUE(read->Parse());
            EXPECT_EQ(read->EndTime, 0xFFE0FF00u);
        }
        // After rebuilding, no encoding flag is left and the data equals the plain bytes built
        // before encoding.
        ASSERT_TRUE(read->SetData());
        EXPECT_FALSE(read->Compressed || read->Unsynchronised || read->DataLengthIndicator);
        EXPECT_EQ(read->Data(), plain);
    }
}

// In 2.2 and 2.3 unsynchronisation covers the whole tag; once a chapter's
// data is free of it, its sub-frames (chapters included) are too, and must
// not lose a second round of zero bytes.
TEST(ID3v2Chapters, TagWideUnsynchronisationIsUndoneOnce) {
    TID3v2Frames frames;
    // The outer end time and both inner times hold FF 00 pairs, which stuffing doubles; if removal
    // ran a second time on the inner chapter, real zeros would be lost and the times would change.
    TID3v2FrameCHAP& outer = test::AddChapterFrame(frames, u"o", 0, 0xFF00FF00);
    test::AddChapterFrame(outer.SubFrames, u"i", 0xFF000000, 0xFFFF0000);
    ASSERT_TRUE(frames.SetAllFrameDataStreams());
    outer.ApplyUnsynchronisation();
    // Written as a 2.3 frame with no frame flag, so only back.Unsynchronised tells the loader that
    // the data was coded.
    const TBytes body = FrameBytes("CHAP", outer.Data(), 3);

    TID3v2Frames back;
    back.Unsynchronised = true;
    Load(back, body, 3);
    const auto* outerRead = FrameAs<TID3v2FrameCHAP>(back, 0);
    ASSERT_NE(outerRead, nullptr);
    EXPECT_EQ(outerRead->EndTime, 0xFF00FF00u);
    const auto* inner = FrameAs<TID3v2FrameCHAP>(outerRead->SubFrames, 0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->StartTime, 0xFF000000u);
    EXPECT_EQ(inner->EndTime, 0xFFFF0000u);
    EXPECT_TRUE(back.Unsynchronised);  // the tag's flag is back as it was
}

// A CHAP holding a CHAP holding a CHAP ... as deep as the bytes allow.
TBytes NestedChapters(int depth, uint8_t version) {
    const TBytes innermost = FrameBytes("TIT2", test::TextData(u"deep"), version);
    // Each level is a 10-byte frame header, "c" and its zero, and 16 bytes of times and offsets.
    // With depth 2 and an innermost frame of n bytes, total is 56+n, level 0's size is 46+n and
    // level 1's is 18+n: each size counts the bytes after that level's own header.
    const size_t perLevel = 10 + 2 + 16;
    const size_t total = static_cast<size_t>(depth) * perLevel + innermost.size();
    TBytes out;
    out.reserve(total);
    for (int level = 0; level < depth; ++level) {
        const uint32_t size = static_cast<uint32_t>(total - static_cast<size_t>(level) * perLevel - 10);
        PutChars(out, "CHAP");
        if (version == 4)
            PutSyncSafe32(out, size);
        else
            PutU32BE(out, size);
        // Two zero flag bytes, then the element ID "c" and its zero.
        out.insert(out.end(), {0, 0, 'c', 0});
        // All four values equal the level index, so the deepest chapter that was parsed can be
        // told apart by its start time.
        for (int i = 0; i < 4; ++i) PutU32BE(out, static_cast<uint32_t>(level));
    }
    out.insert(out.end(), innermost.begin(), innermost.end());
    return out;
}

TEST(ID3v2Chapters, DeepNestsStopAtTheNestingLimitAndKeepTheirBytes) {
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        // 10000 levels is far beyond the nesting limit; the outer size, about 280000, still fits
        // both the plain and the syncsafe size fields.
        const TBytes body = NestedChapters(10000, version);
        TID3v2Frames frames;
        Load(frames, body, version);
        EXPECT_FALSE(frames.Error());
        ASSERT_EQ(frames.FrameCount(), 1);

        int levels = 1;
        auto* deepest = FrameAs<TID3v2FrameCHAP>(frames, 0);
        while (auto* inner = FrameAs<TID3v2FrameCHAP>(deepest->SubFrames, 0)) {
            deepest = inner;
            ++levels;
        }
        // Parsing stops at kMaxChapterNesting levels; level 0 is the outermost, so the deepest has
        // start time kMaxChapterNesting - 1. Its remaining bytes are kept raw, which is why the
        // save reproduces the body exactly.
        EXPECT_EQ(levels, kMaxChapterNesting);
        EXPECT_EQ(deepest->NestingLevel(), kMaxChapterNesting);
        EXPECT_EQ(deepest->StartTime, static_cast<uint32_t>(kMaxChapterNesting - 1));
        EXPECT_EQ(deepest->SubFrames.FrameCount(), 0);
        EXPECT_TRUE(deepest->KeepsRawSubFrames());
        EXPECT_EQ(Save(frames), body);

        // Saved in the other version the kept bytes would be misread: they go.
        const uint8_t other = version == 3 ? 4 : 3;
        frames.MajorVersion = other;
        TID3v2Frames converted;
        Load(converted, Save(frames), other);
        EXPECT_FALSE(converted.Error());
        int convertedLevels = 1;
        // Counts each chapter found below the outermost one, following sub-frame 0 at every level.
        for (auto* f = FrameAs<TID3v2FrameCHAP>(converted, 0); (f = FrameAs<TID3v2FrameCHAP>(f->SubFrames, 0));)
            ++convertedLevels;
        EXPECT_EQ(convertedLevels, kMaxChapterNesting);
    }
}

TEST(ID3v2Chapters, DamagedChapterData) {
    const TBytes title = FrameBytes("TIT2", test::TextData(u"T"), 4);
    // An ID "id" with its zero and 16 bytes of 01 make a complete fixed part, so the cases using
    // it damage only what follows.
    const TBytes fixed = Bytes("id\0"s + std::string(16, '\x01'));
    struct TCase {
        const char* Name;
        TBytes Data;
        bool Readable;
        int SubFrames;
    };
    // Readable says whether the fixed fields parse; SubFrames is how many sub-frames survive. A
    // sub-frame whose size runs past the chapter is still counted, and damage after the sub-frames
    // keeps the ones read before it.
    const std::vector<TCase> cases = {
        {"element ID without its zero", Bytes("chapter"), false, 0},
        {"times cut short", Bytes("id\0\0\0\0\0\0\0"s), false, 0},
        {"zero bytes where sub-frames start", Concat({fixed, TBytes(20, 0)}), true, 0},
        {"garbage after a sub-frame", Concat({fixed, title, Bytes("\xFF\xFEzz")}), true, 1},
        {"sub-frame larger than the chapter", Concat({fixed, Bytes("TIT2\x00\x00\x7F\x7F\x00\x00" "abc"s)}), true, 1},
        {"CTOC: fewer children than counted", Bytes("t\0\x03\x05" "a\0b\0"s), false, 0},
        {"CTOC: count and nothing after it", Bytes("t\0\x03\xFF"s), false, 0},
        {"CTOC: a child ID without its zero", Bytes("t\0\x03\x01" "abc"s), false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The CTOC cases are picked out by the prefix of their names.
        const bool toc = std::string(c.Name).starts_with("CTOC");
        const TBytes body = FrameBytes(toc ? "CTOC" : "CHAP", c.Data, 4);
        TID3v2Frames frames;
        Load(frames, body, 4);
        auto* frame = FrameAs<TID3v2FrameWithSubFrames>(frames, 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->SubFrames.FrameCount(), c.SubFrames);
        // Parse is run again on the loaded frame and has to agree with whether the fixed fields
        // could be read.
        EXPECT_EQ(frame->Parse(), c.Readable);
        const TBytes saved = Save(frames);
        if (!c.Readable) {
            EXPECT_EQ(saved, body);  // kept as it was
        }
        // What we save loads and saves again unchanged.
        TID3v2Frames again;
        Load(again, saved, 4);
        EXPECT_EQ(Save(again), saved);
    }
}

// Every cut and many single-byte changes of a tag with chapters: loading
// never reads out of range, and what is saved loads and saves unchanged.
TEST(ID3v2Chapters, CutAndCorruptedTagsSaveStably) {
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        TID3v2Frames source;
        source.MajorVersion = version;
        auto& toc = *dynamic_cast<TID3v2FrameCTOC*>(source.AddFrameEx("CTOC"));
        toc.ElementID = u"toc";
        toc.AddChapter(u"a");
        toc.AddChapter(u"b");
        toc.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"Contents"));
        TID3v2FrameCHAP& a = test::AddChapterFrame(source, u"a", 0, 10);
        a.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"A"));
        test::AddChapterFrame(a.SubFrames, u"a1", 0, 5).SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"A1"));
        test::AddChapterFrame(source, u"b", 10, 20).SubFrames.AddFrameEx("WXXX")->SetData(test::UserURLData(u"", "u"));
        const TBytes body = Save(source);

        // Damaged bytes need not survive as they were; what matters is that the first save loads
        // and saves again to the same bytes.
        auto check = [&](const TBytes& damaged) {
            TID3v2Frames frames;
            Load(frames, damaged, version);
            const TBytes saved = Save(frames);
            TID3v2Frames again;
            Load(again, saved, version);
            EXPECT_EQ(Save(again), saved);
        };
        // Every prefix is tried, from the empty one up to one byte short of the whole body.
        for (size_t cut = 0; cut < body.size(); ++cut) {
            SCOPED_TRACE(cut);
            check(TBytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
        for (size_t at = 0; at < body.size(); ++at) {
            // At each position four values are tried: zero, one, the largest 7-bit value and FF,
            // which hit size fields, counts and false-sync patterns.
            for (uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
                SCOPED_TRACE(testing::Message() << at << "=" << int(value));
                TBytes damaged = body;
                damaged[at] = value;
                check(damaged);
            }
        }
    }
}

}  // namespace
}  // namespace velmora
