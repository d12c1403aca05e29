// Command-line report: the same calculation as the window, for scripts and pipes.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "calc/iCalc.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

constexpr const char* kUsage =
    "Usage: kelvoro-report [--encoding auto|cp932|utf-8] [--total] [FILE]\n"
    "\n"
    "Adds up every number in a text and prints the report the Kelvoro window shows:\n"
    "a time line, one right-aligned value per item, failed items in [brackets],\n"
    "and the total on the line starting \"A.\".\n"
    "\n"
    "An item is a run of digits, decimal points, parentheses and + - * /; every\n"
    "other character separates items. Full-width digits and signs count like ASCII.\n"
    "\n"
    "  FILE                 the text to read; standard input when none is named\n"
    "  --encoding auto      (default) UTF-8 when the text starts with a UTF-8\n"
    "                       byte-order mark or is valid UTF-8 with non-ASCII bytes,\n"
    "                       code page 932 (Shift-JIS) otherwise\n"
    "  --encoding cp932     read the text as code page 932\n"
    "  --encoding utf-8     read the text as UTF-8\n"
    "  --total              print only the total\n"
    "  --help               print this help\n"
    "\n"
    "The report is written in UTF-8, one line feed after each line. Numbers use the\n"
    "decimal separator of LC_NUMERIC, the time line the separator of LC_TIME.\n"
    "Exit status: 0 on success, 1 when the file cannot be read, 2 on a usage error.\n";

bool ReadAll(int fd, std::string& out)
{
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

int Usage(const char* message)
{
    std::fprintf(stderr, "kelvoro-report: %s\nTry 'kelvoro-report --help'.\n", message);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    TTextEncoding encoding = TTextEncoding::Auto;
    bool totalOnly = false;
    const char* path = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (options && arg == "--total") {
            totalOnly = true;
        } else if (options && (arg == "--encoding" || arg.rfind("--encoding=", 0) == 0)) {
            std::string value;
            if (arg == "--encoding") {
                if (++i >= argc)
                    return Usage("--encoding needs a value: auto, cp932 or utf-8");
                value = argv[i];
            } else {
                value = arg.substr(std::strlen("--encoding="));
            }
            if (value == "auto")
                encoding = TTextEncoding::Auto;
            else if (value == "cp932" || value == "shift-jis" || value == "sjis")
                encoding = TTextEncoding::Cp932;
            else if (value == "utf-8" || value == "utf8")
                encoding = TTextEncoding::Utf8;
            else
                return Usage(("unknown encoding '" + value + "'").c_str());
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return Usage(("unknown option '" + arg + "'").c_str());
        } else if (path == nullptr) {
            path = argv[i];
        } else {
            return Usage("only one FILE may be named");
        }
    }

    std::string bytes;
    if (path == nullptr || std::strcmp(path, "-") == 0) {
        if (!ReadAll(STDIN_FILENO, bytes)) {
            std::fprintf(stderr, "kelvoro-report: standard input: %s\n", std::strerror(errno));
            return 1;
        }
    } else {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            close(fd);
            std::fprintf(stderr, "kelvoro-report: %s: %s\n", path, std::strerror(EISDIR));
            return 1;
        }
        if (fd < 0 || !ReadAll(fd, bytes)) {
            const int err = errno;
            if (fd >= 0)
                close(fd);
            std::fprintf(stderr, "kelvoro-report: %s: %s\n", path, std::strerror(err));
            return 1;
        }
        close(fd);
    }

    if (encoding == TTextEncoding::Auto)
        encoding = DetectEncoding(bytes);
    // Code page 932 input goes to the engine as it is: decoding and encoding it
    // again would give the engine the same text, only later.
    const TTextBlock source(encoding == TTextEncoding::Cp932
                                ? std::move(bytes)
                                : Utf8ToCp932(DecodeText(bytes, encoding)));
    bytes.clear();
    bytes.shrink_to_fit();
    TTextBlock report;
    const TFormatSettings settings = LocaleFormatSettings();
    const Number total = CalcSheet(source, report, settings);

    std::string out;
    if (totalOnly) {
        out = Cp932ToUtf8(TotalText(total, settings));
        out += '\n';
    } else {
        out = Cp932ToUtf8(report.Text());
        // CR LF line ends become a single line feed.
        size_t w = 0;
        for (size_t r = 0; r < out.size(); ++r)
            if (!(out[r] == '\r' && r + 1 < out.size() && out[r + 1] == '\n'))
                out[w++] = out[r];
        out.resize(w);
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kelvoro-report: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
