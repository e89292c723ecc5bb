/*
 * Turns the KVT_ environment variables into plain decisions for the capture and automation mode,
 * and writes the screenshot. Each parser falls back to a default when a value is absent or not
 * recognised. Variable values are only taken when they are valid UTF-8.
 */
#include "ui/mode_capture.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <fmt/format.h>

#include "commun/texte.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "socle/utf8.h"

namespace {

// Extensions of image formats other than PNG and BMP.
constexpr std::string_view autres_images[] = {
    "jpg", "jpeg", "jpe", "jfif", "gif", "tif", "tiff", "webp", "ico", "cur", "tga", "pnm", "pbm", "pgm",
    "ppm", "pam", "avif", "heic", "heif", "jxl", "exr", "hdr", "dds", "qoi", "ff", "svg", "psd", "xpm",
};

// Only A to Z change, so the bytes of multibyte UTF-8 characters pass through untouched.
std::string en_minuscules_ascii(std::string texte) {
  std::transform(texte.begin(), texte.end(), texte.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return texte;
}

}  // namespace

std::optional<std::string> variable_kvt(std::string_view nom) {
  auto v = variable_environnement(nom);
  // A value that is not valid UTF-8 is treated as unset.
  if (v && !utf8_valide(*v)) return std::nullopt;
  return v;
}

std::uint64_t trame_de_capture(const std::optional<std::string>& valeur) {
  if (!valeur) return trame_capture_defaut;
  std::string_view t = *valeur;
  // Only one leading "+" is removed, so "++5" fails the digit check and gives 70.
  if (t.starts_with('+')) t.remove_prefix(1);
  // The digit check rejects "-3", " 5" and "1e3" before parsing. After it, from_chars fails only
  // on overflow: for example, "18446744073709551616" gives 70, while "+120" gives 120.
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return trame_capture_defaut;
  std::uint64_t n = 0;
  auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (erreur != std::errc() || fin != t.data() + t.size()) return trame_capture_defaut;
  return n;
}

FormatCapture format_capture(const std::filesystem::path& chemin) {
  std::string extension = texte_chemin(chemin.extension());
  // extension() keeps the dot, so a size under 2 means no extension, or a lone dot. For example,
  // "Shot.PNG" becomes "png" and gives Png.
  if (extension.size() < 2) return FormatCapture::Aucun;
  extension = en_minuscules_ascii(extension.substr(1));
  if (extension == "png" || extension == "apng") return FormatCapture::Png;
  if (extension == "bmp") return FormatCapture::Bmp;
  if (std::find(std::begin(autres_images), std::end(autres_images), extension) != std::end(autres_images))
    return FormatCapture::FichierVide;
  return FormatCapture::Aucun;
}

Resultat<void> ecrire_capture(const std::filesystem::path& chemin, const ImageRgba& image) {
  const FormatCapture format = format_capture(chemin);
  if (format == FormatCapture::Aucun) return succes();
  // The value starts as an empty string, so FichierVide writes a file of zero bytes. An encoder
  // that gives no bytes turns into the error below.
  std::optional<std::string> octets = std::string();
  if (format == FormatCapture::Png) octets = encoder_png(image);
  if (format == FormatCapture::Bmp) octets = encoder_bmp(image);
  if (!octets) return Erreur{fmt::format("Écriture impossible ({}) : image vide", texte_chemin(chemin))};
  return remplacer_fichier(chemin, *octets);
}

Automatisation automatisation(const std::optional<std::string>& kvt_auto) {
  // An absent value compares unequal to both words; only the exact lowercase words match.
  if (kvt_auto == "capture") return Automatisation::Capture;
  if (kvt_auto == "restauration") return Automatisation::Restauration;
  return Automatisation::Aucune;
}

PageDepart page_depart(const std::optional<std::string>& valeur) {
  if (!valeur) return PageDepart::Accueil;
  if (*valeur == "attente") return PageDepart::Attente;
  if (*valeur == "elements") return PageDepart::Elements;
  if (*valeur == "nettoyage") return PageDepart::Nettoyage;
  if (*valeur == "restaurer") return PageDepart::Restaurer;
  if (*valeur == "destination") return PageDepart::Destination;
  return PageDepart::Accueil;
}
