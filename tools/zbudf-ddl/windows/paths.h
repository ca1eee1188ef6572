// Paths as Windows writes them: '\' between the parts (the API takes '/'
// too; the server's messages and an administrator's eyes do not), and the
// loader's answers in words.
#ifndef ZBUDF_DDL_WINDOWS_PATHS_H
#define ZBUDF_DDL_WINDOWS_PATHS_H

#include <string>

namespace zbddl {

// path with every '/' written '\'.
std::string backslashes(std::string path);

// The full path of path (relative to the current folder), '\' between the
// parts; path itself, so written, when Windows cannot make it full.
std::string full_path(const std::string& path);

// path, when relative, under root (as the server takes a folder of its
// configuration); full, '\' between the parts.
std::string under(const std::string& root, const std::string& path);

// dir\name, one '\' between them.
std::string join(const std::string& dir, const std::string& name);

// The folder of this program.
std::string program_folder();

// The system's text for an error code, with the code: "... (error 193)".
std::string system_message(unsigned long code);

}  // namespace zbddl

#endif  // ZBUDF_DDL_WINDOWS_PATHS_H
