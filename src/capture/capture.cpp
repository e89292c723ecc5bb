#include "capture/capture.h"

#include <future>
#include <mutex>
#include <set>
#include <unordered_set>
#include <system_error>

#include <fmt/format.h>

#include "capture/copie_par_cliche.h"
#include "capture/destination_dossier.h"
#include "capture/fichier_a_envoyer.h"
#include "commun/atelier.h"
#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/empreinte.h"
#include "commun/json.h"
#include "commun/machine.h"
#include "commun/octets_secrets.h"
#include "commun/reserve_tampons.h"
#include "commun/texte.h"
#include "elements/controle.h"
#include "elements/liste_fichiers.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/fichiers.h"
#include "plateforme/heure_locale.h"
#include "plateforme/systeme.h"
#include "plateforme/verrou_ecriture.h"
#include "reglages/reglages.h"
#include "secret/scelle.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t delai_export_registre = 120;
// Files smaller than this are sent side by side on a few threads when an element has at least so many.
constexpr std::uint64_t seuil_petit_fichier = seuil_copie_en_chaine;
constexpr std::size_t petits_fichiers_min = 64;
// Small files read whole ahead of the one being sent, at most (give or take a batch of the workshop).
constexpr std::size_t fichiers_lus_en_avance = 128;
constexpr std::size_t max_en_ligne = 500;

// The job's temporary folder, private to this user: the settings step writes the Wi-Fi keys there in clear.
// Held while the job runs (another run's start leaves it alone, a signal that ends the program erases it), and
// erased in every outcome: its files zero-filled, then the folder removed.
struct DossierTravail {
  fs::path chemin;
  std::optional<DossierSecretTenu> tenu;
  DossierTravail(const DossierTravail&) = delete;
  DossierTravail& operator=(const DossierTravail&) = delete;
  DossierTravail(fs::path c, std::optional<DossierSecretTenu> t) : chemin(std::move(c)), tenu(std::move(t)) {}
  ~DossierTravail() { effacer_dossier_secret(chemin); }
};

// Creates the job's temporary folder (with the missing ancestors of the system's temporary folder).
Resultat<fs::path> creer_dossier_travail() {
  const fs::path temporaire = dossier_temporaire();
  std::error_code e;
  fs::create_directories(temporaire, e);
  if (e && !fs::is_directory(temporaire)) return Erreur{erreur_systeme(e)};
  const fs::path chemin = temporaire / (std::string(prefixe_dossier_capture) + hex_aleatoire(6));
  if (auto cree = creer_dossier_prive(chemin); !cree) return cree.erreur();
  return chemin;
}

std::string sans_prefixe_software(std::string_view cle) {
  constexpr std::string_view prefixe = "HKCU\\Software\\";
  while (cle.starts_with(prefixe)) cle.remove_prefix(prefixe.size());
  return std::string(cle);
}

// The first line of the text with something on it, without white space around.
std::string premiere_ligne(std::string_view texte) {
  texte = rogner(texte);
  return std::string(rogner(texte.substr(0, texte.find_first_of("\r\n"))));
}

std::string raison_echec_export(const ResultatCommande& r, bool code_zero) {
  if (code_zero) return "aucun fichier écrit";
  if (r.code == -1) return r.erreur;
  if (r.code == -2) return "délai dépassé";
  std::string message = premiere_ligne(r.erreur);
  if (message.empty()) message = premiere_ligne(r.sortie);
  if (message.empty()) return fmt::format("code de sortie {}", r.code);
  return fmt::format("code de sortie {} : {}", r.code, message);
}

FichierAEnvoyer fichier_mesure(fs::path chemin, std::string rel) {
  FichierAEnvoyer f{std::move(chemin), std::move(rel), 0, 0};
  if (auto meta = taille_et_date(f.chemin)) {
    f.taille = meta->taille;
    f.mtime = meta->mtime;
  }
  return f;
}

