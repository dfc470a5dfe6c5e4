/*
 * Tests of Bx::Archive and its reader, run on archives built by hand. Each archive holds a
 * four-byte little-endian entry count, then for each entry a 256-byte NUL-padded name, a four-byte
 * little-endian size and the content. Each test writes its archive into a TempDir and changes into
 * it with ScopedChdir, so the bare names it passes are found there. Stops that end the program run
 * through runInChild; the test checks the abort flag and the output that come back. The streaming
 * tests feed the same bytes in pieces to ArchiveReader and to a growing Archive, and compare with
 * a whole reading by readArchiveEntries.
 */
#include "bx/archive.h"
#include "support/death.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

using Bx::Archive;
using Bx::ArchiveFile;

namespace {

// Least significant byte first: le32(1) gives the bytes 01 00 00 00.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}

// An archive's bytes built by hand from (name, content) pairs.
std::string archiveBytes(const std::vector<std::pair<std::string, std::string>>& entries,
                         uint32_t count) {
    // The count is passed apart from the entries, so a test can state a count the entries do not
    // match.
    std::string bytes = le32(count);
    for (const auto& e : entries) {
        std::string name = e.first;
        // Longer names are cut to 256 bytes, shorter ones padded with NULs. One entry ("x", "1")
        // takes 4 + 256 + 4 + 1 = 265 bytes.
        name.resize(256, '\0');
        bytes += name + le32(uint32_t(e.second.size())) + e.second;
    }
    return bytes;
}

std::string archiveBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    return archiveBytes(entries, uint32_t(entries.size()));
}

// Built from data and size, so content with NUL bytes compares whole.
std::string contentOf(const ArchiveFile* f) {
    return std::string(reinterpret_cast<const char*>(f->data), f->size);
}

const char* kSource = "src/bx/archive.cpp";

} // namespace

TEST(ArchiveReading, LoadsEntriesInFileOrderWithNamesSizesAndBytes) {
    TempDir dir;
    // Built with an explicit length, because the text starts with a NUL that would end a C string.
    std::string binary("\x00\xff\x10\n\r", 5);
    writeFile(dir / "a.velk", archiveBytes({{"music.mp3", binary},
                                            {"empty", ""},
                                            {"queltwalk/01.png", "walk"}}));
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    ASSERT_EQ(archive.getNumFiles(), 3u);
    EXPECT_STREQ(archive.getFile(0u)->name, "music.mp3");
    EXPECT_EQ(contentOf(archive.getFile(0u)), binary);
    // An entry of size 0 is followed directly by the next entry.
    EXPECT_EQ(archive.getFile(1u)->size, 0u);
    EXPECT_EQ(contentOf(archive.getFile("queltwalk/01.png")), "walk");
    EXPECT_EQ(archive.getFile(2u), archive.getFile("queltwalk/01.png"));
    // Constructing an archive makes it the one ms_archive names.
    EXPECT_EQ(Archive::ms_archive, &archive);
}

TEST(ArchiveReading, ExtraBytesAfterTheLastEntryAreIgnored) {
    TempDir dir;
    // Only the stated count of entries is read; whatever follows the last one is not looked at.
    writeFile(dir / "a.velk", archiveBytes({{"x", "1"}}) + "trailing garbage");
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    EXPECT_EQ(archive.getNumFiles(), 1u);
    EXPECT_EQ(contentOf(archive.getFile("x")), "1");
}

// Lengths past 4 GiB are measured whole, on Windows too (where `long` has
// 32 bits): such an archive is read, and a loose file that large stops
// rather than being cut short. The files are sparse.
TEST(ArchiveReading, FilesPast4GiBAreMeasuredWhole) {
    // 2^32 + 1 = 4294967297 does not fit in 32 bits; cut to 32 bits it would read as 1.
    const uintmax_t past4GiB = (uintmax_t(1) << 32) + 1;
    TempDir dir;
    writeFile(dir / "a.velk", archiveBytes({{"x", "abc"}, {"big.png", "packed"}}));
    // The entries sit at the start, so the added length only lengthens the ignored tail.
    std::filesystem::resize_file(dir / "a.velk", past4GiB);
    writeFile(dir / "big.png", "");
    std::filesystem::resize_file(dir / "big.png", past4GiB);
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    EXPECT_EQ(contentOf(archive.getFile("x")), "abc");
    // A loose big.png is used ahead of the packed one, so its size is what stops the lookup.
    DeathResult r = runInChild([&] { archive.getFile("big.png"); });
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.out.find("   * message: File big.png is too large to load.\n"), std::string::npos)
        << r.out;
}

