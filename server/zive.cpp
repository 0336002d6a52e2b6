// SPDX-License-Identifier: MIT
#include "server/zive.h"

#include <algorithm>

#include "nahravka/nahravka.h"
#include "protokol/protokol.h"

namespace {

// Takes batches of a live game's lines into the database and passes lines on to the game's
// watchers as Server-Sent Events. A batch is checked against its ticket, then against the bytes
// already stored, and the joined recording is parsed and replayed before the new part is written.
// Byte offsets tie the two halves together: what a batch added and where it starts is the form in
// which watchers are fed, and each watcher's own offset decides what it still lacks. The
// registry's lock and a watcher's lock are taken one after the other, not nested.
Pripisane odmietnute(int kod, std::string ako, std::string preco) {
    Pripisane p;
    p.kod = kod;
    p.ako = std::move(ako);
    p.preco = std::move(preco);
    return p;
}

} // namespace

size_t Overene::Hra::bajtov() const {
    size_t b = sizeof(Hra) + vstup.capacity() + p.cakajuce.capacity();
    for (const Vstup &v : c.n.vstupy) b += sizeof v + v.bajty.capacity();
    return b;
}

std::optional<Overene::Hra> Overene::vezmi(const std::string &listok) {
    std::lock_guard z(m);
    const auto i = hry.find(listok);
    if (i == hry.end()) return std::nullopt;
    Hra h = std::move(i->second->second);
    bajtov -= h.bajtov();
    poradie.erase(i->second);
    hry.erase(i);
    return h;
}

void Overene::vrat(const std::string &listok, Hra h) {
    std::lock_guard z(m);
    if (const auto i = hry.find(listok); i != hry.end()) { // put back meanwhile
        bajtov -= i->second->second.bajtov();
        poradie.erase(i->second);
        hry.erase(i);
    }
    bajtov += h.bajtov();
    poradie.emplace_front(listok, std::move(h));
    hry[listok] = poradie.begin();
    while (bajtov > najviac && !poradie.empty()) {
        bajtov -= poradie.back().second.bajtov();
        hry.erase(poradie.back().first);
        poradie.pop_back();
    }
}

void Overene::zabudni(const std::string &listok) {
    vezmi(listok);
}

Pripisane pripis(const Databaza &db, const std::string &listok, int64_t od,
                 const std::string &riadky, int64_t teraz, const Overovac &overuj,
                 const std::string &adresa, int64_t z_adresy) {
    Overene nic;
    return pripis(db, listok, od, riadky, teraz, overuj, adresa, z_adresy, nic);
}

