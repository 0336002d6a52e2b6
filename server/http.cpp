// SPDX-License-Identifier: MIT
#include "server/http.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;

std::string dekoduj(std::string_view s, bool plus) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string von;
    von.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            von += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            von += plus && s[i] == '+' ? ' ' : s[i];
        }
    }
    return von;
}

std::string odkial(const std::string &adresa) {
    error_code ec;
    const asio::ip::address a = asio::ip::make_address(adresa, ec);
    if (ec || !a.is_v6()) return adresa;
    const asio::ip::address_v6 v6 = a.to_v6();
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    asio::ip::address_v6::bytes_type b = v6.to_bytes();
    std::fill(b.begin() + 8, b.end(), 0);
    return asio::ip::address_v6(b).to_string() + "/64";
}

namespace {

auto trvanie(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s));
}

struct Tok;

// One thread of the loop: a context of its own, so that what it runs needs
// no lock, and the streams on it that have more queued: one wakeup takes
// all those given pieces since the last (a line to ten thousand watchers is
// a few wakeups a thread, not one a watcher).
struct Slucka {
    asio::io_context io{1};
    std::mutex m;
    std::vector<std::shared_ptr<Tok>> zobud;
};

// The loop's state, owned by `sluz_http`: the loop's threads (declared
// last, so that the connections they still hold end before the counts
// they give back), the workers, and the connections counted. Connections
// go to the loop's threads in turn.
struct Stav {
    Hranice h;
    Aplikacia &app;
    std::mutex m;
    size_t spojeni = 0;
    std::map<std::string, size_t> adresy;
    std::atomic<int> rozpracovane{0}; // answers under way
    std::atomic<bool> konci{false};
    asio::thread_pool prac;
    std::vector<std::shared_ptr<Slucka>> slucky;
    size_t dalsia = 0; // the acceptor's alone
    Stav(const Hranice &h_, Aplikacia &a)
        : h(h_), app(a), prac(static_cast<size_t>(std::max(1, h_.pracovnikov))) {
        for (int i = 0; i < std::max(1, h_.vlakien); ++i)
            slucky.push_back(std::make_shared<Slucka>());
    }
    asio::io_context &io() { return slucky[0]->io; }
};

// A connection's place among the counted ones, given back as it ends;
// counted by where it is from (`odkial`).
struct Miesto {
    Stav &s;
    std::string adresa, kluc;
    bool ma = false;
    Miesto(Stav &s_, std::string a) : s(s_), adresa(std::move(a)), kluc(odkial(adresa)) {
        std::lock_guard z(s.m);
        auto i = s.adresy.find(kluc);
        const size_t z_adresy = i == s.adresy.end() ? 0 : i->second;
        if (s.spojeni >= s.h.spojeni || z_adresy >= s.h.na_adresu) return;
        ++s.spojeni;
        ++s.adresy[kluc];
        ma = true;
    }
    ~Miesto() {
        if (!ma) return;
        std::lock_guard z(s.m);
        --s.spojeni;
        if (auto i = s.adresy.find(kluc); i != s.adresy.end() && --i->second == 0)
            s.adresy.erase(i);
    }
};

