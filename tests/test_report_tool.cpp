#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rtl/Codec.h"

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the report tool through the shell with the given arguments and input file.
ToolRun RunTool(const std::string& args, const std::string& input = "")
{
    // Tests run in parallel processes: each keeps to files of its own.
    const std::string dir = testing::TempDir() + "kv_" + std::to_string(getpid()) + "_";
    const std::string in = dir + "in.txt", out = dir + "out.txt", err = dir + "err.txt";
    std::ofstream(in, std::ios::binary) << input;
    const std::string cmd =
        std::string("LC_ALL=C ") + KELVORO_REPORT_EXE + " " + args + " <" + in + " >" + out + " 2>" + err;
    const int rc = std::system(cmd.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

std::string WithoutTime(std::string report)
{
    return std::regex_replace(report, std::regex(R"(\d\d:\d\d:\d\d\(\d+\.\d\dsec\))"), "TIME");
}

// A pipe is read in blocks and, for the whole report, read twice; a file is
// mapped and computed in two halves. Both give the same bytes but the clock.
TEST(ReportTool, APipeGivesWhatAFileGives)
{
    const std::string dir = testing::TempDir() + "kv_pipe_" + std::to_string(getpid());
    const std::string in = dir + ".in", outFile = dir + ".file", outPipe = dir + ".pipe";
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += std::to_string(i % 977) + (i % 7 == 0 ? "\xef\xbc\x8b" : " ") + "x" + (i % 5 ? "\n" : "\r\n");
    std::string oneLine;  // longer than a block, without a line break
    for (int i = 0; i < 300000; ++i)
        oneLine += std::to_string(i % 89) + " ";
    const std::string inputs[] = {text, oneLine + "\n" + text, "\x82\x50\x82\x4f 5\n1/0", ""};
    const auto slurp = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    for (const char* mode : {" --total", ""}) {
        for (const std::string& input : inputs) {
            std::ofstream(in, std::ios::binary) << input;
            const std::string tool = std::string("LC_ALL=C ") + KELVORO_REPORT_EXE + mode;
            ASSERT_EQ(std::system((tool + " " + in + " >" + outFile).c_str()), 0);
            ASSERT_EQ(std::system(("cat " + in + " | " + tool + " >" + outPipe).c_str()), 0);
            EXPECT_EQ(WithoutTime(slurp(outPipe)), WithoutTime(slurp(outFile))) << mode << " " << input.size();
            EXPECT_FALSE(slurp(outFile).empty());
        }
    }
    for (const std::string& path : {in, outFile, outPipe})
        unlink(path.c_str());
}

TEST(ReportTool, ExampleInUtf8AndCodePage932)
{
    const std::string expected =
        "--------------------\nTIME\n--------------------\n"
        "          120.000000\n            3.000000\n           10.000000\n           20.000000\n"
        "--------------------\nA.               153\n--------------------\n";
    const ToolRun utf8 = RunTool("", "１２０円×３\r\n10 20\r\n");
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(WithoutTime(utf8.out), expected);
    const ToolRun cp932 = RunTool("--encoding cp932", "\x82\x50\x82\x51\x82\x4F\x89\x7E\x81\x7E\x82\x52\r\n10 20");
    EXPECT_EQ(WithoutTime(cp932.out), expected);
    EXPECT_EQ(RunTool("--total", "1/3 2/3").out, "1\n");
}

std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

// What a file holds is the window's rule too: the text ends at its first zero
// character, which a warning names; UTF-16 with its byte-order mark is read as such.
TEST(ReportTool, AFilesTextEndsAtItsFirstZeroAndUtf16IsRead)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* total;
        bool cut;
    };
    const Case cases[] = {
        {"zero byte", std::string("1080 x\0 1080\n", 13), "1080\n", true},
        {"no zero", "1080 x 1080\n", "2160\n", false},
        {"UTF-16 LE", Utf16(u"\uFF11\uFF12\uFF10\u5186\r\n3", false), "123\n", false},
        {"UTF-16 BE", Utf16(u"\uFF11\uFF12\uFF10\u5186\r\n3", true), "123\n", false},
        {"UTF-16 zero unit", Utf16(std::u16string(u"5 \0 7", 4), false), "5\n", true},
    };
    const std::string file = testing::TempDir() + "kv_zero_" + std::to_string(getpid());
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary) << c.bytes;
        const ToolRun named = RunTool("--total " + file);
        const ToolRun piped = RunTool("--total", c.bytes);
        EXPECT_EQ(named.out, c.total) << c.name;
        EXPECT_EQ(piped.out, c.total) << c.name;
        EXPECT_EQ(named.status, 0) << c.name;
        EXPECT_EQ(named.err.find("zero character") != std::string::npos, c.cut) << c.name << ": " << named.err;
        EXPECT_EQ(piped.err.find("zero character") != std::string::npos, c.cut) << c.name << ": " << piped.err;
    }
    unlink(file.c_str());
}

