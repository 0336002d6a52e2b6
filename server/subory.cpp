// SPDX-License-Identifier: MIT
#include "server/subory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "konzola/text.h"

namespace {

std::string druh(const std::string &cesta) {
    static const std::pair<const char *, const char *> druhy[] = {
        {".html", "text/html"},        {".js", "text/javascript"},
        {".mjs", "text/javascript"},   {".css", "text/css"},
        {".wasm", "application/wasm"}, {".json", "application/json"},
        {".svg", "image/svg+xml"},     {".png", "image/png"},
        {".ico", "image/x-icon"},      {".txt", "text/plain"},
        {".map", "application/json"},  {".cast", "application/x-asciicast"},
    };
    for (const auto &[k, d] : druhy)
        if (cesta.ends_with(k)) return d;
    return "application/octet-stream";
}

// A path below the folder: no step up, no NUL, no backslash.
bool bezpecna(const std::string &c) {
    if (c.empty() || c[0] != '/' || c.find('\0') != std::string::npos ||
        c.find('\\') != std::string::npos)
        return false;
    for (size_t i = 0; i < c.size();) {
        const size_t j = std::min(c.find('/', i + 1), c.size());
        if (c.compare(i, j - i, "/..") == 0) return false;
        i = j;
    }
    return true;
}

// The whole file, when it is a regular one (a FIFO is never waited for).
std::optional<std::string> precitaj(const std::string &cesta) {
    const int fd = open(cesta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> von;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string b(static_cast<size_t>(st.st_size), '\0');
        size_t mam = 0;
        while (mam < b.size()) {
            const ssize_t r = read(fd, b.data() + mam, b.size() - mam);
            if (r <= 0) break;
            mam += static_cast<size_t>(r);
        }
        b.resize(mam);
        von = std::move(b);
    }
    close(fd);
    return von;
}

// One range of "bytes=A-B", "bytes=A-" or "bytes=-N" within `n` bytes;
// nullopt for a Range that isn't one such (the whole file is then sent).
std::optional<std::pair<size_t, size_t>> rozsah(const std::string &r, size_t n, bool &zly) {
    zly = false;
    if (!r.starts_with("bytes=") || r.find(',') != std::string::npos) return std::nullopt;
    const std::string s = r.substr(6);
    const size_t pomlcka = s.find('-');
    if (pomlcka == std::string::npos) return std::nullopt;
    const auto a = cele(s.substr(0, pomlcka), 0, INT64_MAX),
               b = cele(s.substr(pomlcka + 1), 0, INT64_MAX);
    if (pomlcka == 0) { // the last N bytes
        if (!b || *b == 0) return zly = true, std::nullopt;
        const size_t k = std::min<size_t>(static_cast<size_t>(*b), n);
        return std::pair{n - k, n};
    }
    if (!a || (pomlcka + 1 < s.size() && !b)) return std::nullopt;
    const size_t od = static_cast<size_t>(*a);
    const size_t po = pomlcka + 1 < s.size() ? std::min<size_t>(static_cast<size_t>(*b) + 1, n) : n;
    if (od >= n || po <= od) return zly = true, std::nullopt;
    return std::pair{od, po};
}

} // namespace

bool subor(const std::string &koren, const Ziadost &z, Odpoved &o) {
    if ((z.metoda != "GET" && z.metoda != "HEAD") || !bezpecna(z.cesta)) return false;
    std::string cesta = koren + z.cesta;
    struct stat st {};
    if (cesta.ends_with('/'))
        cesta += "index.html";
    else if (stat(cesta.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        cesta += "/index.html";
    std::optional<std::string> b = precitaj(cesta);
    if (!b) return false;
    o.kod = 200;
    o.druh = druh(cesta);
    o.hlavicky.emplace_back("Accept-Ranges", "bytes");
    bool zly = false;
    const auto r = rozsah(z.hlavicka("range"), b->size(), zly);
    if (zly) {
        o.kod = 416;
        o.hlavicky.emplace_back("Content-Range", "bytes */" + std::to_string(b->size()));
        return true;
    }
    if (r) {
        o.kod = 206;
        o.hlavicky.emplace_back("Content-Range", "bytes " + std::to_string(r->first) + "-" +
                                                     std::to_string(r->second - 1) + "/" +
                                                     std::to_string(b->size()));
        o.telo = b->substr(r->first, r->second - r->first);
    } else {
        o.telo = std::move(*b);
    }
    return true;
}