Ziadost ziadost(const http::request<http::string_body> &q, const std::string &adresa) {
    Ziadost z;
    z.metoda = std::string(q.method_string());
    const std::string_view ciel(q.target().data(), q.target().size());
    const size_t otaznik = ciel.find('?');
    z.cesta = dekoduj(ciel.substr(0, otaznik), false);
    if (otaznik != std::string_view::npos) {
        std::string_view dotaz = ciel.substr(otaznik + 1);
        while (!dotaz.empty()) {
            const size_t amp = dotaz.find('&');
            const std::string_view par = dotaz.substr(0, amp);
            const size_t rovna = par.find('=');
            if (!par.empty())
                z.parametre.emplace(dekoduj(par.substr(0, rovna), true),
                                    rovna == std::string_view::npos
                                        ? std::string()
                                        : dekoduj(par.substr(rovna + 1), true));
            if (amp == std::string_view::npos) break;
            dotaz.remove_prefix(amp + 1);
        }
    }
    for (const auto &f : q) {
        std::string meno(f.name_string());
        std::transform(meno.begin(), meno.end(), meno.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        z.hlavicky.emplace(std::move(meno), std::string(f.value()));
    }
    z.adresa = adresa;
    z.odkial = odkial(adresa);
    return z;
}

// What a client sent after an answer that ends its connection, read and
// thrown away (twice the bound of a body at most, for 5 s at most): a
// client still sending is told its answer rather than reset, which would
// throw the answer away unread.
asio::awaitable<void> dobehni(beast::tcp_stream &st, size_t najviac) {
    error_code ec;
    st.socket().shutdown(tcp::socket::shutdown_send, ec);
    st.expires_after(std::chrono::seconds(5));
    std::vector<char> b(65536);
    for (size_t spolu = 0; spolu < najviac && !ec;)
        spolu += co_await st.async_read_some(asio::buffer(b),
                                             asio::redirect_error(asio::use_awaitable, ec));
}

// A body from a file: its head, then the file's bytes a piece at a time.
asio::awaitable<void> napis_subor(Stav &s, beast::tcp_stream &st, Odpoved &o, unsigned verzia,
                                  bool hlava, bool zostane, error_code &ec) {
    http::response<http::empty_body> r{static_cast<http::status>(o.kod), verzia};
    if (!o.druh.empty()) r.set(http::field::content_type, o.druh);
    for (const auto &[k, v] : o.hlavicky) r.set(k, v);
    r.keep_alive(zostane);
    r.content_length(o.subor->dlzka);
    st.expires_after(trvanie(s.h.sekund_odpovede));
    http::response_serializer<http::empty_body> sr{r};
    co_await http::async_write_header(st, sr, asio::redirect_error(asio::use_awaitable, ec));
    std::vector<char> b(hlava ? 0 : 64 << 10);
    for (uint64_t poz = o.subor->od, koniec = poz + o.subor->dlzka;
         !hlava && !ec && poz < koniec;) {
        const ssize_t n = pread(*o.subor->fd, b.data(),
                                static_cast<size_t>(std::min<uint64_t>(b.size(), koniec - poz)),
                                static_cast<off_t>(poz));
        if (n <= 0) { // the file cut short under it: the answer can't be whole
            ec = asio::error::eof;
            break;
        }
        co_await asio::async_write(st, asio::buffer(b.data(), static_cast<size_t>(n)),
                                   asio::redirect_error(asio::use_awaitable, ec));
        poz += static_cast<uint64_t>(n);
    }
}

asio::awaitable<void> napis(Stav &s, beast::tcp_stream &st, Odpoved &o, unsigned verzia, bool hlava,
                            bool zostane, error_code &ec) {
    if (o.subor) co_return co_await napis_subor(s, st, o, verzia, hlava, zostane, ec);
    http::response<http::string_body> r{static_cast<http::status>(o.kod), verzia};
    if (!o.druh.empty()) r.set(http::field::content_type, o.druh);
    for (const auto &[k, v] : o.hlavicky) r.set(k, v);
    r.keep_alive(zostane);
    const size_t dlzka = o.telo.size();
    if (!hlava) r.body() = std::move(o.telo);
    // A 304 has no body and names none: its length would be the 200's.
    if (o.kod != 304) r.content_length(dlzka);
    st.expires_after(trvanie(s.h.sekund_odpovede));
    co_await http::async_write(st, r, asio::redirect_error(asio::use_awaitable, ec));
}

// A stream's queue, filled from any thread, emptied by its connection.
struct Tok {
    std::mutex m;
    std::vector<Kus> fronta;
    size_t bajtov = 0; // queued in `fronta` and not yet taken, the head aside
    bool koniec = false, prec = false;
    asio::steady_timer budik;        // woken (on the connection's thread) when there is more
    beast::tcp_stream *st = nullptr; // while it is streamed; touched on its thread alone
    bool pise = false;               // its own write is under way; on its thread alone
    std::chrono::steady_clock::time_point napisane; // written to last; on its thread alone
    explicit Tok(const asio::any_io_executor &ex) : budik(ex) {}
};

enum class Hned {
    hotovo, // all written: its stream has nothing to do
    zobud,  // its stream is to go on: what is left, or its end
    prec,   // its client is gone
};

// What is queued for `t`, written at once where the client's socket takes
// it all without waiting (a line's event, to a client that keeps up), on
// the connection's thread: no wakeup of its stream, no deadline. What the
// socket does not take goes back to the front of the queue, for the stream
// to write as ever.
Hned napis_hned(Tok &t) {
    if (!t.st) return Hned::zobud;
    if (t.pise) return Hned::hotovo; // it looks at its queue once its write is done
    // The queue's pieces traded for an empty vector that keeps its room: a
    // line to thousands of streams allocates nothing here.
    static thread_local std::vector<Kus> b;
    struct Pusti {
        ~Pusti() { b.clear(); } // the pieces let go, the room kept
    } pusti;
    {
        std::lock_guard z(t.m);
        if (t.prec) return Hned::prec;
        if (t.koniec) return Hned::zobud;
        b.swap(t.fronta);
        t.bajtov = 0;
    }
    if (b.empty()) return Hned::hotovo;
    error_code ec;
    size_t n = 0;
    // One call takes a bounded number of pieces: the rest waits its turn.
    for (size_t i = 0; i < b.size() && !ec;) {
        std::array<asio::const_buffer, 16> kusy;
        size_t k = 0, chcel = 0;
        for (; k < kusy.size() && i + k < b.size(); ++k) {
            kusy[k] = asio::buffer(*b[i + k]);
            chcel += b[i + k]->size();
        }
        const size_t m =
            t.st->socket().write_some(std::span<const asio::const_buffer>(kusy.data(), k), ec);
        n += m;
        if (m < chcel) break;
        i += k;
    }
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
        std::lock_guard z(t.m);
        t.prec = true;
        return Hned::prec;
    }
    if (n > 0) t.napisane = std::chrono::steady_clock::now();
    // What was not written, in order, before whatever came meanwhile.
    std::vector<Kus> zvysok;
    for (const Kus &k : b) {
        if (n >= k->size()) {
            n -= k->size();
            continue;
        }
        zvysok.push_back(n ? std::make_shared<const std::string>(k->substr(n)) : k);
        n = 0;
    }
    if (zvysok.empty()) return Hned::hotovo;
    std::lock_guard z(t.m);
    size_t bajtov = 0;
    for (const Kus &k : zvysok) bajtov += k->size();
    t.fronta.insert(t.fronta.begin(), zvysok.begin(), zvysok.end());
    t.bajtov += bajtov;
    return Hned::zobud;
}