// The state of one capture, shared by its steps.
struct Capture {
  Progression& p;
  DestinationCapture& destination;
  CacheCliches& cliches;
  const fs::path& dossier_temp;
  const fs::path& dossier_profil;
  bool profil_courant;
  const OptionsCapture& options;
  Manifeste manifeste;
  Controle controle;
  std::set<std::string> chemins_envoyes;  // lower-cased: NTFS would not tell them apart
  // The site-password exports travel sealed only: no element's walk sends them in clear.
  FichiersEcartes exports;
  // Taken up in a folder that held files: the prefixes of its elements, and the files listed but not sent
  // (unreadable or online only, lower-cased), whose earlier copy stays; what else lies under the prefixes
  // and was not sent is of a capture cut short there.
  bool reprise = false;
  std::vector<std::string> prefixes_elements{};
  std::unordered_set<std::string> gardes_sans_envoi{};

  bool annule() const { return p.annuler.load(); }

  // The relative path a file takes: its own, or a free variant when another file already went there.
  std::string chemin_libre(const std::string& rel) {
    if (!chemins_envoyes.contains(minuscules(rel))) return rel;
    std::string libre = nom_libre(rel, [&](const std::string& c) { return chemins_envoyes.contains(minuscules(c)); });
    ajouter_journal(p, fmt::format("{} : un autre fichier a déjà été envoyé sous ce nom, copié sous {}", rel, libre));
    return libre;
  }

  void compter(ManElement& man, const std::string& rel, std::string empreinte, std::uint64_t taille) {
    controle[rel] = std::move(empreinte);
    chemins_envoyes.insert(minuscules(rel));
    man.fichiers += 1;
    man.taille += taille;
  }

  // The folders of the element being sent.
  std::vector<fs::path> dossiers{};
  // For each of them, whether it is a source folder itself: opened as named (a link followed), as the walk
  // opened it; the folders found below it are never links.
  std::vector<bool> dossiers_sources{};
  // The folder of the file in hand, open for the files after it (one per thread that sends).
  struct SourceOuverte {
    std::uint32_t numero = FichierAEnvoyer::hors_dossier;
    DossierOuvert dossier;
    std::vector<unsigned char> lecture;  // where the thread reads the files it reads whole
  };
  SourceOuverte source_ouverte{};

  // A small file read whole and digested ahead of its turn, for a destination that takes files so.
  struct FichierLu {
    std::vector<unsigned char> octets;
    std::string empreinte;
    bool lu = false;  // else it goes the usual way in its turn, where a failure is told
    bool pret = false;  // `octets` hold what the destination made ready of it (preparer_lu)
  };

  // Buffers of files read whole and sent, taken again by the next reads: no fresh memory for each
  // file. Within octets_tampons_lus_max bytes.
  mutable std::mutex verrou_tampons_lus{};
  mutable ReserveTampons tampons_lus{8 * 1024 * 1024};

  std::vector<unsigned char> tampon_lu() const {
    std::lock_guard<std::mutex> g(verrou_tampons_lus);
    return tampons_lus.prendre();
  }
  void rendre_tampon_lu(std::vector<unsigned char> t) const {
    std::lock_guard<std::mutex> g(verrou_tampons_lus);
    (void)tampons_lus.garder(t);
  }

  // Reads a small file to its end; not read when it fails, is cancelled or has grown past a small file.
  FichierLu lire_entier(const FichierAEnvoyer& f, SourceOuverte& ouverte) const {
    FichierLu lu;
    if (annule()) return lu;
    auto ouverture = ouvrir(f, ouverte);
    auto* source = std::get_if<std::unique_ptr<SourceOctets>>(&ouverture);
    if (!source) return lu;
    // One byte more than announced, so that the end usually comes with the first read. The thread's
    // own buffer: what goes on to the job's thread is taken from the shared ones.
    std::vector<unsigned char>& octets = ouverte.lecture;
    octets.resize(static_cast<std::size_t>(f.taille) + 1);
    std::size_t n = 0;
    for (;;) {
      if (n == octets.size()) {
        if (n >= seuil_petit_fichier) return lu;
        octets.resize(std::min<std::size_t>(2 * n, seuil_petit_fichier));
      }
      const LectureBloc bloc = (*source)->lire(std::span<unsigned char>(octets).subspan(n));
      if (bloc.erreur) return lu;
      if (bloc.lus == 0) break;
      n += bloc.lus;
    }
    octets.resize(n);
    HacheurBlake3 hacheur;
    hacheur.ajouter(octets);
    lu.empreinte = hacheur.empreinte_hex();
    lu.lu = true;
    // The destination's own form of it, made here rather than in its turn; else the bytes themselves.
    lu.octets = tampon_lu();
    lu.pret = destination.preparer_lu(f.rel, octets, lu.empreinte, f.mtime, lu.octets);
    if (!lu.pret) std::swap(lu.octets, octets);
    return lu;
  }