// A UTF-8 text with a stray byte is read as UTF-8 (its full-width digits and
// hints kept), from a file and from a pipe, and one line on standard error
// says how many bytes became U+FFFD.
TEST(ReportTool, NearlyUtf8IsReadAsUtf8AndTheBadBytesCounted)
{
    const std::string text = "昼食 １２０円\n小計 ３５０円\xFF\n電車 ２３０円\n";
    const std::string file = testing::TempDir() + "kv_nearly_" + std::to_string(getpid());
    std::ofstream(file, std::ios::binary) << text;
    for (const std::string args : {"--total", "", "--items"}) {
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(args + (piped ? " from a pipe" : " from a file"));
            const ToolRun run = piped ? RunTool(args, text) : RunTool(args + " " + file);
            EXPECT_EQ(run.status, 0);
            const std::string name = piped ? "standard input" : file;
            EXPECT_EQ(run.err, "kelvoro-report: " + name + ": 1 bytes that are not UTF-8 were read as U+FFFD\n");
            if (args == "--total")
                EXPECT_EQ(run.out, "700\n");
            else if (args == "--items")
                EXPECT_NE(run.out.find("2:4\t３５０\t350.000000\tsummary\n"), std::string::npos) << run.out;
            else
                EXPECT_NE(run.out.find("A.               700\n"), std::string::npos) << run.out;
        }
    }
    unlink(file.c_str());
}

TEST(ReportTool, ReadsANamedFile)
{
    const ToolRun r = RunTool(std::string(KELVORO_SOURCE_DIR) + "/examples/receipt.txt --total");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, std::regex(R"(-?\d+(\.\d+)?\n)"))) << r.out;
}

TEST(ReportTool, UnreadableFileFailsWithOneLine)
{
    const ToolRun r = RunTool("/nonexistent/kelvoro.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kelvoro-report: /nonexistent/kelvoro.txt: No such file or directory\n");
    const ToolRun dir = RunTool("/");
    EXPECT_EQ(dir.status, 1);
    EXPECT_EQ(dir.out, "");
    EXPECT_EQ(dir.err, "kelvoro-report: /: Is a directory\n");
}

TEST(ReportTool, UsageErrorsAndHelp)
{
    EXPECT_EQ(RunTool("--encoding latin1").status, 2);
    EXPECT_EQ(RunTool("--bogus").status, 2);
    const ToolRun help = RunTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--encoding"), std::string::npos);
    EXPECT_NE(help.out.find("--total"), std::string::npos);
    EXPECT_NE(help.out.find("--items"), std::string::npos);
    EXPECT_EQ(RunTool("--items --total").status, 2);
}

