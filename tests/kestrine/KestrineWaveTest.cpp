// WAVE chunks through the flat interface: cart post timers, speech events
// and the repair of size fields.
#include "tags/core/ByteReader.h"
#include "tests/kestrine/KestrineTestSupport.h"
#include "tests/wav/WAVTestSupport.h"

namespace kestrine::test {
namespace {

using namespace velmora::wavtest;

TEST(KestrineWave, CartPostTimersOfAFileAreReadSetAndCleared) {
    VELMORA_REQUIRE_TOOLS("ffmpeg");
    TTempDir dir;
    const std::string file = dir.CopyFixture("wav-cart.wav");
    const std::string audio = AudioMd5(file);
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    VelmoraCartTimer timer{};
    // Timers are addressed by slot index. The fixture fills slots 0, 1 and 7 and leaves 4 unused,
    // and get returns 0 for an unused slot.
    ASSERT_EQ(Velmora_GetCARTPostTimer(in, 0, &timer), 1);
    EXPECT_EQ(U8(timer.Usage), "SEG1");
    EXPECT_EQ(timer.Value, 8000u);
    ASSERT_EQ(Velmora_GetCARTPostTimer(in, 1, &timer), 1);
    EXPECT_EQ(U8(timer.Usage), "MRK ") << "a usage may end in a blank";
    EXPECT_EQ(timer.Value, 48000u);
    ASSERT_EQ(Velmora_GetCARTPostTimer(in, 7, &timer), 1);
    EXPECT_EQ(U8(timer.Usage), "EOD ");
    // The value is compared as a full 32-bit unsigned number, so a value near the top of the range
    // comes back without truncation.
    EXPECT_EQ(timer.Value, 0xFFFFFFF0u);
    EXPECT_EQ(Velmora_GetCARTPostTimer(in, 4, &timer), 0) << "an unused timer";

    // The usage here is three characters, and the reload reads it back as three, not padded to
    // four.
    VelmoraCartTimer newTimer{u"AUX", 96000};
    ASSERT_EQ(Velmora_SetCARTPostTimer(in, 4, &newTimer), 1);
    // Slot 0 is cleared in the same instance before the single save, so one reload checks a set
    // slot, a cleared slot and an untouched slot together.
    ASSERT_EQ(Velmora_ClearCARTPostTimer(in, 0), 1);
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    TInstance back;
    ASSERT_EQ(back.Load(file), VELMORA_OK);
    ASSERT_EQ(Velmora_GetCARTPostTimer(back, 4, &timer), 1);
    EXPECT_EQ(U8(timer.Usage), "AUX");
    EXPECT_EQ(timer.Value, 96000u);
    EXPECT_EQ(Velmora_GetCARTPostTimer(back, 0, &timer), 0) << "cleared";
    ASSERT_EQ(Velmora_GetCARTPostTimer(back, 1, &timer), 1);
    EXPECT_EQ(U8(timer.Usage), "MRK ");
    // A CART text field outside the timers comes through the rewrite unchanged.
    EXPECT_EQ(back.Get(u"CART CutID"), "CUT-42");
    EXPECT_EQ(AudioMd5(file), audio);
}

// A WAVE file with an EVNT chunk: a token event with data 01 AB, a plain one.
TBytes FileWithEvents() {
    TBytes events;
    // Each event record is written little-endian: a 16-bit id, a 16-bit param type of 1, a 32-bit
    // stream number of 2, a 64-bit audio offset of 3, the 32-bit wParam and a 32-bit lParam of 4,
    // then any extra bytes. That is 24 bytes before the extra.
    auto event = [&](uint16_t id, uint32_t wParam, const TBytes& extra) {
        velmora::PutU16LE(events, id);
        velmora::PutU16LE(events, 1);
        velmora::PutU32LE(events, 2);
        velmora::PutU64LE(events, 3);
        velmora::PutU32LE(events, wParam);
        velmora::PutU32LE(events, 4);
        events.insert(events.end(), extra.begin(), extra.end());
    };
    // The first event gives wParam 2, which matches the token data size of 2 the test expects, and
    // six extra bytes starting 01 AB. The second event has wParam 0 and no extra bytes.
    event(3, 2, {0x01, 0xAB, 0, 0, 0, 0});
    event(1, 0, {});
    // Nine trailing zero bytes are fewer than one 24-byte record, so reading index 2 reports no
    // tag rather than a third event.
    events.resize(events.size() + 9, 0);
    return Riff(Cat({Fmt(), Chunk("EVNT", events), Chunk("data", TBytes(400, 0x11))}));
}

TEST(KestrineWave, SpeechEventsComeWithBuffersOfTheirOwn) {
    TTempDir dir;
    const std::string file = dir.File("events.wav");
    WriteFileBytes(file, FileWithEvents());
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    VelmoraWaveEvent event{};
    // GetWAVEVNT answers with result codes, VELMORA_OK or VELMORA_NO_TAG, where the timer calls
    // give 1 or 0.
    ASSERT_EQ(Velmora_GetWAVEVNT(in, 0, &event), VELMORA_OK);
    EXPECT_EQ(event.EventID, 3);
    EXPECT_EQ(event.ParamType, 1);
    EXPECT_EQ(event.StreamNumber, 2u);
    EXPECT_EQ(event.AudioStreamOffset, 3u);
    EXPECT_EQ(event.lParam, 4u);
    ASSERT_EQ(event.TokenDataSize, 2u);
    ASSERT_NE(event.TokenData, nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(event.TokenData)[0], 0x01);
    EXPECT_EQ(static_cast<const uint8_t*>(event.TokenData)[1], 0xAB);
    EXPECT_EQ(event.Bookmark, nullptr);
    Velmora_Free(in);  // the buffer outlives the instance
    // Token data is released with the save-handle free call, which returns 1 for it even after the
    // instance is gone.
    EXPECT_EQ(Velmora_FreeSaveHandle(event.TokenData), 1);

    TInstance again;
    ASSERT_EQ(again.Load(file), VELMORA_OK);
    ASSERT_EQ(Velmora_GetWAVEVNT(again, 1, &event), VELMORA_OK);
    EXPECT_EQ(event.EventID, 1);
    // An event with no extra bytes leaves TokenData null.
    EXPECT_EQ(event.TokenData, nullptr);
    // A read past the last event fails, and the reused struct's TokenData is null afterwards as
    // well.
    EXPECT_EQ(Velmora_GetWAVEVNT(again, 2, &event), VELMORA_NO_TAG);
    EXPECT_EQ(event.TokenData, nullptr);
    // Reloading the same instance with an MP3 drops the WAVE events, so index 0 then gives no tag.
    ASSERT_EQ(again.Load(FixturePath("plain.mp3")), VELMORA_OK);
    EXPECT_EQ(Velmora_GetWAVEVNT(again, 0, &event), VELMORA_NO_TAG);
}

TEST(KestrineWave, SizeFieldsAreRepairedInPlace) {
    TTempDir dir;
    // A data chunk that declares 10000 bytes of which 9001 follow.
    TBytes fmt;
    // This is a PCM format body: format 1, 2 channels, 8000 Hz, 32000 bytes a second, block align
    // 4, 16 bits a sample, 16 bytes in all.
    velmora::PutU16LE(fmt, 1);
    velmora::PutU16LE(fmt, 2);
    velmora::PutU32LE(fmt, 8000);
    velmora::PutU32LE(fmt, 32000);
    velmora::PutU16LE(fmt, 4);
    velmora::PutU16LE(fmt, 16);
    // The third argument of Chunk is the declared size of 10000, while only 9001 body bytes are
    // written.
    TBytes file = Riff(Cat({Chunk("fmt ", fmt), Chunk("data", TBytes(9001, 0x22), 10000)}));
    file.pop_back();  // the pad byte after the odd data: 9001 bytes follow, no more
    const std::string damaged = dir.File("damaged.wav");
    WriteFileBytes(damaged, file);
    const std::u16string name = U16(damaged);
    EXPECT_EQ(Velmora_FixWAVEFile(name.c_str()), VELMORA_FIX_REPAIRED);
    const TBytes repaired = ReadFileBytes(damaged);
    // 9037 is 4 for the form type, plus 8 + 16 for the fmt chunk, plus 8 + 9001 for the data
    // chunk.
    EXPECT_EQ(U32At(repaired, 4), 9037u) << "RIFF: the bytes that follow";
    // Offset 40 is the data size field: 12 bytes of RIFF header, 24 of fmt chunk, then the 4-byte
    // data id.
    EXPECT_EQ(U32At(repaired, 40), 9001u) << "data: the bytes present";
    // The repair changes size fields only, so the file keeps its length.
    EXPECT_EQ(repaired.size(), file.size());
    // A second pass finds nothing to repair and leaves the bytes as they are.
    EXPECT_EQ(Velmora_FixWAVEFile(name.c_str()), VELMORA_FIX_NOTHING);
    EXPECT_EQ(ReadFileBytes(damaged), repaired);
    EXPECT_EQ(Velmora_FixWAVEFile(U16(dir.CopyFixture("plain.mp3")).c_str()), VELMORA_FIX_UNSUPPORTED);
    // A missing file gives -1, a result outside the named fix codes.
    EXPECT_EQ(Velmora_FixWAVEFile(U16(dir.File("missing.wav")).c_str()), -1);
}

}  // namespace
}  // namespace kestrine::test