  fs::path chemin_de(const FichierAEnvoyer& f) const {
    return f.dossier == FichierAEnvoyer::hors_dossier ? f.chemin : dossiers[f.dossier] / f.nom;
  }

  // A listed file is opened inside its folder.
  OuvertureLecture ouvrir(const FichierAEnvoyer& f, SourceOuverte& ouverte) const {
    if (f.dossier == FichierAEnvoyer::hors_dossier) return ouvrir_lecture_partagee(f.chemin);
    if (f.dossier != ouverte.numero) {
      ouverte.numero = FichierAEnvoyer::hors_dossier;
      ouverte.dossier = DossierOuvert();
      auto ouverture = DossierOuvert::ouvrir(dossiers[f.dossier], !dossiers_sources[f.dossier]);
      if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) return *erreur;
      ouverte.numero = f.dossier;
      ouverte.dossier = std::move(std::get<DossierOuvert>(ouverture));
    }
    return ouvrir_lecture_partagee_dans(ouverte.dossier, f.nom);
  }

  // The file's digest at the destination, found there or sent; a file held open by another program
  // comes back as a Source failure of kind FichierVerrouille, for the shadow copy.
  // `lu`: the file read whole beforehand, if it was.
  ResultatEnvoi lire_et_envoyer(const FichierAEnvoyer& f, const std::string& rel, DestinationCapture& vers,
                                SourceOuverte& ouverte, const FichierLu* lu = nullptr) const {
    if (auto empreinte = vers.empreinte_existante(rel, f.taille, f.mtime, &p.annuler)) {
      if (!annule()) p.fait.fetch_add(f.taille);
      return std::move(*empreinte);
    }
    if (lu && lu->lu)
      return lu->pret ? vers.envoyer_pret(lu->octets, lu->empreinte, p)
                      : vers.envoyer_lu(rel, lu->octets, lu->empreinte, f.mtime, p);
    auto ouverture = ouvrir(f, ouverte);
    if (auto* source = std::get_if<std::unique_ptr<SourceOctets>>(&ouverture))
      return vers.envoyer_fichier(rel, **source, f.taille, f.mtime, p);
    return echec_source(erreur_lecture(std::get<ErreurSysteme>(ouverture)));
  }

  // The outcome of one file, taken in the list's order; a failure that stops the job comes back.
  std::optional<std::string> conclure(const FichierAEnvoyer& f, const std::string& rel, ResultatEnvoi resultat,
                                      ManElement& man) {
    if (const auto* erreur = std::get_if<ErreurEnvoi>(&resultat);
        erreur && erreur->genre == ErreurEnvoi::Genre::Source && erreur->cause == GenreErreur::FichierVerrouille)
      resultat = copie_par_cliche(FichierAEnvoyer{chemin_de(f), rel, f.taille, f.mtime}, p, cliches, destination);
    if (auto* empreinte = std::get_if<std::string>(&resultat)) {
      compter(man, rel, std::move(*empreinte), f.taille);
      return std::nullopt;
    }
    const auto& erreur = std::get<ErreurEnvoi>(resultat);
    switch (erreur.genre) {
      case ErreurEnvoi::Genre::Source:
        // An earlier copy under this name is not this file as listed (else it was taken as it is): it goes.
        ajouter_journal(p, fmt::format("{} : {}", rel, erreur.texte));
        return std::nullopt;
      case ErreurEnvoi::Genre::Fatale:
        return erreur.texte;
      case ErreurEnvoi::Genre::Annule:
        break;
    }
    return std::string(texte_transfert_annule);
  }

  // Sends one file; a failure that stops the job comes back.
  std::optional<std::string> envoyer(const FichierAEnvoyer& f, ManElement& man) {
    if (annule()) return std::string(texte_transfert_annule);
    const std::string rel = chemin_libre(f.rel);
    fixer_statut_partage(p, rel);
    return conclure(f, rel, lire_et_envoyer(f, rel, destination, source_ouverte), man);
  }

  // Small files go side by side on a few threads, each with a destination of its own, or are read
  // there ahead of their turn for a destination that takes them read; the larger ones and everything
  // said of each file (counts, journal, shadow copies) stay on this thread, in order.
  std::unique_ptr<Atelier> atelier{};
  std::vector<std::unique_ptr<DestinationCapture>> voies{};
  std::vector<SourceOuverte> sources_voies{};

  // Worth it for many small files, when the destination takes them from several threads and no two
  // files of the list may want the same name (the free names are given one file at a time).
  bool en_parallele(const std::vector<FichierAEnvoyer>& lot) {
    std::size_t petits = 0;
    for (const auto& f : lot)
      if (f.taille < seuil_petit_fichier) ++petits;
    if (petits < petits_fichiers_min) return false;
    if (!atelier) {
      const std::size_t nb = fils_petits_fichiers();
      if (nb < 2) return false;
      for (std::size_t i = 0; i < nb && !destination.prend_fichiers_lus(); ++i) {
        auto voie = destination.autre_voie();
        if (!voie) {
          voies.clear();
          return false;
        }
        voies.push_back(std::move(voie));
      }
      sources_voies.resize(nb);
      atelier = std::make_unique<Atelier>(nb);
    }
    return noms_sans_conflit(lot, chemins_envoyes);
  }

  std::optional<std::string> envoyer_en_parallele(const std::vector<FichierAEnvoyer>& lot, ManElement& man) {
    const bool par_lus = voies.empty();
    std::vector<ResultatEnvoi> resultats(par_lus ? 0 : lot.size());
    std::vector<FichierLu> lus(par_lus ? lot.size() : 0);
    for (auto& s : sources_voies) s = SourceOuverte();
    atelier->lancer(
        lot.size(),
        [&](std::size_t i, std::size_t fil) {
          const FichierAEnvoyer& f = lot[i];
          if (f.taille >= seuil_petit_fichier) return;  // sent from this thread, in its turn
          if (par_lus) {
            lus[i] = lire_entier(f, sources_voies[fil]);
            return;
          }
          if (annule()) {
            resultats[i] = envoi_annule();
            return;
          }
          resultats[i] = lire_et_envoyer(f, f.rel, *voies[fil], sources_voies[fil]);
        },
        // Files read ahead wait in memory for their turn: not too many. Files written here go
        // folder by folder, each thread in a folder of its own.
        par_lus ? fichiers_lus_en_avance : 0, par_lus ? std::vector<std::uint32_t>{} : groupes_par_dossier(lot));
    // Every way out stops the threads before the results go.
    struct Arret {
      Atelier& atelier;
      ~Arret() { atelier.arreter(); }
    } arret{*atelier};
    for (std::size_t i = 0; i < lot.size(); ++i) {
      const FichierAEnvoyer& f = lot[i];
      if (annule()) return std::string(texte_transfert_annule);
      std::optional<std::string> echec;
      if (f.taille >= seuil_petit_fichier) {
        echec = envoyer(f, man);
      } else {
        fixer_statut_partage(p, f.rel);
        atelier->attendre(i);
        if (par_lus) {
          FichierLu lu = std::move(lus[i]);
          echec = conclure(f, f.rel, lire_et_envoyer(f, f.rel, destination, source_ouverte, &lu), man);
          rendre_tampon_lu(std::move(lu.octets));
        } else {
          echec = conclure(f, f.rel, std::move(resultats[i]), man);
        }
      }
      if (echec) return echec;
    }
    return std::nullopt;
  }

  std::optional<std::string> capturer_element(const Element& e) {
    if (annule()) return std::string(texte_transfert_annule);
    // The element's preparation may take minutes: what was sent before it goes meanwhile.
    if (auto envoi = destination.transmettre(); !envoi) return envoi.texte_erreur();
    fixer_texte_partage(p, e.nom);
    ManElement man;
    man.id = e.id;
    man.cat = e.cat;
    man.nom = e.nom;
    man.note = e.note;
    man.origine = e.origine;
    for (const auto& s : e.sources) {
      man.prefixes.push_back(s.prefixe);
      if (reprise) prefixes_elements.push_back(s.prefixe);
    }

    std::vector<FichierAEnvoyer> lot;
    if (e.reglage) {
      // What a capture cut short here left of this setting (another wallpaper, networks sealed with another
      // code) would be restored with this one's.
      if (reprise)
        for (auto place : places_reglage(e.id)) prefixes_elements.emplace_back(place);
      auto reglages = capturer_reglages(e.id, dossier_temp, dossier_profil, profil_courant, options.code_protection);
      if (!reglages) {
        ajouter_journal(p, fmt::format("{} : {}", e.nom, reglages.texte_erreur()));
      } else {
        for (const auto& remarque : reglages->remarques) ajouter_journal(p, fmt::format("{} : {}", e.nom, remarque));
        for (const auto& f : reglages->fichiers) lot.push_back(fichier_mesure(f.chemin, f.rel));
      }
    }

    for (const auto& cle : e.registre) {
      const std::string rel = rel_export_registre(cle);
      const fs::path fichier = dossier_temp / chemin_utf8(rel.substr(rel.rfind('/') + 1));
      const ResultatCommande r =
          executer_avec_delai({"reg", "export", cle, texte_chemin(fichier), "/y"}, delai_export_registre);
      if (r.code == 0 && est_fichier_regulier(fichier)) {
        FichierAEnvoyer f = fichier_mesure(fichier, rel);
        f.mtime = 0;
        lot.push_back(std::move(f));
        man.registre.emplace_back(cle, rel);
      } else {
        ajouter_journal(p, fmt::format("{} : export du registre {} impossible ({})", e.nom, cle,
                                       raison_echec_export(r, r.code == 0)));
      }
    }

    dossiers.clear();
    dossiers_sources.clear();
    source_ouverte = SourceOuverte();
    for (const auto& s : e.sources) {
      if (auto a = attributs_fichier(s.chemin); a && a->fichier) {
        if (!exports.contient(s.chemin, a->taille))
          lot.push_back(FichierAEnvoyer{s.chemin, s.prefixe, a->taille, a->mtime});
        continue;
      }
      parcourir_fichiers(s.chemin, e.exclusions, &p.annuler, &exports,
                         [&](const DossierParcouru& d, std::vector<FichierParcouru>& fichiers) {
                           const auto numero = static_cast<std::uint32_t>(dossiers.size());
                           dossiers.push_back(d.chemin);
                           dossiers_sources.push_back(d.rel.empty());
                           for (auto& f : fichiers) {
                             if (f.en_ligne) {
                               if (reprise) gardes_sans_envoi.insert(minuscules(s.prefixe + "/" + f.rel));
                               manifeste.nb_en_ligne += 1;
                               if (manifeste.en_ligne.size() < max_en_ligne)
                                 manifeste.en_ligne.push_back(texte_chemin(d.chemin / f.nom));
                               continue;
                             }
                             lot.push_back(FichierAEnvoyer{{}, s.prefixe + "/" + f.rel, f.taille, f.mtime, numero,
                                                           std::move(f.nom)});
                           }
                         });
    }
    // A cancel raised while the folders were listed cut the listing short: the element is incomplete.
    if (annule()) return std::string(texte_transfert_annule);

    if (en_parallele(lot)) {
      if (auto echec = envoyer_en_parallele(lot, man)) return echec;
    } else {
      for (const auto& f : lot)
        if (auto echec = envoyer(f, man)) return echec;
    }
    manifeste.elements.push_back(std::move(man));
    return std::nullopt;
  }

  // Seals and sends the site-password files; the ones to delete once the capture is confirmed.
  Resultat<std::vector<fs::path>> mots_de_passe() {
    std::vector<fs::path> a_supprimer;
    if (!options.code_protection) return a_supprimer;
    for (const auto& [navigateur, chemin] : options.fichiers_mots_de_passe) {
      fixer_texte_partage(p, fmt::format("Mots de passe — {}", navigateur));
      OctetsSecrets clair;
      if (auto erreur = lire_secret(chemin, clair)) {
        ajouter_journal(p, fmt::format("Mots de passe {} : {}", navigateur, erreur->texte));
        continue;
      }
      auto scelle = sceller(*options.code_protection, clair.octets);
      clair.effacer();
      if (!scelle) return scelle.erreur();
      auto envoi = destination.envoyer_octets(fmt::format("secrets/motsdepasse/{}.csv.chiffre", navigateur), *scelle);
      if (!envoi) return envoi.erreur();
      manifeste.mots_de_passe.push_back(navigateur);
      if (options.supprimer_exports) a_supprimer.push_back(chemin);
    }
    return a_supprimer;
  }

  Resultat<std::vector<std::string>> executer(const std::vector<Element>& elements) {
    reprise = destination.tenait_des_fichiers();
    manifeste.app = app_manifeste;
    manifeste.format = format_manifeste;
    manifeste.version = version_manifeste;
    manifeste.mode = options.mode;
    manifeste.date = heure_locale("%Y-%m-%dT%H:%M:%S");
    manifeste.pc = nom_machine();
    manifeste.profil = texte_chemin(dossier_profil);
    manifeste.utilisateur = chemin_texte(dossier_profil);
    manifeste.client = options.client;
    manifeste.tech = options.technicien;
    manifeste.nettoyage = options.octets_liberes;
    manifeste.vss = options.avec_cliches;

    // The witness's key derivation is slow on purpose: it runs beside the elements (its thread is
    // waited for on every way out), and its outcome is taken for the manifest.
    std::future<Resultat<std::string>> temoin;
    if (options.code_protection)
      temoin = std::async(std::launch::async | std::launch::deferred,
                          [code = *options.code_protection] { return sceller_temoin(code); });
    for (const auto& e : elements)
      if (auto echec = capturer_element(e)) return Erreur{std::move(*echec)};
    // A capture cut short in this folder (maybe another customer's profile folder of the same name, the same
    // day) left files that this one did not send: the restore would copy them with these.
    if (reprise) {
      auto garder = [&](const std::string& rel) {
        return chemins_envoyes.contains(rel) || gardes_sans_envoi.contains(rel);
      };
      if (auto retrait = destination.retirer_restes(prefixes_elements, garder); !retrait) return retrait.erreur();
    }
    if (temoin.valid()) {
      auto scelle = temoin.get();
      if (!scelle) return scelle.erreur();
      manifeste.temoin = std::move(*scelle);
    }

    auto exports_scelles = mots_de_passe();
    if (!exports_scelles) return exports_scelles.erreur();

    manifeste.erreurs = p.journal.avec([](const std::vector<std::string>& journal) {
      return std::vector<std::string>(journal.begin(),
                                      journal.begin() + std::min(journal.size(), max_lignes_manifeste));
    });

    auto texte_controle = ecrire_controle(controle);
    if (!texte_controle) return texte_controle.erreur();
    if (auto envoi = destination.envoyer_octets(nom_fichier_controle, octets_de(*texte_controle)); !envoi)
      return envoi.erreur();
    auto texte_manifeste = ecrire_manifeste(manifeste);
    if (!texte_manifeste) return texte_manifeste.erreur();
    if (auto envoi = destination.envoyer_octets(nom_fichier_manifeste, octets_de(*texte_manifeste)); !envoi)
      return envoi.erreur();
    auto abimes = destination.terminer_envoi();
    if (!abimes) return abimes.erreur();

    // The exported files go only once the destination has confirmed the whole capture; their bytes first.
    for (const auto& chemin : *exports_scelles) (void)effacer_fichier_secret(chemin);
    return std::move(*abimes);
  }

  static std::span<const unsigned char> octets_de(const std::string& texte) {
    return {reinterpret_cast<const unsigned char*>(texte.data()), texte.size()};
  }
};

}  // namespace