Pripisane pripis(const Databaza &db, const std::string &listok, int64_t od,
                 const std::string &riadky, int64_t teraz, const Overovac &overuj,
                 const std::string &adresa, int64_t z_adresy, Overene &overene) {
    if (!listok_servera(listok)) return odmietnute(404, "unknown_ticket", "no such ticket");
    const std::optional<Listok> l = db.listok(listok);
    if (!l) return odmietnute(404, "unknown_ticket", "no such ticket");
    if (l->pouzity) return odmietnute(409, "ended", "this ticket's game has ended");
    if (l->plati_do <= teraz) return odmietnute(410, "expired_ticket", "this ticket has expired");
    // A recording's lines hold no carriage return, which would end a line
    // of the watchers' stream.
    if ((!riadky.empty() && riadky.back() != '\n') || riadky.find('\r') != std::string::npos)
        return odmietnute(400, "bad_lines", "a batch is whole lines, each ended by its line end");
    // Another batch may land between the look and the write: looked at
    // again then, a few times at most.
    for (int pokus = 0; pokus < 4; ++pokus) {
        // Where this server's replay of the game stands, if it has one; it
        // is put back only once the database holds what it covers.
        std::optional<Overene::Hra> hra = overene.vezmi(listok);
        // The game's lines from where the batch begins or the replay here
        // stands, whichever comes first: what both need, and no more.
        const int64_t zac = std::clamp<int64_t>(od, 0, hra ? hra->dlzka : 0);
        const std::optional<Ziva> z = db.ziva_listka(listok, zac);
        const int64_t dlzka = z ? z->dlzka : 0;
        if (hra && hra->dlzka > dlzka) hra.reset();            // not of this game's lines
        const std::string mam = z ? z->riadky : std::string(); // from byte `zac`
        auto nechaj = [&] {
            if (hra) overene.vrat(listok, std::move(*hra));
        };
        if (od < 0 || od > dlzka) {
            nechaj();
            Pripisane p = odmietnute(409, "gap",
                                     "the batch does not follow the game's " +
                                         std::to_string(dlzka) + " bytes");
            p.dlzka = dlzka;
            return p;
        }
        const size_t spolocne = std::min(static_cast<size_t>(dlzka - od), riadky.size());
        if (mam.compare(static_cast<size_t>(od - zac), spolocne, riadky, 0, spolocne) != 0) {
            nechaj();
            Pripisane p = odmietnute(409, "rewrite", "the batch rewrites what the game holds");
            p.dlzka = dlzka;
            return p;
        }
        Pripisane p;
        p.kod = 200;
        p.ako = "appended";
        p.od = dlzka;
        p.nove = riadky.substr(spolocne);
        p.dlzka = dlzka + static_cast<int64_t>(p.nove.size());
        if (p.nove.empty() && z) {
            nechaj();
            p.id = z->id;
            return p;
        }
        if (static_cast<size_t>(p.dlzka) > najviac_tela) {
            nechaj();
            return odmietnute(413, "too_large", "the game is over the bound of a recording");
        }
        // A new game, where the address holds as many as it may.
        if (!z && z_adresy > 0 && db.zive_z_adresy(adresa, teraz) >= z_adresy)
            return odmietnute(429, "too_many",
                              "too many games in progress from this address; end one first");
        // The lines the replay here lacks: the database's beyond it, then
        // the batch's; a game not held here is read whole, once.
        Overene::Hra g = hra ? std::move(*hra) : Overene::Hra{};
        // A batch refused (or told to wait) leaves the replay here as it
        // was, so that the next one does not replay the game from its start.
        const Citac pred_c = g.c;
        const size_t pred_vstup = g.vstup.size();
        const int64_t pred_citani = g.citani;
        auto spat = [&](Pripisane r) {
            if (g.dlzka > 0) {
                g.c = pred_c;
                g.vstup.resize(pred_vstup);
                g.citani = pred_citani;
                overene.vrat(listok, std::move(g));
            }
            return r;
        };
        const size_t starych = g.c.n.vstupy.size(); // the last read, already played
        if (g.dlzka == 0) {
            const std::string vsetky = mam + p.nove;
            Citanie c = precitaj(vsetky);
            if (!c.n) return odmietnute(400, "bad_recording", "not a recording: " + c.chyba);
            g.c.n = std::move(*c.n);
            g.c.riadkov = static_cast<size_t>(std::count(vsetky.begin(), vsetky.end(), '\n'));
        } else if (!citaj_dalej(g.c,
                                std::string_view(mam).substr(static_cast<size_t>(g.dlzka - zac))) ||
                   !citaj_dalej(g.c, p.nove)) {
            return spat(odmietnute(400, "bad_recording", "not a recording: " + g.c.chyba));
        }
        const Nahravka &n = g.c.n;
        // Published as it comes: a ticket has no place in it, nor a table,
        // which the world's result shows at the end.
        if (n.listok)
            return spat(odmietnute(400, "bad_recording", "not a recording: a ticket in its lines"));
        if (n.tab != Nahravka::Tab::ziadna || n.cerstva || n.ulozenie)
            return spat(odmietnute(400, "bad_lines", "a live game is its header and reads alone"));
        if (n.seed != l->seed)
            return spat(odmietnute(422, "other_game",
                                   "the recording is of another game than its ticket's"));
        for (size_t i = starych; i < n.vstupy.size(); ++i) g.vstup += n.vstupy[i].bajty;
        g.citani += static_cast<int64_t>(n.vstupy.size() - starych);
        if (n.vstupy.size() > 1) g.c.n.vstupy.erase(g.c.n.vstupy.begin(), g.c.n.vstupy.end() - 1);
        if (g.vstup.size() > strop_bajtov)
            return spat(odmietnute(
                413, "too_large", "more than " + std::to_string(strop_bajtov) + " bytes of input"));
        // Its place in the input only moves to points the bytes before it
        // decide, which the input put back still holds.
        Overenie o;
        try {
            o = overuj(l->seed, g.vstup, g.p, jazyk_nahravky(n));
        } catch (...) {
            spat({});
            throw;
        }
        Davka d;
        d.listok = listok;
        d.od = dlzka;
        d.riadky = p.nove;
        d.den = o.dni;
        d.ostava = o.ostava;
        d.citani = g.citani;
        d.teraz = teraz;
        d.adresa = adresa;
        d.tabulka = l->tabulka;
        if (const auto id = db.pripis(d)) {
            g.dlzka = p.dlzka;
            overene.vrat(listok, std::move(g));
            p.id = *id;
            return p;
        }
    }
    return odmietnute(503, "busy", "the game is being added to at once; try again");
}

