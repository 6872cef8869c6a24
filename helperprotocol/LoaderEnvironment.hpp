#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane::LoaderEnvironment {

// Start-environment variables that name folders or files code is loaded from. The helper turns away a
// client started with one of them set, and the application starts itself again without them. Variables
// that only pick an installed plug-in by name (QT_QPA_PLATFORM, QT_QPA_PLATFORMTHEME, QT_QUICK_BACKEND)
// are allowed: with these fixed, the name can only reach root-owned files.
inline constexpr std::string_view loaderVariables[] = {
    "LD_PRELOAD", "LD_LIBRARY_PATH", "LD_AUDIT", "GCONV_PATH", "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORM_PLUGIN_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH", "LIBGL_DRIVERS_PATH",
    "__EGL_VENDOR_LIBRARY_DIRS", "__EGL_VENDOR_LIBRARY_FILENAMES", "VK_ICD_FILENAMES", "VK_LAYER_PATH",
    "VK_ADD_LAYER_PATH", "GBM_BACKENDS_PATH", "VK_DRIVER_FILES", "VK_ADD_DRIVER_FILES", "LIBVA_DRIVERS_PATH",
    // The desktop's theme plug-in loads GTK, and GTK its modules, GIO's and the image loaders.
    "GTK_PATH", "GTK_EXE_PREFIX", "GTK_IM_MODULE_FILE", "GIO_MODULE_DIR", "GIO_EXTRA_MODULES",
    "GDK_PIXBUF_MODULEDIR", "GDK_PIXBUF_MODULE_FILE",
    // Engines and providers named in its configuration are loaded as code.
    "OPENSSL_CONF", "OPENSSL_ENGINES", "OPENSSL_MODULES"};
// Lists of module names, which desktops set for their own installed modules; a path among the names is
// loaded as it stands, so only such a list counts.
inline constexpr std::string_view moduleListVariables[] = {"GTK_MODULES", "GTK3_MODULES"};

// The variable a "NAME=value" entry sets, when it is one of those; an empty value sets nothing.
std::optional<std::string_view> loaderVariableOf(std::string_view entry);
// The first loader variable a NUL-separated environment text (as /proc/PID/environ) sets; none if none.
std::optional<std::string> loaderOverrideIn(std::string_view environ);

} // namespace sorvane::LoaderEnvironment