TEST(ArchiveLookup, NamesMatchExactlyAndTheFirstDuplicateWins) {
    TempDir dir;
    writeFile(dir / "a.velk", archiveBytes({{"music.mp3", "first"}, {"music.mp3", "second"}}));
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    EXPECT_EQ(contentOf(archive.getFile("music.mp3")), "first");
    // This name differs from the entry only in its case, and no loose file by either name exists.
    DeathResult r = runInChild([&] { archive.getFile("Music.mp3"); });
    EXPECT_TRUE(r.aborted);
    // The expression "0" shows an unconditional stop at the "Cannot find" text.
    EXPECT_EQ(r.out, assertionBlock("0", kSource,
                                    sourceLineOf(kSource, "\"Cannot find specified file \""),
                                    "Cannot find specified file Music.mp3"));
}

TEST(ArchiveLookup, LooseFileTakesPrecedenceAndIsReadEveryTime) {
    TempDir dir;
    writeFile(dir / "a.velk", archiveBytes({{"preload.png", "packed"}}));
    writeFile(dir / "preload.png", "loose copy");
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    const ArchiveFile* loose = archive.getFile("preload.png");
    EXPECT_EQ(contentOf(loose), "loose copy");
    // 10 is the length of "loose copy".
    EXPECT_EQ(loose->size, 10u);
    EXPECT_STREQ(loose->name, "preload.png");
    // The record outlives later lookups; a later change of the file is seen
    // by the next lookup.
    writeFile(dir / "preload.png", "changed");
    EXPECT_EQ(contentOf(archive.getFile("preload.png")), "changed");
    // The first record keeps the bytes read for it, although the file has changed since.
    EXPECT_EQ(contentOf(loose), "loose copy");
}

TEST(ArchiveLookup, FolderWithTheEntryNameDoesNotHideThePackedEntry) {
    TempDir dir;
    writeFile(dir / "a.velk", archiveBytes({{"logo", "packed"}}));
    // A folder named "logo" is not a loose file, so the packed entry is used.
    writeFile(dir / "logo/01.png", "x");
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    EXPECT_EQ(contentOf(archive.getFile("logo")), "packed");
}

TEST(ArchiveLookup, EmptyArchiveFindsNothing) {
    TempDir dir;
    // Four zero bytes state a count of 0 and no entries.
    writeFile(dir / "a.velk", std::string(4, '\0'));
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    EXPECT_EQ(archive.getNumFiles(), 0u);
    DeathResult r = runInChild([&] { archive.getFile("preload.png"); });
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.out.find("   * message: Cannot find specified file preload.png\n"),
              std::string::npos);
}

TEST(ArchiveLookup, IndexBoundsAreChecked) {
    TempDir dir;
    writeFile(dir / "a.velk", archiveBytes({{"a", "1"}, {"b", "22"}}));
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    EXPECT_STREQ(archive.getFile(1u)->name, "b");
    // With two entries, index 2 fails index < m_nFiles.
    DeathResult r = runInChild([&] { archive.getFile(2u); });
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.out, assertionBlock("index < m_nFiles", kSource,
                                    sourceLineOf(kSource, "\"Index out of bounds in archive.\""),
                                    "Index out of bounds in archive."));
}

TEST(ArchiveLookup, NameLongerThan255CharactersStops) {
    TempDir dir;
    writeFile(dir / "a.velk", std::string(4, '\0'));
    ScopedChdir here(dir.path());
    Archive archive("a.velk");
    // 300 characters do not fit the 256-byte name field with its terminating NUL.
    std::string name(300, 'n');
    DeathResult r = runInChild([&] { archive.getFile(name.c_str()); });
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.out.find("File name longer than 255 characters"), std::string::npos);
}