namespace {

// A piece holds at most this many bytes of lines (one longer line whole).
constexpr size_t najviac_dielu = 64 << 10;

Kus kus(std::string s) {
    return std::make_shared<const std::string>(std::move(s));
}

// `riadky` at byte `od` added to what the game holds here: what goes
// beyond it, in pieces. False when it leaves a gap, which nothing here
// can fill.
bool dopln(Vysielac::Hra &h, int64_t od, const std::string &riadky) {
    if (od > h.dlzka) return false;
    const size_t zac = static_cast<size_t>(h.dlzka - od);
    for (size_t i = zac; i < riadky.size();) {
        size_t k = riadky.size();
        if (k - i > najviac_dielu) {
            size_t j = riadky.rfind('\n', i + najviac_dielu - 1);
            if (j == std::string::npos || j < i) j = riadky.find('\n', i + najviac_dielu);
            k = j == std::string::npos ? riadky.size() : j + 1;
        }
        const int64_t o = od + static_cast<int64_t>(i);
        Kus r = kus(riadky.substr(i, k - i));
        h.diely.push_back({o, r, kus(udalost_riadkov(o, *r))});
        h.bajtov += r->size() + h.diely.back().udalost->size();
        h.dlzka = od + static_cast<int64_t>(k);
        i = k;
    }
    return true;
}

// What `d` lacks of what the game holds here, queued for it (its first
// piece cut where it stands, the rest shared); false once it is gone.
bool dodaj(const Vysielac::Hra &h, Divak &d) {
    const int64_t od = d.poslane >= 0 ? d.poslane : std::clamp<int64_t>(d.od, 0, h.dlzka);
    d.poslane = std::max(od, h.dlzka);
    if (od >= h.dlzka) return d.p.zije();
    auto i = std::upper_bound(h.diely.begin(), h.diely.end(), od,
                              [](int64_t o, const Vysielac::Diel &x) { return o < x.od; });
    --i; // the piece that holds byte `od`: the pieces start at 0
    std::vector<Kus> kusy;
    if (i->od == od) {
        kusy.push_back(i->udalost);
    } else {
        kusy.push_back(
            kus(udalost_riadkov(od, i->riadky->substr(static_cast<size_t>(od - i->od)))));
    }
    for (++i; i != h.diely.end(); ++i) kusy.push_back(i->udalost);
    return d.p.pis(std::move(kusy));
}

// `d` told the game's end, after what it lacks; it goes.
void dokonci(const Vysielac::Hra &h, Divak &d) {
    if (dodaj(h, d)) d.p.pis({h.koniec});
    d.p.zavri();
}

// Its watchers drop their whole copy of the game: they come back for it.
void zahod(Vysielac::Hra &h) {
    for (const auto &d : h.divaci) d->p.zavri();
    h.divaci.clear();
    h.diely.clear();
    h.cakaju.clear();
    h.dlzka = 0;
    h.bajtov = 0;
}

// The batches that waited for a read added in order; false when one still
// leaves a gap.
bool dopln_cakajuce(Vysielac::Hra &h) {
    std::sort(h.cakaju.begin(), h.cakaju.end(),
              [](const auto &x, const auto &y) { return x.first < y.first; });
    bool ok = true;
    for (const auto &[od, riadky] : h.cakaju) ok = ok && dopln(h, od, riadky);
    h.cakaju.clear();
    return ok;
}

} // namespace

