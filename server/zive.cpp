// SPDX-License-Identifier: MIT
#include "server/zive.h"

#include <algorithm>

#include "nahravka/nahravka.h"
#include "nahravka/protokol.h"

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

Pripisane pripis(const Databaza &db, const std::string &listok, int64_t od,
                 const std::string &riadky, int64_t teraz, const Overovac &overuj) {
    // A malformed ticket gets the same answer as an unknown one and costs no database lookup.
    if (!listok_servera(listok)) return odmietnute(404, "unknown_ticket", "no such ticket");
    const std::optional<Listok> l = db.listok(listok);
    if (!l) return odmietnute(404, "unknown_ticket", "no such ticket");
    if (l->pouzity) return odmietnute(409, "ended", "this ticket's game has ended");
    // A ticket whose last moment equals `teraz` has already expired.
    if (l->plati_do <= teraz) return odmietnute(410, "expired_ticket", "this ticket has expired");
    // A recording's lines hold no carriage return, which would end a line
    // of the watchers' stream.
    if ((!riadky.empty() && riadky.back() != '\n') || riadky.find('\r') != std::string::npos)
        return odmietnute(400, "bad_lines", "a batch is whole lines, each ended by its line end");
    // Another batch may land between the look and the write: looked at
    // again then, a few times at most.
    for (int pokus = 0; pokus < 4; ++pokus) {
        const std::optional<Ziva> z = db.ziva_listka(listok);
        const std::string mam = z ? z->riadky : std::string();
        const int64_t dlzka = static_cast<int64_t>(mam.size());
        // Tested before the casts to `size_t` below, where a negative offset would turn into a
        // huge one. The length goes back with the refusal, so the sender can tell where to go on
        // from.
        if (od < 0 || od > dlzka) {
            Pripisane p = odmietnute(409, "gap",
                                     "the batch does not follow the game's " +
                                         std::to_string(dlzka) + " bytes");
            p.dlzka = dlzka;
            return p;
        }
        // The part of the batch that lies over stored bytes. With 100 bytes held, 50 bytes sent
        // from 80 overlap by 20; those must match, the other 30 are new, and the game grows to
        // 130.
        const size_t spolocne = std::min(static_cast<size_t>(dlzka - od), riadky.size());
        if (mam.compare(static_cast<size_t>(od), spolocne, riadky, 0, spolocne) != 0) {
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
        // A resend that adds nothing succeeds without a parse, a replay or a write. It needs a
        // stored game, since the id comes from there.
        if (p.nove.empty() && z) {
            p.id = z->id;
            return p;
        }
        // The bound is on the whole game, not on the batch, and is tested before the costlier
        // parse and replay.
        if (static_cast<size_t>(p.dlzka) > najviac_tela)
            return odmietnute(413, "too_large", "the game is over the bound of a recording");
        const std::string spolu = mam + p.nove;
        const Citanie c = precitaj(spolu);
        if (!c.n) return odmietnute(400, "bad_recording", "not a recording: " + c.chyba);
        // Published as it comes: a ticket has no place in it.
        if (c.n->listok)
            return odmietnute(400, "bad_recording", "not a recording: a ticket in its lines");
        if (c.n->seed != l->seed)
            return odmietnute(422, "other_game",
                              "the recording is of another game than its ticket's");
        // The replay starts from the seed with the inputs of the entire recording, not just those
        // of this batch.
        std::string vstup;
        for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
        const Overenie o = overuj(l->seed, vstup);
        // `dlzka` names the length all the checks above were made against. With no id returned,
        // the next round reads the game again and repeats every check on the new bytes.
        if (const auto id = db.pripis(listok, dlzka, p.nove, o.dni, o.ostava, teraz)) {
            p.id = *id;
            return p;
        }
    }
    return odmietnute(503, "busy", "the game is being added to at once; try again");
}

namespace {

// Lines of a game from byte `od` to a watcher that has what it was sent:
// the part it lacks; false when it missed some or is gone.
bool dodaj(Divak &d, int64_t od, const std::string &nove) {
    // The caller holds `d.m`. For a watcher at 100, 50 bytes from 80 end at 130: the first 20 are
    // skipped and 100 to 130 go out.
    const int64_t koniec = od + static_cast<int64_t>(nove.size());
    if (koniec <= d.poslane) return true; // it has these already
    if (od > d.poslane) return false;
    const size_t preskoc = static_cast<size_t>(d.poslane - od);
    if (!d.pis(udalost_riadkov(d.poslane, nove.substr(preskoc)))) return false;
    // Moved only after `pis` took the bytes, so the offset does not count lines that were refused.
    d.poslane = koniec;
    return true;
}

} // namespace

void Vysielac::pridaj(int64_t id, const std::shared_ptr<Divak> &d) {
    std::lock_guard z(m);
    divaci[id].push_back(d);
}

void Vysielac::zacni(const std::shared_ptr<Divak> &d, const std::string &riadky, int64_t od) {
    std::lock_guard z(d->m);
    // An offset taken from a reconnecting watcher may lie outside the game: below zero means from
    // the start, past the end means nothing is sent now.
    od = std::clamp<int64_t>(od, 0, static_cast<int64_t>(riadky.size()));
    bool ok = true;
    if (od < static_cast<int64_t>(riadky.size()))
        ok = d->pis(udalost_riadkov(od, riadky.substr(static_cast<size_t>(od))));
    // Set before the held lines are gone through, because `dodaj` measures them against it and
    // drops what `riadky` already contained. From here on `posli` writes to the watcher directly.
    d->poslane = static_cast<int64_t>(riadky.size());
    for (const auto &[o, n] : d->cakajuce) ok = ok && dodaj(*d, o, n);
    d->cakajuce.clear();
    // The game ended before this watcher began; `skonci` left the event here and has already taken
    // the watcher off the list.
    if (d->koniec) {
        d->pis(udalost_konca(*d->koniec));
        ok = false;
    }
    if (!ok) d->zavri();
}

void Vysielac::posli(int64_t id, int64_t od, const std::string &nove) {
    std::vector<std::shared_ptr<Divak>> komu;
    {
        std::lock_guard z(m);
        const auto i = divaci.find(id);
        if (i == divaci.end()) return;
        // Copied so that `m` is free while the watchers are written to; the shared pointers keep
        // them alive meanwhile.
        komu = i->second;
    }
    std::vector<Divak *> prec;
    for (const auto &d : komu) {
        std::lock_guard z(d->m);
        // Not begun yet: the lines wait for `zacni`, which knows what the watcher has by then.
        if (d->poslane < 0) {
            d->cakajuce.emplace_back(od, nove);
        } else if (!dodaj(*d, od, nove)) {
            d->zavri(); // it missed some, or its client is gone: it goes
            prec.push_back(d.get());
        }
    }
    if (prec.empty()) return;
    std::lock_guard z(m);
    // `skonci` may have removed the game since the copy was made; this then creates an empty list,
    // which is erased again below.
    auto &v = divaci[id];
    for (Divak *d : prec) std::erase_if(v, [d](const auto &x) { return x.get() == d; });
    if (v.empty()) {
        divaci.erase(id);
        listky.erase(id);
    }
}

void Vysielac::skonci(int64_t id, const std::string &koniec) {
    std::vector<std::shared_ptr<Divak>> komu;
    {
        std::lock_guard z(m);
        const auto i = divaci.find(id);
        if (i != divaci.end()) {
            // Taken out under the lock, so a later `posli` or a second `skonci` no longer finds
            // these watchers and the end is told once.
            komu.swap(i->second);
            divaci.erase(i);
        }
        listky.erase(id);
    }
    for (const auto &d : komu) {
        std::lock_guard z(d->m);
        if (d->poslane < 0) {
            d->koniec = koniec; // told once it has begun
            continue;
        }
        d->pis(udalost_konca(koniec));
        d->zavri();
    }
}

size_t Vysielac::pocet(int64_t id) {
    std::lock_guard z(m);
    const auto i = divaci.find(id);
    // Counts watchers that are registered but not yet begun as well.
    return i == divaci.end() ? 0 : i->second.size();
}

void Vysielac::listok(int64_t id, const std::string &l) {
    std::lock_guard z(m);
    // Comes after `pridaj`: a ticket whose game has no watcher is dropped by the next `sledovane`.
    listky[id] = l;
}

std::vector<std::pair<int64_t, std::string>> Vysielac::sledovane() {
    std::lock_guard z(m);
    std::vector<std::pair<int64_t, std::string>> r;
    for (auto i = listky.begin(); i != listky.end();) {
        // Tickets of games nobody watches any more are cleared out during the walk; `erase` hands
        // back the next position.
        if (!divaci.contains(i->first)) {
            i = listky.erase(i);
            continue;
        }
        r.push_back(*i++);
    }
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