OptionsCapture options_capture_essai(std::optional<std::string> code_protection) {
  OptionsCapture o;
  o.mode = "migration";
  o.client = "Essai";
  o.technicien = "Essai";
  o.code_protection = std::move(code_protection);
  return o;
}

std::string nom_libre_numero(std::string_view rel, unsigned numero) {
  const auto barre = rel.rfind('/');
  const std::size_t debut_nom = barre == std::string_view::npos ? 0 : barre + 1;
  auto point = rel.rfind('.');
  if (point == std::string_view::npos || point <= debut_nom) point = rel.size();
  return fmt::format("{} ({}){}", rel.substr(0, point), numero, rel.substr(point));
}

std::string rel_export_registre(std::string_view cle) {
  HacheurBlake3 h;
  h.ajouter(minuscules(cle));
  const Empreinte e = h.empreinte();
  return fmt::format("registre/{}_{}.reg", en_slug(sans_prefixe_software(cle)), en_hex(std::span(e).first(5)));
}

bool noms_sans_conflit(const std::vector<FichierAEnvoyer>& lot, const std::set<std::string>& envoyes) {
  std::unordered_set<std::string> noms;
  noms.reserve(lot.size());
  for (const auto& f : lot) {
    std::string nom = minuscules(f.rel);
    if (envoyes.contains(nom) || !noms.insert(std::move(nom)).second) return false;
  }
  const std::size_t n = extension_partielle.size();
  for (const auto& nom : noms)
    if (nom.size() > n && nom.ends_with(extension_partielle) && noms.contains(nom.substr(0, nom.size() - n)))
      return false;
  return true;
}

