// What the check of a Windows server's root folder reads there: the
// programs' PE headers, firebird.exe's release, the folders of plugins.conf,
// files and folders as Windows sees them. Its findings and the reading of
// the configuration files are both platforms' (findings/).
#ifndef ZBUDF_DDL_WINDOWS_FINDINGS_H
#define ZBUDF_DDL_WINDOWS_FINDINGS_H

#include <optional>
#include <string>
#include <vector>

#include "findings/findings.h"

namespace zbddl {

// A program's or DLL's PE header: the machine it runs on
// (IMAGE_FILE_MACHINE_*), whether it is a DLL. read is false, with the
// reason in why, for a file that is missing or no PE image.
struct PeImage {
    bool read = false;
    bool exists = false;
    std::string why;
    unsigned machine = 0;
    bool dll = false;
};

PeImage read_pe(const std::string& path);

// "64-bit (x64)", "32-bit (x86)", ... for a machine of a PE header.
std::string machine_name(unsigned machine);

// The machine of this program itself.
unsigned own_machine();

// The release of a program from its version resource ("3.0.10.33601" gives
// major 3, minor 0); nullopt when it has none.
struct Release {
    unsigned major;
    unsigned minor;
};
std::optional<Release> file_release(const std::string& path);

// The folders of the UDR engine's UDR_config block of plugins.conf
// ($(dir_plugins) and $(root) replaced, relative ones under root); nullopt
// (with why) when the file cannot be read or has no such block.
std::optional<std::vector<std::string>> udr_folders(const std::string& plugins_conf, const std::string& root,
                                                    std::string& why);

// Does a file or folder exist (either, as Windows sees it: in any case)?
bool is_file(const std::string& path);
bool is_folder(const std::string& path);

// Two paths naming the same file or folder, as Windows compares them: the
// full paths, in any case.
bool same_path(const std::string& a, const std::string& b);

}  // namespace zbddl

#endif  // ZBUDF_DDL_WINDOWS_FINDINGS_H