// `t` woken on its thread `l`: with the others that were given pieces
// since that thread last woke its streams.
void zobud(Slucka &l, std::shared_ptr<Tok> t) {
    bool prvy = false;
    {
        std::lock_guard z(l.m);
        prvy = l.zobud.empty();
        l.zobud.push_back(std::move(t));
    }
    if (!prvy) return;
    asio::post(l.io, [&l] {
        std::vector<std::shared_ptr<Tok>> v;
        {
            std::lock_guard z(l.m);
            v.swap(l.zobud);
        }
        for (const auto &t : v) {
            const Hned h = napis_hned(*t);
            // A client that let its queue fill is dropped at once: its
            // write, stuck, is cancelled.
            if (h == Hned::prec && t->st) t->st->close();
            if (h != Hned::hotovo) t->budik.cancel();
        }
    });
}

// A stream's client is gone once its end of the connection closes: found
// at once, not at the next write, so that it is counted no longer. What it
// sends meanwhile is read and thrown away.
void hlidaj(const std::shared_ptr<Tok> &t) {
    if (!t->st) return;
    t->st->socket().async_wait(tcp::socket::wait_read, [t](error_code ec) {
        if (!t->st || ec == asio::error::operation_aborted) return;
        if (!ec) {
            char b[4096];
            error_code e;
            t->st->socket().non_blocking(true, e);
            const size_t n = t->st->socket().read_some(asio::buffer(b), e);
            if (e == asio::error::would_block || (!e && n > 0)) return hlidaj(t);
        }
        {
            std::lock_guard z(t->m);
            t->prec = true;
        }
        t->budik.cancel();
    });
}

