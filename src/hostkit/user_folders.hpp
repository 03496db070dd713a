// Where an application keeps its per-user data, where the user's documents
// are and where applications are installed, for the running system. Part of
// the path component: hostkit/paths.hpp offers these too.
//
// Each operation has an `_on` form that takes the operating-system name in
// place of the running system's, so that every system's answer can be tested
// on any of them; the plain form passes plat(). The Windows answers come from
// the shell folders, which only Windows builds have.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hostkit::paths {

// The folder in which the application `app_name` keeps its per-user data;
// nothing is created. Windows: the roaming application data joined with the
// name. macOS: ~/Library/Application Support joined with the name. Linux:
// the home folder joined with "." and the name, its spaces made "_". Throws
// errors::RuntimeError "Unsupported platform" on any other system, and on
// Windows folderfinder::FolderFinderException when the shell lookup fails.
std::string app_data_path(const std::string& app_name);
std::string app_data_path_on(std::string_view os, const std::string& app_name);

// app_data_path(app_name), created with every missing parent when nothing is
// there yet (ensure_path); returns the path.
std::string prepare_app_data_path(const std::string& app_name);

// The user's documents: on Windows the CSIDL_PERSONAL folder, on macOS
// ~/Documents, on any other system the home folder itself.
std::string documents_path();
std::string documents_path_on(std::string_view os);

// Where applications are installed: on Windows the CSIDL_PROGRAM_FILES
// folder, on macOS "/Applications", on any other system nothing.
std::optional<std::string> get_applications_path();
std::optional<std::string> get_applications_path_on(std::string_view os);

}  // namespace hostkit::paths
