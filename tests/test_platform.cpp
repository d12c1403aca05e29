#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "platform/History.h"
#include "platform/IniFile.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceGuard.h"
#include "platform/MemoryStatus.h"
#include "platform/Shell.h"
#include "platform/TextFile.h"

using namespace kelvoro;
using namespace kelvoro::testing_support;

namespace {

// A fresh folder per test, removed afterwards.
class TempFolder : public ::testing::Test {
protected:
    TTempDir temp;
    const std::string dir = temp.Path();
    void SetUp() override { ASSERT_TRUE(temp.Made()); }
    std::string Path(const std::string& name) const { return temp.Path(name); }
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// Runs `body` in a child process and waits for it: its exit status, or -1.
int ExitStatusInChild(const std::function<int()>& body)
{
    const pid_t p = fork();
    if (p == 0)
        _exit(body());
    int status = 0;
    waitpid(p, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process that runs `setUp`, tells the parent its one-character
// answer, then runs `rest` and ends; the answer is there when this returns.
struct TChild {
    pid_t pid;
    char answer;
};
TChild StartChild(const std::function<char()>& setUp, const std::function<void()>& rest)
{
    int ready[2];
    if (pipe(ready) != 0)
        return {-1, 0};
    const pid_t p = fork();
    if (p == 0) {
        const char answer = setUp();
        (void)!write(ready[1], &answer, 1);
        rest();
        _exit(0);
    }
    char answer = 0;
    if (read(ready[0], &answer, 1) != 1)
        answer = 0;
    close(ready[0]);
    close(ready[1]);
    return {p, answer};
}

using IniFileTest = TempFolder;

TEST_F(IniFileTest, ReadsIntegersByTheRules)
{
    const std::string ini = Path("k.ini");
    Put(ini,
        "; comment\r\n[Other]\r\nWidth=1\r\n[TMainForm]\r\n"
        "Width=0x200\r\nheight = 500 \r\nTop=$1F\r\nLeft=abc\r\nTabIndex=-7\r\n"
        "Big=2147483648\r\nNeg=-2147483648\r\nHexAll=0xFFFFFFFF\r\nEmpty=\r\nQuoted=\"12\"\r\n"
        "Long=" +
            std::string(2048, '1') + "\r\nMax=" + std::string(2046, '0') + "9\r\n");
    const TIniFile f(ini);
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Width", 512}, {"HEIGHT", 500},    {"top", 31},     {"Left", -1},  {"TabIndex", -7},
        {"Big", -1},    {"Neg", INT32_MIN}, {"HexAll", -1},  {"Empty", -1}, {"Quoted", 12},
        {"Long", -1},   {"Max", 9},         {"Missing", -1},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(f.ReadInteger("tmainform", key, -1), expected) << key;
    EXPECT_EQ(f.ReadInteger("Nowhere", "Width", 42), 42);
    EXPECT_EQ(TIniFile(Path("missing.ini")).ReadInteger("TMainForm", "Width", 7), 7);
}

TEST_F(IniFileTest, BadFilesGiveDefaults)
{
    Put(Path("bin.ini"), std::string("\0\xFF\x81[\n=\r\x80Width=3", 14));
    EXPECT_EQ(TIniFile(Path("bin.ini")).ReadInteger("TMainForm", "Width", 9), 9);
    Put(Path("line.ini"), std::string(10 << 20, 'x'));
    EXPECT_EQ(TIniFile(Path("line.ini")).ReadInteger("TMainForm", "Width", 9), 9);
    Put(Path("nosection.ini"), "Width=5\r\n");
    EXPECT_EQ(TIniFile(Path("nosection.ini")).ReadInteger("TMainForm", "Width", 9), 9);
    EXPECT_EQ(TIniFile(dir).ReadInteger("TMainForm", "Width", 9), 9);  // a folder
}

TEST_F(IniFileTest, FirstWriteCreatesHeaderAndKeysInOrder)
{
    TIniFile f(Path("new.ini"));
    for (const char* key : {"TabIndex", "Top", "Left", "Width", "Height"})
        ASSERT_TRUE(f.WriteInteger("TMainForm", key, 1));
    EXPECT_EQ(Get(Path("new.ini")), "[TMainForm]\r\nTabIndex=1\r\nTop=1\r\nLeft=1\r\nWidth=1\r\nHeight=1\r\n");
}

TEST_F(IniFileTest, WritesChangeOnlyTheirValue)
{
    const std::string ini = Path("keep.ini");
    const std::string before =
        "; made by hand\r\n[First]\r\nTop=1\r\n\r\n[tmainform]\r\n  top = 10  \r\nleft=20\r\n\r\n"
        "; trailing comment\r\n[Last]\nOdd line without equals\nx=\xE5\x86\x86\n";
    Put(ini, before);
    TIniFile f(ini);
    ASSERT_TRUE(f.WriteInteger("TMainForm", "Top", -300));
    EXPECT_EQ(Get(ini),
              "; made by hand\r\n[First]\r\nTop=1\r\n\r\n[tmainform]\r\n  top = -300  \r\nleft=20\r\n\r\n"
              "; trailing comment\r\n[Last]\nOdd line without equals\nx=\xE5\x86\x86\n");
    ASSERT_TRUE(f.WriteInteger("TMainForm", "Height", 5));
    EXPECT_EQ(Get(ini),
              "; made by hand\r\n[First]\r\nTop=1\r\n\r\n[tmainform]\r\n  top = -300  \r\nleft=20\r\n"
              "Height=5\r\n\r\n; trailing comment\r\n[Last]\nOdd line without equals\nx=\xE5\x86\x86\n");
    EXPECT_EQ(f.ReadInteger("TMAINFORM", "height", 0), 5);
    ASSERT_TRUE(f.WriteInteger("Last", "y", 1));
    EXPECT_TRUE(Get(ini).ends_with("[Last]\nOdd line without equals\nx=\xE5\x86\x86\ny=1\r\n")) << Get(ini);
    // No temporary file is left behind.
    EXPECT_EQ(EntryCount(dir), 1u);
}

TEST_F(IniFileTest, ReadOnlyFileIsLeftAlone)
{
    const std::string ini = Path("ro.ini");
    Put(ini, "[TMainForm]\r\nTop=1\r\n");
    chmod(ini.c_str(), 0444);
    TIniFile f(ini);
    EXPECT_FALSE(f.WriteInteger("TMainForm", "Top", 2));
    EXPECT_EQ(Get(ini), "[TMainForm]\r\nTop=1\r\n");
    EXPECT_FALSE(TIniFile(Path("no/such/folder.ini")).WriteInteger("A", "B", 1));
}

using ReplaceTest = TempFolder;

// The program's files are its own: a link found where one goes is replaced by
// the file, and what it points to (outside the folder, perhaps) is never
// written, also where it does not exist yet.
TEST_F(ReplaceTest, ALinkIsReplacedAndItsTargetNeverWritten)
{
    ASSERT_EQ(mkdir(Path("synced").c_str(), 0755), 0);
    Put(Path("synced/k.dat"), "old");
    ASSERT_EQ(symlink("synced/k.dat", Path("k.dat").c_str()), 0);             // relative
    ASSERT_EQ(symlink(Path("k.dat").c_str(), Path("chain.dat").c_str()), 0);  // a link to the link
    ASSERT_EQ(symlink("synced/later.ini", Path("k.ini").c_str()), 0);         // target not there yet
    ASSERT_TRUE(ReplaceFileAtomically(Path("chain.dat"), "new"));
    ASSERT_TRUE(ReplaceFileAtomically(Path("k.ini"), "ini"));
    struct stat st {};
    for (const char* link : {"chain.dat", "k.ini"}) {
        ASSERT_EQ(lstat(Path(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << link;
    }
    EXPECT_EQ(Get(Path("chain.dat")), "new");
    EXPECT_EQ(Get(Path("k.ini")), "ini");
    ASSERT_EQ(lstat(Path("k.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Get(Path("synced/k.dat")), "old");
    EXPECT_EQ(EntryCount(Path("synced")), 1u);
}

TEST_F(ReplaceTest, LeftoversOfInterruptedSavesAreRemovedAndNothingElse)
{
    const std::string dat = Path("k.dat");
    Put(dat, "text");
    const char* leftovers[] = {"k.dat.kelvoro-save.a1B2c3", "k.dat.kelvoro-save.XXXXXX"};
    const char* kept[] = {"k.dat.backup",
                          "k.dat.kelvoro-save.abc",
                          "k.dat.kelvoro-save.abcdefg",
                          "k.dat.kelvoro-save.ab-d_f",
                          "other.dat.kelvoro-save.a1B2c3",
                          "k.dat"};
    for (const char* name : leftovers)
        Put(Path(name), "half");
    for (const char* name : kept)
        if (std::string(name) != "k.dat")
            Put(Path(name), "mine");
    ASSERT_EQ(mkdir(Path("k.dat.kelvoro-save.folder").c_str(), 0755), 0);  // not a regular file
    RemoveLeftoverTemporaries(dat);
    for (const char* name : leftovers)
        EXPECT_NE(access(Path(name).c_str(), F_OK), 0) << name;
    for (const char* name : kept)
        EXPECT_EQ(access(Path(name).c_str(), F_OK), 0) << name;
    EXPECT_EQ(access(Path("k.dat.kelvoro-save.folder").c_str(), F_OK), 0);
    // Never through a link, beside the file it points to: that folder is not ours.
    ASSERT_EQ(mkdir(Path("t").c_str(), 0755), 0);
    Put(Path("t/real.dat.kelvoro-save.Zz9Zz9"), "half");
    ASSERT_EQ(symlink("t/real.dat", Path("link.dat").c_str()), 0);
    RemoveLeftoverTemporaries(Path("link.dat"));
    EXPECT_EQ(access(Path("t/real.dat.kelvoro-save.Zz9Zz9").c_str(), F_OK), 0);
}

using TextFileTest = TempFolder;

TEST_F(TextFileTest, SaveThenLoadGivesTheTextBack)
{
    const std::pair<const char*, std::string> cases[] = {
        {"ascii", "1+2\r\n3"},
        {"japanese", "りんご　１２０円×３\r\n合計"},
        {"halfwidth kana", "ｶﾞｷﾞｸﾞ ｱｲｳ"},
        {"emoji", "lunch 🍣 1200"},
        {"empty", ""},
        {"trailing break", "1\r\n2\r\n"},
        {"cp932 bytes that are valid utf-8", "ﾃｩﾃｩ"},  // 0xC3 0xA9 0xC3 0xA9 is also UTF-8 "éé"
        {"not in code page 932", "Grüße ¥100"},
        {"stray byte then letter", std::string("\xEF\x9E\x81") + "A"},  // stand-in for 0x81, then A
    };
    for (const auto& [name, text] : cases) {
        const std::string path = Path("saved.dat");
        SaveTextFile(path, text);
        EXPECT_EQ(LoadTextFile(path), text) << name;
    }
}

TEST_F(TextFileTest, SavedBytes)
{
    EXPECT_EQ(EncodeForSaving("120円"), "120\x89\x7E");
    EXPECT_EQ(EncodeForSaving(""), "");
    EXPECT_EQ(EncodeForSaving("🍣"), "\xEF\xBB\xBF🍣");
    // "あ" would be 0x82 0xA0 in code page 932, which is not UTF-8: stays code page 932.
    EXPECT_EQ(EncodeForSaving("あ"), "\x82\xA0");
    // Code page 932 bytes that are valid UTF-8 would read back as UTF-8: saved as UTF-8.
    EXPECT_EQ(EncodeForSaving("ﾃｩﾃｩ"), "\xEF\xBB\xBFﾃｩﾃｩ");
}

TEST_F(TextFileTest, LoadingNormalisesBreaksAndStopsAtZero)
{
    Put(Path("breaks.txt"), "a\rb\nc\r\nd\n\re\r\r\n\n");
    EXPECT_EQ(LoadTextFile(Path("breaks.txt")), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\n\r\n");
    EXPECT_EQ(LoadTextFile(Path("breaks.txt"), "\n"), "a\nb\nc\nd\n\ne\n\n\n");
    Put(Path("zero.txt"), std::string("12\r\n3\0"
                                      "45",
                                      8));
    EXPECT_EQ(LoadTextFile(Path("zero.txt")), "12\r\n3");
    Put(Path("sjis.txt"), "\x82\x50\x82\x51\x89\x7E");
    EXPECT_EQ(LoadTextFile(Path("sjis.txt")), "１２円");
    Put(Path("bom.txt"),
        "\xEF\xBB\xBF"
        "1\n2");
    EXPECT_EQ(LoadTextFile(Path("bom.txt")), "1\r\n2");
    bool cut = true;
    Put(Path("utf16.txt"), std::string("\xFF\xFE\x86\x51\r\0\n\0"
                                       "5\0",
                                       10));
    EXPECT_EQ(LoadTextFile(Path("utf16.txt"), "\r\n", &cut), "円\r\n5");
    EXPECT_FALSE(cut);
    EXPECT_EQ(LoadTextFile(Path("zero.txt"), "\r\n", &cut), "12\r\n3");
    EXPECT_TRUE(cut);
}

TEST_F(TextFileTest, UnreadablePathsFailWithTheMessage)
{
    mkfifo(Path("fifo").c_str(), 0600);
    for (const std::string& path : {Path("missing.txt"), dir, Path("fifo"), std::string("/dev/zero")}) {
        try {
            LoadTextFile(path);
            ADD_FAILURE() << path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "ファイル " + path + " は開けません");
        }
    }
}

// A read stops at its limit whatever size the file gives: /proc's pagemap is
// a regular file that says 0 bytes and holds gigabytes.
TEST_F(TextFileTest, AWholeReadStopsAtItsLimit)
{
    std::string bytes;
    Put(Path("limit"), std::string(4096, 'x'));
    EXPECT_TRUE(ReadWholeFile(Path("limit"), bytes, 4096));
    EXPECT_EQ(bytes.size(), 4096u);
    Put(Path("over"), std::string(4097, 'x'));
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(Path("over"), bytes, 4096));
    EXPECT_EQ(errno, EFBIG);
    const char* endless = "/proc/self/pagemap";
    struct stat st {};
    if (stat(endless, &st) != 0 || access(endless, R_OK) != 0)
        GTEST_SKIP() << endless << " cannot be read here";
    ASSERT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(st.st_size, 0);
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(endless, bytes, std::size_t{1} << 20));
    EXPECT_EQ(errno, EFBIG);
}

TEST_F(TextFileTest, FailedSaveKeepsTheOldFile)
{
    const std::string path = Path("old.dat");
    SaveTextFile(path, "old text");
    chmod(path.c_str(), 0444);
    try {
        SaveTextFile(path, "new text");
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ファイル " + path + " を作成できません");
    }
    EXPECT_EQ(Get(path), "old text");
    EXPECT_THROW(SaveTextFile(Path("no/folder/x.dat"), "x"), Exception);
}

// The descriptors this process holds open.
std::size_t OpenDescriptors() { return EntryCount("/proc/self/fd"); }

TEST_F(TextFileTest, FailuresCloseWhatTheyOpened)
{
    // A write cut short by the file size limit: the temporary is closed and removed.
    const std::size_t before = OpenDescriptors();
    EXPECT_EQ(ExitStatusInChild([&] {
                  signal(SIGXFSZ, SIG_IGN);
                  const rlimit small{16, 16};
                  setrlimit(RLIMIT_FSIZE, &small);
                  const bool saved = ReplaceFileAtomically(Path("big.dat"), std::string(4096, 'x'));
                  return !saved && OpenDescriptors() == before && EntryCount(dir) == 0 ? 0 : 1;
              }),
              0)
        << "a failed write left a descriptor or a file";

    // Each retry of a hand-over that nobody answers closes its socket.
    const TEnvGuard runtime("XDG_RUNTIME_DIR", dir);
    EXPECT_FALSE(SendToRunningCopy({"x"}));
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(AppPaths, NamesAndFolders)
{
    EXPECT_EQ(ChangeFileExt("/opt/kv/kelvoro", ".ini"), "/opt/kv/kelvoro.ini");
    EXPECT_EQ(ChangeFileExt("/opt/kv/a.b.exe", ".dat"), "/opt/kv/a.b.dat");
    EXPECT_EQ(ChangeFileExt("/opt/k.v/kelvoro", ".ini"), "/opt/k.v/kelvoro.ini");
    EXPECT_EQ(ExeTitle(), "engine_tests");
    EXPECT_EQ(ExeFolder() + "engine_tests", ExePath());
    // The build tree is writable: the files lie beside the executable.
    EXPECT_EQ(DataFileName(), ExeFolder() + "engine_tests.dat");
    EXPECT_EQ(SettingsFileName(), ExeFolder() + "engine_tests.ini");
}

// Versions come back newest first, whole, at most 30 of them and 64 MB
// together, the oldest dropped first; a folder that cannot be made keeps none.
TEST(History, KeepsTheNewestWithinTheLimits)
{
    const TTempDir temp;
    ASSERT_TRUE(temp.Made());
    THistory history(temp.Path("kelvoro.history"));
    EXPECT_TRUE(history.Versions().empty());
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(history.Keep("text " + std::to_string(i), 1000 + i / 2),
                  THistory::TKept::Kept);  // two in each second
    std::vector<THistory::TVersion> versions = history.Versions();
    ASSERT_EQ(versions.size(), THistory::kMaxVersions);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(versions.front().path, bytes));
    EXPECT_EQ(bytes, "text 31");
    ASSERT_TRUE(ReadWholeFile(versions.back().path, bytes));
    EXPECT_EQ(bytes, "text 2");
    EXPECT_EQ(versions.front().unixSeconds, 1015);

    const std::string big(std::size_t{20} << 20, 'x');
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(history.Keep(big + std::to_string(i), 2000 + i), THistory::TKept::Kept);
    versions = history.Versions();
    ASSERT_EQ(versions.size(), 3u);  // 60 MB; a fourth would pass 64
    EXPECT_EQ(versions.back().unixSeconds, 2001);

    std::ofstream(temp.Path("file")) << "x";
    EXPECT_EQ(THistory(temp.Path("file") + "/kelvoro.history").Keep("text", 1), THistory::TKept::Failed);
}

// An input kept again is not kept twice; one over the limit alone is skipped
// and costs no older version; a version's description comes back with it,
// and a version kept without one has none until it is described.
TEST(History, SkipsWhatIsKeptAlreadyOrCannotFitAndKeepsDescriptions)
{
    const TTempDir temp;
    ASSERT_TRUE(temp.Made());
    THistory history(temp.Path("kelvoro.history"));
    ASSERT_EQ(history.Keep("receipt 1", 1000, "receipt 1　合計 1"), THistory::TKept::Kept);
    ASSERT_EQ(history.Keep("receipt 2", 1001), THistory::TKept::Kept);
    EXPECT_EQ(history.Keep("receipt 2", 1002), THistory::TKept::Same);
    EXPECT_EQ(history.Keep("receipt 2x", 1003), THistory::TKept::Kept);  // same size, other bytes
    EXPECT_EQ(history.Keep("receipt 1", 1004), THistory::TKept::Kept);   // equal to an older one only
    EXPECT_EQ(history.Versions().size(), 4u);

    const std::string huge(THistory::kMaxBytes + 1, '1');
    EXPECT_EQ(history.Keep(huge, 1005), THistory::TKept::TooLarge);
    std::vector<THistory::TVersion> versions = history.Versions();
    ASSERT_EQ(versions.size(), 4u);
    EXPECT_EQ(versions.front().unixSeconds, 1004);
    // Exactly at the limit it still fits, and only then do the others go.
    EXPECT_EQ(history.Keep(std::string(THistory::kMaxBytes, '2'), 1006), THistory::TKept::Kept);
    EXPECT_EQ(history.Versions().size(), 1u);

    THistory described(temp.Path("described.history"));
    ASSERT_EQ(described.Keep("a", 1, "a　合計 0", "{\"corrections\": []}"), THistory::TKept::Kept);
    ASSERT_EQ(described.Keep("b", 2), THistory::TKept::Kept);
    versions = described.Versions();
    ASSERT_EQ(versions.size(), 2u);
    // The corrections saved with a version lie beside it; a version without any has none.
    std::string fixes;
    EXPECT_TRUE(ReadWholeFile(THistory::CorrectionsPath(versions[1].path), fixes));
    EXPECT_EQ(fixes, "{\"corrections\": []}");
    EXPECT_FALSE(ReadWholeFile(THistory::CorrectionsPath(versions[0].path), fixes));
    EXPECT_EQ(versions[1].description, std::optional<std::string>("a　合計 0"));
    EXPECT_EQ(versions[0].description, std::nullopt);
    described.Describe(versions[0], "b　合計 0");
    EXPECT_EQ(described.Versions()[0].description, std::optional<std::string>("b　合計 0"));
    // Dropped, a version takes its description and its corrections with it.
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(described.Keep("c" + std::to_string(i), 10 + i, "c"), THistory::TKept::Kept);
    EXPECT_EQ(EntryCount(temp.Path("described.history")), 2 * THistory::kMaxVersions);
}

// A link in the history folder's place (to a folder elsewhere) is no folder
// of the program's: a version is not kept through it, nor described, nor are
// the files there dropped as the oldest versions.
TEST(History, KeepsNothingThroughALinkInTheFolderItsPlace)
{
    const TTempDir temp;
    ASSERT_TRUE(temp.Made());
    const std::string elsewhere = temp.Path("elsewhere");
    THistory outside(elsewhere);
    for (int i = 0; i < static_cast<int>(THistory::kMaxVersions); ++i)
        ASSERT_EQ(outside.Keep("v" + std::to_string(i), 1000 + i), THistory::TKept::Kept);
    const std::size_t entries = EntryCount(elsewhere);
    ASSERT_EQ(symlink(elsewhere.c_str(), temp.Path("kelvoro.history").c_str()), 0);

    THistory history(temp.Path("kelvoro.history"));
    EXPECT_EQ(history.Keep("new", 5000, "new　合計 0", "{\"corrections\": []}"), THistory::TKept::Failed);
    const std::vector<THistory::TVersion> versions = history.Versions();  // read through it, as the menu may
    ASSERT_EQ(versions.size(), THistory::kMaxVersions);
    history.Describe(versions.back(), "written through");
    EXPECT_EQ(EntryCount(elsewhere), entries);
    for (const THistory::TVersion& v : outside.Versions())
        EXPECT_NE(v.description, std::optional<std::string>("written through")) << v.path;
    struct stat st {};
    ASSERT_EQ(lstat(temp.Path("kelvoro.history").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The history folder is the program's: a link found there, where a version's
// description or corrections go, is replaced by the file, and the file it
// points to is left as it was, whether the menu describes a version or a
// version is kept.
TEST(History, WritesNothingThroughALinkInItsFolder)
{
    const TTempDir temp;
    ASSERT_TRUE(temp.Made());
    const std::string folder = temp.Path("kelvoro.history");
    THistory history(folder);
    ASSERT_EQ(history.Keep("old", 1000), THistory::TKept::Kept);
    const std::string precious(5000, 'p');  // over what a description may be, so the menu describes again
    std::ofstream(temp.Path("precious")) << precious;
    std::ofstream(temp.Path("other")) << "other";
    const std::string stem = folder + "/000000002000-00";
    const std::vector<std::pair<std::string, std::string>> links = {
        {folder + "/000000001000-00.about", temp.Path("precious")},
        {stem + ".about", temp.Path("other")},
        {stem + ".fix", temp.Path("other")},
    };
    for (const auto& [link, target] : links)
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;

    std::vector<THistory::TVersion> versions = history.Versions();
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].description, std::nullopt);
    history.Describe(versions[0], "old　合計 0");
    ASSERT_EQ(history.Keep("new", 2000, "new　合計 0", "{\"corrections\": []}"), THistory::TKept::Kept);

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(temp.Path("precious"), bytes));
    EXPECT_TRUE(bytes == precious);
    ASSERT_TRUE(ReadWholeFile(temp.Path("other"), bytes));
    EXPECT_EQ(bytes, "other");
    for (const auto& [link, target] : links) {
        struct stat st {};
        ASSERT_EQ(lstat(link.c_str(), &st), 0) << link;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << link;
    }
    versions = history.Versions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].description, std::optional<std::string>("new　合計 0"));
    EXPECT_EQ(versions[1].description, std::optional<std::string>("old　合計 0"));
    ASSERT_TRUE(ReadWholeFile(THistory::CorrectionsPath(versions[0].path), bytes));
    EXPECT_EQ(bytes, "{\"corrections\": []}");
}

TEST(AppPaths, UnwritableExecutableFolderFallsBackToConfigHome)
{
    const TTempDir temp;
    ASSERT_TRUE(temp.Made());
    const std::string config = temp.Path("config");
    const TEnvGuard env("XDG_CONFIG_HOME", config);
    EXPECT_EQ(ChooseFilesFolder("/nonexistent-kelvoro/kelvoro"), config + "/kelvoro/");
    // Installed, the files never go beside the program, even for root.
    EXPECT_EQ(ChooseFilesFolder("/usr/bin/kelvoro"), config + "/kelvoro/");
    struct stat st {};
    EXPECT_EQ(stat((config + "/kelvoro").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

using GuardTest = TempFolder;

TEST_F(GuardTest, OneCopyAtATimeAndFreedWhenItEnds)
{
    const TEnvGuard runtime("XDG_RUNTIME_DIR", dir);
    const TChild holder =
        StartChild([] { return AcquireInstanceGuard() == TGuardResult::Guarded ? 'G' : 'x'; }, [] { pause(); });
    EXPECT_EQ(holder.answer, 'G');
    // A second copy, in a process of its own, is refused.
    auto tryInChild = [] {
        return static_cast<TGuardResult>(ExitStatusInChild([] { return static_cast<int>(AcquireInstanceGuard()); }));
    };
    EXPECT_EQ(tryInChild(), TGuardResult::AnotherCopyRuns);
    // Killed, the first copy's lock ends with it.
    kill(holder.pid, SIGKILL);
    waitpid(holder.pid, nullptr, 0);
    EXPECT_EQ(tryInChild(), TGuardResult::Guarded);
}

TEST_F(GuardTest, UnsafeFallbackFolderRunsUnguarded)
{
    const TEnvGuard runtime("XDG_RUNTIME_DIR", std::nullopt);
    const TEnvGuard tmp("TMPDIR", dir);
    const std::string mine = dir + "/kelvoro-" + std::to_string(getuid());
    ASSERT_EQ(symlink("/tmp", mine.c_str()), 0);
    EXPECT_EQ(InstanceGuardFolder(), "");
    EXPECT_EQ(AcquireInstanceGuard(), TGuardResult::Unguarded);
    unlink(mine.c_str());
    EXPECT_EQ(InstanceGuardFolder(), mine);
}

TEST_F(GuardTest, ASecondStartHandsItsPathsToTheRunningCopy)
{
    const TEnvGuard runtime("XDG_RUNTIME_DIR", dir);
    // A dead copy's socket is in the way; listening replaces it.
    Put(InstanceSocketPath(), "stale");
    const int listening = ListenForOtherCopies();
    ASSERT_GE(listening, 0);
    struct stat st {};
    ASSERT_EQ(stat(InstanceSocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);                           // closed to others
    EXPECT_FALSE(ReceiveFromOtherCopy(listening).has_value());  // nothing waiting

    const auto handOver = [](std::vector<std::string> paths) {
        return ExitStatusInChild([&] { return SendToRunningCopy(paths) ? 0 : 1; }) == 0;
    };
    ASSERT_TRUE(handOver({"relative name.txt", "/abs/b", ""}));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(ReceiveFromOtherCopy(listening),
              (std::vector<std::string>{std::string(cwd) + "/relative name.txt", "/abs/b", ""}));
    ASSERT_TRUE(handOver({}));  // only to the front
    EXPECT_EQ(ReceiveFromOtherCopy(listening), std::vector<std::string>{});
    close(listening);
    unlink(InstanceSocketPath().c_str());
    EXPECT_FALSE(handOver({"x"}));  // nobody listens
}

// A copy that has stopped listening is ending: a second start waits for it
// and becomes the running copy instead of handing its file to nobody.
TEST_F(GuardTest, ASecondStartTakesOverFromACopyThatIsEnding)
{
    const TEnvGuard runtime("XDG_RUNTIME_DIR", dir);
    const TChild ending = StartChild(
        [] {
            StopListening(AcquireInstanceGuard() == TGuardResult::Guarded ? ListenForOtherCopies() : -1);
            return 'x';
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });  // saving
    ASSERT_EQ(ending.answer, 'x');
    EXPECT_NE(access(InstanceSocketPath().c_str(), F_OK), 0);  // its name is gone
    EXPECT_EQ(static_cast<THandOver>(ExitStatusInChild(
                  [] { return static_cast<int>(HandOverOrTakeOver({"file.txt"}, std::chrono::seconds(20))); })),
              THandOver::TookOver);
    waitpid(ending.pid, nullptr, 0);
}

// A runtime folder deeper than a socket's address can name (about 100 bytes).
std::string DeepFolder(const std::string& base)
{
    std::string folder = base;
    for (int i = 0; i < 4; ++i) {
        folder += "/" + std::string(40, static_cast<char>('a' + i));
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

TEST_F(GuardTest, HandsOverInARuntimeFolderOfAnyLength)
{
    for (const std::string& folder : {dir, DeepFolder(dir)}) {
        SCOPED_TRACE(folder.size());
        const TEnvGuard runtime("XDG_RUNTIME_DIR", folder);
        const int listening = ListenForOtherCopies();
        ASSERT_GE(listening, 0);
        struct stat st {};
        ASSERT_EQ(stat(InstanceSocketPath().c_str(), &st), 0);  // named in the folder itself
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0077, 0u);
        EXPECT_EQ(ExitStatusInChild([] { return SendToRunningCopy({"/abs/a.txt", "/abs/b.txt"}) ? 0 : 1; }), 0);
        EXPECT_EQ(ReceiveFromOtherCopy(listening), (std::vector<std::string>{"/abs/a.txt", "/abs/b.txt"}));
        StopListening(listening);
        EXPECT_NE(access(InstanceSocketPath().c_str(), F_OK), 0);
    }
}

// A running copy that holds the guard but cannot be reached: the second start
// says so within 2 s, sleeps between its tries, and gives up after its patience.
TEST_F(GuardTest, AnUnreachableCopyIsToldAndWaitedForWithoutSpinning)
{
    const TEnvGuard runtime("XDG_RUNTIME_DIR", DeepFolder(dir));
    const TChild holder =
        StartChild([] { return AcquireInstanceGuard() == TGuardResult::Guarded ? 'G' : 'x'; }, [] { pause(); });
    ASSERT_EQ(holder.answer, 'G');
    const std::string errors = Path("stderr.txt");
    const auto started = std::chrono::steady_clock::now();
    const pid_t second = fork();
    if (second == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        const THandOver result = HandOverOrTakeOver({"/abs/file.txt"}, std::chrono::milliseconds(3000));
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
        // Spinning for 3 s costs about 3 s of processor; sleeping, a few ms.
        _exit(result != THandOver::GaveUp ? 2 : cpu > 0.5 ? 3 : 0);
    }
    std::this_thread::sleep_until(started + std::chrono::seconds(2));
    EXPECT_NE(Get(errors).find("does not answer"), std::string::npos) << "nothing said within 2 s: " << Get(errors);
    int status = 0;
    waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: did not give up, 3: spun";
    EXPECT_NE(Get(errors).find("were not opened"), std::string::npos) << Get(errors);
    kill(holder.pid, SIGKILL);
    waitpid(holder.pid, nullptr, 0);
}

using ShellTest = TempFolder;

TEST_F(ShellTest, IsFolderAndShellOpen)
{
    Put(Path("file.txt"), "x");
    EXPECT_TRUE(IsFolder(dir));
    EXPECT_FALSE(IsFolder(Path("file.txt")));
    try {
        IsFolder(Path("nothing"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "is not path");
    }
    // A stand-in opener records its arguments, working folder and process,
    // then takes its time, as a browser started by it may.
    Put(Path("xdg-open"), "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$PWD/\" > '" + Path("log.tmp") + "'\n" +
                              "mv '" + Path("log.tmp") + "' '" + Path("log") + "'\n" + "echo $$ > '" + Path("pid.tmp") +
                              "'\nmv '" + Path("pid.tmp") + "' '" + Path("pid") + "'\nsleep 3\n");
    chmod(Path("xdg-open").c_str(), 0755);
    const std::string oldPath = getenv("PATH");
    std::optional<TEnvGuard> path;
    path.emplace("PATH", dir + ":" + oldPath);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(ShellOpen("https://example.org/a b;$(touch x)"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "waited on the opener";
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return access(Path("pid").c_str(), F_OK) == 0; }));
    EXPECT_EQ(Get(Path("log")), "1|https://example.org/a b;$(touch x)|" + ExeFolder());
    // Once it ends it is reaped: no zombie stays in the process table.
    const std::string proc = "/proc/" + Get(Path("pid")).substr(0, Get(Path("pid")).find('\n'));
    EXPECT_TRUE(waitFor([&] { return access(proc.c_str(), F_OK) != 0; })) << proc << " still there";
    path.reset();
    path.emplace("PATH", dir);
    unlink(Path("xdg-open").c_str());
    EXPECT_FALSE(ShellOpen("anything"));  // no opener at all
}

TEST(MemoryStatus, FiguresFromMeminfo)
{
    const TMemoryStatus s = ParseMemInfo(
        "MemTotal:       16384000 kB\nMemFree: 1 kB\nMemAvailable:    8192000 kB\n"
        "CommitLimit:    20000000 kB\nCommitted_AS:   25000000 kB\n");
    EXPECT_EQ(s.TotalPhys, 16384000ull * 1024);
    EXPECT_EQ(s.AvailPhys, 8192000ull * 1024);
    EXPECT_EQ(s.TotalPageFile, 20000000ull * 1024);
    EXPECT_EQ(s.AvailPageFile, 0u);  // overcommitted
    const TMemoryStatus live = GlobalMemoryStatus();
    EXPECT_GT(live.TotalPhys, 0u);
    EXPECT_LE(live.AvailPhys, live.TotalPhys);
}

TEST(MemoryStatus, HeapBytesInUseSeesABlock)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread sanitizer's allocator keeps no figures the C library can report";
#endif
    const std::uint64_t before = HeapBytesInUse();
    std::string block(1 << 20, 'x');
    EXPECT_GE(HeapBytesInUse(), before + (1 << 20));
}

}  // namespace