// A streamed answer: its head, then whatever is queued, as it comes, until
// it is ended, the client is gone, or it let its buffer fill. A comment
// line after each quiet spell keeps proxies from closing it.
asio::awaitable<void> tec(Stav &s, const std::shared_ptr<Slucka> &slucka, beast::tcp_stream &st,
                          Odpoved &o, error_code &ec) {
    std::string hlava = "HTTP/1.1 " + std::to_string(o.kod) + " " +
                        std::string(http::obsolete_reason(static_cast<http::status>(o.kod))) +
                        "\r\n";
    if (!o.druh.empty()) hlava += "Content-Type: " + o.druh + "\r\n";
    for (const auto &[k, v] : o.hlavicky) hlava += k + ": " + v + "\r\n";
    hlava += "Connection: close\r\n\r\n";
    // A stream's client that stops reading holds a small kernel buffer, and
    // what piles up behind it is the queue's, bounded.
    error_code nic;
    st.socket().set_option(asio::socket_base::send_buffer_size(64 << 10), nic);
    st.socket().non_blocking(true, nic); // for what is written at once
    auto tok = std::make_shared<Tok>(st.get_executor());
    tok->st = &st;
    tok->napisane = std::chrono::steady_clock::now();
    {
        std::lock_guard z(tok->m);
        tok->fronta.push_back(std::make_shared<const std::string>(std::move(hlava)));
    }
    const std::weak_ptr<Tok> w = tok;
    const std::weak_ptr<Slucka> wl = slucka;
    const size_t najviac = s.h.najviac_prudu;
    Prud prud;
    prud.pis = [w, wl, najviac](std::vector<Kus> kusy) {
        const auto t = w.lock();
        if (!t) return false;
        size_t n = 0;
        for (const Kus &k : kusy) n += k->size();
        {
            std::lock_guard z(t->m);
            if (t->prec || t->koniec) return false;
            // One batch of any size goes (a game so far may be large, and
            // its pieces are shared); what piles up behind an unread one
            // is bounded.
            if (t->bajtov > 0 && t->bajtov + n > najviac) {
                t->prec = true;
            } else {
                t->fronta.insert(t->fronta.end(), std::make_move_iterator(kusy.begin()),
                                 std::make_move_iterator(kusy.end()));
                t->bajtov += n;
            }
        }
        bool prec = false;
        {
            std::lock_guard z(t->m);
            prec = t->prec;
        }
        if (const auto l = wl.lock()) zobud(*l, t);
        return !prec;
    };
    prud.zavri = [w, wl] {
        if (const auto t = w.lock()) {
            {
                std::lock_guard z(t->m);
                t->koniec = true;
            }
            if (const auto l = wl.lock()) zobud(*l, t);
        }
    };
    prud.zije = [w] {
        const auto t = w.lock();
        if (!t) return false;
        std::lock_guard z(t->m);
        return !t->prec && !t->koniec;
    };
    hlidaj(tok);
    ++s.rozpracovane;
    co_await asio::co_spawn(
        s.prac,
        [&]() -> asio::awaitable<void> {
            try {
                o.prud(prud);
            } catch (...) {
                prud.zavri();
            }
            co_return;
        },
        asio::use_awaitable);
    --s.rozpracovane;
    static const Kus komentar = std::make_shared<const std::string>(":\n\n");
    for (;;) {
        std::vector<Kus> b;
        bool koniec = false;
        {
            std::lock_guard z(tok->m);
            if (tok->prec) break;
            b.swap(tok->fronta);
            tok->bajtov = 0;
            koniec = tok->koniec;
        }
        if (!b.empty()) {
            std::vector<asio::const_buffer> kusy;
            kusy.reserve(b.size());
            for (const Kus &k : b) kusy.emplace_back(k->data(), k->size());
            st.expires_after(trvanie(s.h.sekund_odpovede));
            tok->pise = true;
            co_await asio::async_write(st, kusy, asio::redirect_error(asio::use_awaitable, ec));
            tok->pise = false;
            if (ec) break;
            tok->napisane = std::chrono::steady_clock::now();
            continue;
        }
        if (koniec || s.konci) break;
        // Whatever is queued from here on cancels the wait, or is written
        // at once: its wakeup runs on this thread after the wait has begun.
        // The quiet spell counts from the last byte written, either way.
        tok->budik.expires_at(tok->napisane + trvanie(s.h.sekund_ticha));
        error_code t;
        co_await tok->budik.async_wait(asio::redirect_error(asio::use_awaitable, t));
        if (!t && std::chrono::steady_clock::now() - tok->napisane >= trvanie(s.h.sekund_ticha)) {
            std::lock_guard z(tok->m);
            tok->fronta.push_back(komentar);
            tok->bajtov += komentar->size();
        }
    }
    tok->st = nullptr;
    st.socket().cancel(nic); // the watch on the client's end
    std::lock_guard z(tok->m);
    tok->koniec = true;
}