TEST(ArchiveLifetime, MissingFileStopsWithTheExactBlock) {
    TempDir dir;
    ScopedChdir here(dir.path());
    // Nothing is written first, so this name is missing in the empty folder.
    DeathResult r = runInChild([] { Archive archive("tidewane.velk"); });
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.out, assertionBlock("0", kSource,
                                    sourceLineOf(kSource, "\"Cannot open archive \\\"\""),
                                    "Cannot open archive \"tidewane.velk\""));
}

TEST(ArchiveLifetime, SecondArchiveStopsBeforeTouchingTheFileSystem) {
    TempDir dir;
    writeFile(dir / "a.velk", std::string(4, '\0'));
    ScopedChdir here(dir.path());
    Archive first("a.velk");
    // The second path does not exist: the single-instance check comes first.
    DeathResult r = runInChild([] { Archive second("missing.velk"); });
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.out, assertionBlock("ms_archive == 0", kSource,
                                    sourceLineOf(kSource, "An archive has already been created."),
                                    "An archive has already been created."));
}

TEST(ArchiveLifetime, DestructorClearsTheInstanceSoAnotherCanFollow) {
    TempDir dir;
    writeFile(dir / "a.velk", std::string(4, '\0'));
    ScopedChdir here(dir.path());
    { Archive first("a.velk"); }
    EXPECT_EQ(Archive::ms_archive, nullptr);
    Archive second("a.velk");
    EXPECT_EQ(Archive::ms_archive, &second);
}

namespace {

// Each of these is cut or bent so that a count or a size runs past the end of
// the file, or a name has no end.
std::vector<std::pair<std::string, std::string>> malformedArchives() {
    // Layout: 4 + (256 + 4 + 10) + (256 + 4 + 3) = 537 bytes; the first entry's header ends at
    // byte 264.
    std::string good = archiveBytes({{"a.png", "0123456789"}, {"b.png", "xyz"}});
    // 256 'n' characters fill the whole name field, leaving no room for a NUL.
    std::string noTerminator = le32(1) + std::string(256, 'n') + le32(0);
    return {
        {"shorter than the count", "\x01\x00"},
        {"count past the end", le32(0xFFFFFFFFu)},
        {"count one too many", archiveBytes({{"a", "1"}}, 2)},
        {"cut inside a header", good.substr(0, 4 + 100)},
        {"cut inside content", good.substr(0, good.size() - 1)},
        {"size past the end", le32(1) + std::string(256, '\0').replace(0, 1, "a") + le32(1000) + "x"},
        {"name without terminator", noTerminator},
    };
}

} // namespace

// Loading must stop with a clear message instead of reading beyond the end.
TEST(ArchiveMalformed, TruncatedOrMalformedArchivesStopWithAClearMessage) {
    // Each case gets its own folder, and the child's message names the file being read.
    for (const auto& c : malformedArchives()) {
        SCOPED_TRACE(c.first);
        TempDir dir;
        writeFile(dir / "bad.velk", c.second);
        ScopedChdir here(dir.path());
        DeathResult r = runInChild([] { Archive archive("bad.velk"); });
        EXPECT_TRUE(r.aborted);
        EXPECT_NE(r.out.find("   * message: Archive \"bad.velk\" is truncated or malformed"),
                  std::string::npos)
            << r.out;
    }
}

TEST(ArchiveMalformed, ReaderRejectsWithoutAllocatingFromTheCount) {
    // A count of four billion entries in an eight-byte file: rejected from
    // the file's length before anything is reserved.
    std::string bytes = le32(0xFFFFFFF0u) + "abcd";
    FILE* f = openBytes(bytes);
    ASSERT_NE(f, nullptr);
    // The length is passed in, so the count can be checked against it before any entry is read.
    Bx::ArchiveContents contents = Bx::readArchiveEntries(f, bytes.size());
    fclose(f);
    EXPECT_TRUE(contents.files.empty());
    EXPECT_NE(contents.error.find("needs more bytes than the file holds"), std::string::npos);
}

