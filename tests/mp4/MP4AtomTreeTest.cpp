// TMP4Tag on small files built atom by atom: where a save writes, what moves,
// which chunk offsets change, and what damaged atom trees do.
#include <gtest/gtest.h>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tags/mp4/MP4Tag.h"
#include "tests/mp4/MP4TestSupport.h"

namespace velmora {
namespace {

using namespace test;

// The 0xA9 byte is closed as its own literal because a hex escape takes in every hex digit after
// it, as the c of cmt would be.
const TFourCC kNam = FourCC("\xA9" "nam");
const TFourCC kCmt = FourCC("\xA9" "cmt");

// Saves `tag` into a copy of `file` and returns the new bytes (and the result).
TBytes Saved(const TBytes& file, TMP4Tag& tag, int* result = nullptr, bool keepPadding = true) {
    TMemoryStream stream(file);
    const int code = tag.SaveToStream(stream, true, keepPadding);
    if (result != nullptr) *result = code;
    else EXPECT_EQ(code, 0);
    return stream.Bytes();
}

// The load must give 0, so a file that fails to load is reported at the load and not at later
// checks.
void Load(TMP4Tag& tag, const TBytes& file) {
    TReadMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
    EXPECT_EQ(tag.LoadFromStream(stream), 0);
}

// The load result is not checked here; callers compare only the text read back.
std::u16string TextOf(const TBytes& file, TFourCC code = kNam) {
    TMP4Tag tag;
    TReadMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
    tag.LoadFromStream(stream);
    return tag.GetText(code);
}

TEST(MP4AtomTree, LoadReadsItemsPlacesAndMediaAttributes) {
    const TBytes file = MakeMP4({});
    TMP4Tag tag;
    Load(tag, file);
    EXPECT_TRUE(tag.Valid());
    EXPECT_TRUE(tag.Loaded());
    EXPECT_EQ(tag.GetText(kNam), u"Title");
    EXPECT_DOUBLE_EQ(tag.Playtime(), 0.3);
    EXPECT_EQ(tag.AudioChannelCount(), 2);
    EXPECT_EQ(tag.AudioResolution(), 16u);
    EXPECT_EQ(tag.AudioSampleRate(), 44100u);
    EXPECT_EQ(tag.AudioFormat(), mp4afAAC);
    EXPECT_EQ(tag.mdatAtomPosition(), Find(file, {"mdat"}).Position);
    // The expected bit rate follows from this size and the 0.3 s play time: 1008 × 8 / 0.3 = 26880
    // bits a second, given as 27 in thousands.
    EXPECT_EQ(tag.mdatAtomSize(), 1008);
    EXPECT_EQ(tag.BitRate(), 27u);  // 1008 bytes in 0.3 s
    // Atomilst holds the header of the ilst atom, found by walking moov, udta and meta.
    EXPECT_EQ(tag.Atomilst().Position, Find(file, {"moov", "udta", "meta", "ilst"}).Position);
}

TEST(MP4AtomTree, LoadResults) {
    // A path that cannot be opened fails before any parsing.
    EXPECT_EQ(TMP4Tag().LoadFromFile("/nonexistent/file.m4a"), mp4result::kCannotOpen);
    struct TCase {
        const char* What;
        TBytes File;
        int Result;
    };
    TMP4Layout noUdta;
    noUdta.Udta = false;
    const TBytes good = MakeMP4({});
    TBytes wrongFirst = good;
    // Byte 4 is the start of the first atom's type, so changing it means the file no longer starts
    // with ftyp.
    wrongFirst[4] = 'x';
    // A missing ftyp or a header cut short gives kNotMP4. A file that lacks moov or udta gives
    // kNoTag. In every case the tag stays not loaded.
    const std::vector<TCase> cases = {
        {"no ftyp", wrongFirst, mp4result::kNotMP4},
        {"no udta", MakeMP4(noUdta), mp4result::kNoTag},
        {"no moov", Join({Atom("ftyp", Bytes("M4A ")), Atom("mdat", TBytes(10))}), mp4result::kNoTag},
        {"too short", Bytes("\0\0\0\x08ft"), mp4result::kNotMP4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMP4Tag tag;
        TReadMemoryStream stream(c.File.data(), static_cast<int64_t>(c.File.size()));
        EXPECT_EQ(tag.LoadFromStream(stream), c.Result);
        EXPECT_FALSE(tag.Loaded());
    }
}

// Every chunk offset still points at the media bytes it pointed at.
void ExpectMediaFollowed(const TBytes& before, const TBytes& after) {
    // ChunkBytes reads the media that the chunk offsets point at, so the two are equal only if the
    // offsets followed any moved media. The whole mdat atom is compared as well.
    EXPECT_EQ(ChunkBytes(after), ChunkBytes(before));
    const TMP4AtomHeader oldMdat = Find(before, {"mdat"}), newMdat = Find(after, {"mdat"});
    EXPECT_EQ(TBytes(after.begin() + newMdat.Position, after.begin() + newMdat.End()),
              TBytes(before.begin() + oldMdat.Position, before.begin() + oldMdat.End()));
}

TEST(MP4AtomTree, TagFitsIntoMoovAndTheFreeAtomBehindIt) {
    TMP4Layout layout;
    // There are 200 free bytes behind moov, more than the new comment needs.
    layout.FreeAfterMoov = 200;
    const TBytes file = MakeMP4(layout);
    TMP4Tag tag;
    Load(tag, file);
    tag.SetText(kCmt, u"A comment that makes the tag grow");
    const TBytes saved = Saved(file, tag);

    // The tag grows into the free atom, so the file keeps its size.
    EXPECT_EQ(saved.size(), file.size());
    EXPECT_EQ(ChunkOffsets(saved), ChunkOffsets(file));  // nothing moved
    ExpectMediaFollowed(file, saved);
    const std::vector<TMP4AtomHeader> top = TopLevel(saved);
    ASSERT_EQ(top.size(), 3u);  // ftyp, moov, mdat: the free atom is now inside meta
    // moov grew by exactly the 200 bytes of the free atom that stood behind it.
    EXPECT_EQ(top[1].Size, Find(file, {"moov"}).Size + 200);
    const TMP4AtomHeader free = Find(saved, {"moov", "udta", "meta", "free"});
    // The leftover padding sits as a free atom directly after ilst.
    EXPECT_EQ(free.Position, Find(saved, {"moov", "udta", "meta", "ilst"}).End());
    EXPECT_EQ(TextOf(saved, kCmt), u"A comment that makes the tag grow");
}

TEST(MP4AtomTree, RewritesWhenTheSpaceLeftCannotHoldAFreeAtom) {
    struct TCase {
        bool MoovFirst;
        bool Co64;
    };
    for (const TCase& c : {TCase{true, false}, TCase{true, true}, TCase{false, false}}) {
        SCOPED_TRACE(std::string(c.MoovFirst ? "moov first" : "moov last") + (c.Co64 ? ", co64" : ", stco"));
        TMP4Layout layout;
        layout.MoovFirst = c.MoovFirst;
        layout.Co64 = c.Co64;
        const TBytes base = MakeMP4(layout);
        // Padding that leaves 5 bytes once the new item is in: too few for a "free" atom.
        TMP4Tag probe;
        Load(probe, base);
        probe.SetText(kCmt, u"grown");
        // growth is the new ilst size less the old one, measured on a probe tag loaded from the
        // same layout with the same edit.
        const int64_t growth = static_cast<int64_t>(probe.CalculateSize()) - Find(base, {"moov", "udta", "meta", "ilst"}).Size;
        layout.FreeAfterMoov = static_cast<uint32_t>(growth + 5);
        const TBytes file = MakeMP4(layout);

        TMP4Tag tag;
        Load(tag, file);
        tag.SetText(kCmt, u"grown");
        const TBytes saved = Saved(file, tag);
        const TMP4AtomHeader moov = Find(saved, {"moov"});
        // Since the leftover bytes cannot hold an atom, the file is rewritten with a 4096-byte
        // free atom inside meta.
        EXPECT_EQ(Find(saved, {"moov", "udta", "meta", "free"}).Size, 4096);
        // The expected size is the old file, less the free atom of growth + 5 bytes, plus growth
        // for the larger ilst, plus 4096 for the new padding.
        EXPECT_EQ(saved.size(), file.size() - (growth + 5) + growth + 4096);
        ExpectMediaFollowed(file, saved);
        if (c.MoovFirst) {
            // With moov ahead of mdat, the larger moov pushes the media back, so every chunk
            // offset has to change.
            EXPECT_NE(ChunkOffsets(saved), ChunkOffsets(file));
        } else {
            // Only the end of the file was rewritten.
            EXPECT_EQ(ChunkOffsets(saved), ChunkOffsets(file));
            // Every byte before moov, mdat included, is as it was.
            EXPECT_EQ(TBytes(saved.begin(), saved.begin() + moov.Position),
                      TBytes(file.begin(), file.begin() + moov.Position));
        }
    }
}

TEST(MP4AtomTree, WithoutKeepPaddingTheFileIsRewrittenWithThePaddingToWrite) {
    TMP4Layout layout;
    layout.FreeAfterMoov = 300;
    const TBytes file = MakeMP4(layout);
    TMP4Tag tag;
    Load(tag, file);
    tag.SetText(kCmt, u"x");
    // With PaddingToWrite 0 and keepPadding false, no free atom is written inside meta. Only three
    // top-level atoms remain, so the free atom behind moov is gone too.
    tag.PaddingToWrite = 0;
    int result = -1;
    const TBytes saved = Saved(file, tag, &result, false);
    EXPECT_EQ(result, 0);
    // Find gives position -1 for a path that is absent.
    EXPECT_EQ(Find(saved, {"moov", "udta", "meta", "free"}).Position, -1);
    EXPECT_EQ(TopLevel(saved).size(), 3u);
    ExpectMediaFollowed(file, saved);
}

TEST(MP4AtomTree, FreeAtomsInsideMoovUdtaAndMetaGiveWayToOnePadding) {
    TMP4Layout layout;
    layout.FreeInMeta = 40;
    // udta gets a free atom and an unknown chpl atom beside meta, while meta holds 40 bytes of
    // free space of its own.
    layout.ExtraUdta = Join({Atom("free", TBytes(24)), Atom("chpl", Bytes("chapters"))});
    const TBytes file = MakeMP4(layout);
    TMP4Tag tag;
    Load(tag, file);
    tag.SetText(kCmt, u"a comment longer than the forty bytes of padding inside meta");
    const TBytes saved = Saved(file, tag);
    // The free atom that was in udta is gone, and a single 4096-byte free atom inside meta takes
    // the place of all the padding.
    EXPECT_EQ(Find(saved, {"moov", "udta", "free"}).Position, -1);
    EXPECT_EQ(Find(saved, {"moov", "udta", "meta", "free"}).Size, 4096);
    const TMP4AtomHeader chpl = Find(saved, {"moov", "udta", "chpl"});
    ASSERT_GE(chpl.Position, 0);  // an unknown child of udta stays
    EXPECT_EQ(TBytes(saved.begin() + chpl.Position, saved.begin() + chpl.End()), Atom("chpl", Bytes("chapters")));
    ExpectMediaFollowed(file, saved);
}

TEST(MP4AtomTree, MetaWithoutHandlerGetsTheItunesHandler) {
    TMP4Layout layout;
    layout.Handler = false;
    const TBytes file = MakeMP4(layout);
    TMP4Tag tag;
    Load(tag, file);
    tag.SetText(kNam, u"New");
    const TBytes saved = Saved(file, tag);
    const TMP4AtomHeader hdlr = Find(saved, {"moov", "udta", "meta", "hdlr"});
    // The 33 bytes are an 8-byte header, 8 zero bytes, the 8 letters, then 9 zero bytes.
    ASSERT_EQ(hdlr.Size, 33);
    const TBytes expected = Join({U32(33), Bytes("hdlr"), TBytes(8), Bytes("mdirappl"), TBytes(9)});
    EXPECT_EQ(TBytes(saved.begin() + hdlr.Position, saved.begin() + hdlr.End()), expected);
    EXPECT_EQ(TextOf(saved), u"New");
}

TEST(MP4AtomTree, NewMoovForFilesAndStreamsWithoutOne) {
    TMP4Tag tag;
    tag.SetText(kNam, u"Fresh");
    const TBytes noMoov = Join({Atom("ftyp", Bytes("M4A ")), Atom("mdat", TBytes(10, 1))});
    const TBytes saved = Saved(noMoov, tag);
    // The existing bytes stay where they were, and the new moov is appended directly after them.
    EXPECT_EQ(TBytes(saved.begin(), saved.begin() + static_cast<long>(noMoov.size())), noMoov);
    EXPECT_EQ(Find(saved, {"moov"}).Position, static_cast<int64_t>(noMoov.size()));
    EXPECT_EQ(TextOf(saved), u"Fresh");

    // A last atom sized "to the end of the file" gets its size, or it would take in the moov.
    TBytes toEnd = noMoov;
    // The last 18 bytes are mdat's 8-byte header and its 10 body bytes, so end - 18 is its size
    // field. A zero there means the atom runs to the end of the file.
    std::fill(toEnd.end() - 18, toEnd.end() - 14, 0);
    const TBytes behind = Saved(toEnd, tag);
    // The prefix must equal noMoov, so the zero size was replaced with the atom's real size of 18
    // before moov was appended.
    EXPECT_EQ(TBytes(behind.begin(), behind.begin() + static_cast<long>(noMoov.size())), noMoov);
    EXPECT_EQ(TextOf(behind), u"Fresh");

    // From an empty stream the save starts with an ftyp atom that is only its 8-byte header.
    const TBytes fromNothing = Saved({}, tag);
    EXPECT_EQ(TBytes(fromNothing.begin(), fromNothing.begin() + 8), Join({U32(8), Bytes("ftyp")}));
    EXPECT_EQ(TextOf(fromNothing), u"Fresh");

    // An empty tag needs no new atoms at all.
    TMP4Tag empty;
    EXPECT_EQ(Saved(noMoov, empty), noMoov);
}

TEST(MP4AtomTree, SavingWhatTheFileHoldsWritesNothing) {
    TMP4Layout layout;
    layout.FreeAfterMoov = 9;  // would force a rewrite if anything were written
    const TBytes file = MakeMP4(layout);
    TMP4Tag tag;
    Load(tag, file);
    // With nothing changed, both padding modes give back the input byte for byte.
    EXPECT_EQ(Saved(file, tag), file);
    EXPECT_EQ(Saved(file, tag, nullptr, false), file);

    tag.SetText(kCmt, u"changed");
    const TBytes once = Saved(file, tag);
    TMP4Tag again;
    Load(again, once);
    // Saving a reloaded file writes nothing either, so a save is stable after its first write.
    EXPECT_EQ(Saved(once, again), once);
}

TEST(MP4AtomTree, DamagedAtomsAreReportedAndNeverWritten) {
    const TBytes file = MakeMP4({});
    const TMP4AtomHeader moov = Find(file, {"moov"});
    const TMP4AtomHeader ilst = Find(file, {"moov", "udta", "meta", "ilst"});
    // Only Position is used: the first item starts at ilst's body, and its data atom's size field
    // lies 8 bytes further on.
    const TMP4AtomHeader item = {ilst.BodyStart(), 0, 8, 0};
    // Overwrites the 32-bit size at `at` in a copy of the file.
    auto withSize = [&](int64_t at, uint32_t size) {
        TBytes bytes = file;
        const TBytes value = U32(size);
        std::copy(value.begin(), value.end(), bytes.begin() + at);
        return bytes;
    };
    struct TCase {
        const char* What;
        TBytes File;
    };
    // Each case breaks one size: an atom larger than its parent or the file, a size below the
    // 8-byte header, or a file cut inside mdat.
    const std::vector<TCase> cases = {
        {"moov larger than the file", withSize(moov.Position, static_cast<uint32_t>(file.size()))},
        {"moov smaller than its header", withSize(moov.Position, 7)},
        {"udta larger than moov", withSize(Find(file, {"moov", "udta"}).Position, static_cast<uint32_t>(moov.Size))},
        {"item larger than ilst", withSize(item.Position, static_cast<uint32_t>(ilst.Size))},
        {"data larger than its item", withSize(item.Position + 8, 200)},
        {"file cut inside mdat", TBytes(file.begin(), file.end() - 10)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMP4Tag loaded;
        TReadMemoryStream stream(c.File.data(), static_cast<int64_t>(c.File.size()));
        const int load = loaded.LoadFromStream(stream);
        // A file cut inside mdat need not fail the load; the only requirement is that the save
        // refuses it.
        if (std::string(c.What) != "file cut inside mdat") {
            EXPECT_EQ(load, mp4result::kCorrupted);
        }

        TMP4Tag tag;
        tag.SetText(kNam, u"Other");
        int result = 0;
        // A fresh tag is saved into each damaged file, and the stream must come back byte for byte
        // with kCorrupted.
        EXPECT_EQ(Saved(c.File, tag, &result), c.File);
        EXPECT_EQ(result, mp4result::kCorrupted);
    }
}

// Adds `by` to every "stco" entry.
void ShiftStco(TBytes& file, uint32_t by) {
    const TMP4AtomHeader stco = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
    // Entries start 8 bytes into the body, after the version and flags word and the entry count.
    for (int64_t at = stco.BodyStart() + 8; at < stco.End(); at += 4) {
        TByteReader reader(file.data() + at, 4);
        const TBytes moved = U32(reader.U32BE() + by);
        std::copy(moved.begin(), moved.end(), file.begin() + at);
    }
}

TEST(MP4AtomTree, SizesZeroAndOneAreTheRestOfTheFileAndA64BitSize) {
    const TBytes file = MakeMP4({});  // moov first, mdat last
    const TMP4AtomHeader mdat = Find(file, {"mdat"});
    TBytes toEnd = file;
    // A zero in mdat's size field means the atom runs to the end of the file, which is true
    // because mdat is last.
    std::fill(toEnd.begin() + mdat.Position, toEnd.begin() + mdat.Position + 4, 0);
    // The same mdat with a 16-byte header: its media, and so the chunk offsets, 8 bytes later.
    TBytes extended = Join({TBytes(file.begin(), file.begin() + mdat.Position), U32(1), Bytes("mdat"),
                            U64(static_cast<uint64_t>(mdat.Size + 8)), TBytes(file.begin() + mdat.BodyStart(), file.end())});
    // stco is moved by the same 8 bytes, so the offsets still point at their chunks.
    ShiftStco(extended, 8);

    for (const TBytes* bytes : {&toEnd, &extended}) {
        TMP4Tag tag;
        Load(tag, *bytes);
        // With the 16-byte header, the reported size includes the 8 extra header bytes.
        EXPECT_EQ(tag.mdatAtomSize(), bytes == &toEnd ? mdat.Size : mdat.Size + 8);
        tag.SetText(kCmt, std::u16string(300, u'x'));  // needs a rewrite
        const TBytes saved = Saved(*bytes, tag);
        ExpectMediaFollowed(*bytes, saved);
        EXPECT_EQ(TextOf(saved, kCmt), std::u16string(300, u'x'));
    }
}

TEST(MP4AtomTree, ChunkOffsetsThatCannotBeCorrectedStopTheSave) {
    struct TCase {
        const char* What;
        bool Co64;
        uint64_t Offset;  // given to the first entry
        int Result;
    };
    const TBytes plain = MakeMP4({});
    const int64_t moovAt = Find(plain, {"moov"}).Position;
    // The first case pushes an entry near the 32-bit limit past it once moov grows. The other two
    // point an entry into moov, whose bytes the rewrite replaces, so there is no media for that
    // entry to follow.
    const std::vector<TCase> cases = {
        {"stco entry past 32 bits once moved", false, 0xFFFFFFF0u, mp4result::kStcoNotCorrectable},
        {"stco entry inside the rewritten moov", false, static_cast<uint64_t>(moovAt + 20),
         mp4result::kStcoNotCorrectable},
        {"co64 entry inside the rewritten moov", true, static_cast<uint64_t>(moovAt + 20),
         mp4result::kCo64NotCorrectable},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMP4Layout layout;
        layout.Co64 = c.Co64;
        TBytes file = MakeMP4(layout);
        const TMP4AtomHeader table = Find(file, {"moov", "trak", "mdia", "minf", "stbl", c.Co64 ? "co64" : "stco"});
        const TBytes entry = c.Co64 ? U64(c.Offset) : U32(static_cast<uint32_t>(c.Offset));
        // The first entry is overwritten, 8 bytes into the table body, after the version, flags
        // and entry count.
        std::copy(entry.begin(), entry.end(), file.begin() + table.BodyStart() + 8);
        TMP4Tag tag;
        Load(tag, file);
        tag.SetText(kCmt, std::u16string(300, u'x'));
        int result = 0;
        // A refused save leaves the stream unchanged and reports which table could not be
        // corrected.
        EXPECT_EQ(Saved(file, tag, &result), file);
        EXPECT_EQ(result, c.Result);
    }
}

TEST(MP4AtomTree, OnlyOffsetsBehindTheMovedMoovShift) {
    // ftyp, mdat (before), moov, mdat (behind): chunks in both.
    TMP4Layout layout;
    TBytes file = MakeMP4(layout);
    const TMP4AtomHeader moov = Find(file, {"moov"});
    const TBytes early = Atom("mdat", Bytes("EARLY MEDIA BYTES..."));
    // An extra mdat is inserted before moov, so moov and the old mdat move back by its size, and
    // ShiftStco moves the offsets with them.
    file.insert(file.begin() + moov.Position, early.begin(), early.end());
    ShiftStco(file, static_cast<uint32_t>(early.size()));
    const TMP4AtomHeader table = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
    // The first entry is pointed at the body of the early mdat, which starts 8 bytes after moov's
    // old position.
    const TBytes first = U32(static_cast<uint32_t>(moov.Position + 8));  // "EARLY MEDIA"
    std::copy(first.begin(), first.end(), file.begin() + table.BodyStart() + 8);

    TMP4Tag tag;
    Load(tag, file);
    tag.SetText(kCmt, std::u16string(300, u'x'));
    const TBytes saved = Saved(file, tag);
    // Media before moov does not move when moov is rewritten, so the first offset stays the same
    // while the last, which lies behind moov, shifts.
    EXPECT_EQ(ChunkOffsets(saved).front(), ChunkOffsets(file).front());
    EXPECT_NE(ChunkOffsets(saved).back(), ChunkOffsets(file).back());
    EXPECT_EQ(ChunkBytes(saved), ChunkBytes(file));
}

// A fragmented file: moov, then a fragment whose track fragment header holds
// an absolute base data offset, its media, and a fragment index pointing at it.
TBytes Fragmented(bool indexInFront) {
    TMP4Layout layout;
    // No media is made for the track, so only the fragment carries media.
    layout.MediaSize = 0;
    const TBytes plain = MakeMP4(layout);
    const TMP4AtomHeader moovAt = Find(plain, {"moov"});
    const TBytes ftyp(plain.begin(), plain.begin() + moovAt.Position);
    const TBytes moov(plain.begin() + moovAt.Position, plain.begin() + moovAt.End());
    const TBytes sidx = indexInFront ? Atom("sidx", TBytes(24)) : TBytes();
    // The tfhd body holds a flags word of 1, track 1, then the 64-bit base data offset.
    auto moof = [](uint64_t base) {
        return Atom("moof", Join({FullAtom("mfhd", U32(1)),
                                  Atom("traf", Join({U32(24), Bytes("tfhd"), U32(1), U32(1), U64(base)}))}));
    };
    // moof lands after ftyp, the optional sidx and moov.
    const uint64_t moofAt = ftyp.size() + sidx.size() + moov.size();
    // moof's size does not depend on the base it holds, so moof(0) measures it. Adding mdat's
    // 8-byte header then gives the first media byte.
    const uint64_t mediaAt = moofAt + moof(0).size() + 8;
    const TBytes mdat = Atom("mdat", Bytes("FRAGMENT MEDIA"));
    // version 0: track 1, one-byte numbers, one entry: time, moof offset, three numbers
    const TBytes tfra = Join({U32(0), U32(1), U32(0), U32(1), U32(0), U32(static_cast<uint32_t>(moofAt)), {1, 1, 1}});
    const TBytes mfra = Atom("mfra", Join({Atom("tfra", tfra), FullAtom("mfro", U32(0))}));
    // sidx is empty and adds nothing to the join unless indexInFront is set.
    return Join({ftyp, sidx, moov, moof(mediaAt), mdat, mfra});
}

TEST(MP4AtomTree, FragmentOffsetsMoveWithTheFragments) {
    const TBytes file = Fragmented(false);
    TMP4Tag tag;
    Load(tag, file);
    tag.SetText(kCmt, std::u16string(300, u'x'));
    const TBytes saved = Saved(file, tag);
    const TMP4AtomHeader moof = Find(saved, {"moof"}), mdat = Find(saved, {"mdat"});
    const TMP4AtomHeader tfhd = Find(saved, {"moof", "traf", "tfhd"});
    // The base offset lies 8 bytes into tfhd's body, after the flags word and the track id.
    TByteReader base(saved.data() + tfhd.BodyStart() + 8, 8);
    EXPECT_EQ(base.U64BE(), static_cast<uint64_t>(mdat.BodyStart()));
    const TMP4AtomHeader tfra = Find(saved, {"mfra", "tfra"});
    // The moof offset lies 20 bytes into tfra's body, after the version and flags word, the track
    // id, the size word, the entry count and the 32-bit time.
    TByteReader index(saved.data() + tfra.BodyStart() + 20, 4);
    EXPECT_EQ(index.U32BE(), static_cast<uint64_t>(moof.Position));

    // A segment index in front of the moving region would measure across it.
    const TBytes indexed = Fragmented(true);
    TMP4Tag other;
    Load(other, indexed);
    other.SetText(kCmt, std::u16string(300, u'x'));
    int result = 0;
    // The indexed file is refused with kUnsupportedLayout and left byte for byte.
    EXPECT_EQ(Saved(indexed, other, &result), indexed);
    EXPECT_EQ(result, mp4result::kUnsupportedLayout);
}

TEST(MP4AtomTree, DamagedXtraIsKeptAsItIs) {
    // The first size field, 40, is more than the 17 bytes of body that follow. The readable Xtra
    // below adds up exactly to its declared 24.
    const TBytes xtra = Atom("Xtra", Join({U32(40), U32(200), Bytes("WM/Broken")}));
    TMP4Layout layout;
    layout.ExtraUdta = xtra;
    const TBytes file = MakeMP4(layout);
    TMP4Tag tag;
    Load(tag, file);
    EXPECT_TRUE(tag.XtraDamaged());
    // A damaged Xtra yields no entries, but the atom itself is written back byte for byte.
    EXPECT_TRUE(tag.Xtras.empty());
    tag.SetText(kCmt, std::u16string(300, u'x'));
    const TBytes saved = Saved(file, tag);
    const TMP4AtomHeader kept = Find(saved, {"moov", "udta", "Xtra"});
    EXPECT_EQ(TBytes(saved.begin() + kept.Position, saved.begin() + kept.End()), xtra);

    // So is one that was not read at all.
    TMP4Layout readable;
    readable.ExtraUdta = Atom("Xtra", Join({U32(24), U32(4), Bytes("WM/X"), U32(1), U32(8), {0, 8, 'a', 0}}));
    const TBytes other = MakeMP4(readable);
    TMP4Tag unread;
    // With ParseXtra off, the Xtra is never read, and it is still carried over unchanged.
    unread.ParseXtra = false;
    Load(unread, other);
    unread.SetText(kCmt, std::u16string(300, u'x'));
    const TBytes written = Saved(other, unread);
    const TMP4AtomHeader same = Find(written, {"moov", "udta", "Xtra"});
    EXPECT_EQ(TBytes(written.begin() + same.Position, written.begin() + same.End()), readable.ExtraUdta);
}

}  // namespace
}  // namespace velmora