int64_t Vysielac::pridaj(int64_t id, const std::shared_ptr<Divak> &d) {
    std::unique_lock z(m);
    // A read that takes longer (a database in trouble) holds no one past
    // a few seconds: they read it themselves.
    precitane.wait_for(z, std::chrono::seconds(5), [&] { return !hry[id].cita; });
    Hra &h = hry[id];
    h.naposledy = std::chrono::steady_clock::now();
    if (h.koniec) {
        dokonci(h, *d);
        return -1;
    }
    h.divaci.push_back(d);
    h.cita = true;
    return h.dlzka;
}

void Vysielac::precital(int64_t id) {
    {
        std::lock_guard z(m);
        if (const auto i = hry.find(id); i != hry.end()) {
            i->second.cita = false;
            // The read failed, and what waited for it is not enough alone.
            if (!i->second.cakaju.empty() && !dopln_cakajuce(i->second)) zahod(i->second);
        }
    }
    precitane.notify_all();
}

void Vysielac::zacni(int64_t id, const std::shared_ptr<Divak> &d, const std::string &listok,
                     int64_t od, const std::string &riadky) {
    std::lock_guard z(m);
    const auto i = hry.find(id);
    // Ended meanwhile: told then.
    if (i == hry.end() ||
        std::find(i->second.divaci.begin(), i->second.divaci.end(), d) == i->second.divaci.end())
        return;
    Hra &h = i->second;
    h.listok = listok;
    if (!dopln(h, od, riadky) || !dopln_cakajuce(h)) {
        zahod(h);
        return;
    }
    // Those begun are sent what the read added beyond them too.
    std::erase_if(h.divaci, [&](const std::shared_ptr<Divak> &x) {
        if ((x != d && x->poslane < 0) || dodaj(h, *x)) return false;
        x->p.zavri();
        return true;
    });
}

void Vysielac::posli(int64_t id, int64_t od, const std::string &nove) {
    std::lock_guard z(m);
    const auto i = hry.find(id);
    if (i == hry.end() || i->second.koniec) return;
    Hra &h = i->second;
    if (od > h.dlzka && h.cita) {
        // A watcher's read under way may lack it: kept for it, within a
        // bound (beyond it, they all come back for the game).
        if (h.cakaju.size() < 256) {
            h.cakaju.emplace_back(od, nove);
            return;
        }
    }
    if (!dopln(h, od, nove)) {
        zahod(h); // a batch missed: whoever was watching comes back for it
        return;
    }
    std::erase_if(h.divaci, [&h](const std::shared_ptr<Divak> &d) {
        if (d->poslane < 0 || dodaj(h, *d)) return false; // not begun: `zacni` sends it
        d->p.zavri(); // its client is gone or let its queue fill
        return true;
    });
}

void Vysielac::skonci(int64_t id, const std::optional<std::string> &nahravka,
                      const std::string &koniec) {
    std::lock_guard z(m);
    const auto i = hry.find(id);
    if (i == hry.end() || i->second.koniec) return;
    Hra &h = i->second;
    h.naposledy = std::chrono::steady_clock::now();
    if (nahravka) {
        // What the recording adds to the lines held, when they are its own.
        bool jej = static_cast<int64_t>(nahravka->size()) >= h.dlzka;
        for (const Diel &x : h.diely)
            jej = jej &&
                  nahravka->compare(static_cast<size_t>(x.od), x.riadky->size(), *x.riadky) == 0;
        if (jej) dopln(h, 0, *nahravka);
    }
    h.koniec = kus(udalost_konca(koniec));
    for (const auto &d : h.divaci) dokonci(h, *d);
    h.divaci.clear();
    usetri();
}