// One request, from its first byte in `buf` to its answer written: whether
// the connection goes on.
asio::awaitable<bool> jedna(Stav &s, const std::shared_ptr<Slucka> &slucka, beast::tcp_stream &st,
                            beast::flat_buffer &buf, const std::string &adresa) {
    error_code ec;
    st.expires_after(trvanie(s.h.sekund_ziadosti));
    http::request_parser<http::string_body> p;
    p.header_limit(static_cast<uint32_t>(s.h.najviac_hlavy));
    p.body_limit(s.h.najviac_tela);
    co_await http::async_read_header(st, buf, p, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset)
        co_return false;
    Odpoved o;
    Ziadost z;
    bool hotova = false, zahod = false;
    // A length over the bound is told at the head's end, which has come
    // whole by then.
    const bool dlhe = ec == http::error::body_limit;
    if (dlhe) ec = {};
    if (ec) {
        z.adresa = adresa;
        z.odkial = odkial(adresa);
        o = s.app.chyba(ec == http::error::header_limit ? 431 : 400,
                        ec == http::error::header_limit ? "the request's head is too large"
                                                        : "a bad request");
        o.zavriet = hotova = zahod = true;
    } else {
        z = ziadost(p.get(), adresa);
        // A head cut off by its length is not done: its length is not asked.
        const bool ma_telo =
            dlhe || (p.is_header_done() && (p.chunked() || p.content_length().value_or(0) > 0));
        if (ma_telo && !s.app.berie_telo(z)) {
            o = s.app.chyba(z.metoda == "GET" || z.metoda == "HEAD" ? 400 : 404,
                            "no such resource takes a body");
            o.zavriet = hotova = zahod = true;
        } else if (dlhe) {
            z.privela = zahod = true;
        } else if (ma_telo) {
            if (beast::iequals(p.get()[http::field::expect], "100-continue")) {
                http::response<http::empty_body> pokracuj{http::status::continue_, 11};
                co_await http::async_write(st, pokracuj,
                                           asio::redirect_error(asio::use_awaitable, ec));
                if (ec) co_return false;
            }
            co_await http::async_read(st, buf, p, asio::redirect_error(asio::use_awaitable, ec));
            if (ec == http::error::body_limit) {
                z.privela = zahod = true;
            } else if (ec == beast::error::timeout) {
                co_return false;
            } else if (ec) {
                o = s.app.chyba(400, "the body could not be read");
                o.zavriet = hotova = true;
            } else {
                z.telo = std::move(p.get().body());
            }
        }
    }
    if (!hotova) {
        // The answer on a worker, which may wait for the database or a
        // replay; the connection's thread goes on with the others.
        ++s.rozpracovane;
        o = co_await asio::co_spawn(
            s.prac,
            [&]() -> asio::awaitable<Odpoved> {
                Odpoved r;
                try {
                    s.app.obsluz(z, r);
                } catch (...) {
                    r = s.app.chyba(500, "the server failed");
                }
                co_return r;
            },
            asio::use_awaitable);
        --s.rozpracovane;
    }
    if (o.prud) {
        Odpoved zaznam;
        zaznam.kod = o.kod;
        zaznam.zavriet = true;
        co_await tec(s, slucka, st, o, ec);
        s.app.zapis(z, zaznam);
        co_return false;
    }
    if (zahod) o.zavriet = true;
    const bool zostane = !o.zavriet && !ec && p.get().keep_alive() && !s.konci;
    Odpoved zaznam;
    zaznam.kod = o.kod;
    zaznam.zavriet = o.zavriet;
    co_await napis(s, st, o, ec ? 11 : p.get().version(), z.metoda == "HEAD", zostane, ec);
    s.app.zapis(z, zaznam);
    if (!ec && zahod) co_await dobehni(st, 2 * s.h.najviac_tela);
    co_return !ec && zostane;
}

