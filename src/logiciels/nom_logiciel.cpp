/*
 * Turns program display names into comparison keys and flags noise entries, using regular
 * expressions compiled once into function-local statics. The key path repairs UTF-8, lowercases,
 * folds accented Latin letters, then applies three substitutions in a fixed order and trims. The
 * noise path only repairs and lowercases, then tests the 38 patterns in turn. The raw pattern
 * texts are also exposed unchanged as a span.
 */
#include "logiciels/nom_logiciel.h"

#include <array>
#include <vector>

#include "commun/texte.h"
#include "socle/utf8.h"

namespace {

// The patterns are written in lowercase because names are lowercased before matching. A pattern
// without a leading ^ can match anywhere in the name.
constexpr std::array<std::string_view, 38> bruit = {
    R"(^kb\d{6,})",
    R"(^update for )",
    R"(^security update)",
    R"(^mise à jour)",
    R"(^hotfix)",
    R"(microsoft visual c\+\+ .*(redistributable|runtime))",
    R"(microsoft \.net (framework|runtime|core|host|sdk|targeting))",
    R"(^windows (sdk|kits|software development))",
    R"(^microsoft asp\.net)",
    R"(^microsoft visual studio (installer|code --|tools for))",
    R"(^vulkan run)",
    R"(^microsoft edge ?(webview|update))",
    R"(^google update)",
    R"(^definition update)",
    R"(^intel\(r\) .*(driver|chipset|management|processor))",
    R"(^nvidia (graphics driver|hd audio|physx|geforce experience|frameview))",
    R"(^amd (software|chipset|catalyst|install manager))",
    R"(^realtek .*(audio|driver|ethernet|card reader))",
    R"(^synaptics)",
    R"(^elan )",
    R"(^conexant)",
    R"(^dolby)",
    R"(^waves maxxaudio)",
    R"(^microsoft (office|onenote|word|excel|powerpoint) mui)",
    R"(^microsoft silverlight)",
    R"(^microsoft xna)",
    R"(^microsoft sql server \d+ (setup|native))",
    R"(^windows driver package)",
    R"(^package de pilotes windows)",
    R"(^apple (software update|mobile device support))",
    R"(^bonjour$)",
    R"(^java auto updater)",
    R"(^microsoft update health)",
    R"(\b(driver|drivers|pilote|pilotes)$)",
    R"(^windows app runtime)",
    R"(^microsoft windows desktop runtime)",
    R"(^intel\(r\) processor graphics)",
    R"(^microsoft device association)",
};

// The three expressions of the key, in the order they are applied.
const std::array<Motif, 3>& motifs_nom_logiciel() {
  // The order matters. Parenthesised parts and architecture words go first, then dotted versions.
  // The last rule turns every other run of characters, brackets included, into spaces, so running
  // it first would leave "(fr)" behind as "fr". A version needs at least one dot, so "Office 2019"
  // keeps its 2019.
  static const std::array<Motif, 3> motifs = {
      compiler_motif(R"(\(.*?\)|\b(x64|x86|64-bit|32-bit|64 bits|32 bits)\b)"),
      compiler_motif(R"(\bv?\d+(\.\d+)+\b)"),
      compiler_motif(R"([^a-z0-9+]+)"),
  };
  return motifs;
}

const std::vector<Motif>& motifs_bruit_integres() {
  static const std::vector<Motif> motifs = compiler_motifs(bruit);
  return motifs;
}

// à..ÿ (U+00E0 to U+00FF) to one ASCII letter; 0 where the character is not folded (æ ð ÷ ø þ).
constexpr char repli[32] = {'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
                            0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y'};

std::string replier_accents(std::string_view texte) {
  std::string r;
  r.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    auto c = static_cast<unsigned char>(texte[i]);
    // Only two-byte sequences that start with 0xC3 and have a second byte in 0xA0..0xBF are
    // folded, which covers U+00E0..U+00FF and indexes the 32 entries. A lone 0xC3 at the end is
    // copied unchanged, as is every other byte.
    if (c == 0xC3 && i + 1 < texte.size()) {
      auto d = static_cast<unsigned char>(texte[i + 1]);
      if (d >= 0xA0 && d <= 0xBF && repli[d - 0xA0] != 0) {
        r.push_back(repli[d - 0xA0]);
        ++i;
        continue;
      }
    }
    r.push_back(texte[i]);
  }
  return r;
}

}  // namespace

std::span<const std::string_view> motifs_bruit_textes() { return bruit; }

std::string cle_nom_logiciel(std::string_view nom) {
  std::string texte = replier_accents(minuscules(utf8_avec_remplacement(nom)));
  // Example: "Mozilla Firefox (x64 fr) 128.0.3" becomes "mozilla firefox" once the bracket, the
  // version and the runs of spaces are replaced and the ends are trimmed.
  for (const Motif& m : motifs_nom_logiciel()) texte = remplacer_motif(m, texte, " ");
  return std::string(rogner(texte));
}

bool est_bruit(std::string_view nom) {
  std::string texte = minuscules(utf8_avec_remplacement(nom));
  for (const Motif& m : motifs_bruit_integres())
    if (correspond(m, texte)) return true;
  return false;
}
