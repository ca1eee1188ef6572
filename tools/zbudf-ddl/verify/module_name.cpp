// The part of the module name's match both platforms share: the SQL list of
// the names this server opens and their comment line, and the names meant
// for the module in either platform's spelling: the file's last part after
// '/' or '\', in any case, its stem alone or with .so or .dll.
#include "verify/module_name.h"

#include "catalogue/text.h"
#include "sql/sql.h"

namespace zbddl {

namespace {

// The file name of a module path, after its last '/' or '\', and its stem
// (without the extension after the last '.', if any).
std::string file_of(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem_of(const std::string& file)
{
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

}  // namespace

ModuleNameMatch file_name_in(const std::string& column, const std::string& file_part,
                             const std::vector<std::string>& names, const std::string& note,
                             const std::string& module_path)
{
    ModuleNameMatch match;
    std::string literals;
    for (const std::string& m : names) {
        literals += (literals.empty() ? "" : ", ") + sql_literal(m);
        match.described += (match.described.empty() ? "" : " or ") + comment_text(sql_literal(m));
    }
    match.described += " " + note;
    match.opens = file_part + " IN (" + literals + ")";

    // The stem first, so that zbUdf.so and zbUdf.dll give the same list on
    // both platforms; the file's own name after, where it is none of them.
    const std::string file = file_of(module_path);
    const std::string stem = upper(stem_of(file));
    std::vector<std::string> spellings = {stem, stem + ".SO", stem + ".DLL"};
    bool listed = false;
    for (const std::string& s : spellings) listed = listed || s == upper(file);
    if (!listed) spellings.push_back(upper(file));
    std::string meant;
    for (const std::string& s : spellings) meant += (meant.empty() ? "" : ", ") + sql_literal(s);
    const std::string slashed = "REPLACE(" + column + ", '\\', '/')";
    match.meant = "UPPER(IIF(POSITION('/' IN " + slashed + ") = 0, " + slashed + ", RIGHT(" + slashed +
                  ", POSITION('/' IN REVERSE(" + slashed + ")) - 1))) IN (" + meant + ")";
    match.to_write = stem_of(file);
    return match;
}

}  // namespace zbddl
