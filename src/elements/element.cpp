/*
 * Builds elements with their defaults and fills their exclusion and program lists from fixed name
 * tables, which live in function-local static arrays so the spans handed out stay valid for the
 * whole run.
 */
#include "elements/element.h"

#include <array>

Element nouvel_element(std::string id, std::string cat, std::string nom) {
  Element e;
  e.id = std::move(id);
  e.cat = std::move(cat);
  e.nom = std::move(nom);
  return e;
}

void definir_exclusions(Element& element, std::span<const std::string_view> noms) {
  // Replaces any earlier exclusions; each name is copied into an owned string, so the given span
  // need not outlive the element.
  element.exclusions.assign(noms.begin(), noms.end());
}

void definir_processus(Element& element, std::span<const std::string_view> noms) {
  // Replaces the earlier list the same way.
  element.processus.assign(noms.begin(), noms.end());
}

std::span<const std::string_view> exclusions_dossiers_connus() {
  static constexpr std::array<std::string_view, 8> noms{
      "desktop.ini", "thumbs.db", "My Music", "My Pictures", "My Videos", "Ma musique", "Mes images", "Mes vidéos"};
  return noms;
}

std::span<const std::string_view> exclusions_navigateurs() {
  static constexpr std::array<std::string_view, 26> noms{
      "Cache", "Code Cache", "GPUCache", "ShaderCache", "GrShaderCache", "DawnCache", "DawnGraphiteCache",
      "DawnWebGPUCache", "Crashpad", "Service Worker/CacheStorage", "Service Worker/ScriptCache",
      "component_crx_cache", "extensions_crx_cache", "Safe Browsing", "optimization_guide_model_store",
      "BrowserMetrics", "OnDeviceHeadSuggestModel", "cache2", "startupCache", "thumbnails", "crashes", "minidumps",
      "Crash Reports", "Pending Pings", "saved-telemetry-pings", "datareporting"};
  return noms;
}
