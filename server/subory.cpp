// SPDX-License-Identifier: MIT
#include "server/subory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "konzola/text.h"

namespace {

// Goes by the end of the name, case and all, so "app.JS" falls through to
// application/octet-stream. No suffix in the table ends with another one, so the order of the rows
// doesn't matter.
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
    // A NUL would end the path early at c_str(), so the name opened would differ from the one
    // checked here.
    if (c.empty() || c[0] != '/' || c.find('\0') != std::string::npos ||
        c.find('\\') != std::string::npos)
        return false;
    // Walks the path one segment at a time, each with its leading slash. "/a/../b" is cut into
    // "/a", "/.." and "/b" and refused at the second; "/..a" passes, since the whole segment is
    // compared.
    for (size_t i = 0; i < c.size();) {
        const size_t j = std::min(c.find('/', i + 1), c.size());
        if (c.compare(i, j - i, "/..") == 0) return false;
        i = j;
    }
    return true;
}

// The file open, when it is a regular one (a FIFO is never waited for),
// and its status. It is read as its answer is written.
std::shared_ptr<const int> otvor(const std::string &cesta, struct stat &st) {
    const int fd = open(cesta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    auto f = std::shared_ptr<const int>(new int(fd), [](const int *p) {
        close(*p);
        delete p;
    });
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return f;
}

// One range of "bytes=A-B", "bytes=A-" or "bytes=-N" within `n` bytes;
// nullopt for a Range that isn't one such (the whole file is then sent).
std::optional<std::pair<size_t, size_t>> rozsah(const std::string &r, size_t n, bool &zly) {
    // Tells the caller two kinds of nullopt apart: with zly false the header is ignored, with zly
    // true the range can't be met and the answer is 416. A returned pair is half-open, first byte
    // and one past the last.
    zly = false;
    if (!r.starts_with("bytes=") || r.find(',') != std::string::npos) return std::nullopt;
    const std::string s = r.substr(6);
    const size_t pomlcka = s.find('-');
    if (pomlcka == std::string::npos) return std::nullopt;
    const auto a = cele(s.substr(0, pomlcka), 0, INT64_MAX),
               b = cele(s.substr(pomlcka + 1), 0, INT64_MAX);
    if (pomlcka == 0) { // the last N bytes
        if (!b || *b == 0) return zly = true, std::nullopt;
        // More than the file holds means all of it: "bytes=-500" gives 1500 to 2000 of 2000 bytes,
        // and 0 to 300 of 300.
        const size_t k = std::min<size_t>(static_cast<size_t>(*b), n);
        return std::pair{n - k, n};
    }
    if (!a || (pomlcka + 1 < s.size() && !b)) return std::nullopt;
    const size_t od = static_cast<size_t>(*a);
    // B is inclusive in the header, hence the +1: "bytes=0-99" of 1000 bytes becomes 0 to 100. An
    // end past the file is cut to n.
    const size_t po = pomlcka + 1 < s.size() ? std::min<size_t>(static_cast<size_t>(*b) + 1, n) : n;
    if (od >= n || po <= od) return zly = true, std::nullopt;
    return std::pair{od, po};
}

// Whether `kodovanie` is among the client's Accept-Encoding, its weight
// not 0.
bool berie(const std::string &hlavicka, std::string_view kodovanie) {
    for (size_t i = 0; i < hlavicka.size();) {
        size_t j = hlavicka.find(',', i);
        if (j == std::string::npos) j = hlavicka.size();
        std::string_view p(hlavicka.data() + i, j - i);
        // Moved on before the checks, so that the continue below can't loop on the same item.
        i = j + 1;
        const size_t bodkociarka = p.find(';');
        std::string_view meno = p.substr(0, bodkociarka), parametre;
        if (bodkociarka != std::string_view::npos) parametre = p.substr(bodkociarka + 1);
        while (!meno.empty() && (meno.front() == ' ' || meno.front() == '\t'))
            meno.remove_prefix(1);
        while (!meno.empty() && (meno.back() == ' ' || meno.back() == '\t')) meno.remove_suffix(1);
        // Only the client's side is lowered, so `kodovanie` has to come in lower case.
        if (meno.size() != kodovanie.size() ||
            !std::equal(meno.begin(), meno.end(), kodovanie.begin(),
                        [](char a, char b) { return std::tolower(a) == b; }))
            continue;
        // q=0, q=0.0, q=0.000: refused.
        const size_t q = parametre.find("q=");
        if (q == std::string_view::npos) return true;
        std::string_view v = parametre.substr(q + 2);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
        // A weight of nothing but zeros and dots is 0: "0.00" is refused, "0.5" is taken for its
        // 5. The first item with the name decides.
        return v.find_first_not_of("0.") != std::string_view::npos;
    }
    return false;
}

// The day and month names come from the locale, and HTTP wants the English ones, so the process
// has to keep the C locale for time.
std::string http_datum(time_t t) {
    std::tm tm{};
    char b[64];
    if (!gmtime_r(&t, &tm) || !std::strftime(b, sizeof b, "%a, %d %b %Y %H:%M:%S GMT", &tm))
        return {};
    return b;
}

std::optional<time_t> z_http_datumu(const std::string &s) {
    std::tm tm{};
    const char *k = strptime(s.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    // Text left after GMT makes the date invalid, and so does an empty string, which is how a
    // missing header ends up ignored.
    if (!k || *k) return std::nullopt;
    // timegm reads the fields as UTC; mktime would shift them by the local zone.
    return timegm(&tm);
}

// Whether an If-None-Match names `etag` (or is "*").
bool zhoduje(const std::string &ziadane, const std::string &etag) {
    if (ziadane.find('*') != std::string::npos && ziadane.find('"') == std::string::npos)
        return true;
    // Compares each quoted piece, quotes included, and skips what lies between them. A W/ prefix
    // is thus passed over, and a weak tag matches the same as a strong one.
    for (size_t i = 0; (i = ziadane.find('"', i)) != std::string::npos;) {
        const size_t j = ziadane.find('"', i + 1);
        if (j == std::string::npos) break;
        if (ziadane.compare(i, j - i + 1, etag) == 0) return true;
        i = j + 1;
    }
    return false;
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
    std::shared_ptr<const int> f = otvor(cesta, st);
    if (!f) return false;
    o.kod = 200;
    o.druh = druh(cesta);
    o.hlavicky.emplace_back("Accept-Ranges", "bytes");
    o.hlavicky.emplace_back("Vary", "Accept-Encoding");
    // Compressed once when the page was built, beside the file: sent to a
    // client that takes it, whole (a range is of the file as it is). One
    // older than the file is stale and never sent.
    std::string kodovanie;
    auto dlzka = static_cast<uint64_t>(st.st_size);
    const std::string rozsah_ = z.hlavicka("range");
    if (rozsah_.empty()) {
        const std::string berie_ = z.hlavicka("accept-encoding");
        for (const auto &[meno, pripona] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
            if (!berie(berie_, meno)) continue;
            struct stat sk {};
            std::shared_ptr<const int> k = otvor(cesta + pripona, sk);
            if (!k || sk.st_mtim.tv_sec < st.st_mtim.tv_sec ||
                (sk.st_mtim.tv_sec == st.st_mtim.tv_sec && sk.st_mtim.tv_nsec < st.st_mtim.tv_nsec))
                continue;
            kodovanie = meno;
            f = std::move(k);
            dlzka = static_cast<uint64_t>(sk.st_size);
            break;
        }
    }
    // Validators of the file as it is now, one for each encoding of it: a
    // returning client is told 304 and fetches nothing that did not change.
    char etag[80];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx-%llx%s%s\"",
                  static_cast<unsigned long long>(st.st_mtim.tv_sec),
                  static_cast<unsigned long long>(st.st_mtim.tv_nsec),
                  static_cast<unsigned long long>(st.st_size), kodovanie.empty() ? "" : "-",
                  kodovanie.c_str());
    o.hlavicky.emplace_back("ETag", etag);
    o.hlavicky.emplace_back("Last-Modified", http_datum(st.st_mtim.tv_sec));
    o.hlavicky.emplace_back("Cache-Control", "no-cache");
    if (!kodovanie.empty()) o.hlavicky.emplace_back("Content-Encoding", kodovanie);
    const std::string ak_nie = z.hlavicka("if-none-match");
    const auto od = z_http_datumu(z.hlavicka("if-modified-since"));
    if (!ak_nie.empty() ? zhoduje(ak_nie, etag) : od && st.st_mtim.tv_sec <= *od) {
        o.kod = 304;
        return true;
    }
    bool zly = false;
    const auto r = rozsah(rozsah_, static_cast<size_t>(dlzka), zly);
    if (zly) {
        o.kod = 416;
        o.hlavicky.emplace_back("Content-Range", "bytes */" + std::to_string(dlzka));
        return true;
    }
    o.subor = ZoSuboru{f, 0, dlzka};
    if (r) {
        o.kod = 206;
        o.hlavicky.emplace_back("Content-Range", "bytes " + std::to_string(r->first) + "-" +
                                                     std::to_string(r->second - 1) + "/" +
                                                     std::to_string(dlzka));
        o.subor = ZoSuboru{f, r->first, r->second - r->first};
    }
    return true;
}
