// zbudf-ddl: writes the Firebird script that declares (or, with --drop,
// drops) every function a zbUdf module describes in its catalogue.
//
// The module is loaded by path and asked through its own getparam and getudf
// entry points, so the script always matches the module it was made from.
//
//   zbudf-ddl [--drop] [--module-name NAME] [--charset NAME] MODULE_PATH
//   zbudf-ddl --udr [--drop | --alter] [--module-name NAME] [--charset NAME] MODULE_PATH
//
// With --charset every text argument and text result is declared in that
// character set, so that the engine converts the caller's text to it before
// the call and the result back from it afterwards.
//
// With --udr the script declares the same functions as external routines of
// the module libzbUdr.so (CREATE FUNCTION ... EXTERNAL NAME 'zbUdr!entry'
// ENGINE UDR), text as VARCHAR(n) where the catalogue says CSTRING(n);
// --drop drops them, and --alter turns functions already declared as legacy
// UDFs into those external routines in place (ALTER FUNCTION), which keeps
// the views and procedures that use them. The drop scripts and --alter work
// on the functions the database declares, whatever their names.
//
//   zbudf-ddl --check MODULE_PATH [--conf FIREBIRD_CONF] [--udr-module PATH]
//   zbudf-ddl --check --udr [--conf FIREBIRD_CONF] [--udr-module PATH]
//   zbudf-ddl --verify [--module-name NAME] MODULE_PATH
//   zbudf-ddl --version
//
// --check diagnoses why a server may refuse the module, a line per finding
// (with --udr the external routines only, and no MODULE_PATH); --verify
// writes a script listing the declarations of a database that differ from
// what the module needs, the legacy functions and the external routines of
// the UDR module NAME (default zbUdr) alike, which fails when it lists any;
// --version prints the project's version.
//
// MODULE_PATH, --conf and --udr-module must name regular files. An option
// given twice is a usage error.
//
// Exit status: 0 on success, 1 when the module cannot be loaded, a file
// given is not a regular file, a
// catalogue text cannot be read or a check fails, 2 on a usage error, 3
// when no check fails but one is left to do (the server is not running).
//
// This file only reads the options and hands them to the job they name;
// each job lives in a folder of its own (jobs.h).
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "jobs.h"
#include "sql/sql.h"

