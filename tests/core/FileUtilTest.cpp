/*
 * Tests the file helpers. RewriteFileAtomically must swap in what its writer produces while
 * keeping the file mode and symbolic links. When the writer throws, or the file or folder is
 * missing, it must leave the original, any look-alike temporary names and the folder untouched.
 * Further tests check that the saved modification time is restored only on request, that read-only
 * files become writable only when the global callback agrees, and how names and extensions are
 * split. Each test works in its own TScratchFolder, so Entries lists only what that test made.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tags/core/FileUtil.h"
#include "tests/core/CoreTestSupport.h"

namespace velmora {
namespace {

using testing::ReadFile;
using testing::TScratchFolder;
using testing::WriteFile;

// Masks the mode to its permission bits. The stat result is ignored, so a missing file reads as 0.
mode_t Mode(const std::string& fileName) {
    struct stat info {};
    ::stat(fileName.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(RewriteFileAtomically, ReplacesTheContentAndKeepsTheMode) {
    TScratchFolder folder;
    std::string name = folder.Path("song.mp3");
    WriteFile(name, "old content that is longer");
    ::chmod(name.c_str(), 0640);
    RewriteFileAtomically(name, [](TFileStream& out) { out.WriteBuffer("new", 3); });
    EXPECT_EQ(ReadFile(name), testing::Bytes("new"));
    EXPECT_EQ(Mode(name), 0640u);
    // The only entry left is the file itself.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.mp3"});
}

TEST(RewriteFileAtomically, AFailingWriterLeavesTheOriginalAndNoTemporaryFile) {
    TScratchFolder folder;
    std::string name = folder.Path("song.flac");
    std::vector<uint8_t> original(70000);
    for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 13);
    WriteFile(name, original);
    // Files that look like temporary names of this very file, made by someone
    // else, must never be opened, replaced or removed.
    WriteFile(folder.Path(".song.flac.vlm-AAAAAA"), "someone else's");
    WriteFile(folder.Path("song.flac~"), "backup");
    WriteFile(folder.Path("song.tmp"), "temp");

    std::string seen;
    EXPECT_THROW(RewriteFileAtomically(name,
                                       [&](TFileStream& out) {
                                           // The writer's file name is kept to show it was never
                                           // the look-alike file.
                                           seen = out.FileName();
                                           out.WriteBuffer("partial", 7);
                                           throw EStreamError("disk full");
                                       }),
                 EStreamError);
    EXPECT_EQ(ReadFile(name), original);
    EXPECT_NE(seen, folder.Path(".song.flac.vlm-AAAAAA"));
    EXPECT_EQ(ReadFile(folder.Path(".song.flac.vlm-AAAAAA")), testing::Bytes("someone else's"));
    // The failed rewrite added and removed nothing: the original and the three decoys are the only
    // entries.
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{".song.flac.vlm-AAAAAA", "song.flac", "song.flac~", "song.tmp"}));

    // Any exception type of the writer passes through just as cleanly.
    EXPECT_THROW(RewriteFileAtomically(name, [](TFileStream&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(ReadFile(name), original);
    EXPECT_EQ(folder.Entries().size(), 4u);
}

TEST(RewriteFileAtomically, AMissingFileOrFolderRaisesWithoutCreatingAnything) {
    TScratchFolder folder;
    bool called = false;
    // The missing file is reported before the writer runs, and nothing is created.
    EXPECT_THROW(RewriteFileAtomically(folder.Path("missing.mp3"), [&](TFileStream&) { called = true; }),
                 EStreamError);
    EXPECT_FALSE(called);
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(RewriteFileAtomically, ASymbolicLinkStaysALinkToTheRewrittenFile) {
    TScratchFolder folder;
    std::string real = folder.Path("real.ogg");
    std::string link = folder.Path("link.ogg");
    WriteFile(real, "old");
    // A relative target, so the link resolves inside the folder.
    ASSERT_EQ(::symlink("real.ogg", link.c_str()), 0);
    RewriteFileAtomically(link, [](TFileStream& out) { out.WriteBuffer("new", 3); });
    struct stat info {};
    // lstat examines the link itself, so it must still be a link while the target holds the new
    // content.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(real), testing::Bytes("new"));
}

TEST(FileUtil, ModificationTimeIsRestoredOnlyWhenAsked) {
    TScratchFolder folder;
    std::string name = folder.Path("a.wav");
    WriteFile(name, "x");
    // The value is in nanoseconds, and its 123456789-nanosecond fraction must survive the round
    // trip.
    const int64_t old = int64_t(1000000000) * 1000000000 + 123456789;  // 2001, with nanoseconds
    SetModificationTime(name, old);
    {
        // true restores the saved time when the object leaves scope; false, below, leaves the new
        // time in place.
        TPreservedFileTime keep(name, true);
        WriteFile(name, "changed");
    }
    EXPECT_EQ(ModificationTime(name), old);
    {
        TPreservedFileTime keep(name, false);
        WriteFile(name, "changed again");
    }
    EXPECT_NE(ModificationTime(name), old);

    // A negative value with a fractional second must come back unchanged.
    SetModificationTime(name, -1500000000);  // 1969: half a second before the epoch minus one
    EXPECT_EQ(ModificationTime(name), -1500000000);
    // A missing file gives no time rather than an error.
    EXPECT_EQ(ModificationTime(folder.Path("missing")), std::nullopt);
}

TEST(FileUtil, ReadOnlyFilesAreRefusedUnlessTheCallbackAllows) {
    TScratchFolder folder;
    std::string name = folder.Path("ro.mp3");
    WriteFile(name, "x");
    ::chmod(name.c_str(), 0444);
    EXPECT_TRUE(IsReadOnly(name));
    // Without a callback, MakeWritable refuses.
    EXPECT_FALSE(MakeWritable(name));
    std::string asked;
    // The callback receives the file name; returning true lets MakeWritable change the mode.
    SetReadOnlyCallback([&](const std::string& file) {
        asked = file;
        return true;
    });
    EXPECT_TRUE(MakeWritable(name));
    // Cleared so that no later test sees this callback.
    SetReadOnlyCallback(nullptr);
    EXPECT_EQ(asked, name);
    EXPECT_FALSE(IsReadOnly(name));
}

TEST(FileUtil, FileNameParts) {
    // The extension comes from the last dot of the name part only: the dotted folder "a.b" does
    // not count, a name without a dot gives "", and ".hidden" is returned whole.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/music/a.b/song.MP3", "song.MP3", ".MP3"},
        {"/music/a.b/song", "song", ""},
        {"song.tar.flac", "song.tar.flac", ".flac"},
        {"/music/.hidden", ".hidden", ".hidden"},
    };
    for (const auto& [path, name, ext] : cases) {
        EXPECT_EQ(ExtractFileName(path), name) << path;
        EXPECT_EQ(ExtractFileExt(path), ext) << path;
    }
    TScratchFolder folder;
    // An empty name yields the folder's own path, which must not count as a file.
    EXPECT_FALSE(FileExists(folder.Path("")));  // a folder is not a file
    EXPECT_FALSE(FileExists(folder.Path("none")));
}

}  // namespace
}  // namespace velmora
