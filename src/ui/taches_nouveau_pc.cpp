#include "ui/taches_nouveau_pc.h"

#include <thread>
#include <tuple>
#include <utility>

#include "logiciels/liste_winget.h"
#include "logiciels/winget.h"
#include "paquets_linux/plan.h"
#include "paquets_linux/verification.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/taches_fenetre.h"

namespace {

constexpr const char* texte_verification_logiciels = "Vérification des logiciels déjà installés sur ce PC…";

// Body of the code check: computes the pair in force until its answer is stored for that same pair.
void calculer_verification_code(std::shared_ptr<Partage<VerificationCode>> etat) {
  for (;;) {
    const auto [code, temoin] = etat->avec([](VerificationCode& v) { return std::make_pair(v.code, v.temoin); });
    const bool accepte = code_ouvre_temoin(CodeSaisi(code), TemoinManifeste(temoin));
    const bool fini = etat->avec([&](VerificationCode& v) {
      if (v.code != code || v.temoin != temoin) return false;
      v.accepte = accepte;
      v.calcul_en_cours = false;
      return true;
    });
    if (fini) return;
  }
}

}  // namespace

void tache_logiciels_installes(std::shared_ptr<Partage<std::string>> etat,
                               std::shared_ptr<Partage<std::optional<std::string>>> erreur,
                               std::shared_ptr<Partage<std::optional<ListePaquets>>> emplacement) {
  if (!winget_disponible()) {
    if (auto r = activer_winget([&](const std::string& texte) { etat->ecrire(texte); }); !r)
      erreur->ecrire(r.texte_erreur());
    etat->ecrire(texte_verification_logiciels);
  }
  emplacement->ecrire(ListePaquets(liste_winget()));
}

void tache_plan_linux(std::filesystem::path dossier, std::filesystem::path maison,
                      std::shared_ptr<Partage<std::optional<ReponsePlanLinux>>> emplacement) {
  const auto correspondances = plan_linux(dossier);
  const DistributionLinux distribution = detecter_distribution();
  PlanLinux plan = construire_plan_paquets(correspondances, distribution);
  std::vector<std::string> installes = verifier_paquet(plan, correspondances, maison);
  emplacement->ecrire(ReponsePlanLinux(std::move(plan), std::move(installes)));
}

void demander_verification_code(const std::shared_ptr<Partage<VerificationCode>>& etat, const std::string& code,
                                const std::string& temoin) {
  const bool lancer = etat->avec([&](VerificationCode& v) {
    if (v.code == code && v.temoin == temoin) return false;
    v.code = code;
    v.temoin = temoin;
    v.accepte.reset();
    if (v.calcul_en_cours) return false;  // the running worker takes the new pair next
    v.calcul_en_cours = true;
    return true;
  });
  if (!lancer) return;
  if (!lancer_fil([etat] { calculer_verification_code(etat); }))
    etat->avec([](VerificationCode& v) { v.calcul_en_cours = false; });
}

std::optional<bool> reponse_verification_code(const Partage<VerificationCode>& etat, const std::string& code,
                                              const std::string& temoin) {
  return etat.avec([&](const VerificationCode& v) -> std::optional<bool> {
    if (v.code != code || v.temoin != temoin) return std::nullopt;
    return v.accepte;
  });
}
