// SPDX-License-Identifier: MIT
#include "game/hra.h"

// Closes a day: `vecer` turns the unused hours into rest, then either forces a day off on an
// exhausted player or rolls one of seven night events, each a function here. The events change
// only the cash or the bank balance, and those that print something end in `freebuff`, so the
// message can be read before the next day.
static void kradez(Hra &h) {
    Stav &s = h.s;
    if (s.hotovost > 0) {
        pis_n(h.k, s.hotovost,
              "Ukradli ti %ld peňazí, čo si mal pri sebe.\nĽudia sú proste svine.\a\n",
              "Ukradli ti %ld peňazí, čo si mal pri sebe.\nĽudia sú proste svine.\a\n",
              static_cast<long>(s.hotovost));
        // Only the cash is lost; money in the bank is out of the thief's reach.
        s.hotovost = 0;
    } else {
        text(h.k, "Chcel ťa okradnúť taký chlapčisko, ale mal smolu.\nTeraz nemáš u seba "
                  "žiadne prachy, chvalabohu.\n");
    }
    freebuff(h.k);
}

static void rodicia(Hra &h) {
    text(h.k, "Spomenuli si na teba rodičia, poľutovali ťa, že čo robíš sám v tom bezcitnom\n");
    text(h.k, "svete a na účte ti pribudlo 2000 peňazí.\n");
    h.s.banka += 2000;
    freebuff(h.k);
}

static void kasino(Hra &h) {
    Stav &s = h.s;
    // The stake, 200 to 500 in tens, is drawn before the cash is checked, so this event uses up a
    // draw even when the player is too poor to gamble. Moving the check up would shift every later
    // draw of a seeded game.
    h.d.n = static_cast<int16_t>((random(h.r, 31) + 20) * 10);
    if (s.hotovost < 200) return;
    // The loss is capped by the cash: with 350 in hand and a stake of 420 the player loses 350 and
    // ends at zero, never below.
    int64_t strata = s.hotovost < h.d.n ? s.hotovost : h.d.n;
    text(h.k, "Povedal si si, že to dnes roztočíš v kasíne. Bohužiaľ to nedopadlo tak,\n");
    pis_n(h.k, strata, "ako si si predstavoval a prehral si tam %d peňazí...\n\a",
          "ako si si predstavoval a prehral si tam %d peňazí...\n\a", static_cast<int>(strata));
    s.hotovost -= strata;
    freebuff(h.k);
}

static void penazenka(Hra &h) {
    // 0 to 1000 plus 100: a find of 100 to 1100.
    h.d.n = static_cast<int16_t>(random(h.r, 1001) + 100);
    pis_n(h.k, h.d.n,
          "Našiel si peňaženku, v ktorej bolo %d peňazí.\nŽiadnu adresu si vnútri nenašiel,",
          "Našiel si peňaženku, v ktorej bolo %d peňazí.\nŽiadnu adresu si vnútri nenašiel,",
          h.d.n);
    text(h.k, " takže tie prachy sú tvoje.\n");
    h.s.hotovost += h.d.n;
    freebuff(h.k);
}

static void kraska(Hra &h) {
    Stav &s = h.s;
    text(h.k, "Večer na teba žmurkla jedna kráska. Začalo to pár pohárikmi, skončili ste\n");
    text(h.k, "posteľnou gymnastikou. Strávili ste spolu noc. Ty si sa zamiloval, chcel si\n");
    text(h.k, "s ňou dokonca ďalej cestovať, ale ona ti to skasírovala na 500 peňazí a \n");
    // Three cases by cash: from 500 up exactly 500 is taken, from 100 to 499 all of it, and below
    // 100 nothing.
    if (s.hotovost >= 500) {
        text(h.k, "romantika bola v prdeli...\n");
        s.hotovost -= 500;
    } else if (s.hotovost >= 100) {
        pis_n(h.k, s.hotovost,
              "keďže ty toľko nemáš, vzala si tvojich %ld peňazí a vraj ťa už nechce ani\n",
              "keďže ty toľko nemáš, vzala si tvojich %ld peňazí a vraj ťa už nechce ani\n",
              static_cast<long>(s.hotovost));
        text(h.k, "vidieť.\n");
        s.hotovost = 0;
    } else {
        text(h.k, "keďže ty nemáš ani stovku, ľutovala, že ťa nenakazila a veľmi nasraná\nodišla.");
    }
    freebuff(h.k);
}

static void riaditel(Hra &h) {
    // An account under 100 is skipped without a message or a wait, which also keeps this event
    // from pushing the balance below zero.
    if (h.s.banka < 100) return;
    text(h.k, "Riaditeľ banky, kam si si vložil svoje peniaze si chcel prilepšiť k svojmu\n");
    text(h.k, "úbohému platu a tak rafinovane pobral s každého účtu jednu stovečku. Ale\n");
    text(h.k,
         "prišli mu na to, chudiatkovi. Bolo to v novinách. Tú stovečku si už ale\nnevidel.\a");
    h.s.banka -= 100;
    freebuff(h.k);
}

static void polievka(Hra &h) {
    text(h.k, "Snažíš sa žiť skromne. Raz si si kupoval ako obvykle svoju obľúbenú\n");
    text(h.k, "saklíkovú polievku Chemopack Soap a tu čo nevidíš, vyhral si 1000 peňazí.\n");
    text(h.k, "Pošlú ti to na tvoje konto.");
    h.s.banka += 1000;
    freebuff(h.k);
}

void vecer(Hra &h) {
    Stav &s = h.s;
    freebuff(h.k); // normally the wait that keeps the day's last messages on screen
    if (h.k.dosiel) return;
    // Each unused hour restores 20 energy, and this comes before the exhaustion test: -80 with
    // five hours left becomes 20 and the player carries on, while -150 becomes -50 and he
    // collapses.
    s.energia += static_cast<int16_t>(20 * h.d.hodiny);
    s.oddych += h.d.hodiny;
    zmaz(h.k);
    if (s.energia < 0) {
        udalost(h, Udalost::kolaps);
        text(h.k, "Si úplne zničený. Posledné dni boli veľmi vyčerpávajúce.\nMusel si si dožičiť "
                  "deň voľna...");
        s.den += 1;
        s.energia = 100;
        // The lost day is booked as 12 hours of rest, matching the 12 hours a day that `zaver`
        // divides by.
        s.oddych += 12;
        freebuff(h.k);
        return;
    }
    // Values 1 to 7 pick an event, about one chance in 20 each; 0 and 8 to 19 leave the night
    // quiet. A collapse has returned already and makes no draw.
    switch (random(h.r, 20)) {
    case 1: kradez(h); break;
    case 2: rodicia(h); break;
    case 3: kasino(h); break;
    case 4: penazenka(h); break;
    case 5: kraska(h); break;
    case 6: riaditel(h); break;
    case 7: polievka(h); break;
    default: break; // most nights bring nothing, not even a wait
    }
}
