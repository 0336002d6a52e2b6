// SPDX-License-Identifier: MIT
#include "game/hra.h"

// Shows the rules of the bet, waits for the player and clears the screen for the first withdrawal.
void uvod(Hra &h) {
    // The figures in this text are plain words: the 40000 km and the 20 thousand repeat the
    // starting values in `Stav`, and the 80 days repeat the limit tested in `hra`, so a change
    // there needs one here.
    static const char *const riadky[] = {
        "                     VANDROLA ver.1.2\n\n",
        "Jedného pekného dňa si sa v šenku stavil s piatimi chlapíkmi, o päť tácov, že\n",
        "sa zahráš na Trundolfa a za 80 dní v pohode zmákneš 40000 km, čo je zhruba\n",
        "obvod našej matičky Zeme. Na moria som sa v tejto hre vykašľal (alebo vysral?)\n",
        "takže sa môžeš pohybovať iba autobusom, vlakom, alebo po svojich. To posledné\n",
        "je síce najspoľahlivejšie a aj najlacnejšie, ale tak by ti to trvalo minimálne\n",
        "tri roky. Vlaky bývajú zvyčajne drahšie, ale vôbec ťa nevyčerpávajú, nie je to\n",
        "to pravidlom, ale bývajú rýchlejšie a dá sa v nich cestovať na čierno. Keď už\n",
        "sa tu točí o tých peniazoch, tak na začiatku máš 20 tisíc a máš ich v banke.\n",
        "V banke sú relatívne v bezpečí. Ale na platby cestovného potrebuješ hotovosť.\n",
        "Ako to budeš riešiť je tvoja vec. Ja ti len môžem popriať šťastnú a hlavne\n",
        "rýchlu cestu. Keď už sme pri tej rýchlosti. Cena dop. prostriedku nezávisí od\n",
        "jeho rýchlosti! Tak ešte raz, šťastnú cestu...\n\n",
        "                    <Treskni do klávesy s nápisom Enter>\n\n\n\n\n\n",
        "PS: Ak potrebuješ súrne ukončiť hru, tak 'Ctrl-Pause'",
    };
    for (const char *r : riadky) text(h.k, r);
    freebuff(h.k);
    // When input has ended the intro stays on screen, and `hraj` adds the closing line end.
    if (h.k.dosiel) return;
    zmaz(h.k);
}