void Vysielac::usetri() {
    std::vector<std::pair<std::chrono::steady_clock::time_point, int64_t>> nikto;
    size_t spolu = 0;
    for (const auto &[id, h] : hry)
        if (h.divaci.empty() && !h.cita) {
            nikto.emplace_back(h.naposledy, id);
            spolu += h.bajtov;
        }
    std::sort(nikto.begin(), nikto.end());
    for (auto i = nikto.begin(); i != nikto.end() && spolu > najviac_nesledovanych; ++i) {
        spolu -= hry[i->second].bajtov;
        hry.erase(i->second);
    }
}

int64_t Vysielac::dlzka(int64_t id) {
    std::lock_guard z(m);
    const auto i = hry.find(id);
    return i == hry.end() ? 0 : i->second.dlzka;
}

size_t Vysielac::pocet(int64_t id) {
    std::lock_guard z(m);
    const auto i = hry.find(id);
    if (i == hry.end()) return 0;
    std::erase_if(i->second.divaci, [](const auto &d) { return !d->p.zije(); });
    return i->second.divaci.size();
}

std::vector<std::pair<int64_t, std::string>> Vysielac::sledovane() {
    std::lock_guard z(m);
    const auto teraz = std::chrono::steady_clock::now();
    std::vector<std::pair<int64_t, std::string>> r;
    for (auto i = hry.begin(); i != hry.end();) {
        Hra &h = i->second;
        std::erase_if(h.divaci, [](const auto &d) { return !d->p.zije(); });
        if (!h.divaci.empty()) h.naposledy = teraz;
        if (h.divaci.empty() && teraz - h.naposledy > std::chrono::minutes(1)) {
            i = hry.erase(i);
            continue;
        }
        if (!h.koniec && !h.divaci.empty() && !h.listok.empty()) r.emplace_back(i->first, h.listok);
        ++i;
    }
    usetri();
    return r;
}

std::string udalost_riadkov(int64_t od, const std::string &riadky) {
    // The id is the offset after the last byte, which is where a reconnecting watcher resumes: 5
    // bytes from 100 give id 105.
    std::string e =
        "event: riadky\nid: " + std::to_string(od + static_cast<int64_t>(riadky.size())) + "\n";
    for (size_t i = 0; i < riadky.size();) {
        const size_t k = riadky.find('\n', i);
        // A last piece without its line end still becomes a data line, and `i` then passes the
        // size and ends the loop.
        const size_t po = k == std::string::npos ? riadky.size() : k;
        e += "data: ";
        e.append(riadky, i, po - i);
        e += '\n';
        i = po + 1;
    }
    return e + "\n";
}

std::string udalost_konca(const std::string &data) {
    // `data` has to be a single line: a line break in it would end the data field early.
    return "event: koniec\ndata: " + data + "\n\n";
}

std::string sprava_servera(const Sprava &s) {
    return std::string(1, s.co) + " " + s.kto + " " + std::to_string(s.id) + " " +
           std::to_string(s.od);
}

std::optional<Sprava> sprava_servera(const std::string &s) {
    std::vector<std::string> pole;
    for (size_t i = 0; i <= s.size();) {
        const size_t k = std::min(s.find(' ', i), s.size());
        pole.push_back(s.substr(i, k - i));
        i = k + 1;
    }
    auto cislo = [](const std::string &x) -> std::optional<int64_t> {
        if (x.empty() || x.size() > 18 || x.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoll(x);
    };
    if (pole.size() != 4 || (pole[0] != "r" && pole[0] != "k") || pole[1].size() != 8 ||
        pole[1].find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    const auto id = cislo(pole[2]), od = cislo(pole[3]);
    if (!id || !od || *id < 1) return std::nullopt;
    return Sprava{pole[0][0], pole[1], *id, *od};
}