// The code points of UTF-8 text (the tests' texts are valid UTF-8).
std::u32string CodePoints(const std::string& utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += static_cast<std::size_t>(n);
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char at)
{
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == at)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// --items against the report: one line per item line of the report, with its
// result; each item's text stands at its line and column of the input.
void ExpectItemsAgree(const std::string& utf8)
{
    const ToolRun items = RunTool("--items", utf8);
    const ToolRun report = RunTool("", utf8);
    ASSERT_EQ(items.status, 0);
    std::vector<std::string> reportLines = Split(report.out, '\n');
    ASSERT_GE(reportLines.size(), 7u);
    reportLines.erase(reportLines.begin(), reportLines.begin() + 3);
    reportLines.resize(reportLines.size() - 4);  // the rule, the total, the rule, the end
    std::vector<std::string> listed = Split(items.out, '\n');
    ASSERT_EQ(listed.back(), "");
    listed.pop_back();
    ASSERT_EQ(listed.size(), reportLines.size()) << utf8;
    // The input's lines, as --items counts them.
    std::vector<std::u32string> lines(1);
    const std::u32string text = CodePoints(utf8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || text[i] == U'\n') {
            i += text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n' ? 1 : 0;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const std::vector<std::string> fields = Split(listed[k], '\t');
        ASSERT_EQ(fields.size(), 4u) << listed[k];
        const std::size_t colon = fields[0].find(':');
        const std::size_t line = std::stoul(fields[0].substr(0, colon)),
                          column = std::stoul(fields[0].substr(colon + 1));
        ASSERT_TRUE(line >= 1 && line <= lines.size() && column >= 1) << listed[k];
        const std::u32string item = CodePoints(fields[1]);
        EXPECT_EQ(lines[line - 1].substr(column - 1, item.size()), item) << listed[k];
        EXPECT_EQ(fields[2], reportLines[k].substr(reportLines[k].find_first_not_of(' '))) << listed[k];
        EXPECT_FALSE(fields[3].empty());
    }
}