namespace {

using namespace zbddl;

// The jobs, each named by a word (the default one by none) and each with the
// options it accepts; any other option is a usage error. A job takes a
// MODULE_PATH unless one of its no_module options is given.
struct Job {
    const char* word;
    unsigned accepts;
    int (*run)(const Request&);
    unsigned no_module = 0;
    bool takes_module = true;
};

const Job jobs[] = {
    {nullptr, option_drop | option_udr | option_alter | option_module_name | option_charset,
     write_scripts},
    {"--check", check_options.accepts, check_server, check_options.no_module, check_options.takes_module},
    {"--verify", option_module_name, write_verify_query},
};

// Options that hold only beside another one, or only without it.
struct Rule {
    Option option;
    unsigned needs;
    unsigned excludes;
};

constexpr Rule rules[] = {
    {option_alter, 0, option_drop},  // --alter: not with --drop (without --udr: the way back)
};

// The options besides the jobs' words. One with a value takes the next
// argument: a reader checks it (false after its own message), else it must
// not be empty.
struct OptionWord {
    const char* word;
    Option option;
    std::string Request::*value;  // nullptr: a flag
    bool (*read)(const char*, std::string&);
};

constexpr OptionWord options[] = {
    {"--drop", option_drop, nullptr, nullptr},
    {"--udr", option_udr, nullptr, nullptr},
    {"--alter", option_alter, nullptr, nullptr},
    {"--module-name", option_module_name, &Request::module_name, read_module_name},
    {"--charset", option_charset, &Request::charset, read_charset},
    {"--conf", option_conf, &Request::conf, nullptr},
    {"--udr-module", option_udr_module, &Request::udr_module, nullptr},
    {"--root", option_root, &Request::root, nullptr},
};

int usage(FILE* to = stderr)
{
    std::fprintf(to,
                 "usage: zbudf-ddl [--drop | --alter] [--module-name NAME] [--charset NAME] MODULE_PATH\n"
                 "       zbudf-ddl --udr [--drop | --alter] [--module-name NAME] [--charset NAME]\n"
                 "                 MODULE_PATH\n"
                 "  --drop              write the script that drops the functions\n"
                 "  --module-name NAME  the MODULE_NAME of the declarations (default zbUdf),\n"
                 "                      or with --udr the UDR module's name (default zbUdr)\n"
                 "  --charset NAME      declare text arguments and results as\n"
                 "                      CSTRING(n) (VARCHAR(n) with --udr) CHARACTER SET NAME,\n"
                 "                      NAME one of the character sets Firebird 3 knows\n"
                 "                      (WIN1251, UTF8, ...)\n"
                 "  --udr               the same functions as external routines (ENGINE UDR)\n"
                 "  --alter             with --udr: turn declared legacy functions into them;\n"
                 "                      without: turn the external routines back\n"
                 "\n"
                 "%s"
                 "       zbudf-ddl --verify [--module-name NAME] MODULE_PATH\n"
                 "  a SQL script listing the declarations that differ from what the module\n"
                 "  needs, its legacy functions and the external routines of UDR module NAME\n"
                 "  (default zbUdr); the script fails when it lists one\n"
                 "       zbudf-ddl --version\n"
                 "  the version of zbUdf\n",
                 check_options.usage);
    return 2;
}

int repeated(std::string_view word)
{
    std::fprintf(stderr, "zbudf-ddl: %.*s given twice\n", static_cast<int>(word.size()), word.data());
    return usage();
}

// The files the tool opens must be regular files: a FIFO would block the
// open or the read for ever, a device such as /dev/zero never end, a
// directory be no file at all. The type is taken without opening the path
// (links followed); a path that does not exist, or whose type this process
// may not see, is left to the job, which says what it finds.
bool regular_or_missing(const char* what, const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    using std::filesystem::file_type;
    if (type == file_type::regular || type == file_type::not_found || type == file_type::none) return true;
    const char* kind = type == file_type::directory   ? "a directory"
                       : type == file_type::fifo      ? "a FIFO"
                       : type == file_type::character ? "a character device"
                       : type == file_type::block     ? "a block device"
                       : type == file_type::socket    ? "a socket"
                                                      : "of another kind";
    std::fprintf(stderr, "zbudf-ddl: %s %s is %s, not a regular file\n", what, path.c_str(), kind);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const Job* job = &jobs[0];
    Request request;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("zbudf-ddl %s\n", ZBUDF_VERSION);
            return 0;
        }
        const Job* named = nullptr;
        for (const Job& j : jobs)
            if (j.word && a == j.word) named = &j;
        if (named) {
            if (job == named) return repeated(a);
            if (job->word) return usage();  // a second job
            job = named;
            continue;
        }
        const OptionWord* option = nullptr;
        for (const OptionWord& o : options)
            if (a == o.word) option = &o;
        if (option) {
            if (request.has(option->option)) return repeated(a);
            request.given |= option->option;
            if (!option->value) continue;
            if (++i >= argc) return usage();
            if (option->read) {
                if (!option->read(argv[i], request.*option->value)) return 2;
            } else if (argv[i][0] == '\0') {
                return usage();
            } else {
                request.*option->value = argv[i];
            }
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (request.module_path.empty()) {
            request.module_path = a;
        } else {
            return usage();
        }
    }
    const bool takes_module = job->takes_module && (request.given & job->no_module) == 0;
    if (request.module_path.empty() == takes_module || (request.given & ~job->accepts) != 0) return usage();
    for (const Rule& rule : rules) {
        if (request.has(rule.option) &&
            ((request.given & rule.needs) != rule.needs || (request.given & rule.excludes) != 0))
            return usage();
    }
    if (!request.module_path.empty() && !regular_or_missing("the module", request.module_path)) return 1;
    if (!request.conf.empty() && !regular_or_missing("--conf", request.conf)) return 1;
    if (!request.udr_module.empty() && !regular_or_missing("--udr-module", request.udr_module)) return 1;
    return job->run(request);
}