Resultat<BilanCapture> executer_capture(const std::vector<Element>& elements,
                                        std::unique_ptr<DestinationCapture> destination, Progression& progression,
                                        const fs::path& dossier_profil, bool profil_courant,
                                        const OptionsCapture& options) {
  auto chemin_temp = creer_dossier_travail();
  if (!chemin_temp) return chemin_temp.erreur();
  DossierTravail temp(*chemin_temp, tenir_dossier_secret(*chemin_temp));
  CacheCliches cliches(options.avec_cliches);

  std::vector<fs::path> exports;
  for (const auto& [navigateur, chemin] : options.fichiers_mots_de_passe) exports.push_back(chemin);
  Capture capture{progression, *destination, cliches, temp.chemin, dossier_profil, profil_courant, options, {}, {}, {},
                  fichiers_ecartes(exports)};
  std::optional<Resultat<std::vector<std::string>>> issue;
  try {
    issue.emplace(capture.executer(elements));
  } catch (const std::exception& x) {
    issue.emplace(Erreur{fmt::format("Erreur interne : {}", x.what())});
  }

  const std::uint64_t nb_cliches = nombre_cliches(cliches);
  supprimer_cliche(cliches);
  if (!*issue) return issue->erreur();
  return BilanCapture{std::move(capture.manifeste), std::move(issue->valeur()), nb_cliches};
}

void effacer_dossiers_capture_abandonnes(const fs::path& temporaire) {
  pour_dossiers_prives_abandonnes(temporaire, prefixe_dossier_capture, 12, effacer_dossier_secret);
}

std::string texte_capture_en_cours(const std::filesystem::path& dossier) {
  return fmt::format("Une autre capture écrit déjà dans {} : attendez qu'elle se termine, ou choisissez une autre "
                     "destination.",
                     texte_chemin(dossier));
}

Resultat<BilanCapture> capturer_vers_dossier(const std::vector<Element>& elements, const std::filesystem::path& dossier,
                                             Progression& progression, const std::filesystem::path& dossier_profil,
                                             bool profil_courant, const OptionsCapture& options) {
  // Two captures into one folder (same profile name, same PC, same day) would put their files under each
  // other's controle.json and manifest.
  const IssueVerrouEcriture verrou = verrouiller_ecriture(dossier);
  if (verrou.pris_ailleurs) return Erreur{texte_capture_en_cours(dossier)};
  return executer_capture(elements, std::make_unique<DestinationDossier>(dossier), progression, dossier_profil,
                          profil_courant, options);
}