asio::awaitable<void> spojenie(Stav &s, std::shared_ptr<Slucka> slucka, tcp::socket sock) {
    error_code ec;
    const tcp::endpoint kto = sock.remote_endpoint(ec);
    if (ec) co_return;
    sock.set_option(tcp::no_delay(true), ec); // an answer goes out whole, not held for an ACK
    beast::tcp_stream st(std::move(sock));
    try {
        const Miesto miesto(s, kto.address().to_string());
        if (!miesto.ma) {
            // Over a cap: told to come back, and closed.
            Odpoved o = s.app.chyba(503, "too many connections; try again");
            o.hlavicky.emplace_back("Retry-After", "5");
            co_await napis(s, st, o, 11, false, false, ec);
            co_return;
        }
        // The request's deadline counts from its first byte; the wait for
        // that byte, from the connection or the last answer, is the idle
        // time. A byte is all a waiting connection holds.
        beast::flat_buffer buf(s.h.najviac_hlavy);
        char prvy = 0;
        for (bool dalej = true; dalej && !s.konci;) {
            if (buf.size() == 0) {
                buf.shrink_to_fit();
                st.expires_after(trvanie(s.h.sekund_necinnosti));
                const size_t n = co_await st.async_read_some(
                    asio::buffer(&prvy, 1), asio::redirect_error(asio::use_awaitable, ec));
                if (ec || n == 0) break;
                asio::buffer_copy(buf.prepare(1), asio::buffer(&prvy, 1));
                buf.commit(1);
            }
            dalej = co_await jedna(s, slucka, st, buf, miesto.adresa);
        }
    } catch (...) {
        // A connection that failed is closed, as one that ended.
    }
    st.socket().shutdown(tcp::socket::shutdown_both, ec);
    st.close();
}

asio::awaitable<void> prijimaj(Stav &s, tcp::acceptor &a) {
    for (;;) {
        error_code ec;
        const std::shared_ptr<Slucka> &l = s.slucky[s.dalsia++ % s.slucky.size()];
        tcp::socket sock(l->io);
        co_await a.async_accept(sock, asio::redirect_error(asio::use_awaitable, ec));
        if (!a.is_open() || ec == asio::error::operation_aborted) co_return;
        if (ec) {
            // Out of files: the waiting connections stay queued a moment.
            asio::steady_timer t(s.io(), std::chrono::milliseconds(100));
            co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        asio::co_spawn(l->io, spojenie(s, l, std::move(sock)), asio::detached);
    }
}

} // namespace

int sluz_http(const std::string &hostitel, long long port, const Hranice &h, Aplikacia &app,
              const std::function<void(int)> &pocuva, const sigset_t &signaly_) {
    // Every file allowed: a connection is a file.
    rlimit r{};
    size_t suborov = h.spojeni + 64;
    if (getrlimit(RLIMIT_NOFILE, &r) == 0) {
        if (r.rlim_cur < r.rlim_max) {
            r.rlim_cur = r.rlim_max;
            setrlimit(RLIMIT_NOFILE, &r);
            getrlimit(RLIMIT_NOFILE, &r);
        }
        if (r.rlim_cur != RLIM_INFINITY) suborov = static_cast<size_t>(r.rlim_cur);
    }
    Hranice hr = h;
    hr.spojeni = std::min(h.spojeni, suborov > 128 ? suborov - 64 : suborov / 2);
    Stav s(hr, app);

    error_code ec;
    tcp::endpoint kde;
    const auto adr = asio::ip::make_address(hostitel, ec);
    if (!ec) {
        kde = tcp::endpoint(adr, static_cast<unsigned short>(port));
    } else {
        tcp::resolver res(s.io());
        const auto v = res.resolve(hostitel, std::to_string(port), ec);
        if (!ec && !v.empty()) kde = *v.begin();
    }
    tcp::acceptor a(s.io());
    if (!ec) a.open(kde.protocol(), ec);
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec); // a quick restart
    if (!ec) a.bind(kde, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        std::fprintf(stderr, "vandrola-server: %s:%lld: %s\n", hostitel.c_str(), port,
                     ec.message().c_str());
        return 1;
    }
    pocuva(a.local_endpoint().port());

    asio::co_spawn(s.io(), prijimaj(s, a), asio::detached);
    std::vector<std::thread> vlakna;
    for (const auto &l : s.slucky)
        vlakna.emplace_back([&io = l->io] {
            const auto praca = asio::make_work_guard(io); // a thread with no connection yet waits
            io.run();
        });

    // A signal stops it: no new connections, and the answers under way
    // finish (for 5 s at most) before the loop ends.
    sigset_t signaly = signaly_;
    int sig = 0;
    sigwait(&signaly, &sig);
    s.konci = true;
    asio::post(s.io(), [&] { a.close(); });
    for (int i = 0; i < 100 && s.rozpracovane > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto &l : s.slucky) l->io.stop();
    for (auto &v : vlakna) v.join();
    s.prac.stop();
    s.prac.join();
    return 0;
}