// The browser reads the archive as it downloads: in pieces of any size, with
// its length known or not, the reader finds the whole reading's entries, and
// its message for every malformed file.
TEST(ArchiveStreaming, PiecesGiveTheWholeReadingsEntriesAndMessages) {
    std::vector<std::pair<std::string, std::string>> cases = malformedArchives();
    // A well-formed case with an empty entry and trailing bytes, so the comparison also covers a
    // reading that succeeds.
    cases.push_back({"good", archiveBytes({{"a.png", "0123456789"}, {"e", ""}, {"c", "xyz"}}) + "tail"});
    for (auto& c : cases) {
        FILE* f = openBytes(c.second);
        ASSERT_NE(f, nullptr);
        Bx::ArchiveContents whole = Bx::readArchiveEntries(f, c.second.size());
        fclose(f);
        // Pieces of 1 byte split every field, 7 bytes split counts and sizes across feeds, and
        // 4096 bytes deliver each file in one piece.
        for (size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
            for (bool known : {true, false}) {
                SCOPED_TRACE(c.first + ", pieces of " + std::to_string(piece) +
                             (known ? ", length known" : ", length unknown"));
                // With kUnknownLength the reader cannot compare the count with the length up
                // front; faults must show as bytes arrive or at end().
                Bx::ArchiveReader reader(known ? c.second.size() : Bx::ArchiveReader::kUnknownLength);
                const auto* bytes = reinterpret_cast<const unsigned char*>(c.second.data());
                for (size_t at = 0; at < c.second.size(); at += piece)
                    reader.feed(bytes + at, std::min(piece, c.second.size() - at));
                // end() says no more bytes will come, so a file cut short is reported.
                reader.end();
                EXPECT_EQ(reader.error(), whole.error);
                ASSERT_EQ(reader.files().size(), whole.files.size());
                for (size_t i = 0; i < whole.files.size(); ++i) {
                    EXPECT_STREQ(reader.files()[i]->name, whole.files[i]->name);
                    EXPECT_EQ(contentOf(reader.files()[i]), contentOf(whole.files[i]));
                }
            }
        }
        // The whole reading's records are released here by hand with releaseArchiveFiles.
        Bx::releaseArchiveFiles(whole.files);
    }
}

// An archive still arriving waits in a lookup for the entry's bytes, and
// stops as a whole reading does once its bytes turn out malformed.
TEST(ArchiveStreaming, LookupsWaitForTheirEntryAndDamageStops) {
    TempDir dir;
    ScopedChdir here(dir.path());
    const std::string bytes = archiveBytes({{"preload.png", "pre"}, {"music.mp3", "mp3"}});
    size_t sent = 0;
    std::unique_ptr<Archive> archive;
    // The archive calls this when it needs more bytes; each call sends the next 10 of the 530
    // bytes, and feedEnd follows the last piece.
    archive.reset(new Archive("tidewane.velk", bytes.size(), [&] {
        archive->feed(reinterpret_cast<const unsigned char*>(bytes.data()) + sent, 10);
        sent += 10;
        if (sent >= bytes.size()) archive->feedEnd();
    }));
    // No bytes have been fed yet.
    EXPECT_FALSE(archive->arrived("preload.png"));
    EXPECT_EQ(contentOf(archive->getFile("preload.png")), "pre");
    // preload.png ends at byte 267, so its lookup stops asking for bytes before all 530 are sent.
    EXPECT_LT(sent, bytes.size());
    EXPECT_FALSE(archive->arrived("music.mp3"));
    EXPECT_EQ(contentOf(archive->getFile("music.mp3")), "mp3");
    // An absent name gives nullptr rather than a stop, and answering it needs the whole archive,
    // as the next line shows.
    EXPECT_EQ(archive->findFile("absent"), nullptr);
    EXPECT_TRUE(archive->fed());
    // The archive is destroyed first, because only one may exist while the damaged one below is
    // built.
    archive.reset();

    DeathResult r = runInChild([] {
        // The callback sends nothing; the damaged bytes come only through feed.
        Archive damaged("tidewane.velk", Bx::ArchiveReader::kUnknownLength, [] {});
        const std::string noEnd = le32(1) + std::string(256, 'n') + le32(0);
        // The fault shows as soon as the name field is fed, with no lookup needed.
        damaged.feed(reinterpret_cast<const unsigned char*>(noEnd.data()), noEnd.size());
    });
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.out.find("   * message: Archive \"tidewane.velk\" is truncated or malformed: the "
                         "name of entry 0 has no terminating NUL"),
              std::string::npos)
        << r.out;
}