TEST(ReportTool, ItemsAgreeWithTheReport)
{
    for (const char* example : {"/examples/receipt.txt", "/examples/store-receipt.txt"}) {
        std::ifstream file(std::string(KELVORO_SOURCE_DIR) + example, std::ios::binary);
        ExpectItemsAgree(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    ExpectItemsAgree("１２０円×３\r\n10 20\r\n");
    ExpectItemsAgree("〒160-0022 2026/12/16 18:42\r小計 ¥1,980\n\n1/0 (8% -¥110 1e4932*10 " + std::string(30, '9'));
    // Random texts of the characters items, hints and breaks are made of.
    const std::vector<std::string> alphabet = {
        "0",  "1",  "5",  "9",  "(",  ")",  "+", "-", "*", "/",  ".",  ",",    ":",  "%",  " ",  "\t", "\r", "\n", "円",
        "年", "月", "日", "時", "分", "個", "×", "÷", "¥", "￥", "〒", "小計", "１", "２", "．", "－", "（", "ｶﾞ", "😀"};
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::string text;
        for (std::size_t n = rng() % 400; n > 0; --n)
            text += rng() % 3 == 0 ? std::string(1, static_cast<char>('0' + rng() % 10))
                                   : alphabet[rng() % alphabet.size()];
        SCOPED_TRACE(round);
        ExpectItemsAgree(text);
    }
}

// A pipe is listed as it arrives, in every encoding, as a file is.
TEST(ReportTool, ItemsFromAPipeAsFromAFile)
{
    const std::string dir = testing::TempDir() + "kv_items_" + std::to_string(getpid());
    std::string text;
    for (int i = 0; i < 150000; ++i)
        text += std::to_string(i % 977) + (i % 7 == 0 ? "\xef\xbc\x85" : " ") + (i % 5 ? "\n" : "\r\n");
    for (const char* encoding : {"", " --encoding utf-8"}) {
        std::ofstream(dir, std::ios::binary) << text;
        const std::string tool = std::string("LC_ALL=C ") + KELVORO_REPORT_EXE + " --items" + encoding;
        ASSERT_EQ(std::system((tool + " " + dir + " >" + dir + ".file").c_str()), 0);
        ASSERT_EQ(std::system(("cat " + dir + " | " + tool + " >" + dir + ".pipe").c_str()), 0);
        std::ifstream a(dir + ".file", std::ios::binary), b(dir + ".pipe", std::ios::binary);
        const std::string fromFile(std::istreambuf_iterator<char>(a), {}),
            fromPipe(std::istreambuf_iterator<char>(b), {});
        EXPECT_GT(fromFile.size(), text.size());
        EXPECT_EQ(fromFile, fromPipe) << encoding;
        EXPECT_NE(fromFile.find("\t1\t1.000000\tpercent\n"), std::string::npos);
    }
    std::remove(dir.c_str());
    std::remove((dir + ".file").c_str());
    std::remove((dir + ".pipe").c_str());
}

// ¥ (U+00A5) has no code page 932 form, so the reading holds '?' in its
// place: --amounts shows each number's text as the input has it, from a
// pipe or a file, whatever lists and blocks the lines fall in.
TEST(ReportTool, AmountsShowTheTextAsWritten)
{
    std::string text = "昼食 ¥850\nコーヒー 321×2 ¥642\n\n\n本 ¥1,200　￥300\n";
    for (int i = 0; i < 1500; ++i)  // past a list's lines
        text += "品 ¥" + std::to_string(100 + i) + "\n";
    const std::string file = testing::TempDir() + "kv_written_" + std::to_string(getpid()) + ".txt";
    std::ofstream(file, std::ios::binary) << text;
    for (const bool piped : {true, false}) {
        const ToolRun run = piped ? RunTool("--amounts", text) : RunTool("--amounts " + file);
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        std::set<std::string> written;
        for (std::string line; std::getline(lines, line);)
            if (line.find(':') < line.find('\t'))
                written.insert(
                    line.substr(line.find('\t') + 1, line.find('\t', line.find('\t') + 1) - line.find('\t') - 1));
        for (const std::string& w : written)
            EXPECT_NE(text.find(w), std::string::npos) << w;
        for (const char* expected : {"¥850", "¥642", "¥1,200", "￥300", "¥1599"})
            EXPECT_TRUE(written.contains(expected)) << expected << "\n" << run.out.substr(0, 400);
    }
    std::remove(file.c_str());
}

// The STATED line weighs each list against the total it states: one list
// as before, several counted with the first that differs named, and a total
// counted in place of the numbers that miss it said to be taken.
TEST(ReportTool, StatedLineChecksEachListOnItsOwn)
{
    const std::string agrees = "パン 220\nお茶 110\n合計 330\n\n\n", differs = "パン 220\nお茶 110\n合計 300\n\n\n";
    const std::string estimate = "パン 220\nお茶 110\n合計 だいたい300\n\n\n";
    const struct {
        std::string text, stated;
    } cases[] = {
        {agrees, "STATED\t330\tagrees\n"},
        {differs, "STATED\t300\ttaken, differs by 30\n"},
        {estimate, "STATED\t300\tdiffers by 30\n"},
        {"メモ 5\n\n\n" + agrees, "STATED\t330\tagrees\n"},  // the notes above are no part of it
        {agrees + agrees, "STATED\t2 lists\t2 agree\n"},
        {agrees + differs + agrees, "STATED\t3 lists\t2 agree\t1 taken\t300 taken, differs by 30\n"},
        {agrees + estimate, "STATED\t2 lists\t1 agree\t300 differs by 30\n"},
        {"メモ 5\n", ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool("--amounts", c.text);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t at = run.out.find("STATED\t");
        const std::size_t check = run.out.find("CHECK\t");
        EXPECT_EQ(at == std::string::npos ? "" : run.out.substr(at, check - at), c.stated) << c.text;
    }
}

// The last line counts the numbers to check over every list: those read
// from their words or the lines around (a count, a 小計, a total counted
// in place of the numbers under it), not the plain amounts nor the shapes.
TEST(ReportTool, AmountsEndWithTheNumbersToCheck)
{
    const std::string agrees = "パン 220\nお茶 110\n合計 330\n\n\n", differs = "パン 220\nお茶 110\n合計 300\n\n\n";
    const struct {
        std::string text, last;
    } cases[] = {
        {"昼食 850\n電車 230\n2026/12/16\n", "TOTAL\t1080\nCHECK\t0\n"},
        {"りんご 3個 ¥360\n小計 ¥360\n", "TOTAL\t360\nCHECK\t2\n"},
        {agrees, "STATED\t330\tagrees\nCHECK\t0\n"},
        {agrees + differs + "りんご 3個 ¥360\n", "CHECK\t4\n"},
        {"", "TOTAL\t0\nCHECK\t0\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool("--amounts", c.text);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_GE(run.out.size(), c.last.size()) << c.text;
        EXPECT_EQ(run.out.substr(run.out.size() - c.last.size()), c.last) << c.text;
    }
}

// The amount reading from a pipe is read in blocks (and, as `auto`, first
// copied aside to settle the encoding); from a file, mapped whole. Both must
// list the same numbers and totals: the corpus in both its encodings, and a
// text of a few MB made of it, past the pipe's and the reader's blocks, with
// one line longer than a block ahead of it.
TEST(ReportTool, AmountsFromAPipeAsFromAFile)
{
    const std::string dir = testing::TempDir() + "kv_amounts_pipe_" + std::to_string(getpid());
    const auto slurp = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    std::vector<std::string> docs;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KELVORO_SOURCE_DIR) / "tests" / "amounts"))
        if (entry.path().extension() == ".txt")
            docs.push_back(entry.path().string());
    std::sort(docs.begin(), docs.end());
    ASSERT_FALSE(docs.empty());

    // A line longer than a read block in both encodings (あ is 3 bytes in
    // UTF-8, 2 in code page 932), with a price now and then.
    std::string utf8;
    for (int i = 0; utf8.size() < (std::size_t{1} << 20) * 8 / 5; ++i) {
        for (int k = 0; k < 1000; ++k)
            utf8 += "\xe3\x81\x82";
        utf8 += " " + std::to_string(100 + i % 900) + "\xe5\x86\x86 ";  // 円
    }
    utf8 += "\r\n";
    for (int round = 0; utf8.size() < (std::size_t{3} << 20); ++round)
        for (const std::string& doc : docs) {
            utf8 += "No." + std::to_string(round) + " " + std::to_string(round * 37 % 5000) + "\n";
            utf8 += kelvoro::DecodeText(slurp(doc), kelvoro::TTextEncoding::Auto) + "\n\n";
        }
    const std::string big = dir + ".big", bigCp932 = dir + ".big932";
    std::ofstream(big, std::ios::binary) << utf8;
    std::ofstream(bigCp932, std::ios::binary) << kelvoro::Utf8ToCp932(utf8);

    struct TInput {
        std::string path, encoding;
    };
    std::vector<TInput> inputs;
    for (const std::string& doc : docs)
        inputs.push_back({doc, ""});
    for (const char* encoding : {"", " --encoding utf-8"})
        inputs.push_back({big, encoding});
    for (const char* encoding : {"", " --encoding cp932"})
        inputs.push_back({bigCp932, encoding});
    for (const char* mode : {" --amounts", " --meant"}) {
        for (const TInput& in : inputs) {
            const std::string tool = std::string("LC_ALL=C ") + KELVORO_REPORT_EXE + mode + in.encoding;
            ASSERT_EQ(std::system((tool + " " + in.path + " >" + dir + ".file").c_str()), 0) << in.path;
            ASSERT_EQ(std::system(("cat " + in.path + " | " + tool + " >" + dir + ".pipe").c_str()), 0) << in.path;
            const std::string fromFile = slurp(dir + ".file"), fromPipe = slurp(dir + ".pipe");
            EXPECT_EQ(fromFile, fromPipe) << mode << in.encoding << " " << in.path;
            if (std::string(mode) == " --meant")
                EXPECT_TRUE(std::regex_match(fromFile, std::regex(R"(-?\d+(\.\d+)?\n)"))) << fromFile << in.path;
            else  // a line per number, then the totals
                EXPECT_NE(fromFile.find("\nTOTAL\t"), std::string::npos) << in.path;
        }
    }
    for (const std::string& path : {big, bigCp932, dir + ".file", dir + ".pipe"})
        std::remove(path.c_str());
}

}  // namespace
