// Reading integers from profile (INI) files.
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "internal.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

// The file is read in binary mode, so this also removes the '\r' of a CRLF line. The cast matters:
// isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Windows names use '\'; the system wants '/'.
std::string SystemPath(LPCWSTR name) {
    std::string path = standin::detail::ToUtf8(name);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

UINT ParseValue(const std::string& value) {
    std::string text = Trim(value);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        unsigned long long result = 0;
        for (std::size_t i = 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
            int digit =
                std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : std::tolower(text[i]) - 'a' + 10;
            result = (result << 4 | static_cast<unsigned>(digit)) & 0xFFFFFFFFull;
        }
        return static_cast<UINT>(result);
    }
    unsigned long long result = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        result = result * 10 + static_cast<unsigned>(c - '0');
        if (result > 0xFFFFFFFFull) {
            result = 0xFFFFFFFFull;
        }
    }
    return static_cast<UINT>(result);
}

}  // namespace

// The default comes back when the file cannot be opened or the key is not found; a key that is
// present but not numeric gives 0. A negative default wraps, -1 to 0xFFFFFFFF.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    if (lpAppName == nullptr || lpKeyName == nullptr || lpFileName == nullptr ||
        standin::ShouldFail(standin::Fault::ProfileRead)) {
        return static_cast<UINT>(nDefault);
    }
    std::ifstream file(SystemPath(lpFileName), std::ios::binary);
    if (!file) {
        return static_cast<UINT>(nDefault);
    }
    std::string wantedSection = Lower(standin::detail::ToUtf8(lpAppName));
    std::string wantedKey = Lower(standin::detail::ToUtf8(lpKeyName));
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(file, line)) {
        // A UTF-8 byte order mark would otherwise hide a section header on the first line.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        first = false;
        line = Trim(line);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // A header without ']' ends the current section and opens none.
            inSection = close != std::string::npos && Lower(Trim(line.substr(1, close - 1))) == wantedSection;
            continue;
        }
        if (!inSection) {
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string::npos || Lower(Trim(line.substr(0, equals))) != wantedKey) {
            continue;
        }
        // The first match wins, even when the section appears again further down.
        return ParseValue(line.substr(equals + 1));
    }
    return static_cast<UINT>(nDefault);
}
