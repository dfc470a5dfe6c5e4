// The helpers of files.h and death.h that every platform shares. Each
// platform's own are in files.cpp and death.cpp (POSIX) or in
// windows/files.cpp and windows/death.cpp.

#include "support/death.h"
#include "support/files.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// Binary mode returns the bytes unchanged; a file that cannot be opened throws, so an empty result
// always means an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// mt19937's output sequence is fixed by the standard, so the same seed gives the same bytes on
// every platform; each draw gives its low byte.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng() & 0xFF);
    return s;
}

std::string builtProgram(const std::string& name) {
    return std::string(TIDEWANE_BINARY_DIR) + "/" + name;
}

std::string assertionBlock(const std::string& condition, const std::string& file, int line,
                           const std::string& message) {
    return "ASSERTION \"" + condition + "\" FAILED\n" + "   * at:      " + file + ":" +
           std::to_string(line) + "\n" + "   * message: " + message + "\n";
}

// The first matching line wins; a file that cannot be opened also gives 0, because getline fails
// at once.
int sourceLineOf(const std::string& path, const std::string& text) {
    std::ifstream in(std::string(TIDEWANE_SOURCE_DIR) + "/" + path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find(text) != std::string::npos) return n;
    return 0;
}
